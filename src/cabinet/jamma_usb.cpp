// The JAMMA board's USB side link (libusb 0.1 through the USB seam): a separate device for the
// watchdog and status side. Each command is two bytes {value, command} sent as four bytes, one
// nibble each with its position in the high nibble; replies come back in the same coding. The
// system opens the driver with the serial link only, so nothing opens this link today.
#include "cabinet/jamma_local.h"
#include "cabinet/usb_seam.h"

namespace {

enum : uint16_t { SIDE_VENDOR = 0x0C70, SIDE_PRODUCT = 0x0774 };
enum {
  SIDE_EP_OUT = 2, SIDE_EP_IN = 0x81, SIDE_TIMEOUT_MS = 5000, SIDE_POLL_MS = 250, SIDE_READ_MS = 1,
  CMD_SELECT = 0xC0, CMD_WATCHDOG = 0xB0, REPLY_STATUS = 0xC0, REPLY_WATCHDOG = 0xD0,
  REPLY_VERSION = 0xF0, WATCHDOG_VALUE = 13, SELECT_STATUS = 0x80, SELECT_VERSION = 0x40,
};

UsbHandle* g_side;
int64_t g_nextPoll;
uint8_t g_nibbles[4];
int g_have;  // bit per nibble position received
bool g_present, g_askedVersion;

void Reply(JammaBoard* b, int cmd, int value) {
  if (cmd == REPLY_STATUS) {
    g_present = value & 1;
    if (!g_askedVersion) {
      g_askedVersion = true;
      JammaUsbCommand(b, CMD_SELECT, SELECT_STATUS | SELECT_VERSION);
    }
  } else if (cmd == REPLY_WATCHDOG && value == WATCHDOG_VALUE) {
    if (b->callback) b->callback(JAMMA_CB_WATCHDOG, 0, 0, 0, 0, 0, 0);
  } else if (cmd == REPLY_VERSION) {
    b->usbVersion = value;
  }
}

}  // namespace

int JammaUsbOpen(JammaBoard* b) {
  const UsbOpenSpec spec = {SIDE_VENDOR, SIDE_PRODUCT, 1, 0, 0, USB_BACKEND_LIBUSB0};
  if (UsbOpen(&spec, &g_side, nullptr) != USB_OK) {
    g_side = nullptr;
    return -1;
  }
  g_have = 0;
  g_present = g_askedVersion = false;
  g_nextPoll = JammaNow(b);
  return JammaUsbCommand(b, CMD_SELECT, SELECT_STATUS);
}

void JammaUsbClose(JammaBoard*) {
  UsbClose(g_side);
  g_side = nullptr;
}

int JammaUsbIsOpen() { return g_side ? 1 : 0; }
int JammaUsbPresent() { return g_side && g_present ? 1 : 0; }

int JammaUsbCommand(JammaBoard* b, int cmd, int value) {
  if (!g_side) return -1;
  uint8_t out[4] = {uint8_t(0x10 | (cmd >> 4 & 0xF)), uint8_t(0x20 | (cmd & 0xF)),
                    uint8_t(0x30 | (value >> 4 & 0xF)), uint8_t(0x40 | (value & 0xF))};
  if (UsbBulk(g_side, SIDE_EP_OUT, out, 4, SIDE_TIMEOUT_MS) != 4) {
    b->errors |= JAMMA_E_USB;
    return -1;
  }
  return 0;
}

void JammaUsbWatchdog(JammaBoard* b) {
  if (g_side) JammaUsbCommand(b, CMD_WATCHDOG, (b->watchdogValue + 1) * 4);
}

void JammaUsbPoll(JammaBoard* b, int64_t now) {
  if (!g_side || now < g_nextPoll) return;
  g_nextPoll = now + SIDE_POLL_MS;
  uint8_t in[64];
  int got = UsbInterrupt(g_side, SIDE_EP_IN, in, sizeof in, SIDE_READ_MS);
  if (got == USB_E_TIMEOUT || got == 0) return;
  if (got < 0) {
    b->errors |= JAMMA_E_USB;
    return;
  }
  for (int i = 0; i < got; i++) {
    int pos = (in[i] >> 4) - 1;
    if (pos < 0 || pos > 3) continue;
    if (pos == 0) g_have = 0;
    g_nibbles[pos] = in[i] & 0xF;
    g_have |= 1 << pos;
    if (g_have == 0xF) {
      Reply(b, g_nibbles[0] << 4 | g_nibbles[1], g_nibbles[2] << 4 | g_nibbles[3]);
      g_have = 0;
    }
  }
}
