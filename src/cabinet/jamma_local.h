// The JAMMA driver's insides: the board record, the rings and the line handlers, shared by the
// driver's files, its tests, its fuzz target and its benchmark.
#pragma once
#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "cabinet/jamma.h"

enum : uint32_t {
  JF_ECHO = 0x1,
  JF_CAPTURE = 0x2,
  JF_RAW = 0x4,
  JF_WATCHDOG_OFF = 0x8,
  JF_CONT_GUN1 = 0x10,
  JF_CONT_GUN2 = 0x20,
  JF_GUN1 = 0x100,
  JF_GUN2 = 0x200,
  JF_LAMP1 = 0x400,
  JF_LAMP2 = 0x800,
  JF_COUNTERS_CHANGED = 0x1000,
  JF_CAP_2000 = 0x2000,
  JF_CAP_4000 = 0x4000,
  JF_CONFIG_ECHO = 0x8000,
  JF_BOARD_OPTION = 0x10000,
  JF_H_AFTER_C = 0x20000,
  JF_READY = 0x40000,
  JF_CONFIG_OPTION = 0x80000,
  JF_RESET_REPORTED = 0x100000,
  JF_OUT3 = 0x200000,
  JF_OUT4 = 0x400000,
  JF_PAYING1 = 0x800000,
  JF_TICKET_OPTION = 1u << 25,
  JF_USB_FAILED = 1u << 26,
  JF_STATUS_REPORTS = 1u << 27,
  JF_WATCHDOG_STARTED = 1u << 28,
  JF_PAYING2 = 1u << 30,
};

enum {
  JAMMA_RX_RING = 4096,
  JAMMA_TX_RING = 256,
  JAMMA_READ_MAX = 255,
  JAMMA_RING_SLACK = 8,
  JAMMA_WATCHDOG_MS = 5000,
  JAMMA_STATUS_MS = 5000,
  JAMMA_METER_MS = 96,
  JAMMA_TICKET_RETRY_MS = 10000,
  JAMMA_USB_RETRY_MS = 30000,
  JAMMA_COUNTERS = 20,
  JAMMA_GUN_POINTS = 64,
};

struct JammaDispenser {
  int toSend;      // waiting to go out in a 'T' line
  int board;       // the board still has to pay
  int inFlight;    // the amount of the last 'T' line, until the board takes it
  int64_t retryAt; // after an error report, no new line before this time
};

struct JammaGun {
  int x, y, points, size;
  int calMode;
  float offX, offY, scaleX, scaleY;
};

struct JammaBoard {
  uint32_t flags;
  uint32_t dispErrors;
  uint32_t errors;
  uint32_t changedMask;
  int messages;
  JammaCallback callback;
  uint32_t status, inputs, prevInputs;
  uint32_t counters[JAMMA_COUNTERS];
  uint8_t counterOffset[JAMMA_COUNTERS], counterRaw[JAMMA_COUNTERS];
  JammaGun gun[2];
  float rangeX, rangeY;
  int trackball;
  int watchdogValue;
  int64_t nextWatchdog, nextMeter, nextStatus, usbRetryAt;
  bool usbWanted;
  int meterSteps[3];
  uint8_t outputs;            // the 'H' bits before inversion
  JammaDispenser disp[2];
  int hw, fw, usbVersion;
  intptr_t stored;
  // Receive ring (bytes read, not yet parsed) and the line being assembled.
  uint8_t* rx;
  int rxFill;
  char line[JAMMA_LINE_MAX + 1];
  int lineLen;
  bool inLine, lineDropped;
  // Transmit ring.
  uint8_t* tx;
  int txFill;
  // Capture buffer of the caller.
  uint8_t* capture;
  int captureSize;
  // Serial link.
  int fd;
  struct termios saved;
  bool haveSaved;
  int64_t clockStart;
};

// The open board, or null.
JammaBoard* JammaBoardGet();
int64_t JammaNow(const JammaBoard* b);

// Lines out (queued in the transmit ring; a full ring drops the line with a logged reason).
void JammaSendLine(JammaBoard* b, char letter, const uint8_t* bytes, int n, const char* end);
void JammaSendRequest(JammaBoard* b, char letter);
void JammaSendConfig(JammaBoard* b);
void JammaSendOutputs(JammaBoard* b, const char* end);
void JammaSendTickets(JammaBoard* b, int dispenser, int amount, bool stop);
int JammaQueueRaw(JammaBoard* b, const uint8_t* bytes, int n);
uint8_t JammaWantedConfig(const JammaBoard* b);

// Lines in: every byte goes through the line assembler; each complete line is handled at once.
// Returns the number of lines handled.
int JammaParseBytes(JammaBoard* b, const uint8_t* bytes, size_t n);
// Handles one complete line (letter first, without "\n" and "\r").
void JammaHandleLine(JammaBoard* b, const char* line, int len);
void JammaHandleGun(JammaBoard* b, int gun, const uint8_t* m, int n);

// Serial link: opens and probes "/dev/ttyS0", then "/dev/ttyF0"; JAMMA_ERR_NO_PORT when neither
// answers. Moving bytes: writes what the port takes, reads what fits in the ring.
int JammaSerialOpen(JammaBoard* b);
void JammaSerialClose(JammaBoard* b);
int JammaSerialWrite(JammaBoard* b);
int JammaSerialRead(JammaBoard* b);
void JammaSerialFlush(JammaBoard* b);
// Probes an open descriptor: 0 and the version and dip when a board answered steadily.
int JammaProbe(int fd, int* version, int* dip);

// The USB side link.
int JammaUsbOpen(JammaBoard* b);
void JammaUsbClose(JammaBoard* b);
int JammaUsbIsOpen();
int JammaUsbPresent();
int JammaUsbCommand(JammaBoard* b, int cmd, int value);
void JammaUsbWatchdog(JammaBoard* b);
void JammaUsbPoll(JammaBoard* b, int64_t now);

// A board record without a port, for the parser's fuzz target and benchmark: callbacks go to
// `cb`. JammaBoardTestClose frees it.
JammaBoard* JammaBoardTestOpen(JammaCallback cb);
void JammaBoardTestClose();
