// USBDEV: the I/O board library's device layer over the USB transport seam (libusb-1.0 on a
// cabinet): open with retries, one 64-byte interrupt report each way, control transfers.
#pragma once
#include <cstdint>

struct USBDEV_Device;

enum {
  USBDEV_OK = 0,
  USBDEV_ERR = -1,
  USBDEV_NO_DEVICE = -2,
  USBDEV_TIMEOUT = -3,
  USBDEV_OVERFLOW = -4,
  USBDEV_NO_HANDLE = -5,
  USBDEV_CLOSE_FAILED = -6,
  USBDEV_OPEN_ATTEMPTS = 3,
  USBDEV_ATTEMPT_PAUSE_MS = 2000,
};

// Up to three attempts 2 s apart; a simulated device that is absent fails at once.
USBDEV_Device* USBDEV_Open(int vendor, int product, int configuration, int interface, int inEp,
                           int outEp, int inSize, int outSize, int inTimeoutMs, int outTimeoutMs);
int USBDEV_Close(USBDEV_Device* dev);
// One interrupt transfer of the device's size; *length (may be null) gets the bytes read.
int USBDEV_Read(USBDEV_Device* dev, uint8_t* buffer, int* length);
int USBDEV_Write(USBDEV_Device* dev, const uint8_t* buffer);
int USBDEV_Control(USBDEV_Device* dev, int requestType, int request, int value, int index,
                   uint8_t* data, int length, int timeoutMs);
int USBDEV_Init();
int USBDEV_Exit();
int USBDEV_Count(int vendor, int product);
