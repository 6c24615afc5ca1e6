// uioai: the USB spinner, two rotary channels read over libusb 0.1 by a reader thread. A channel
// follows the device only after two readings that agree in direction, which filters single-step
// jitter. The joystick reads the channels when the I/O board is absent.
#pragma once
#include <cstdint>

enum : uint16_t { UIOAI_VENDOR = 0x0483, UIOAI_PRODUCT = 0x0003 };
enum {
  UIOAI_REPORT = 8,
  UIOAI_EP_IN = 0x81,
  UIOAI_EP_OUT = 0x02,
  UIOAI_READ_TIMEOUT_MS = 100,
  UIOAI_MODE_TIMEOUT_MS = 1000,
  UIOAI_CHANNEL0 = 0xCF,  // byte 1 of a report: channel 0, raw value in byte 2
  UIOAI_CHANNEL1 = 0xA0,  // channel 1, raw value in byte 3
};
// Direction states of a channel.
enum { UIOAI_IDLE = 0, UIOAI_DOWN1 = 1, UIOAI_UP1 = 2, UIOAI_DOWN = 3, UIOAI_UP = 4 };

int uioai_init();   // 0; -1 no device or set-up failed; -2 the mode write failed
int uioai_close();  // stops the reader (its read ends within 100 ms), then closes the device
int uioai_get(int* out0, int* out1);

// One report as the reader thread takes it; reports shorter than 8 bytes are dropped and
// counted. Exposed for tests and the fuzz target.
void UioaiFeed(const uint8_t* report, int length);
void UioaiReset();  // channels back to 0, idle
int UioaiShortReports();
int UioaiState(int channel);
