// The JAMMA board driver's interface: one init, one close, one per-frame poll and one operation
// dispatcher, and the board's line protocol, which the driver and the board simulator share so
// that both read every field at the same place.
#pragma once
#include <cstdint>

#include "core/cabinet_codes.h"

enum {
  JAMMA_ERR_BAD_OP = -9088,       // an operation not in the table
  JAMMA_ERR_NO_CHANGE = -9089,    // counters: nothing changed since they were last taken
  JAMMA_ERR_NOT_READY = -9090,    // counters: the board sent no good switch line yet
  JAMMA_ERR_NO_MEMORY = -9091,
  JAMMA_ERR_NO_PORT = -9097,      // neither serial port answered the probe
  JAMMA_ERR_NO_BOARD = -9098,
  JAMMA_ERR_REOPEN = -100,        // reset: the driver had no board and could not reopen it
  JAMMA_ERR_BAD_DISPENSER = -2,
  JAMMA_LOOP_RING_FULL = -2,      // loop: the receive ring is full of bytes without a line
  JAMMA_LOOP_ERRORS = -3,         // loop: an error word bit is set
};
// The report callback's kinds (low byte; + 0x100 for gun 2).
enum {
  JAMMA_CB_TRIGGER = 1,
  JAMMA_CB_ECHO = 2,
  JAMMA_CB_CAPTURE = 3,
  JAMMA_CB_RAW_BYTE = 4,
  JAMMA_CB_CONFIG = 5,
  JAMMA_CB_TEXT = 6,
  JAMMA_CB_READY = 7,
  JAMMA_CB_TICKETS = 8,
  JAMMA_CB_POSITION = 9,
  JAMMA_CB_STATUS = 10,
  JAMMA_CB_WATCHDOG = 11,
};
// States of a ticket report (JAMMA_CB_TICKETS a1).
enum { JAMMA_TIX_DONE = 0, JAMMA_TIX_PAYING = 1, JAMMA_TIX_ERROR = 2 };

// Error word bits (JAMMAOP_ERROR_FLAGS).
enum : uint32_t {
  JAMMA_E_WRITE = 0x40,
  JAMMA_E_OVERFLOW = 0x1000,
  JAMMA_E_USB = 0x8000,
  JAMMA_E_OLD_FIRMWARE = 0x10000,
};

typedef int (*JammaCallback)(int kind, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                             intptr_t a5, intptr_t a6);

// A gun's spot list as the callback hands it: the count and up to 64 points.
struct JammaSpotList {
  int count;
  int xy[64][2];
};

int JammaInit(int usb);
int JammaClose();
int JammaLoop();
int JammaOp(int op, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0);

// The USB spinner lives in cabinet/spinner.h.
#include "cabinet/spinner.h"

// ---- The line protocol ----------------------------------------------------------------------
// A line is "\n", a command letter, its bytes as pairs of hex digits and "\r"; a text line has
// '*' and plain characters instead. Byte k of a received line is m[k] (m[0] is the letter).
enum {
  JAMMA_LINE_MAX = 511,           // the message buffer; a longer line is dropped
  JAMMA_SWITCH_LEN = 9,           // 'S': letter + 8 bytes
  JAMMA_SWITCH_READY_BIT = 0x80,  // m[1]: the board is ready
  JAMMA_STATUS_LEN = 6,           // 's': letter + 5 bytes
  JAMMA_STATUS_DIP_BYTE = 3,      // m[3]: the dip switches, inverted on the wire
  JAMMA_CONFIG_LEN = 3,           // 'c': letter, configuration byte, capabilities
  JAMMA_VERSION_LEN = 3,          // 'v': letter, hardware, firmware
  JAMMA_TICKET_MIN_LEN = 3,       // 't': letter, m1 flags and count bits 8-9, m2 count bits 0-7
  JAMMA_TICKET_MAX = 1023,        // the board's 10-bit count
  JAMMA_GUN_MIN_LEN = 7,
};
// 't' report m[1] and 'T' line t1 bits.
enum {
  JAMMA_T_ERROR = 0x80,     // report: the dispenser failed
  JAMMA_T_TOOK = 0x40,      // report: the board took the last 'T' line
  JAMMA_T_DISP2 = 0x08,
  JAMMA_T_NEW = 0x80,       // line: a new payout starts
  JAMMA_T_OPTION = 0x10,    // line: the ticket option
};
// 'c' echo m[2] bits.
enum { JAMMA_CAP_4000 = 0x80, JAMMA_CAP_RESET = 0x40 };
// 'C' line bytes.
enum {
  JAMMA_C1_OPTION = 0x01, JAMMA_C1_GUN1 = 0x40, JAMMA_C1_GUN2 = 0x80, JAMMA_C1_CONT1 = 0x10,
  JAMMA_C1_CONT2 = 0x20, JAMMA_C1_ECHO_MASK = 0xF1, JAMMA_C2_BASE = 0x80, JAMMA_C2_OPTION = 0x01,
  JAMMA_C2_RESET_SEEN = 0x40,
};
// 'H' output bits (before the inversion mask).
enum : uint8_t {
  JAMMA_H_METER1 = 0x10, JAMMA_H_METER2 = 0x40, JAMMA_H_METER2_TB = 0x04, JAMMA_H_METER3 = 0x80,
  JAMMA_H_LAMP1 = 0x20, JAMMA_H_LAMP2 = 0x80, JAMMA_H_OUT3 = 0x04, JAMMA_H_OUT4 = 0x08,
  JAMMA_H_INVERT = 0x00,
};
// 'S' line switch fields: {byte, shift} of each 4-bit transition counter, by board input.
struct JammaSwitchField {
  const char* name;
  uint8_t byte, shift, mask;
  uint8_t wrap;      // 1: a trackball axis, stepping the shorter way
  uint8_t counter;   // board input number
  uint32_t bit;      // its changed-mask bit
};
// The switch table (14 rows) and the trackball table (12 rows); each ends with a null name.
const JammaSwitchField* JammaSwitchTable(int trackball);

// Appends one line with `n` bytes to out (lower-case hex); returns its length. `end` is "\r\n\r"
// or "\r". `out` needs 2 + 2n + 3 bytes.
int JammaFormatLine(char* out, char letter, const uint8_t* bytes, int n, const char* end);
// Decodes "hh..." (either case) into bytes; -1 on an odd count or a non-hex digit.
int JammaDecodeHex(const char* text, int len, uint8_t* out, int max);
