// The drivers' hooks of the online layer, with the defaults of a cabinet that has none.
#include "online/net_app_hooks.h"

namespace {

int NoGuns() { return 0; }
int NoDevices(uint16_t, uint16_t) { return 0; }

constexpr NetAppHooks kDefaults = {NoGuns, NoDevices};
NetAppHooks gHooks = kDefaults;

template <typename T>
void Take(T& slot, T given) {
  if (given) slot = given;
}

}  // namespace

void NetSetAppHooks(const NetAppHooks* hooks) {
  if (!hooks) {
    gHooks = kDefaults;
    return;
  }
  Take(gHooks.gunReportStats, hooks->gunReportStats);
  Take(gHooks.usbCount, hooks->usbCount);
}

const NetAppHooks* NetGetAppHooks() { return &gHooks; }
