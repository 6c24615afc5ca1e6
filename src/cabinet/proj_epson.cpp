// The Epson projector on USB: text commands written to a bulk endpoint, replies fetched byte by
// byte with vendor control reads after polling the pending count. The command layer runs over a
// link of two transfers, by default the USB seam (libusb 0.1, or a simulated device).
#include <cstdio>
#include <cstring>

#include "cabinet/proj_local.h"
#include "cabinet/usb_seam.h"

namespace {

enum {
  // The read counts set the patience of Exchange: with 100 ms after each empty reply, 20 reads
  // pause for 2 seconds in all and 400 for 40 seconds.
  READ_POLLS = 100, QUERY_READS = 20, POWER_ON_READS = 400, REQ_COUNT = 1, REQ_BYTE = 2,
  VALUE_MIN = -24, VALUE_MAX = 24, KEY_MIN = -60, KEY_MAX = 60, NO_COUNT = 0xFFFF,
};
const int kEndpoints[2] = {2, 4};

struct ErrorRow {
  int code;
  char text[64];
};
// The codes have gaps, 2 and 5 among them, so rows are found by code and not by index.
const ErrorRow kErrors[13] = {
    {0, "No Error"}, {1, "Fan Error"}, {3, "Lamp Failure at Power-On"},
    {4, "High Internal Temperature"}, {6, "Lamp Error"}, {7, "Lamp Cover Door is Open"},
    {8, "Cinema Filter Error"}, {9, "Capacitor is Disconnected"}, {10, "Auto-Iris Error"},
    {11, "Subsystem Error"}, {12, "Low Air Flow Error"}, {13, "Air Flow Sensor Error"},
    {14, "Ballast Error"},
};

enum : uint16_t { EPSON_VENDOR = 0x04B8, EPSON_PRODUCT = 0x0514 };
enum { EPSON_CONFIG = 1, EPSON_INTERFACE = 2, EPSON_TIMEOUT_MS = 1000, VENDOR_IN = 0xC0 };

UsbHandle* g_usb;

int UsbLinkOpen() {
  // Counting devices first keeps an absent projector from printing the claim error below.
  if (UsbCount(EPSON_VENDOR, EPSON_PRODUCT, USB_BACKEND_LIBUSB0) <= 0) return PROJ_FAIL;
  printf("Found Epson USB projector!\n");
  const UsbOpenSpec spec = {EPSON_VENDOR, EPSON_PRODUCT, EPSON_CONFIG, EPSON_INTERFACE, 0,
                            USB_BACKEND_LIBUSB0};
  if (UsbOpen(&spec, &g_usb, nullptr) != USB_OK) {
    printf("ERROR: Could not claim USB interface to projector - Make sure 'Link 21L' is enabled!\n");
    return PROJ_FAIL;
  }
  printf("Successfully claimed interface %d on Epson USB projector!\n", int(EPSON_INTERFACE));
  return 0;
}
void UsbLinkClose() {
  if (g_usb && UsbClose(g_usb) != USB_OK) printf("ERROR: Could not close projector handle!\n");
  // The handle is dropped even when closing it fails, so it is not used again.
  g_usb = nullptr;
}
int UsbLinkWrite(int endpoint, const char* text, int n) {
  // The cast is needed because the bulk call takes one mutable buffer type for both directions.
  // These endpoints lack the 0x80 direction bit, so the data only goes out.
  return UsbBulk(g_usb, endpoint, reinterpret_cast<uint8_t*>(const_cast<char*>(text)), n, EPSON_TIMEOUT_MS);
}
int UsbLinkControl(int request, unsigned char* out, int n) {
  return UsbControl(g_usb, VENDOR_IN, request, 0, 0, out, n, EPSON_TIMEOUT_MS);
}
void UsbLinkReset() {
  if (g_usb) UsbReset(g_usb);
}
const ProjEpsonLink kUsbLink = {UsbLinkOpen, UsbLinkClose, UsbLinkWrite, UsbLinkControl, UsbLinkReset};

// Held by value, so a link passed to ProjEpsonSetLink need not outlive that call.
ProjEpsonLink g_link = kUsbLink;
bool g_open;
// The endpoint commands go to. EpsonOpen settles it by probing, and later commands keep using it.
int g_endpoint = 2;

}  // namespace

