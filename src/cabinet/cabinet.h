// Subsystem 9, cabinet hardware: the module hooks of the chains, the lamps, the coin queue and
// the input events.
#pragma once
#include "cabinet/cab.h"
#include "cabinet/coinq.h"
#include "cabinet/inp.h"

int IntInit();
int IoStart(int arg);
int IoClose();
int LampAllOff();
#define LAMP_SEQ_DEFAULT 0
// Starts a lamp sequence; a repeat count of -1 repeats it forever.
int LampSeqStart(int sequence, int repeat);
