// The seam's front: picks the back-end and forwards each call to the handle's operations.
#include "cabinet/usb_seam.h"

#include <sys/stat.h>

#include <cstdio>

#include "cabinet/usb_local.h"
#include "core/root.h"

// Sends each USB call to one back-end. Opening, counting and walking ask UsbSimActive whether the
// simulation takes over; after an open the choice is fixed in the handle, whose table serves
// transfers, resets and the close. Arguments are checked here, so the operations receive a handle
// and, for bulk and interrupt transfers, a buffer that are not null.
int UsbSimPath(uint16_t vendor, uint16_t product, char* out, int size) {
  char rel[64];
  snprintf(rel, sizeof(rel), "/dev/usbsim/%04X-%04X", unsigned(vendor), unsigned(product));
  return SysRootPath(rel, out, size_t(size)) < 0 ? -1 : 0;
}

int UsbSimActive() {
  char dir[4096];
  if (SysRootPath("/dev/usbsim/", dir, sizeof(dir)) < 0) return 0;
  // Only a directory counts, and it is looked up on each call, so the choice can change between
  // one open and the next.
  struct stat st;
  return stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

UsbBackend UsbBackendFor(const UsbOpenSpec* spec) {
  return UsbSimActive() ? USB_BACKEND_SIM : spec->backend;
}

int UsbOpen(const UsbOpenSpec* spec, UsbHandle** out, const char* logPrefix) {
  if (!out) return USB_E_ARG;
  *out = nullptr;
  if (!spec) return USB_E_ARG;
  switch (UsbBackendFor(spec)) {
    case USB_BACKEND_SIM: return UsbSimOpen(spec, out);
    case USB_BACKEND_LIBUSB1: return UsbLibusb1Open(spec, out, logPrefix);
    case USB_BACKEND_LIBUSB0: return UsbLibusb0Open(spec, out, logPrefix);
  }
  return USB_E_ARG;
}

int UsbCount(uint16_t vendor, uint16_t product, UsbBackend backend) {
  if (UsbSimActive()) return UsbSimCount(vendor, product);
  // Any back-end other than LIBUSB0 is counted through libusb-1.0.
  return backend == USB_BACKEND_LIBUSB0 ? UsbLibusb0Count(vendor, product)
                                        : UsbLibusb1Count(vendor, product);
}

int UsbWalk(UsbVisitFn visit, void* arg) {
  if (!visit) return 0;
  return UsbSimActive() ? UsbSimWalk(visit, arg) : UsbLibusb0Walk(visit, arg);
}

int UsbInterrupt(UsbHandle* h, int ep, uint8_t* data, int length, int timeoutMs) {
  if (!h) return USB_E_NO_DEVICE;
  if (!data || length < 0) return USB_E_ARG;
  return h->ops->transfer(h, ep, data, length, timeoutMs, 0);
}

int UsbBulk(UsbHandle* h, int ep, uint8_t* data, int length, int timeoutMs) {
  if (!h) return USB_E_NO_DEVICE;
  if (!data || length < 0) return USB_E_ARG;
  return h->ops->transfer(h, ep, data, length, timeoutMs, 1);
}

int UsbControl(UsbHandle* h, int requestType, int request, int value, int index, uint8_t* data,
               int length, int timeoutMs) {
  if (!h) return USB_E_NO_DEVICE;
  // A control transfer without a data stage may pass null with length 0.
  if (length < 0 || (length > 0 && !data)) return USB_E_ARG;
  return h->ops->control(h, requestType, request, value, index, data, length, timeoutMs);
}

int UsbClearHalt(UsbHandle* h, int ep) { return h ? h->ops->clearHalt(h, ep) : USB_E_NO_DEVICE; }
int UsbReset(UsbHandle* h) { return h ? h->ops->reset(h) : USB_E_NO_DEVICE; }
// Closing null is a success, while the other calls on a null handle report no device.
int UsbClose(UsbHandle* h) { return h ? h->ops->close(h) : 0; }