int EpsonWrite(const char* cmd) {
  return g_link.bulkWrite(g_endpoint, cmd, int(strlen(cmd))) < 0 ? PROJ_FAIL : 0;
}

// Gathers whatever arrives over all 100 polls, joining pieces, and does not stop at the first
// text. The caller's buffer must hold PROJ_REPLY_MAX + 1 bytes. Success with an empty string means
// that nothing came.
int EpsonReadReply(char* reply) {
  char text[PROJ_REPLY_MAX + 1];
  int len = 0, toFetch = 0;
  reply[0] = 0;
  for (int poll = 0; poll < READ_POLLS; poll++) {
    unsigned char c[2];
    if (g_link.controlIn(REQ_COUNT, c, 2) < 0) return PROJ_FAIL;
    // The count arrives low byte first: bytes 5 and 1 mean 5 + 256 = 261 pending.
    int count = c[0] | c[1] << 8;
    if (count == NO_COUNT) count = 0;
    toFetch += count;
    for (; toFetch > 0; toFetch--) {
      unsigned char b;
      if (g_link.controlIn(REQ_BYTE, &b, 1) < 0) return PROJ_FAIL;
      // Bytes beyond the limit are still fetched but not stored, so they do not turn up at the
      // front of the next reply.
      if (len < PROJ_REPLY_MAX) text[len++] = char(b);
    }
    text[len] = 0;
    memcpy(reply, text, size_t(len) + 1);
  }
  return 0;
}

