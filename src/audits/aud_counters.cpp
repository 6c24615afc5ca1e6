// The counters of the coin and audit blocks, the credits and tickets owed, the ticket meter, the
// pay-trail number and the calibration check.
#include <ctime>

#include "audits/aud_counters.h"
#include "audits/aud_local.h"
#include "core/fs.h"

// Audit times kept in memory only (0 after a restart).
static int32_t gStartStamp[2];
// Seconds from a player's join or continue until AudStampWaitTimes first finds them playing; 0
// while not yet taken.
static int32_t gWaitTime[2];
static int32_t gGameStartStamp;
// Where the next stretch of up time begins. It moves forward each time up time is added, so no
// stretch is counted twice.
static int32_t gReferenceStamp;
// Signal counts that came before the store was loaded.
static int gPendingFatal;
static int gPendingTrap;

// Clears the times and pending counts held in memory; the stored words in gAud are not touched.
void AudCountersResetState() {
  gStartStamp[0] = gStartStamp[1] = 0;
  gWaitTime[0] = gWaitTime[1] = 0;
  gGameStartStamp = gReferenceStamp = 0;
  gPendingFatal = gPendingTrap = 0;
}

// These accessors hand out the stored words themselves. A change made through them marks no block,
// so the caller must do that for it to be saved.
int32_t* AudCoinWords() { return gAud.coin; }
int32_t* AudAuditWords() { return gAud.audit; }
int32_t* AudResetTimes() { return gAud.rtimes; }
float* AudCalibration() { return gAud.calib; }
// An index outside the block reads as 0, which cannot be told from a word that holds 0.
int32_t AudCoinWord(int word) { return word >= 0 && word < AUD_COIN_WORDS ? gAud.coin[word] : 0; }
int32_t AudAuditWord(int word) {
  return word >= 0 && word < AUD_AUDIT_WORDS ? gAud.audit[word] : 0;
}

// Player 0 takes slot 0 and any other number slot 1, so the two-entry arrays are never indexed
// outside their range.
static int Slot(int player) { return player == 0 ? 0 : 1; }
static int CabMode() { return AudGetHooks()->cabMode(); }

// 32-bit wrapping arithmetic of the audit times, without signed overflow.
static int32_t Add32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
// A difference stays right across the wrap: from 2147483647 to -2147483647 is 2 seconds.
static int32_t Sub32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }

// Builds a local-time stamp from a fixed year length, for comparing with other stamps of this
// function and not with UTC seconds. The sum is kept as 32 raw bits and can be negative: tm_year
// 125 alone gives 3944615750, stored as -350351546. Test a stamp against 0, never for being
// positive.
int32_t AudTimeNow() {
  time_t now = (time_t)AudUtcNow();
  struct tm tm;
  // 0 means "no stamp" to the readers, so a failed conversion adds no time later.
  if (!localtime_r(&now, &tm)) return 0;
  uint32_t t = (uint32_t)tm.tm_year * 31556926u + (uint32_t)tm.tm_yday * 86400u +
               (uint32_t)tm.tm_hour * 3600u + (uint32_t)tm.tm_min * 60u + (uint32_t)tm.tm_sec;
  return (int32_t)t;
}

// Adds now - stamp to a word; a stamp of 0 was never taken in this run, so nothing is added.
static void AddSince(int word, int32_t stamp, int32_t now) {
  if (stamp != 0) gAud.audit[word] = Add32(gAud.audit[word], Sub32(now, stamp));
}

// Updates the mean from its old value and the count, without keeping the single times. With a mean
// of 100, a fourth time of 200 gives 75 + 50 + 0.5, stored as 125.
static void AverageStep(int32_t t) {
  uint32_t count = (uint32_t)gAud.audit[AUD_PLAY_TIME_COUNT] + 1;
  gAud.audit[AUD_PLAY_TIME_COUNT] = (int32_t)count;
  if (count == 1) {
    gAud.audit[AUD_AVERAGE_GAME_TIME_P] = t;
    return;
  }
  double old = gAud.audit[AUD_AVERAGE_GAME_TIME_P];
  double avg = old * (count - 1) / count + (double)(uint32_t)t / count + 0.5;
  gAud.audit[AUD_AVERAGE_GAME_TIME_P] = (int32_t)(int64_t)avg;
}

static void CountSignal(int word, int* pending) {
  // A count that arrives too early is held in memory. AudAddPendingSignals moves it to the stored
  // words, so it has to run after the load.
  if (!AudIsLoaded()) {
    (*pending)++;
    return;
  }
  gAud.audit[word]++;
  // Saved at once so the count outlives the process the signal is about to end.
  AudTouch(AUD_BLK_AUDIT);
  AudLoop();
}

