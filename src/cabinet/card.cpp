// The card reader layer: the one reader record, open and close of either type, and CardLoop,
// which turns the reader thread's status into callback events and checks each track: the fixed
// prefix, the kind character, the name field and the 19-digit number with its Luhn check.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cabinet/card_local.h"
#include "core/base/thread.h"
#include "core/mem.h"
#include "core/sys.h"

namespace {

// Runs one static reader whose worker thread reports through the status word, while the main
// thread answers through bits of the request word. CardInit must come first, then CardOpen, then
// repeated calls of CardLoop; CardOpen and CardReopen join an earlier thread before they start
// another. CardLoop compares the status with its own request bits, so a state that lasts over many
// calls is reported once. Identified data reach the callback in one shared record, which the next
// examined track overwrites, so a callback must copy what it wants to keep.
CardReader g_reader;
CardReader* g_module;  // set by CardInit, cleared at shutdown
CardRecord g_record;
CardSleepFn g_sleep = SleepMs;

// Both layouts leave one byte after the number: 34 + 19 = 53 of 54 on track 1, 6 + 19 = 25 of 26
// on track 2. A full 26-character name from offset 7 ends at 32, so its '^' still fits at 33.
enum { CARD_T1_LEN = 54, CARD_T2_LEN = 26, CARD_NAME_MAX = 26, CARD_T1_NAME = 7, CARD_T1_NUMBER = 34,
       CARD_T2_NUMBER = 6, CARD_NUMBER_DIGITS = 19 };

void ClearRecord(CardRecord* c) {
  memset(c, 0, sizeof(*c));
  // Zero is a real kind, the player, so an unset record needs -1 in both fields.
  c->kind = -1;
  c->kindCode = -1;
}

// '>' is accepted although its kind equals the unset -1; only kindCode 2 tells it from a cleared
// record. A kind of -2 makes CardCheckTrack refuse the track.
int KindOf(char k, int* code) {
  switch (k) {
    case ':': *code = 1; return 1;
    case '<': *code = 0; return 0;
    case '>': *code = 2; return -1;
    default: *code = -1; return -2;
  }
}

// Luhn over "1995", the number and the groups, the rightmost digit doubled first.
bool LuhnOk(const char* digits, int n, int check) {
  int sum = 0;
  bool dbl = true;
  for (int i = n - 1; i >= 0; i--, dbl = !dbl) {
    int d = digits[i] - '0';
    // A doubled digit above 9 counts as its digit sum, hence the minus 9. For "18" with check 2: 8
    // doubles to 16 and counts 7, plus 1 gives 8, and 8 + 2 = 10 passes.
    if (dbl) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
  }
  return (sum + check) % 10 == 0;
}

bool NumberOk(const uint8_t* field, CardRecord* c) {
  // sscanf below would also take blanks and signs, so the bytes are tested first.
  for (int i = 0; i < CARD_NUMBER_DIGITS; i++)
    if (field[i] < '0' || field[i] > '9') return false;
  char text[32];
  // The field has no terminator, so the precisions bound each read. The largest first group,
  // 999999999, fits 32 bits.
  snprintf(text, sizeof text, "%.9s %.3s %.3s %.3s %.1s", field, field + 9, field + 12, field + 15,
           field + 18);
  unsigned long v[5];
  if (sscanf(text, "%lu %lu %lu %lu %lu", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5) return false;
  // The groups are stored before the Luhn result is known, so a refused number still leaves them
  // in the record.
  c->number = uint32_t(v[0]);
  c->group1 = uint32_t(v[1]);
  c->group2 = uint32_t(v[2]);
  c->group3 = uint32_t(v[3]);
  char digits[23];
  memcpy(digits, "1995", 4);
  // The nineteenth digit is the check digit and goes in separately as v[4], which leaves 4 + 18 =
  // 22 digits to sum.
  memcpy(digits + 4, field, 18);
  return LuhnOk(digits, 22, int(v[4]));
}

void CopyWord(char* out, const char* from, int n) {
  int k = n < 31 ? n : 31;
  memcpy(out, from, size_t(k));
  out[k] = 0;
}

// "DOE/JANE Q^" gives last name "DOE", first name "JANE" and middle name "Q". Without a slash the
// whole text, blanks included, becomes the first name.
void Names(const uint8_t* field, CardRecord* c) {
  char name[CARD_NAME_MAX + 1];
  int n = 0;
  while (n < CARD_NAME_MAX && field[n] != '^' && field[n] != 0) name[n] = char(field[n]), n++;
  name[n] = 0;
  const char* slash = strchr(name, '/');
  if (!slash) {
    CopyWord(c->firstName, name, n);
    return;
  }
  CopyWord(c->lastName, name, int(slash - name));
  const char* p = slash + 1;
  int w = 0;
  while (p[w] && p[w] != ' ') w++;
  CopyWord(c->firstName, p, w);
  p += w;
  while (*p == ' ') p++;
  w = 0;
  while (p[w] && p[w] != ' ') w++;
  CopyWord(c->middleName, p, w);
}

void Event(CardReader* r, int code, CardRecord* rec) {
  if (r->callback) r->callback(code, rec);
}

// Examines a valid, not yet handled track while a removed card's data are awaited.
void Track(CardReader* r, int t, uint32_t validBit, uint32_t handledBit, int code, bool* examined) {
  uint32_t st = r->status.load();
  if (!(st & validBit)) {
    // Once the reader withdraws the track, its handled mark goes too, so the next valid one is
    // examined afresh.
    r->request &= ~handledBit;
    return;
  }
  uint32_t req = r->request.load();
  if ((req & handledBit) || !(req & CARD_LOOP_AWAIT)) return;
  ClearRecord(&g_record);
  *examined = true;
  if (CardCheckTrack(t + 1, r->track[t], r->trackLen[t], &g_record)) {
    // Dropping the await bit ends the search: when track 1 identifies the card, the call for track
    // 2 returns early and no second event follows.
    r->request &= ~CARD_LOOP_AWAIT;
    *examined = false;
    Event(r, code, &g_record);
  }
  r->request |= handledBit;
}

}  // namespace

CardReader* CardGetReader() { return g_module; }

int CardWait(CardReader* r, int ms) {
  // The stop flag is tested on both sides of the sleep, which itself is not cut short, so a
  // closing thread can lag by up to the wait given here.
  if (r->stop) return 0;
  g_sleep(ms);
  return r->stop ? 0 : 1;
}

void CardSetSleep(CardSleepFn fn) { g_sleep = fn ? fn : SleepMs; }

int CardCheckTrack(int track, const uint8_t* d, int length, CardRecord* c) {
  int code = -1;
  if (track == 1) {
    if (length != CARD_T1_LEN || d[1] != 'P' || memcmp(d + 2, "1995", 4) != 0) return 0;
    c->kind = KindOf(char(d[6]), &code);
    if (c->kind == -2) return c->kind = -1, 0;
    c->kindCode = code;
    Names(d + CARD_T1_NAME, c);
    return NumberOk(d + CARD_T1_NUMBER, c) ? 1 : 0;
  }
  if (length != CARD_T2_LEN || memcmp(d + 1, "1995", 4) != 0) return 0;
  c->kind = KindOf(char(d[5]), &code);
  if (c->kind == -2) return c->kind = -1, 0;
  c->kindCode = code;
  return NumberOk(d + CARD_T2_NUMBER, c) ? 1 : 0;
}

int CardInit() {
  CardReader* r = &g_reader;
  if (r->thread.joinable()) CardClose();
  r->request = 0;
  r->status = 0;
  r->error = 0;
  r->type = 0;
  memset(r->trackLen, 0, sizeof r->trackLen);
  r->running = false;
  r->stop = false;
  r->fd = -1;
  r->callback = nullptr;
  ClearRecord(&g_record);
  r->ringCap = CARD_RING;
  // The ring outlives a repeated init and is allocated again only after CardShutdown. g_module is
  // set after this succeeds, so a failed first init leaves the other calls without a reader.
  if (!r->ring) r->ring = static_cast<uint8_t*>(CardAlloc(CARD_RING));
  if (!r->ring) return CARD_ERR_NO_MEMORY;
  r->port = CARD_DEFAULT_PORT;
  r->baud = CARD_DEFAULT_BAUD;
  g_module = r;
  return 0;
}

static int DrvrOpen(CardReader* r) {
  r->status = 0;
  r->error = 0;
  int rc = r->type == CARD_TYPE_SERIAL ? CardSerialOpen(r)
           : r->type == CARD_TYPE_HID  ? CardHidOpen(r)
                                       : CARD_ERR_TYPE;
  if (rc == CARD_ERR_TYPE && r->type > CARD_TYPE_HID) return CARD_ERR_TYPE;
  // CardHidOpen reports failure as CARD_ERR_TYPE too; for a known type it becomes CARD_ERR_OPEN
  // here.
  if (rc < 0) return CARD_ERR_OPEN;
  r->ringFill = r->ringWrite = r->ringRead = 0;
  r->stop = false;
  // Set before the thread starts, because the thread clears it when it ends on its own and a later
  // store would hide that.
  r->running = true;
  r->thread = std::thread(r->type == CARD_TYPE_SERIAL ? SCRcardThread : xicoCardThread, r);
  return 0;
}

static void DrvrClose(CardReader* r) {
  // The thread stops at its next wait or read (reads time out within a second); close waits.
  r->stop = true;
  if (r->thread.joinable()) r->thread.join();
  r->running = false;
  if (r->type == CARD_TYPE_SERIAL) CardSerialClose(r);
  else CardHidClose(r);
}

int CardOpen(int type) {
  CardReader* r = g_module;
  if (!r || type > CARD_TYPE_HID || type < 0) return CARD_ERR_OPEN;
  // A thread that ended by itself is still joinable, and assigning a new std::thread over it would
  // terminate the program.
  if (r->thread.joinable()) DrvrClose(r);
  r->request = 0;
  r->status = 0;
  r->type = type;
  return DrvrOpen(r);
}

int CardReopen(int port, int baud) {
  CardReader* r = g_module;
  if (!r) return -1;
  r->port = port;
  r->baud = baud;
  // With no thread to restart, the port and baud are just kept for the next open.
  if (!r->thread.joinable()) return 0;
  DrvrClose(r);
  return DrvrOpen(r);
}

void CardClose() { DrvrClose(&g_reader); }
void CardCloseIfSet() {
  if (g_module) DrvrClose(g_module);
}
void CardShutdown() {
  // The thread is joined before the ring is freed, since the HID thread writes into it.
  CardClose();
  CardFree(g_reader.ring);
  g_reader.ring = nullptr;
  g_module = nullptr;
}

int CardIsOpen() { return g_module && g_module->running ? 1 : 0; }

void CardGetVersion(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  snprintf(buffer, size_t(size), "%s", "5d");
}

int CardSetCallback(CardCallback callback) {
  if (!g_module) return CARD_ERR_NO_READER;
  g_module->callback = callback;
  return 0;
}

int CardRequestFlush() {
  if (!g_module) return CARD_ERR_NO_READER;
  g_module->request |= CARD_REQ_FLUSH;
  return 0;
}

int CardRequestSetup() {
  if (!g_module) return CARD_ERR_NO_READER;
  g_module->request |= CARD_REQ_SETUP;
  return 0;
}

int CardLoop() {
  CardReader* r = g_module;
  if (!r) return CARD_ERR_NO_READER;
  uint32_t st = r->status.load();
  uint32_t req = r->request.load();
  if ((st & CARD_ST_PRESENT) && !(req & CARD_LOOP_IN)) {
    // A new card wipes the handled, failed and await marks of the one before.
    r->request &= ~CARD_LOOP_BITS;
    r->request |= CARD_LOOP_IN;
    Event(r, CARD_EV_INSERTED, nullptr);
  } else if (!(st & CARD_ST_PRESENT) && (req & CARD_LOOP_IN)) {
    r->request &= ~CARD_LOOP_IN;
    // Tracks are examined only from here on, after the card has left; the track calls below can
    // already succeed in this same pass.
    r->request |= CARD_LOOP_AWAIT;
    Event(r, CARD_EV_REMOVED, nullptr);
  }
  bool examined = false;
  Track(r, 0, CARD_ST_T1, CARD_LOOP_T1, CARD_EV_TRACK1, &examined);
  Track(r, 1, CARD_ST_T2, CARD_LOOP_T2, CARD_EV_TRACK2, &examined);
  // Both words are read again because the track calls change the request bits and the reader
  // thread may have moved on.
  st = r->status.load();
  req = r->request.load();
  if (!(st & CARD_ST_FAILED)) {
    r->request &= ~CARD_LOOP_FAILED;
  } else if (!(req & CARD_LOOP_FAILED) && (req & CARD_LOOP_AWAIT)) {
    ClearRecord(&g_record);
    Event(r, CARD_EV_UNREADABLE, &g_record);
    r->request |= CARD_LOOP_FAILED;
  }
  // Each request bit has the same value as its status answer, so one mask tests both. Dropping the
  // request lets the reader thread drop its answer in turn.
  for (uint32_t bit : {CARD_REQ_FLUSH, CARD_REQ_SETUP})
    if ((r->request & bit) && (st & bit)) r->request &= ~bit;
  if (examined) Event(r, CARD_EV_NO_CARD, nullptr);
  return 0;
}

int CardLogCallback(const char* format, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // The finished text is passed as an argument, so a percent sign in it is not read as a format
  // again.
  SysLog("CARD: %s", text);
  return 0;
}

void* CardAlloc(int size) { return MemAllocGame(size_t(size)); }
void CardFree(void* block) {
  if (block) MemFree(block);
}
int CardIgnoreEvent(int, CardRecord*) { return 0; }