namespace {

// Writes the command and reads until a reply comes, pausing 100 ms after each empty one.
int Exchange(const char* cmd, char* reply, int reads, bool probe) {
  // A probe reads on even after a failed write, and counts by two, so it makes half the reads: 10
  // instead of 20. Running out of reads returns 0 with an empty reply, which the callers must
  // judge.
  if (EpsonWrite(cmd) < 0 && !probe) return PROJ_FAIL;
  for (int i = 0; i < reads; i += probe ? 2 : 1) {
    if (EpsonReadReply(reply) < 0) return PROJ_FAIL;
    if (reply[0]) return 0;
    ProjSleep(100);
  }
  return 0;
}

bool IsErr(const char* r) { return strcmp(r, "ERR\r:") == 0; }

int Ok(const char* cmd) {
  char r[PROJ_REPLY_MAX + 1];
  if (Exchange(cmd, r, QUERY_READS, false) < 0) return PROJ_FAIL;
  // A bare prompt is the only acknowledgement accepted, so silence also counts as failure here.
  return strcmp(r, ":") == 0 ? 0 : PROJ_FAIL;
}

// A query's number after `skip` characters: an empty reply reads as 0.
int Query(const char* cmd, int skip, int* raw) {
  char r[PROJ_REPLY_MAX + 1];
  if (Exchange(cmd, r, QUERY_READS, false) < 0 || IsErr(r)) return PROJ_FAIL;
  if (!r[0]) return *raw = 0, 0;
  // The reply must be longer than its keyword and equals sign, or there is no number to parse. For
  // LAMP=1200 the skip of 5 leaves the digits, and sscanf stops at the carriage return after them.
  if (int(strlen(r)) <= skip) return PROJ_FAIL;
  int v;
  if (sscanf(r + skip, "%d", &v) != 1) return PROJ_FAIL;
  *raw = v;
  return 0;
}

int Get(const char* cmd, int skip, int (*conv)(int)) {
  int raw;
  if (Query(cmd, skip, &raw) < 0) return PROJ_FAIL;
  // Without a converter the raw number is the result, as for power and lamp hours.
  return conv ? conv(raw) : raw;
}

int Power(bool on) {
  char r[PROJ_REPLY_MAX + 1];
  if (Exchange(on ? "PWR ON\r" : "PWR OFF\r", r, on ? POWER_ON_READS : QUERY_READS, false) < 0)
    return PROJ_FAIL;
  if (!strcmp(r, ":")) return 0;
  if (!IsErr(r)) return PROJ_FAIL;
  // An error reply to a power command still succeeds if the projector reports the state that was
  // asked for, for instance when it is already on.
  return Get("PWR?\r", 4, nullptr) == (on ? 1 : 0) ? 0 : PROJ_FAIL;
}

int Set(const char* format, int raw) {
  // Room enough for any int: the longest command, LUMINANCE, needs 24 bytes with its terminator.
  char cmd[32];
  snprintf(cmd, sizeof cmd, format, raw);
  return Ok(cmd);
}

int SetValue(const char* format, int v) {
  // Checked before conversion, since ProjEpsonRaw does not clamp.
  if (v < VALUE_MIN || v > VALUE_MAX) return PROJ_FAIL;
  return Set(format, ProjEpsonRaw(v));
}

int Step(const char* get, int skip, const char* format, int dir) {
  int v = Get(get, skip, ProjEpsonValue);
  if (v == PROJ_FAIL) return PROJ_FAIL;
  // At the limit the step succeeds without sending anything. Otherwise the value read is moved by
  // one and converted again: raw 177 reads as 10, and one step up sends 11 as raw 182.
  if ((dir > 0 && v > VALUE_MAX - 1) || (dir < 0 && v < VALUE_MIN + 1)) return 0;
  return SetValue(format, v + dir);
}

int KeyStep(int dir) {
  int v = Get("VKEYSTONE?\r", 10, ProjEpsonKeystoneValue);
  if (v == PROJ_FAIL) return PROJ_FAIL;
  if ((dir > 0 && v >= KEY_MAX) || (dir < 0 && v < KEY_MIN + 1)) return 0;
  return Set("VKEYSTONE %d\r", ProjEpsonKeystoneRaw(v + dir));
}

int AutoKeystone() {
  char r[PROJ_REPLY_MAX + 1];
  // The 13 characters are the keyword and its equals sign. The length check keeps r + 13 inside
  // the string; a reply of exactly 13 leaves an empty tail that matches neither word.
  if (Exchange("AUTOKEYSTONE?\r", r, QUERY_READS, false) < 0 || strlen(r) < 13) return PROJ_FAIL;
  if (!strcmp(r + 13, "OFF\r:")) return 0;
  if (!strcmp(r + 13, "ON\r:")) return 1;
  return PROJ_FAIL;
}

int Error() {
  char r[PROJ_REPLY_MAX + 1];
  unsigned v;
  if (Exchange("ERR?\r", r, QUERY_READS, false) < 0) return PROJ_FAIL;
  // The code is hexadecimal while the table is decimal: ERR=0B gives 11, a subsystem error. An
  // empty reply fails here, whereas Query reads it as 0.
  if (sscanf(r, "ERR=%2X", &v) != 1) return PROJ_FAIL;
  return int(v);
}

}  // namespace

void ProjEpsonSetLink(const ProjEpsonLink* link) {
  // Must come before the swap, so that the link is closed by the same functions that opened it.
  if (g_open) EpsonClose();
  g_link = link ? *link : kUsbLink;
}

int EpsonOpen() {
  // An open link is closed and opened again, so each call starts with a fresh handle and a new
  // endpoint probe.
  if (g_open) {
    printf("Could not find Epson USB projector!\n");
    EpsonClose();
  }
  g_endpoint = kEndpoints[0];
  if (g_link.open() < 0) return PROJ_FAIL;
  g_open = true;
  // Silence or an unexpected reply moves on to the next endpoint. An error reply or a failed
  // control read ends the search, and the link is closed.
  for (int ep : kEndpoints) {
    g_endpoint = ep;
    char r[PROJ_REPLY_MAX + 1];
    if (Exchange("\r", r, QUERY_READS, true) < 0) break;
    if (!strcmp(r, ":")) return 0;
    if (IsErr(r)) break;
  }
  EpsonClose();
  return PROJ_FAIL;
}

