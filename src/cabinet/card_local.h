// The card reader record shared by the reader threads and CardLoop. The reader thread writes the
// status and error words, the ring and the track areas; the main thread writes the request word.
// Each side sets and clears only its own word's bits, and the words are atomic, so the track
// data published before a status bit is seen complete by the side that reads the bit.
#pragma once
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "cabinet/card.h"

enum : uint32_t {
  CARD_REQ_FLUSH = 0x1,
  CARD_REQ_SETUP = 0x2,
  CARD_LOOP_IN = 0x100000,
  CARD_LOOP_T1 = 0x200000,
  CARD_LOOP_T2 = 0x400000,
  CARD_LOOP_FAILED = 0x1000000,
  CARD_LOOP_AWAIT = 0x2000000,
  CARD_LOOP_BITS = 0x3F00000,

  CARD_ST_FLUSHED = 0x1,
  CARD_ST_SETUP = 0x2,
  CARD_ST_HID_PRESENT = 0x4,
  CARD_ST_HID_KIND3 = 0x8,
  CARD_ST_TEXT = 0x10,
  CARD_ST_LINE = 0x20,
  CARD_ST_PRESENT = 0x10000,
  CARD_ST_T1 = 0x20000,
  CARD_ST_T2 = 0x40000,
  CARD_ST_FAILED = 0x100000,

  CARD_E_MODE1 = 0x10000,
  CARD_E_MODE2 = 0x20000,
  CARD_E_SETUP = 0x40000,
  CARD_E_FLUSH_INPUT = 0x80000,
};
enum {
  CARD_AREA = 264,
  CARD_TRACK_AREA = 128,
  CARD_RING = 4096,
  CARD_DEFAULT_PORT = 3,
  CARD_DEFAULT_BAUD = 9600,
};

struct CardReader {
  std::atomic<uint32_t> request;
  int port, baud, type;
  std::atomic<uint32_t> status;
  uint32_t error;
  uint8_t tx[CARD_AREA], rx[CARD_AREA];
  uint8_t trackLen[3];
  uint8_t track[3][CARD_TRACK_AREA];
  // HID line parser.
  uint32_t lineFlags[2];
  char lineBuf[2][CARD_TRACK_AREA];
  uint8_t lineLen[2];
  std::thread thread;
  std::atomic<bool> running, stop;
  int fd;
  struct termios saved;
  uint8_t* ring;
  int ringCap, ringFill, ringWrite, ringRead;
  CardCallback callback;
};

CardReader* CardGetReader();
int CardWait(CardReader* r, int ms);  // false once close asked the thread to stop

// Serial reader (type 0).
int CardSerialOpen(CardReader* r);
void CardSerialClose(CardReader* r);
// The serial reader's thread: arms the reader, then reads frames until close stops it.
void SCRcardThread(CardReader* r);
// Queries track t's length and data (serial); true when both came back good.
bool CardReadTrack(CardReader* r, int t);
// USB HID reader (type 1).
int CardHidOpen(CardReader* r);
void CardHidClose(CardReader* r);
// The HID reader's thread: sets the reader up, then parses its lines until close stops it.
void xicoCardThread(CardReader* r);
// One 8-byte input report's data bytes into the ring, and one parser pass over the ring.
void CardHidFeedReport(CardReader* r, const uint8_t* report, int length);
void CardHidParse(CardReader* r);
void CardHidResetParser();
// One serial command frame: 'B', big-endian length, the bytes, the XOR check. Returns its length.
int CardFrame(uint8_t* out, const uint8_t* cmd, int n);
