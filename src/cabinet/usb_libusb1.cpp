// The libusb-1.0 back-end (the I/O board): one shared context, opened on first use.
#include <libusb.h>

#include <cstdio>
#include <mutex>

#include "cabinet/usb_local.h"

namespace {

// Carries out the seam's operations with libusb-1.0 on one context shared by opens and counts.
// UsbLibusb1Open has Find open the first matching device, then detaches a kernel driver if asked,
// sets the configuration and claims the interface; a failure on the way is undone by Release. The
// Dev1 it builds travels in the handle's impl and records what Close has to give back. Transfer
// errors reach the caller as the seam's codes.
struct Dev1 {
  libusb_device_handle* handle;
  int interface;
  bool detached;
};

std::mutex gCtxMu;
libusb_context* gCtx;

libusb_context* Context() {
  std::lock_guard<std::mutex> lock(gCtxMu);
  // A failed init leaves the context null, so the next call tries again; the lock keeps two first
  // users from both creating one.
  if (!gCtx && libusb_init(&gCtx) != 0) gCtx = nullptr;
  return gCtx;
}

Dev1* Dev(UsbHandle* h) { return static_cast<Dev1*>(h->impl); }
const char* P(const char* prefix) { return prefix ? prefix : ""; }

int MapError(int rc) {
  switch (rc) {
    case LIBUSB_ERROR_TIMEOUT: return USB_E_TIMEOUT;
    case LIBUSB_ERROR_OVERFLOW: return USB_E_OVERFLOW;
    case LIBUSB_ERROR_NO_DEVICE: return USB_E_NO_DEVICE;
    case LIBUSB_ERROR_PIPE: return USB_E_STALL;
    default: return USB_E_IO;
  }
}

int Transfer(UsbHandle* h, int ep, uint8_t* data, int length, int timeoutMs, int bulk) {
  int moved = 0;
  int rc = bulk ? libusb_bulk_transfer(Dev(h)->handle, uint8_t(ep), data, length, &moved, unsigned(timeoutMs))
                : libusb_interrupt_transfer(Dev(h)->handle, uint8_t(ep), data, length, &moved, unsigned(timeoutMs));
  // The library returns a status and puts the byte count in moved; callers get both as one number,
  // negative for a failure.
  return rc == 0 ? moved : MapError(rc);
}

int Control(UsbHandle* h, int type, int request, int value, int index, uint8_t* data, int length,
            int timeoutMs) {
  int rc = libusb_control_transfer(Dev(h)->handle, uint8_t(type), uint8_t(request), uint16_t(value),
                                   uint16_t(index), data, uint16_t(length), unsigned(timeoutMs));
  return rc >= 0 ? rc : MapError(rc);
}

int ClearHalt(UsbHandle* h, int ep) {
  int rc = libusb_clear_halt(Dev(h)->handle, uint8_t(ep));
  return rc == 0 ? 0 : MapError(rc);
}
int Reset(UsbHandle* h) {
  int rc = libusb_reset_device(Dev(h)->handle);
  return rc == 0 ? 0 : MapError(rc);
}

void Release(Dev1* d) {
  if (d->interface >= 0) libusb_release_interface(d->handle, d->interface);
  // The interface is released first, since the kernel driver cannot bind while it is claimed.
  if (d->detached) libusb_attach_kernel_driver(d->handle, d->interface);
  libusb_close(d->handle);
}

int Close(UsbHandle* h) {
  Dev1* d = Dev(h);
  // The release result is kept for the caller, but the close and the deletes go ahead regardless;
  // h is invalid afterwards.
  int rc = d->interface >= 0 ? libusb_release_interface(d->handle, d->interface) : 0;
  if (d->detached) libusb_attach_kernel_driver(d->handle, d->interface);
  libusb_close(d->handle);
  delete d;
  delete h;
  return rc == 0 ? 0 : MapError(rc);
}

const UsbOps kOps = {Transfer, Control, ClearHalt, Reset, Close};

libusb_device_handle* Find(libusb_context* ctx, const UsbOpenSpec* s, const char* prefix, int* err) {
  libusb_device** list = nullptr;
  ssize_t n = libusb_get_device_list(ctx, &list);
  if (n < 0) {
    fprintf(stderr, "%sNo USB devices found attached\n", P(prefix));
    *err = USB_E_NOT_FOUND;
    return nullptr;
  }
  libusb_device* found = nullptr;
  for (ssize_t i = 0; i < n && !found; i++) {
    libusb_device_descriptor desc;
    if (libusb_get_device_descriptor(list[i], &desc) == 0 && desc.idVendor == s->vendor &&
        desc.idProduct == s->product)
      found = list[i];
  }
  libusb_device_handle* handle = nullptr;
  if (!found) {
    fprintf(stderr, "%sNo USB devices found matching our VID/PID\n", P(prefix));
    *err = USB_E_NOT_FOUND;
  } else if (int rc = libusb_open(found, &handle); rc != 0) {
    fprintf(stderr, "%sUnable to open device, code %d\n", P(prefix), rc);
    *err = USB_E_OPEN;
    handle = nullptr;
  }
  // The 1 drops the list's reference to each device. An opened handle holds its own, so it
  // outlives the list, which must not be freed before libusb_open.
  libusb_free_device_list(list, 1);
  return handle;
}

}  // namespace

