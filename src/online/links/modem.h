// The cellular modem on its serial port ("/dev/sierra0" to "/dev/sierra2" under the root): a
// non-blocking port with a receive and a send ring polled once a frame, and above it the list of
// finished replies, the signal-strength process and the game's per-frame poll.
#pragma once
#include <cstdint>

struct DList;
struct ModemRequest;

// Operations of ModemOp (MODEMOP_SETHANDLER and MODEMOP_SEND in online.h are 1 and 2).
#define MODEMOP_VERSION 0
#define MODEMOP_ISOPEN 3
#define MODEMOP_RESET 4  // asked for by the poll after a failure; not an operation of the driver

enum ModemResult {
  MODEM_OK = 0,
  MODEM_FAIL = -1,
  MODEM_WRITE_ERROR = -99,
  MODEM_BAD_OP = -9094,
  MODEM_NOT_OPEN = -9095,
  MODEM_SEND_FULL = -9096,
  MODEM_NO_MEMORY = -9097,
  MODEM_NO_CONTEXT = -9098,
};

// Kinds handed to the result callback.
enum ModemReplyKind { MODEM_KIND_ERROR = 1, MODEM_KIND_OK = 2, MODEM_KIND_OTHER = 3 };
// Outcomes of a listed reply.
enum ModemOutcome { MODEM_OUTCOME_OK = 0, MODEM_OUTCOME_ERROR = 1, MODEM_OUTCOME_OTHER = 2 };

enum : uint32_t {
  MODEM_ERR_WRITE = 0x40,    // error flag: a write failed
  MODEM_OVERFLOW_RX = 0x1,   // overflow flag: the receive ring overflowed
};

enum : int {
  MODEM_RX_SIZE = 4096,
  MODEM_TX_SIZE = 256,
  MODEM_REPLY_MAX = MODEM_RX_SIZE - 1,  // characters of one reply handed out
  MODEM_READ_CHUNK = 255,
  MODEM_RETRY_POLLS = 2400,
  MODEM_DEVICE_COUNT = 3,
  MODEM_DEFAULT_DEVICE = 2,
  MODEM_BAUD = 115200,
};

typedef void (*ModemResultFn)(int kind, const char* text, int length);

// One finished reply of the list.
struct ModemReply {
  char* text;
  int32_t outcome;  // ModemOutcome
};

int ModemOp(ModemRequest* request);
int ModemInit();
int ModemOpen();
void ModemClose();
int ModemReopen(int device, int baud);
int ModemLoop();
int ModemQueueBytes(const void* bytes, int length);
// Who takes the next answer (the reply list's callback, or a question's own taker); null without
// a modem.
ModemResultFn ModemHandler();
void ModemSetFlag(int on);  // the flag word's lowest bit
// Closes the port, frees both rings and forgets the context.
void ModemFree();

// What tests and the operator's pages read of the driver.
struct ModemStatus {
  int hasContext;
  int open;
  uint32_t errorFlags;
  uint32_t overflowFlags;
  int rxHeld;
  int txHeld;
  int retryCountdown;
};
ModemStatus ModemGetStatus();
// The receive ring's held bytes from oldest to newest into out (at most size); the count copied.
int ModemPeekReceived(char* out, int size);
// The no-device switch: when set the port is never opened or closed.
void ModemSetNoDevice(int on);

// Client layer.
void ModemResultCallback(int kind, const char* text, int length);
// The game's answer callback of the modem's identity query, in the driver's callback form.
void NetModemImeiCallback(int kind, const char* text, int length);
int NetModemLoop();
// The game's hand-back after its identity answer: the reply list's callback again. 0 or negative.
int NetModemNext();
int CellSigStrengthStart(void (*callback)(int value));
void CellSigStrengthProc(struct Proc* proc);
// The finished replies, oldest first (data: ModemReply).
DList* ModemReplyList();
void ModemReplyListClear();
int ModemReplyCut(ModemReply* reply, const char* pattern, char end);
void ModemReplyDropEcho(ModemReply* reply, const char* command);
int NetAssertOneOrTwo(int ignored, int value);
// Starts and stops the modem with the online layer: the driver, its port and the reply list.
int NetModemStart();
void NetModemStop();
// The game's modem poll and hand-back, the attract loop's signal question and the operator's
// modem page.
void NetInstallModemHooks();

enum : int {
  CELL_SIG_PROC_ID = 30,
  CELL_SIG_STACK = 4096,
  CELL_SIG_WAIT_MS = 5000,
  CELL_SIG_SLEEP_UNITS = 10,  // x 16 ms between looks at the list
};
