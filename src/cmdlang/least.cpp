// The least this subsystem offers to the chains until its package builds it.
#include "cmdlang/cmdlang.h"

int NBLoadInit() { return 0; }