int UsbLibusb1Open(const UsbOpenSpec* s, UsbHandle** out, const char* prefix) {
  libusb_context* ctx = Context();
  if (!ctx) {
    fprintf(stderr, "%sUnable to init libusb\n", P(prefix));
    return USB_E_INIT;
  }
  int err = 0;
  libusb_device_handle* handle = Find(ctx, s, prefix, &err);
  if (!handle) return err;
  Dev1* d = new Dev1{handle, -1, false};
  int itf = s->interface < 0 ? 0 : s->interface;
  // Only 1 means an attached driver; 0 and the negative errors skip the detach.
  if (s->detachKernel && libusb_kernel_driver_active(handle, itf) == 1) {
    printf("%sDetected kernel driver attached to device! Attempting to detach...", P(prefix));
    if (libusb_detach_kernel_driver(handle, itf) == 0) {
      printf("%sSuccessfully detached kernel driver!", P(prefix));
      d->detached = true;
      d->interface = itf;
    }
  }
  // A configuration below zero leaves the device's own in place and counts as success.
  int rc = s->configuration >= 0 ? libusb_set_configuration(handle, s->configuration) : 0;
  if (rc != 0) {
    fprintf(stderr, "%sUnable to set configuration, code %d\n", P(prefix), rc);
    err = USB_E_CONFIG;
  } else if (s->interface >= 0 && (rc = libusb_claim_interface(handle, s->interface)) != 0) {
    fprintf(stderr, "%sUnable to claim interface, code %d\n", P(prefix), rc);
    err = USB_E_CLAIM;
  }
  if (err) {
    // Release needs the interface number to hand the kernel driver back; releasing one that was
    // not claimed just returns an error, which is ignored.
    d->interface = itf;
    Release(d);
    delete d;
    return err;
  }
  d->interface = s->interface;
  *out = new UsbHandle{&kOps, d};
  return 0;
}

int UsbLibusb1Count(uint16_t vendor, uint16_t product) {
  libusb_context* ctx = Context();
  if (!ctx) return 0;
  libusb_device** list = nullptr;
  ssize_t n = libusb_get_device_list(ctx, &list);
  int count = 0;
  // A negative n, for a list that failed, runs no pass and gives a count of 0.
  for (ssize_t i = 0; i < n; i++) {
    libusb_device_descriptor desc;
    if (libusb_get_device_descriptor(list[i], &desc) == 0 && desc.idVendor == vendor &&
        desc.idProduct == product)
      count++;
  }
  if (n >= 0) libusb_free_device_list(list, 1);
  return count;
}
