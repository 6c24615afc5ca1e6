// Subsystem 9, cabinet hardware: the module hooks of the chains, the lamps, the coin queue and
// the input events.
#pragma once
#include "cabinet/cab.h"
#include "cabinet/coinq.h"
#include "cabinet/inp.h"
#include "cabinet/io.h"
#include "cabinet/lamp.h"

