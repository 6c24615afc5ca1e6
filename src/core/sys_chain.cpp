// The system module's chain hooks and the entry to the shutdown chain.
#include "core/core.h"

static void (*g_shutdownChain)();

int SysReset(int) { return 0; }
int SysClose() { return 0; }

void SysSetShutdownChain(void (*chain)()) { g_shutdownChain = chain; }

void SysShutdown() {
  // The chain is taken before it runs, so a close that ends up here again does not recurse.
  void (*chain)() = g_shutdownChain;
  g_shutdownChain = nullptr;
  if (chain) chain();
}
