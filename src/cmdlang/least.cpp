// The least this subsystem offers to the chains until its package builds it.
#include "cmdlang/cmdlang.h"

int ResInit() { return 0; }
int NBLoadInit() { return 0; }
int ResTreeInit(int) { return 0; }
int ResTreeClose() { return 0; }
