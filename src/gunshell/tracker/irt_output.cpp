// The guns' output channels (one W5 command per channel setting), W1 to both guns and the swap
// of the two guns' player numbers.
#include <cstdio>

#include "gunshell/tracker/irt_record.h"

namespace {

enum {
  MODE_OFF = 0,
  MODE_LAST = 3,  // modes 0 to 3 are sent; others are stored only
  FIELD_DIGITS = 2,
  FIELD_TEXT = 16,
  HALF = 2,
};

bool ValidChannel(int c) { return c >= 0 && c < IRT_CHANNELS; }

// The first two characters of value / 2 in upper-case hex (a value above 510 loses its last
// digit: 600 gives "12").
void Field(int value, char* out) {
  char text[FIELD_TEXT];
  // At most eight hex digits come out, so text holds them with the terminator. A negative half
  // wraps through unsigned: -2 prints as FFFFFFFF and "FF" is kept.
  snprintf(text, sizeof text, "%02X", unsigned(value / HALF));
  out[0] = text[0];
  out[1] = text[1];
}

}  // namespace

// Channel 1, mode 2, param 24 and period 100 give "120C32": one digit each for channel and mode,
// then two hex digits each for param and period. On -1 nothing has been written to out.
int IrtBuildOutputPayload(int channel, int mode, int param, int period, char* out) {
  if (!out || !ValidChannel(channel) || mode < MODE_OFF || mode > MODE_LAST) return -1;
  out[0] = char('0' + channel);
  out[1] = char('0' + mode);
  // Mode 0 fills the four setting digits with zeros, so the payload keeps its length and the
  // stored param and period stay out of it.
  if (mode == MODE_OFF) {
    for (int i = 2; i < 6; i++) out[i] = '0';
  } else {
    Field(param, out + 2);
    Field(period, out + 2 + FIELD_DIGITS);
  }
  out[6] = 0;
  return 0;
}

int irt_sendGunOutput(int p, int channel) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r || !ValidChannel(channel)) return -1;
  // Built per call: the host, the tracking thread and the pattern thread send at once.
  char payload[8];
  // The channel and buffer are already known to be good, so a failure here can only mean a stored
  // mode outside 0 to 3. That counts as success with nothing sent.
  if (IrtBuildOutputPayload(channel, r->outputMode[channel].load(), r->outputParam[channel].load(),
                            r->outputPeriod[channel].load(), payload) != 0)
    return 0;
  return cmgr_send_command(p, CMGR_CMD_W5, payload);
}

int irt_setGunOutputMode(int p, int mode, int channel) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r || !ValidChannel(channel)) return -1;
  // The store must come before the send, which reads all three settings back from the record.
  r->outputMode[channel] = mode;
  return irt_sendGunOutput(p, channel);
}

int irt_setGunOutputPeriod(int p, int period, int channel) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r || !ValidChannel(channel)) return -1;
  // While the mode is 0 the command carries zeros, so a new period first shows in a payload once a
  // mode from 1 to 3 is set.
  r->outputPeriod[channel] = period;
  return irt_sendGunOutput(p, channel);
}

int irt_setGunOutputParam(int p, int param, int channel) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r || !ValidChannel(channel)) return -1;
  r->outputParam[channel] = param;
  return irt_sendGunOutput(p, channel);
}

int irt_gunsSendW1() {
  for (int p = 0; p < IRT_PLAYERS; p++) cmgr_send_command(p, CMGR_CMD_W1, nullptr);
  return 0;
}

int irt_swapGuns() {
  IrtSystem& s = IrtGlobal();
  // Raised only around the swap call, so another thread polling irt_isSwapBusy reads 1 while it
  // runs.
  s.swapBusy = 1;
  int result = cmgr_swap_players();
  s.swapBusy = 0;
  return result;
}

int irt_isSwapBusy() { return IrtGlobal().swapBusy.load(); }

// ---- Connection queries ------------------------------------------------------------------------

namespace {
enum { INPUT_HALF_0 = 0, INPUT_HALF_1 = 1, INPUT_HALF_2 = 2, INFO_VALUES = 4, INFO_BYTES = 2 };
bool ValidInput(int n) { return n >= 0 && n < CMGR_INPUTS; }
}  // namespace

int irt_getGunInput0(int p) { return irt_getGunInput(p, INPUT_HALF_0); }
int irt_getGunInput1(int p) { return irt_getGunInput(p, INPUT_HALF_1); }
int irt_getGunInput2(int p) { return irt_getGunInput(p, INPUT_HALF_2); }
int irt_getGunInput(int p, int n) {
  if (!IrtPlayer(p)) return -1;
  return ValidInput(n) ? cmgr_get_g_half(p, n) : 0;
}
int cmgr_get_connection_value(int p, int n) {
  if (!IrtPlayer(p)) return -1;
  return ValidInput(n) ? cmgr_get_g_value(p, n) : 0;
}
int irt_getGunInputBit0(int p) {
  if (!IrtPlayer(p)) return -1;
  return cmgr_get_g_bit(p, 0);
}
int cmgr_get_gun_info(int p, int* out) {
  if (!IrtPlayer(p)) return -1;
  if (!out) return 0;
  // Locals take the fields first, so a failed read leaves out untouched.
  int v[INFO_VALUES], b[INFO_BYTES];
  int rc = cmgr_get_gun_info_fields(p, &v[0], &v[1], &v[2], &v[3], &b[0], &b[1]);
  if (rc < 0) return rc;
  for (int i = 0; i < INFO_VALUES; i++) out[i] = v[i];
  // The two bytes sit directly behind the four ints, at byte offsets 16 and 17.
  uint8_t* tail = reinterpret_cast<uint8_t*>(out + INFO_VALUES);
  for (int i = 0; i < INFO_BYTES; i++) tail[i] = uint8_t(b[i]);
  return rc;
}
int irt_resetGunInfo(int p) {
  if (!IrtPlayer(p)) return -1;
  return cmgr_reset_gun_info(p);
}
