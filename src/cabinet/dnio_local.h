// The I/O board library's insides: the sample, the event queue, the output state.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "cabinet/dnio.h"

struct USBDEV_Device;

struct DnioSwitch {
  uint8_t nibble;
  uint32_t count;
  uint32_t last, prev;  // ms of the last change and of the one before
};
struct DnioTimed {
  int value;
  uint32_t last, prev;
};

// The decoded board state; three of them rotate between the poll thread and the main thread.
struct DnioSample {
  uint32_t time;
  DnioSwitch sw[19];
  DnioTimed analog[4];  // objects 19..22
  uint8_t status;       // object 23
  uint32_t value24, value25, counter26, version;
  uint8_t byte28;
  DnioTimed nibble[2];  // objects 31, 32
  int tickets[2];       // objects 33, 34: still to pay
  uint8_t ticketStatus[2];
  uint8_t aux[2];       // objects 60, 61
  uint32_t link;        // the connection whose kind 1 report is in here; 0 none yet
};

struct DnioEvent {
  DNIO_Callback callback;
  int object;
  uint8_t type;
  int value;
};

// What the setters change and DNIO_SendOutputs sends; main thread only.
struct DnioOutputs {
  bool outputsDirty, lampsDirty;
  uint8_t outputs;  // bit k: output 36 + k
  uint16_t lamps[16];
  bool coinAltered;
  int coinQueue[2];
  int coinHoldOff;
  bool ticketAltered;
  int setQueue[2], addQueue[2];
  bool stop[2];
  int ticketHoldOff;
  bool ticketMode;
  bool analogDirty;
  uint8_t analogOff;  // p11: a bit set when the setting is off
  uint8_t command;
  bool commandPending, ackPending;
  uint8_t modes[2];
  bool modePending[2], modeOnce[2];
  bool counterPending;
  uint32_t counterValue;
  bool auxDirty;
  uint8_t aux;
  bool identityPending, echoPending, valuesPending, progPending, rgbPending;
  uint32_t identityValue;
  uint8_t rgb[2][12];
  uint8_t linkMode;
};

enum { DNIO_SAMPLE_FRESH = 0x80, DNIO_SAMPLE_INDEX = 0x03 };
struct DnioState {
  std::atomic<DNIO_Callback> callback[DNIO_OBJECTS];
  std::atomic<bool> used[DNIO_OBJECTS];
  // Three samples, always one each of: the main thread's (`current`), the one handed over
  // (`middle`, with DNIO_SAMPLE_FRESH once the poll thread has published into it) and the poll
  // thread's own (`back`). The hand-over is an exchange on each side, so neither thread ever
  // writes a sample the other may be reading.
  DnioSample samples[3];
  std::atomic<uint8_t> middle, current;
  uint8_t back, written;  // poll thread only: the slot it fills, the newest one it filled
  DnioEvent queue[DNIO_QUEUE];
  std::atomic<uint8_t> queueWrite, queueRead;
  // Poll thread only: the first report of each kind after a connect only stores; objects whose
  // events a full queue dropped get one catch-up event once there is room.
  bool seen[16];
  bool dropped[DNIO_OBJECTS][4];
  bool droppedAny, droppedLogged, shortLogged;
  std::atomic<int> droppedEvents, shortReports, pollCount;
  std::atomic<int> flags;
  std::atomic<bool> connected, running, stopRequest, resend;
  std::atomic<uint32_t> link;  // counts the connects and reconnects
  DnioOutputs out;
  std::mutex devMu;  // the device handle: main-thread writes against the poll thread's reopen
  USBDEV_Device* dev;
  std::atomic<bool> pollerDone;  // the detached poll thread has ended
  std::atomic<int> lastError;
};

DnioState& DnioGlobal();
// Decoding and encoding (dnio_report.cpp).
int DnioDecode(DnioState& g, const uint8_t* report, int length, int64_t timeMs);
void DnioFlushDropped(DnioState& g);
int DnioBuild(DnioState& g, DNIO_SendFn send, void* ctx);
void DnioMarkResend(DnioOutputs& o);
int DnioFail(int code);  // stores the last error and returns code
void DNIO_Sleep(int ms);
// Writes one report to the board as it is (the bootloader requests); 0 or the library's code.
int DnioWriteReport(const uint8_t* report);
