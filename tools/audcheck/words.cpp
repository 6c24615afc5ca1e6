// The counted words of the coin and audit blocks by name, as audcheck --show prints them.
#include "words.h"

#include <cstdio>
#include <cstring>

#include "audits/aud_counters.h"

namespace {

// How the 32 bits of a word are shown: kInt as a signed decimal, kFloat as the same bits taken for
// a float, with two decimals.
enum WordKind { kInt, kFloat };

// One printed line. The word is an index in 32-bit units, not a byte offset, and must lie below
// the words of its store, since AudShowWords checks the data's length once and not row by row.
struct WordRow {
  int word;
  const char* name;
  const char* meaning;
  WordKind kind;
};

const WordRow kCoinWords[] = {
    {AUD_COIN_COINS_IN, "coinsIn", "credits, in coin units", kInt},
    {AUD_COIN_TOTAL_COIN_1, "TOTAL_COIN_1", "coin units from coin input 1", kInt},
    {AUD_COIN_TOTAL_COIN_2, "TOTAL_COIN_2", "coin units from coin input 2", kInt},
    {AUD_COIN_TOTAL_COIN_3, "TOTAL_COIN_3", "coin units from the bill acceptor", kInt},
    {AUD_COIN_LIFETIME_COIN_COUNT, "LIFETIME_COIN_COUNT", "coin units of all coin inputs, never reset", kInt},
    {AUD_COIN_SERVICE_CREDITS, "SERVICE_CREDITS", "credits from the service input", kInt},
    {AUD_COIN_BONUS_COINS, "BONUS_COINS", "bonus coin units awarded", kInt},
    {AUD_COIN_BONUS_PROGRESS, "bonusProgress", "coin units toward the next bonus", kInt},
    {AUD_COIN_CURR_TIX_OWED, "CURR_TIX_OWED", "tickets won and not yet paid out", kInt},
    {AUD_COIN_TICKET_ERROR, "ticketError", "1 while a dispenser reports a fault", kInt},
    {AUD_COIN_FEE_AMOUNTS, "feeAmounts[0]", "collection amount", kFloat},
    {AUD_COIN_FEE_AMOUNTS + 1, "feeAmounts[1]", "collection amount", kFloat},
    {AUD_COIN_FEE_AMOUNTS + 2, "feeAmounts[2]", "collection amount", kFloat},
    {AUD_COIN_FEE_AMOUNT_LAST, "feeAmounts[3]", "collection amount", kFloat},
};

const WordRow kAuditWords[] = {
    {AUD_GAMES_STARTED, "GAMES_STARTED", "games started", kInt},
    {AUD_GAMES_ENDED_W, "GAMES_ENDED_W", "games ended in the top zone", kInt},
    {AUD_GAMES_ENDED_NW, "GAMES_ENDED_NW", "games ended on strikes", kInt},
    {AUD_PLAYER_STARTS, "PLAYER_STARTS", "players who joined a game", kInt},
    {AUD_PLAYER_CONTINUES, "PLAYER_CONTINUES", "play-again starts", kInt},
    {AUD_PLAYER_CONTINUES_OFFERED, "PLAYER_CONTINUES_OFFERED", "play-again offers", kInt},
    {AUD_LIFETIME_TIX_PAID, "LIFETIME_TIX_PAID", "tickets won in all games, paid or owed", kInt},
    {AUD_AVG_TICKETS_PER_GAME, "avgTicketsPerGame", "tickets per game started", kInt},
    {AUD_PAYOUT_PERCENT_TOTAL, "payoutPercentTotal", "value of the tickets won, percent of the money", kInt},
    {AUD_GAMES_COMPLETED, "GAMES_COMPLETED", "game records kept (the last 500 games)", kInt},
    {AUD_TIX_PAID_OVER_HIST, "TIX_PAID_OVER_HIST", "tickets of the recorded games", kInt},
    {AUD_AVE_TIX_PAID, "AVE_TIX_PAID", "tickets per recorded game", kInt},
    {AUD_PCT_PAID, "PCT_PAID", "payout percent of the recorded games", kInt},
    {AUD_AVG_PAY_VALUE, "avgPayValue", "money paid per recorded game", kFloat},
    {AUD_AVG_GAME_PRICE, "avgGamePrice", "price per recorded game", kFloat},
    {AUD_FREE_POWERLOSS_GAME, "FREE_POWERLOSS_GAME", "free games given after a power loss", kInt},
    {AUD_PLAY_TIME, "PLAY_TIME", "seconds of player time", kInt},
    {AUD_GAME_TIME, "gameTime", "seconds of game time", kInt},
    {AUD_UP_TIME, "UP_TIME", "seconds running", kInt},
    {AUD_WATCHDOGS, "WATCHDOGS", "I/O board resets", kInt},
    {AUD_EXCEPTIONS, "EXCEPTIONS", "fatal signals", kInt},
    {AUD_BAD_TRAPS, "BAD_TRAPS", "trap signals", kInt},
};

// Ties a store's name to its rows. The count is how many lines are printed; words is how much data
// must be there before any is read.
struct StoreWords {
  const char* store;
  const WordRow* rows;
  size_t count;
  uint32_t words;
};

// A name listed here makes CheckOne keep a good copy of that store, but Show walks its own list of
// names, so a new store has to be added in both places.
const StoreWords kStores[] = {
    {"coin", kCoinWords, sizeof kCoinWords / sizeof kCoinWords[0], AUD_COIN_WORDS},
    {"audit", kAuditWords, sizeof kAuditWords / sizeof kAuditWords[0], AUD_AUDIT_WORDS},
};

// The match is exact and case-sensitive. The result points into the constant table, or is null for
// a store without rows, such as calibration.
const StoreWords* Find(const char* store) {
  for (const StoreWords& s : kStores)
    if (strcmp(s.store, store) == 0) return &s;
  return nullptr;
}

// The data are little-endian, as the store writes them on every machine.
uint32_t Word(const uint8_t* data, int word) {
  // Word 3 starts at byte 12.
  const uint8_t* p = data + size_t(word) * 4;
  // Bytes 78 56 34 12 give 0x12345678. Each byte is widened to unsigned before its shift, so a top
  // byte of 0x80 or more does not reach an int's sign bit.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

int AudShowHasWords(const char* store) { return Find(store) != nullptr; }

int AudShowWords(const char* store, const uint8_t* data, size_t size) {
  const StoreWords* s = Find(store);
  // Refuses an unknown store or short data before anything is printed; longer data passes and its
  // rest is ignored.
  if (!s || size < size_t(s->words) * 4) return -1;
  for (size_t i = 0; i < s->count; i++) {
    const WordRow& r = s->rows[i];
    uint32_t bits = Word(data, r.word);
    if (r.kind == kFloat) {
      float f;
      // Copies the bits instead of converting the number: 0x3FC00000 prints as 1.50, where a cast
      // would give 1069547520.00.
      memcpy(&f, &bits, sizeof f);
      printf("  %-26s %12.2f  %s\n", r.name, double(f), r.meaning);
    } else {
      // Read as signed, so a stored 0xFFFFFFFF prints as -1.
      printf("  %-26s %12d  %s\n", r.name, int32_t(bits), r.meaning);
    }
  }
  return 0;
}
