// Counters, credits and tickets: the coin block and the audit block, and the operations that
// change them. Each operation changes its words, marks the block dirty and saves it at once.
#pragma once
#include <cstdint>

// Coin block words ("coin", AUD_COIN_WORDS int32; the four fee amounts are floats).
enum {
  AUD_COIN_COINS_IN = 0,        // credits in coin units
  AUD_COIN_BONUS_PROGRESS = 1,  // units counted toward the next bonus
  AUD_COIN_BONUS_COINS = 2,
  AUD_COIN_RESERVED_3 = 3,      // nothing sets it; cleared with the credits
  AUD_COIN_BOARD_TICKETS = 4,   // the USB I/O board's ticket counter when tickets were last booked
  AUD_COIN_SERVICE_CREDITS = 5,
  AUD_COIN_BOARD_ID = 6,        // that board's identity; 0: no board booked yet
  AUD_COIN_TOTAL_COIN_1 = 7,
  AUD_COIN_TOTAL_COIN_2 = 8,
  AUD_COIN_TOTAL_COIN_3 = 9,
  AUD_COIN_RESERVED_10 = 10,    // 10..15: nothing sets them; cleared with the coin counters
  AUD_COIN_RESERVED_15 = 15,
  AUD_COIN_FEE_AMOUNTS = 16,    // four floats of the collection accounting, 16..19
  AUD_COIN_FEE_AMOUNT_LAST = 19,
  AUD_COIN_LIFETIME_COIN_COUNT = 20,
  AUD_COIN_CURR_TIX_OWED = 21,
  AUD_COIN_TICKET_ERROR = 22,
  AUD_COIN_WORDS = 23,
};

// Audit block words ("audit", AUD_AUDIT_WORDS int32; the two averages of money are floats).
enum {
  AUD_WATCHDOGS = 0,
  AUD_EXCEPTIONS = 1,
  AUD_BAD_TRAPS = 2,
  AUD_PLAYER_STARTS = 3,
  AUD_PLAYER_CONTINUES = 4,
  AUD_PLAYER_CONTINUES_OFFERED = 5,
  AUD_GAMES_STARTED = 6,
  AUD_GAMES_ENDED_NW = 7,
  AUD_GAMES_ENDED_W = 8,
  AUD_PLAY_TIME = 9,
  AUD_GAME_TIME = 10,
  AUD_UP_TIME = 11,
  AUD_AVERAGE_GAME_TIME_P = 12,
  AUD_AVERAGE_GAME_TIME_T = 13,
  AUD_PLAY_TIME_COUNT = 14,
  AUD_LAST_COLLECTION = 17,
  AUD_LAST_UPDATE_CHECK = 18,
  AUD_LAST_FEE_TIME = 19,
  AUD_NEW_ADS_SEEN = 20,        // the last word of the counter reports' first audit range
  AUD_LIFETIME_TIX_PAID = 321,
  AUD_AVG_TICKETS_PER_GAME = 322,
  AUD_PAYOUT_PERCENT_TOTAL = 323,
  AUD_GAMES_COMPLETED = 324,
  AUD_TIX_PAID_OVER_HIST = 325,
  AUD_RESERVED_326 = 326,       // nothing sets it; cleared by the ticket reset
  AUD_AVE_TIX_PAID = 327,
  AUD_PCT_PAID = 328,
  AUD_AVG_PAY_VALUE = 329,   // float
  AUD_AVG_GAME_PRICE = 330,  // float
  AUD_AVE_DIFF = 331,
  AUD_AVE_HIGHEST_STACK = 332,
  AUD_AVE_BLOCKS_GIVEN = 333,
  AUD_POWER_LOSS_GAME = 334,
  AUD_FREE_POWERLOSS_GAME = 335,
  AUD_AUDIT_WORDS = 336,
};

// Reset-times words ("rtimes", AUD_RTIMES_WORDS int32): seconds since 1970, -1 when never set.
enum {
  AUD_RTIME_FULL_RESET = 0,     // the full reset
  AUD_RTIME_CREDITS = 1,        // credits cleared, the ticket reset, or "coin" restored at load
  AUD_RTIME_COIN_COUNTERS = 2,  // coin counters cleared, or "coin" restored at load
  AUD_RTIME_AUDIT = 3,          // "audit" reset, or "audit" or "auditAdv" restored at load
  AUD_RTIME_OTHER = 4,          // the full reset, or any other block restored at load
  AUD_RTIME_ADJUST = 5,         // "adjust" reset or restored at load
  AUD_RTIMES_WORDS = 6,
};

// Direct access to the words (the menus and the game read them).
int32_t* AudCoinWords();
int32_t* AudAuditWords();
int32_t* AudResetTimes();  // "rtimes", six words
float* AudCalibration();   // six floats
int32_t AudCoinWord(int word);
int32_t AudAuditWord(int word);

// Counters of the audit block. The signal counts run on the main thread, from the system's safe
// point that reads the handlers' markers; each count is saved at once.
void AudCountIoReset();
void AudCountFatalSignal();
void AudCountTrap();
void AudCountPlayerJoin(int player);
void AudCountContinue(int player);
void AudCountGamePlayed();
void AudCountGameEnd();
void AudAddGameTime();
void AudAddPlayerTime(int player);
void AudAddTimeStat(int kind, int32_t seconds);
// Adds the time since the reference stamp to UP_TIME (kind 2), when a stamp was taken.
void AudAddUpTime();
int32_t AudMarkTime();
int32_t AudTimeNow();
int32_t AudReferenceStamp();
void AudStampWaitTimes();
// Stamps the time of a collection and saves the audit block.
void AudRecordCollection(int64_t when);

// Credits and tickets.
void AudSetCoinsIn(uint32_t n);
void AudAddTicketsOwed(int32_t n);
void AudSetTicketError(int flag);
void AudClearTicketsOwed();
void AudPayTicketsOwed();
// What a payout of the owed tickets sends: the owed count in dispenser tickets (divided by the
// ticket multiple), 0 when nothing is owed, AUD_TICKETS_NOT_PAID while the payout is switched off.
enum { AUD_TICKETS_NOT_PAID = -1 };
int32_t AudTicketsToPay();
// Books the tickets a USB I/O board paid, from its ticket counter: the tickets counted since the
// last booking by the same board come off the owed count, and the board and its counter are saved
// with the owed count in one save, so a restart counts exactly the tickets paid since. Another
// board, a counter that went back or a board without identity (0) is taken as it stands, with
// nothing booked. Returns the tickets booked; nothing changes in the operator menus, whose
// tickets are booked by the first booking after them.
int32_t AudBookBoardTickets(uint32_t boardId, uint32_t counter);
void CabTicketMeterAdd(int n);

// The pay-trail number.
uint32_t AudNextPayTrailId();
void AudSavePayTrailId();

// AUD_CALIBRATION_MISSING when the joystick was never calibrated (all six floats -1.0), else 0.
enum { AUD_CALIBRATION_MISSING = -1 };
int AudCalibrationMissing();
// Stores a calibration for a handle that never had one (a simulated board's range on a fresh
// root): only the calibration block is read and written, so it works before the game's own load
// and leaves every other block to that load. The audit folder is made when missing.
enum {
  AUD_SEED_FAILED = -1,   // the folder or the copies could not be written
  AUD_SEED_KEPT = 0,      // a calibration was stored already: nothing written
  AUD_SEED_WRITTEN = 1,
};
int AudSeedCalibration(const float values[6]);

// Clears the time stamps and pending counts kept in memory.
void AudCountersResetState();
