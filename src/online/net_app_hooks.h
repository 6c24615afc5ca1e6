// What the online layer takes from the cabinet's drivers, handed over by the program's start-up
// (the drivers sit beside the online layer, not below it): the light guns' connection report and
// the count of one USB device kind (the WiFi adapter's search takes its walk over the bus through
// its own seam).
#pragma once
#include <cstdint>

struct NetAppHooks {
  int (*gunReportStats)();  // queues the guns' connection statistics as telemetry
  int (*usbCount)(uint16_t vendor, uint16_t product);
};
// Each non-null member replaces its hook; null restores every default (no guns, no USB devices).
void NetSetAppHooks(const NetAppHooks* hooks);
const NetAppHooks* NetGetAppHooks();
