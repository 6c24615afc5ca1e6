// The seam's back-ends behind UsbHandle: each fills the operations of its handles.
#pragma once
#include "cabinet/usb_seam.h"

// An open function hands back a handle that pairs a table of operations with the back-end's own
// state; the seam calls through the table without knowing which back-end is behind it.
struct UsbOps {
  int (*transfer)(UsbHandle* h, int ep, uint8_t* data, int length, int timeoutMs, int bulk);
  int (*control)(UsbHandle* h, int requestType, int request, int value, int index, uint8_t* data,
                 int length, int timeoutMs);
  int (*clearHalt)(UsbHandle* h, int ep);
  int (*reset)(UsbHandle* h);
  int (*close)(UsbHandle* h);
};

struct UsbHandle {
  const UsbOps* ops;
  // Cast back to its real type by the functions in ops, so the two must come from the same
  // back-end.
  void* impl;
};

int UsbSimOpen(const UsbOpenSpec* spec, UsbHandle** out);
int UsbSimCount(uint16_t vendor, uint16_t product);
int UsbLibusb1Open(const UsbOpenSpec* spec, UsbHandle** out, const char* logPrefix);
int UsbLibusb1Count(uint16_t vendor, uint16_t product);
int UsbLibusb0Open(const UsbOpenSpec* spec, UsbHandle** out, const char* logPrefix);
int UsbLibusb0Count(uint16_t vendor, uint16_t product);
int UsbSimWalk(UsbVisitFn visit, void* arg);
int UsbLibusb0Walk(UsbVisitFn visit, void* arg);
