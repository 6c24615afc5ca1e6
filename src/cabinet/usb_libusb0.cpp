// The libusb 0.1 back-end (the spinner and the other small devices).
#include <usb.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "cabinet/usb_local.h"

namespace {

// Carries out the seam's operations with libusb 0.1. UsbLibusb0Open scans the busses, opens the
// first match, prepares its configuration and interface, and returns a UsbHandle whose impl is a
// Dev0 and whose ops is kOps. Later transfers come back through that table, and their negative
// errno results become the seam's codes in MapError. An interface below zero in Dev0 means none
// was claimed.
struct Dev0 {
  usb_dev_handle* handle;
  int interface;
};

std::once_flag gInit;

void Init() {
  // The library is set up once, but busses and devices are scanned on each call, so a device
  // plugged in later is found.
  std::call_once(gInit, [] { usb_init(); });
  usb_find_busses();
  usb_find_devices();
}

Dev0* Dev(UsbHandle* h) { return static_cast<Dev0*>(h->impl); }
const char* P(const char* prefix) { return prefix ? prefix : ""; }

int MapError(int rc) {
  if (rc == -ETIMEDOUT) return USB_E_TIMEOUT;
  if (rc == -ENODEV || rc == -ENXIO) return USB_E_NO_DEVICE;
  if (rc == -EOVERFLOW) return USB_E_OVERFLOW;
  if (rc == -EPIPE) return USB_E_STALL;
  return USB_E_IO;
}

int Transfer(UsbHandle* h, int ep, uint8_t* data, int length, int timeoutMs, int bulk) {
  char* p = reinterpret_cast<char*>(data);
  usb_dev_handle* d = Dev(h)->handle;
  int rc;
  // Bit 0x80 of the endpoint selects the read calls: 0x81 reads, 0x02 writes.
  if (ep & 0x80) rc = bulk ? usb_bulk_read(d, ep, p, length, timeoutMs) : usb_interrupt_read(d, ep, p, length, timeoutMs);
  else rc = bulk ? usb_bulk_write(d, ep, p, length, timeoutMs) : usb_interrupt_write(d, ep, p, length, timeoutMs);
  return rc >= 0 ? rc : MapError(rc);
}

int Control(UsbHandle* h, int type, int request, int value, int index, uint8_t* data, int length,
            int timeoutMs) {
  int rc = usb_control_msg(Dev(h)->handle, type, request, value, index,
                           reinterpret_cast<char*>(data), length, timeoutMs);
  return rc >= 0 ? rc : MapError(rc);
}

int ClearHalt(UsbHandle* h, int ep) { return usb_clear_halt(Dev(h)->handle, unsigned(ep)) == 0 ? 0 : USB_E_IO; }
int Reset(UsbHandle* h) { return usb_reset(Dev(h)->handle) == 0 ? 0 : USB_E_IO; }

// Frees both the Dev0 and the handle, so h must not be used again, whatever the library calls
// returned.
int Close(UsbHandle* h) {
  Dev0* d = Dev(h);
  if (d->interface >= 0) usb_release_interface(d->handle, d->interface);
  usb_close(d->handle);
  delete d;
  delete h;
  return 0;
}

const UsbOps kOps = {Transfer, Control, ClearHalt, Reset, Close};

struct usb_device* Find(uint16_t vendor, uint16_t product) {
  for (struct usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
    for (struct usb_device* dev = bus->devices; dev; dev = dev->next)
      if (dev->descriptor.idVendor == vendor && dev->descriptor.idProduct == product) return dev;
  return nullptr;
}

}  // namespace

int UsbLibusb0Open(const UsbOpenSpec* s, UsbHandle** out, const char* prefix) {
  Init();
  struct usb_device* dev = Find(s->vendor, s->product);
  if (!dev) return USB_E_NOT_FOUND;
  usb_dev_handle* handle = usb_open(dev);
  if (!handle) return USB_E_OPEN;
  int itf = s->interface < 0 ? 0 : s->interface;
  char driver[64] = "";
  // A result of 0 means a kernel driver is bound to the interface, which would make the claim
  // fail. The detach result is only printed; a driver still bound shows up at the claim.
  if (s->detachKernel && usb_get_driver_np(handle, itf, driver, sizeof(driver)) == 0) {
    printf("device attached to driver %s, disconnecting... ", driver);
    printf("result = %i\n", usb_detach_kernel_driver_np(handle, itf));
  }
  // The configuration comes before the claim, because it cannot be changed while an interface is
  // claimed.
  if (s->configuration >= 0) {
    int rc = usb_set_configuration(handle, s->configuration);
    if (rc < 0) {
      printf("%ssetting config %d failed with %d\n", P(prefix), s->configuration, rc);
      usb_close(handle);
      return USB_E_CONFIG;
    }
    printf("%ssetting config %d succeeded\n", P(prefix), s->configuration);
  }
  if (s->interface >= 0) {
    int rc = usb_claim_interface(handle, s->interface);
    if (rc < 0) {
      printf("%susb_claim_interface failed with %d\n", P(prefix), rc);
      usb_close(handle);
      return USB_E_CLAIM;
    }
    printf("%susb_claim_interface succeeded\n", P(prefix));
  }
  *out = new UsbHandle{&kOps, new Dev0{handle, s->interface}};
  return 0;
}

int UsbLibusb0Count(uint16_t vendor, uint16_t product) {
  Init();
  int n = 0;
  for (struct usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
    for (struct usb_device* dev = bus->devices; dev; dev = dev->next)
      if (dev->descriptor.idVendor == vendor && dev->descriptor.idProduct == product) n++;
  return n;
}

int UsbLibusb0Walk(UsbVisitFn visit, void* arg) {
  Init();
  int busses = 0;
  for (struct usb_bus* bus = usb_get_busses(); bus; bus = bus->next, busses++)
    for (struct usb_device* dev = bus->devices; dev; dev = dev->next)
      if (visit(dev->descriptor.idVendor, dev->descriptor.idProduct, arg)) return busses + 1;
  return busses;
}
