// Subsystem 3, command language and resources: the module hooks of the start-up and shutdown
// chains, and the public headers of the command language and the resource tree.
#pragma once

#include "cmdlang/res.h"
#include "cmdlang/resp.h"

int NBLoadInit();
// The state of the non-blocking load request of that name; NBLOAD_NO_REQUEST when none has it.
enum { NBLOAD_NO_REQUEST = 2 };
int NBLoadStatusByName(const char* name, float* progress);