void AudCountIoReset() {
  gAud.audit[AUD_WATCHDOGS]++;
  AudSetDirty(AUD_BLK_AUDIT);
  AudLoop();
}

void AudCountFatalSignal() { CountSignal(AUD_EXCEPTIONS, &gPendingFatal); }
void AudCountTrap() { CountSignal(AUD_BAD_TRAPS, &gPendingTrap); }

void AudAddPendingSignals() {
  if (!gPendingFatal && !gPendingTrap) return;
  gAud.audit[AUD_EXCEPTIONS] += gPendingFatal;
  gAud.audit[AUD_BAD_TRAPS] += gPendingTrap;
  // Cleared once added, so a second call cannot count the same signals again.
  gPendingFatal = gPendingTrap = 0;
  AudTouch(AUD_BLK_AUDIT);
}

// A continue starts a fresh timing just as a join does. The wait time returns to 0 because that is
// what lets AudStampWaitTimes measure it again.
static void Join(int word, int player) {
  gAud.audit[word]++;
  gStartStamp[Slot(player)] = AudTimeNow();
  gWaitTime[Slot(player)] = 0;
  AudTouch(AUD_BLK_AUDIT);
}

void AudCountPlayerJoin(int player) { Join(AUD_PLAYER_STARTS, player); }
void AudCountContinue(int player) { Join(AUD_PLAYER_CONTINUES, player); }

void AudCountGamePlayed() {
  gAud.audit[AUD_GAMES_STARTED]++;
  gGameStartStamp = AudTimeNow();
  AudTouch(AUD_BLK_AUDIT);
}

// This and AudAddGameTime are two ways to end a game, each with its own counter. Both add the time
// since the same start stamp, which stays set, so calling both for one game adds its time twice.
void AudCountGameEnd() {
  gAud.audit[AUD_GAMES_ENDED_W]++;
  AddSince(AUD_GAME_TIME, gGameStartStamp, AudTimeNow());
  AudTouch(AUD_BLK_AUDIT);
}

void AudAddGameTime() {
  // One reading serves both sums and the new reference, so no second is lost or doubled between
  // them.
  int32_t now = AudTimeNow();
  AddSince(AUD_GAME_TIME, gGameStartStamp, now);
  gAud.audit[AUD_GAMES_ENDED_NW]++;
  AddSince(AUD_UP_TIME, gReferenceStamp, now);
  gReferenceStamp = now;
  AudTouch(AUD_BLK_AUDIT);
}

void AudAddPlayerTime(int player) {
  int32_t start = gStartStamp[Slot(player)];
  // Without a start stamp there is no play time to add and the average is left alone, but the
  // offered continue is still counted.
  if (start != 0) {
    int32_t t = Sub32(AudTimeNow(), start);
    gAud.audit[AUD_PLAY_TIME] = Add32(gAud.audit[AUD_PLAY_TIME], t);
    AverageStep(t);
  }
  gAud.audit[AUD_PLAYER_CONTINUES_OFFERED]++;
  AudTouch(AUD_BLK_AUDIT);
}

// Kind 0 is play time and also feeds the average, 1 is game time and 2 is up time. Another kind
// adds nothing, though the block is still touched.
void AudAddTimeStat(int kind, int32_t seconds) {
  switch (kind) {
    case 0:
      gAud.audit[AUD_PLAY_TIME] = Add32(gAud.audit[AUD_PLAY_TIME], seconds);
      AverageStep(seconds);
      break;
    case 1: gAud.audit[AUD_GAME_TIME] = Add32(gAud.audit[AUD_GAME_TIME], seconds); break;
    case 2:
      gAud.audit[AUD_UP_TIME] = Add32(gAud.audit[AUD_UP_TIME], seconds);
      gReferenceStamp = AudTimeNow();
      break;
    default: break;
  }
  AudTouch(AUD_BLK_AUDIT);
}

void AudAddUpTime() {
  int32_t now = AudTimeNow();
  // The first call has no reference and adds 0, but AudAddTimeStat sets one on the way. A call at
  // 5000 adds 0 and the next at 5060 adds 60.
  AudAddTimeStat(2, gReferenceStamp != 0 ? Sub32(now, gReferenceStamp) : 0);
}

// Restarts the up-time stretch without adding what has passed since the old reference.
int32_t AudMarkTime() {
  gReferenceStamp = AudTimeNow();
  return gReferenceStamp;
}

