// What the online layer takes from the cabinet's drivers, handed over by the program's start-up
// (the drivers sit beside the online layer, not below it): the light guns' connection report and
// the USB bus (a count of one device kind, a walk over every device present).
#pragma once
#include <cstdint>

// Called once per present device; a non-zero result ends the walk with it.
typedef int (*NetUsbVisitFn)(uint16_t vendor, uint16_t product, void* context);

struct NetAppHooks {
  int (*gunReportStats)();  // queues the guns' connection statistics as telemetry
  int (*usbCount)(uint16_t vendor, uint16_t product);
  // The visitor's first non-zero result, 0 when it never stopped the walk, negative when the bus
  // could not be read.
  int (*usbWalk)(NetUsbVisitFn visit, void* context);
};
// Each non-null member replaces its hook; null restores every default (no guns, no USB bus).
void NetSetAppHooks(const NetAppHooks* hooks);
const NetAppHooks* NetGetAppHooks();
