// The I/O board's device layer over the transport seam.
#include "cabinet/usbdev.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "cabinet/dnio.h"
#include "cabinet/dnio_local.h"
#include "cabinet/usb_seam.h"

// Wraps a transport handle together with the endpoints, report sizes and timeouts given at open,
// so later reads and writes need only the device and a buffer. Transport codes are translated to
// USBDEV codes on the way out. Devices opened between USBDEV_Init and USBDEV_Exit are also listed
// in gOpen, and USBDEV_Exit closes and frees those still there; others remain the caller's to
// close.
struct USBDEV_Device {
  UsbHandle* h;
  int inEp, outEp, inSize, outSize, inTimeout, outTimeout;
  bool viaInit;
};

namespace {
// Guards both gOpen and gInited.
std::mutex gOpenMu;
std::vector<USBDEV_Device*> gOpen;  // devices kept open by USBDEV_Init
bool gInited;

int MapTransfer(int rc) {
  switch (rc) {
    case USB_E_TIMEOUT: return USBDEV_TIMEOUT;
    case USB_E_OVERFLOW: return USBDEV_OVERFLOW;
    case USB_E_NO_DEVICE: return USBDEV_NO_DEVICE;
    default: return USBDEV_ERR;
  }
}
}  // namespace

USBDEV_Device* USBDEV_Open(int vendor, int product, int configuration, int interface, int inEp,
                           int outEp, int inSize, int outSize, int inTimeoutMs, int outTimeoutMs) {
  const UsbOpenSpec spec = {uint16_t(vendor), uint16_t(product), configuration, interface, 1,
                            USB_BACKEND_LIBUSB1};
  for (int attempt = 1; attempt <= USBDEV_OPEN_ATTEMPTS; attempt++) {
    printf("USBDEV_Open: Attempt #%d...\n", attempt);
    UsbHandle* h = nullptr;
    int rc = UsbOpen(&spec, &h, "USBDEV_Open: ");
    if (rc == 0) {
      // Taken only after the open succeeded, so the attempts and their pauses don't hold up other
      // threads. Reading gInited and adding to the list under one lock keeps USBDEV_Exit from
      // slipping in between.
      std::lock_guard<std::mutex> lock(gOpenMu);
      auto* d = new USBDEV_Device{h, inEp, outEp, inSize, outSize, inTimeoutMs, outTimeoutMs, gInited};
      if (gInited) gOpen.push_back(d);
      return d;
    }
    // A simulated device that is not there will not appear within the pauses.
    if (UsbBackendFor(&spec) == USB_BACKEND_SIM) break;
    // No pause follows the last attempt: three attempts sleep twice, 4 s in total.
    if (attempt < USBDEV_OPEN_ATTEMPTS) {
      // Shows the attempt line before the pause even when stdout is buffered.
      fflush(stdout);
      DNIO_Sleep(USBDEV_ATTEMPT_PAUSE_MS);
    }
  }
  return nullptr;
}

int USBDEV_Close(USBDEV_Device* dev) {
  if (!dev) return USBDEV_NO_HANDLE;
  // The halts are cleared while the handle is still valid; their results are ignored so that
  // closing goes on regardless.
  UsbClearHalt(dev->h, dev->inEp);
  UsbClearHalt(dev->h, dev->outEp);
  int rc = UsbClose(dev->h);
  {
    // Unlisting before the delete below keeps USBDEV_Exit from closing the device a second time.
    std::lock_guard<std::mutex> lock(gOpenMu);
    for (size_t i = 0; i < gOpen.size(); i++)
      if (gOpen[i] == dev) gOpen.erase(gOpen.begin() + long(i));
  }
  delete dev;
  // A device already unplugged counts as closed. The record is freed in either case, so a failed
  // close can't be retried with dev.
  if (rc < 0 && rc != USB_E_NO_DEVICE) {
    fprintf(stderr, "USBDEV_Close: Unable to close device with error %d\n", rc);
    return USBDEV_CLOSE_FAILED;
  }
  return 0;
}

// The buffer must hold inSize bytes. *length is zeroed first, so it reads 0 after any failure.
int USBDEV_Read(USBDEV_Device* dev, uint8_t* buffer, int* length) {
  if (length) *length = 0;
  if (!dev) return USBDEV_NO_HANDLE;
  int rc = UsbInterrupt(dev->h, dev->inEp, buffer, dev->inSize, dev->inTimeout);
  if (rc < 0) return MapTransfer(rc);
  if (length) *length = rc;
  return 0;
}

int USBDEV_Write(USBDEV_Device* dev, const uint8_t* buffer) {
  if (!dev) return USBDEV_NO_HANDLE;
  // The caller's report is const, while the transfer call takes a writable buffer as it also
  // serves reads.
  uint8_t copy[DNIO_REPORT * 4];
  int n = dev->outSize <= int(sizeof(copy)) ? dev->outSize : int(sizeof(copy));
  for (int i = 0; i < n; i++) copy[i] = buffer[i];
  int rc = UsbInterrupt(dev->h, dev->outEp, copy, n, dev->outTimeout);
  if (rc < 0) return MapTransfer(rc);
  // A short write is an error: 60 bytes sent of 64 gives USBDEV_ERR.
  return rc == n ? 0 : USBDEV_ERR;
}

// Returns 0 on success, not the byte count the transport gives. Timeouts and stalls both come back
// as USBDEV_ERR.
int USBDEV_Control(USBDEV_Device* dev, int requestType, int request, int value, int index,
                   uint8_t* data, int length, int timeoutMs) {
  if (!dev) return USBDEV_NO_HANDLE;
  int rc = UsbControl(dev->h, requestType, request, value, index, data, length, timeoutMs);
  if (rc >= 0) return 0;
  return rc == USB_E_NO_DEVICE ? USBDEV_NO_DEVICE : USBDEV_ERR;
}

int USBDEV_Init() {
  std::lock_guard<std::mutex> lock(gOpenMu);
  gInited = true;
  return 0;
}

// Pointers to the devices closed here become invalid for their holders.
int USBDEV_Exit() {
  std::vector<USBDEV_Device*> all;
  {
    std::lock_guard<std::mutex> lock(gOpenMu);
    // Emptying the list under the lock lets the closes below run without it.
    all.swap(gOpen);
    gInited = false;
  }
  for (USBDEV_Device* d : all) {
    UsbClose(d->h);
    delete d;
  }
  return 0;
}

int USBDEV_Count(int vendor, int product) {
  return UsbCount(uint16_t(vendor), uint16_t(product), USB_BACKEND_LIBUSB1);
}