int32_t AudReferenceStamp() { return gReferenceStamp; }

// Keeps the first measurement after a join, since a wait time other than 0 is not replaced.
void AudStampWaitTimes() {
  int32_t now = AudTimeNow();
  for (int p = 0; p < 2; p++)
    if (AudGetHooks()->gamePlayerIsPlaying(p) > 0 && gWaitTime[p] == 0)
      gWaitTime[p] = Sub32(now, gStartStamp[p]);
}

void AudRecordCollection(int64_t when) {
  gAud.audit[AUD_LAST_COLLECTION] = (int32_t)when;
  AudTouch(AUD_BLK_AUDIT);
}

void AudSetCoinsIn(uint32_t n) {
  // With the limit at 2000, a count of 2500 is stored as 2000.
  uint32_t max = (uint32_t)AdjGet(ADJ_MAXIMUM_CREDITS);
  gAud.coin[AUD_COIN_COINS_IN] = (int32_t)(n > max ? max : n);
  AudTouch(AUD_BLK_COIN);
}

void AudAddTicketsOwed(int32_t n) {
  if (CabMode() == AUD_CAB_MODE_OPERATOR) return;
  // Added in 64 bits so that the limits are tested before anything can overflow. A negative n
  // takes tickets off: 5 owed and -8 leaves 0.
  int64_t owed = (int64_t)gAud.coin[AUD_COIN_CURR_TIX_OWED] + n;
  if (owed < 0) owed = 0;
  if (owed > INT32_MAX) owed = INT32_MAX;
  gAud.coin[AUD_COIN_CURR_TIX_OWED] = (int32_t)owed;
  AudTouch(AUD_BLK_COIN);
}

void AudSetTicketError(int flag) {
  if (CabMode() == AUD_CAB_MODE_OPERATOR) return;
  gAud.coin[AUD_COIN_TICKET_ERROR] = flag ? 1 : 0;
  AudTouch(AUD_BLK_COIN);
}

// Clears the debt and its error flag together, in operator mode as well, where the other ticket
// setters do nothing.
void AudClearTicketsOwed() {
  gAud.coin[AUD_COIN_CURR_TIX_OWED] = 0;
  gAud.coin[AUD_COIN_TICKET_ERROR] = 0;
  AudTouch(AUD_BLK_COIN);
}

int AudDispense(int n) {
  const AudHooks* h = AudGetHooks();
  // The connected I/O board is preferred and the JAMMA path is the fallback. AudPayTicketsOwed
  // takes a negative result from either as a failure.
  if (h->ioIsConnected()) return h->ioDispenseTickets(AUD_TICKET_DISPENSER, n);
  // A payout of nothing stops the dispenser.
  return n == 0 ? h->jammaOp(JAMMAOP_TICKETS_STOP, AUD_TICKET_DISPENSER, 0)
                : h->jammaOp(JAMMAOP_TICKETS_SET, AUD_TICKET_DISPENSER, n);
}

// 0 and AUD_TICKETS_NOT_PAID differ: the first still goes to the dispenser and stops it, the
// second leaves the dispenser alone. The division drops the rest, so 25 owed at a multiplier of 10
// pays 2 tickets.
int32_t AudTicketsToPay() {
  int32_t owed = gAud.coin[AUD_COIN_CURR_TIX_OWED];
  if (owed == 0) return 0;
  if (AdjGet(ADJ_TICK_USE) == 0) return AUD_TICKETS_NOT_PAID;
  int32_t mult = AdjGet(ADJ_TICKET_MULTIPLIER);
  return mult != 0 ? owed / mult : owed;
}

// Starts the payout without lowering the debt. That happens in AudBookBoardTickets, as the board's
// counter shows tickets paid.
void AudPayTicketsOwed() {
  int32_t n = AudTicketsToPay();
  if (n == AUD_TICKETS_NOT_PAID) return;
  int r = AudDispense(n);
  if (r < 0) {
    AudSetTicketError(1);
    return;
  }
  if (CabMode() != AUD_CAB_MODE_OPERATOR) {
    gAud.coin[AUD_COIN_TICKET_ERROR] = 0;
    AudSaveBlock(AUD_BLK_COIN);
  }
}

