// The non-blocking loader's start-up link as a stand-in: NBLoadInit has no queue to empty and no
// id counter to reset, and returns 0 so that the start-up chain goes on. Resources are loaded by
// the blocking paths alone; nothing loads in the background.
#include "cmdlang/cmdlang.h"

int NBLoadInit() { return 0; }