int EpsonClose() {
  if (g_open) g_link.close();
  g_open = false;
  return 0;
}

int EpsonReset() {
  // Opens the bare link without probing, so a projector that no longer answers commands can still
  // be reset.
  if (!g_open && g_link.open() < 0) return PROJ_FAIL;
  g_link.reset();
  // A USB reset can invalidate the handle, so the link is closed and the next use opens it anew.
  g_link.close();
  g_open = false;
  return 0;
}

const char* EpsonErrorText(int code) {
  for (const ErrorRow& e : kErrors)
    if (e.code == code) return e.text;
  return "UNKNOWN ERROR";
}

// The skip passed with each query is the length of its keyword plus the equals sign: 7 for BRIGHT,
// 9 for CONTRAST.
int EpsonOp(int op, int v) {
  switch (op) {
    case PO_PROBE: {
      char r[PROJ_REPLY_MAX + 1];
      if (Exchange("\r", r, QUERY_READS, true) < 0) return PROJ_FAIL;
      return strcmp(r, ":") == 0 ? 0 : PROJ_FAIL;
    }
    case PO_GET_POWER: return Get("PWR?\r", 4, nullptr);
    case PO_POWER_ON: return Power(true);
    case PO_POWER_OFF: return Power(false);
    case PO_SET_BRIGHT: return SetValue("BRIGHT %d\r", v);
    case PO_GET_BRIGHT: return Get("BRIGHT?\r", 7, ProjEpsonValue);
    case PO_BRIGHT_UP: return Step("BRIGHT?\r", 7, "BRIGHT %d\r", 1);
    case PO_BRIGHT_DOWN: return Step("BRIGHT?\r", 7, "BRIGHT %d\r", -1);
    // The limits are constants and cause no traffic.
    case PO_BRIGHT_MIN: case PO_CONTRAST_MIN: return VALUE_MIN;
    case PO_BRIGHT_MAX: case PO_CONTRAST_MAX: return VALUE_MAX;
    case PO_SET_CONTRAST: return SetValue("CONTRAST %d\r", v);
    case PO_GET_CONTRAST: return Get("CONTRAST?\r", 9, ProjEpsonValue);
    case PO_CONTRAST_UP: return Step("CONTRAST?\r", 9, "CONTRAST %d\r", 1);
    case PO_CONTRAST_DOWN: return Step("CONTRAST?\r", 9, "CONTRAST %d\r", -1);
    // Unlike brightness, an out-of-range keystone is not refused but clamped: 100 is sent as raw
    // 253.
    case PO_SET_KEY: return Set("VKEYSTONE %d\r", ProjEpsonKeystoneRaw(v));
    case PO_GET_KEY: return Get("VKEYSTONE?\r", 10, ProjEpsonKeystoneValue);
    case PO_KEY_UP: return KeyStep(1);
    case PO_KEY_DOWN: return KeyStep(-1);
    case PO_KEY_MIN: return KEY_MIN;
    case PO_KEY_MAX: return KEY_MAX;
    case PO_LAMP_NORMAL: return Set("LUMINANCE 0%d\r", 0);
    case PO_LAMP_LOW: return Set("LUMINANCE 0%d\r", 1);
    case PO_GET_LAMP_MODE: return Get("LUMINANCE?\r", 10, nullptr);
    case PO_AUTOKEY_ON: return Ok("AUTOKEYSTONE ON\r");
    case PO_AUTOKEY_OFF: return Ok("AUTOKEYSTONE OFF\r");
    case PO_GET_AUTOKEY: return AutoKeystone();
    case PO_GET_LAMP_HOURS: return Get("LAMP?\r", 5, nullptr);
    // Only -1 is refused here. Any other mode is sent after a literal zero, so 5 goes out as 05.
    case PO_SET_CMODE: return v == -1 ? PROJ_FAIL : Set("CMODE 0%d\r", v);
    case PO_GET_CMODE: return Get("CMODE?\r", 6, nullptr);
    case PO_GET_ERROR: return Error();
    default: return PROJ_FAIL;
  }
}
