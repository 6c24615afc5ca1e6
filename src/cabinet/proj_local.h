// The projector back-ends behind the front: each operation of one back-end, by table.
#pragma once
#include "cabinet/proj.h"

enum { PROJ_REPLY_MAX = 63, PROJ_POLLS = 20 };

enum ProjOpId {
  PO_PROBE, PO_POWER_ON, PO_POWER_OFF, PO_GET_POWER, PO_GET_BRIGHT, PO_SET_BRIGHT, PO_BRIGHT_UP,
  PO_BRIGHT_DOWN, PO_BRIGHT_MIN, PO_BRIGHT_MAX, PO_GET_CONTRAST, PO_SET_CONTRAST, PO_CONTRAST_UP,
  PO_CONTRAST_DOWN, PO_CONTRAST_MIN, PO_CONTRAST_MAX, PO_GET_KEY, PO_SET_KEY, PO_KEY_UP,
  PO_KEY_DOWN, PO_KEY_MIN, PO_KEY_MAX, PO_LAMP_NORMAL, PO_LAMP_LOW, PO_GET_LAMP_MODE,
  PO_GET_LAMP_HOURS, PO_GET_AUTOKEY, PO_AUTOKEY_ON, PO_AUTOKEY_OFF, PO_SET_CMODE, PO_GET_CMODE,
  PO_GET_ERROR, PO_COUNT,
};

int ProjSleep(int ms);

// The command's characters in one write; 0, or PROJ_FAIL for a short one.
int MitsubishiWrite(const char* text);
// One non-blocking read of at most 63 bytes (and at most size - 1) into buffer, ended as text:
// the count read, or PROJ_FAIL with errno telling why.
int MitsubishiRead(char* buffer, int size);
int MitsubishiOpen();
int MitsubishiClose();
int MitsubishiOp(int op, int value);
// A command's success test on a reply (test: 0 equals, 1 power, 2 probe, 3 number after the
// command's four letters, 4 lamp hours): 1 with *value, 0 not yet complete, -1 failed.
int MitsubishiJudgeReply(const char* cmd, int test, const char* reply, int* value);

// The Epson link's two transfers, so that the command layer runs over the USB device or a test's
// stand-in: a bulk write of the command text, and the vendor control read of `n` bytes with
// request 1 (the pending count) or 2 (one reply byte). Negative on failure.
struct ProjEpsonLink {
  int (*open)();   // finds and claims the projector; 0, or PROJ_FAIL
  void (*close)();
  int (*bulkWrite)(int endpoint, const char* text, int n);
  int (*controlIn)(int request, unsigned char* out, int n);
  void (*reset)();
};
// Null restores the link over the USB seam.
void ProjEpsonSetLink(const ProjEpsonLink* link);
// The command's characters (no terminator) as one bulk write to the endpoint in use; 0, or
// PROJ_FAIL when the transfer fails.
int EpsonWrite(const char* cmd);
// 100 polls of the pending count, fetching every byte announced; the reply holds at most 63
// characters (more are dropped). 0, or PROJ_FAIL on a failed transfer.
int EpsonReadReply(char* reply);
int EpsonOpen();
int EpsonClose();
int EpsonOp(int op, int value);
const char* EpsonErrorText(int code);
int EpsonReset();
