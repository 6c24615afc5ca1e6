// Card readers: one reader record, a serial reader (type 0) and a USB HID reader (type 1), one
// reader thread per open reader publishing card state in atomic status words, and the per-frame
// CardLoop on the main thread that turns that state into callback events and checks the card.
#pragma once
#include <cstdint>

enum {
  CARD_TYPE_SERIAL = 0,
  CARD_TYPE_HID = 1,
  CARD_ERR_NO_READER = -9098,
  CARD_ERR_NO_MEMORY = -9097,
  CARD_ERR_OPEN = -1,
  CARD_ERR_TYPE = -2,
};
// Callback event codes.
enum {
  CARD_EV_TRACK1 = 1,     // identified from track 1 (the record)
  CARD_EV_TRACK2 = 2,     // identified from track 2 (the record)
  CARD_EV_NO_CARD = 3,    // a valid track, but no card identified from it
  CARD_EV_INSERTED = 4,
  CARD_EV_REMOVED = 5,
  CARD_EV_UNREADABLE = 6, // read, but no track could be read (the record, cleared)
};

struct CardRecord {
  int kind;       // 1 operator (':'), 0 player ('<'), -1 for '>' and unset
  int kindCode;   // 1 ':', 0 '<', 2 '>', -1 unset
  uint32_t number;
  uint32_t group1, group2, group3;
  char firstName[32];
  char lastName[32];
  char middleName[32];
};
typedef int (*CardCallback)(int code, CardRecord* record);

int CardInit();
int CardOpen(int type);
int CardReopen(int port, int baud);
void CardClose();
void CardCloseIfSet();
void CardShutdown();  // the game's shutdown: closes and clears the module pointer
int CardIsOpen();
void CardGetVersion(char* buffer, int size);
int CardSetCallback(CardCallback callback);
int CardRequestFlush();
int CardRequestSetup();
int CardLoop();

// Hooks of the reader layer.
int CardLogCallback(const char* format, ...) __attribute__((format(printf, 1, 2)));
void* CardAlloc(int size);
void CardFree(void* block);
int CardIgnoreEvent(int code, CardRecord* record);

// Checks one track's data as CardLoop does (track 1 or 2); 1 when it identifies a card, with the
// record filled.
int CardCheckTrack(int track, const uint8_t* data, int length, CardRecord* record);

// The waits of the reader threads (ms); tests install a shorter one. Null restores SleepMs.
typedef int (*CardSleepFn)(int ms);
void CardSetSleep(CardSleepFn fn);