// Takes the tickets a board has paid since the last call off the debt. With 100 booked, a counter
// of 103, a multiplier of 10 and 50 owed, 3 were paid and 20 stay owed. A repeated call with the
// same counter changes nothing.
int32_t AudBookBoardTickets(uint32_t boardId, uint32_t counter) {
  if (boardId == 0 || CabMode() == AUD_CAB_MODE_OPERATOR) return 0;
  int32_t* c = gAud.coin;
  uint32_t booked = (uint32_t)c[AUD_COIN_BOARD_TICKETS];
  bool same = (uint32_t)c[AUD_COIN_BOARD_ID] == boardId;
  if (same && counter == booked) return 0;
  // The counter wraps at 32 bits; a step back is a counter the board set afresh.
  int32_t paid = same ? (int32_t)(counter - booked) : 0;
  if (paid < 0) paid = 0;
  if (!same || paid == 0)
    AudLog("AudBookBoardTickets(): board %08x with ticket counter %d taken as it stands\n",
           (unsigned)boardId, (int)counter);
  // The multiplier turns paid tickets back into owed units, undoing the division in
  // AudTicketsToPay. The product is made in 64 bits and the debt stops at 0.
  int64_t owed = (int64_t)c[AUD_COIN_CURR_TIX_OWED] - (int64_t)paid * AdjGet(ADJ_TICKET_MULTIPLIER);
  c[AUD_COIN_CURR_TIX_OWED] = (int32_t)(owed < 0 ? 0 : owed);
  // The board and counter are stored even when nothing was paid, so the next call measures from
  // here.
  c[AUD_COIN_BOARD_ID] = (int32_t)boardId;
  c[AUD_COIN_BOARD_TICKETS] = (int32_t)counter;
  AudTouch(AUD_BLK_COIN);
  return paid;
}

void CabTicketMeterAdd(int n) {
  if (CabMode() == AUD_CAB_MODE_OPERATOR || n < 0) return;
  const AudHooks* h = AudGetHooks();
  if (h->ioIsConnected())
    h->ioAddCoinMeter(AUD_TICKET_METER, n);
  else
    h->jammaOp(JAMMAOP_METER, AUD_TICKET_METER, n);
}

uint32_t AudNextPayTrailId() {
  // The first number given out is 100001, whether the stored one is 0 or 100000. The step is in
  // memory; AudSavePayTrailId writes it.
  gAud.pTrail = gAud.pTrail < 100000 ? 100001 : gAud.pTrail + 1;
  return gAud.pTrail;
}

void AudSavePayTrailId() {
  // A number below the range is raised to 100000, so the next one is again 100001.
  if (gAud.pTrail <= 99999) gAud.pTrail = 100000;
  AudWriteUnlessBlocked(AUD_BLK_PTRAILID);
}

static constexpr float kNeverCalibrated = -1.0f;  // each float of the default image

int AudCalibrationMissing() {
  for (float f : gAud.calib)
    if (f != kNeverCalibrated) return 0;
  return AUD_CALIBRATION_MISSING;
}

// The first folder of the audit folder list, as the game names it (not yet under the root).
static int FirstAudFolder(char* out, size_t size) {
  const char* list = AudDirList();
  size_t n = strcspn(list, ";,");
  // An empty first entry or one without room for its terminator is refused, not cut short.
  if (n == 0 || n + 1 > size) return -1;
  memcpy(out, list, n);
  out[n] = 0;
  return 0;
}

// Keeps a stored calibration that is readable, of an accepted version and not wholly default;
// otherwise it writes the given values.
int AudSeedCalibration(const float values[6]) {
  float stored[AUD_CALIB_FLOATS];
  uint32_t crc = 0, version = 0;
  AudBlock* b = AudGetBlock(AUD_BLK_CALIBRATION);
  // The version is looked at only after a successful read, because before that it is still the 0
  // set above.
  bool loaded = AudLoadNamedFile(b->blockName, stored, sizeof stored, &crc, &version) == 0 &&
                AudBlockVersionAccepted(AUD_BLK_CALIBRATION, version);
  if (loaded) memcpy(gAud.calib, stored, sizeof stored);
  if (loaded && AudCalibrationMissing() != AUD_CALIBRATION_MISSING) return AUD_SEED_KEPT;
  char folder[AUD_PATH_MAX];
  // The folder is made before the values are replaced, so if it cannot be had the calibration in
  // memory stays as it was.
  if (FirstAudFolder(folder, sizeof folder) != 0 || FsMakePath(folder) != 0) return AUD_SEED_FAILED;
  memcpy(gAud.calib, values, sizeof gAud.calib);
  // The copies carry the version word of the copy they replace, or the block's own.
  b->fileVersion = loaded ? version : b->versionWord;
  return AudWriteBlockCopies(AUD_BLK_CALIBRATION) == 0 ? AUD_SEED_WRITTEN : AUD_SEED_FAILED;
}
