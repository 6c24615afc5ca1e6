// Subsystem 3, command language and resources: the module hooks of the start-up and shutdown
// chains, and the public headers of the command language, the resource tree, its loaders and the
// non-blocking load queue.
#pragma once

#include "cmdlang/nbload.h"
#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
