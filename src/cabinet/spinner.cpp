// The USB spinner's set-up, reader thread and direction filter.
#include "cabinet/spinner.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "cabinet/usb_seam.h"

namespace {

// Turns the spinner's reports into two filtered positions. uioai_init opens the device, writes the
// mode and starts Reader, which passes each report to UioaiFeed; that picks the channel from byte
// 1 and lets Step decide whether the value is published. uioai_get reads just the atomic published
// values, so its callers do not wait on USB.
struct Channel {
  int prev;   // reader thread only
  int state;
  std::atomic<int> published;
};

Channel gChannel[2];
std::atomic<int> gShort;
bool gShortLogged;
std::atomic<bool> gClosing;
UsbHandle* gDev;
std::atomic<bool> gReaderDone{true};

// Two moves the same way are needed to publish, and a reversal first drops back to idle. From 0:
// 10 gives UP1, 12 gives UP and publishes 12, 11 gives idle with 12 kept, 10 gives DOWN1 and 9
// gives DOWN and publishes 9.
void Step(Channel& c, int a) {
  int b = c.prev;
  c.prev = a;
  if (a > b) {
    c.state = (c.state == UIOAI_IDLE) ? UIOAI_UP1 : (c.state == UIOAI_UP1 || c.state == UIOAI_UP) ? UIOAI_UP : UIOAI_IDLE;
  } else if (a < b) {
    c.state = (c.state == UIOAI_IDLE) ? UIOAI_DOWN1 : (c.state == UIOAI_DOWN1 || c.state == UIOAI_DOWN) ? UIOAI_DOWN : UIOAI_IDLE;
  }
  if (c.state == UIOAI_DOWN || c.state == UIOAI_UP) c.published.store(a, std::memory_order_relaxed);
}

void Reader() {
  uint8_t buf[UIOAI_REPORT];
  while (!gClosing.load()) {
    int n = UsbInterrupt(gDev, UIOAI_EP_IN, buf, sizeof(buf), UIOAI_READ_TIMEOUT_MS);
    if (n == USB_E_NO_DEVICE) break;  // unplugged: the values stay
    // A time-out or another error brings no report; the loop goes round and looks at gClosing
    // again.
    if (n >= 0) UioaiFeed(buf, n);
  }
  gReaderDone.store(true);
}

}  // namespace

void UioaiFeed(const uint8_t* r, int length) {
  if (!r || length < UIOAI_REPORT) {
    gShort.fetch_add(1);
    if (!gShortLogged) printf("uioai: short report (%d bytes) dropped\n", length);
    gShortLogged = true;
    return;
  }
  if (r[1] == UIOAI_CHANNEL0) Step(gChannel[0], r[2]);
  else if (r[1] == UIOAI_CHANNEL1) Step(gChannel[1], r[3]);
}

void UioaiReset() {
  for (Channel& c : gChannel) {
    c.prev = 0;
    c.state = UIOAI_IDLE;
    c.published.store(0);
  }
  gShort.store(0);
  gShortLogged = false;
}

int UioaiShortReports() { return gShort.load(); }
int UioaiState(int channel) { return (channel == 0 || channel == 1) ? gChannel[channel].state : -1; }

int uioai_get(int* out0, int* out1) {
  if (out0) *out0 = gChannel[0].published.load(std::memory_order_relaxed);
  if (out1) *out1 = gChannel[1].published.load(std::memory_order_relaxed);
  return 0;
}

int uioai_init() {
  if (gDev) return 0;
  const UsbOpenSpec spec = {UIOAI_VENDOR, UIOAI_PRODUCT, 1, 0, 1, USB_BACKEND_LIBUSB0};
  UsbHandle* h = nullptr;
  int rc = UsbOpen(&spec, &h, "libusb: ");
  if (rc == USB_E_NOT_FOUND) {
    printf("libusb: device not found!\n");
    return -1;
  }
  if (rc != 0) {
    printf("uioai_init: error USB pipe : %d\n", -1);
    return -1;
  }
  printf("device found!\n");
  uint8_t mode[3] = {1, 0, 15};
  if (UsbInterrupt(h, UIOAI_EP_OUT, mode, sizeof(mode), UIOAI_MODE_TIMEOUT_MS) != int(sizeof(mode))) {
    printf("uioai_init: error setting mode\n");
    UsbClose(h);
    return -2;
  }
  gDev = h;
  gClosing.store(false);
  // Cleared before the thread starts, so that uioai_close cannot see the initial true and close
  // the handle while Reader uses it.
  gReaderDone.store(false);
  std::thread(Reader).detach();
  return 0;
}

// The reader's read ends within its 100 ms time-out, so it is waited for before the device goes.
int uioai_close() {
  // gReaderDone starts true and UsbClose takes null, so closing without an init passes straight
  // through.
  gClosing.store(true);
  while (!gReaderDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  UsbClose(gDev);
  gDev = nullptr;
  return 0;
}
