// The game audits read from the ring of game records (averages by difficulty level, and the
// games ended at each stack height by level), and the collection's fee details and its report to
// the server.
#include <time.h>

#include <cstdio>
#include <cstring>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/money.h"
#include "cabinet/inp.h"
#include "game/game_money.h"
#include "operator/diag_local.h"

namespace {

// Turns the ring of game records into averages and stack counts by level, and shows and submits
// the fee amounts of a collection. The two page handlers act on the draw event alone: they rebuild
// their whole table from the records, draw it and pass the event on to DiagItemDefault, so no
// table is kept between frames. Both tables take their record bound from DiagGameRecordCount and
// skip records whose level is out of range. The fee page and the submission both read their
// amounts through DiagFeeAmount.
enum { kRowTop = 32, kRowStep = 2, kTimeTextSize = 32 };
constexpr float kColumnsX[] = {0.078125f, 0.203125f, 0.34375f, 0.5f, 0.625f, 0.828125f};
const char* const kColumnKeys[] = {"DIFF", "PLAYS", "TIX", "PCT", "HEIGHT", "BLOCKS"};
constexpr float kLevelHeadX = 0.078125f, kLevelHeadY = 0.729167f;
constexpr float kLevelColumnX = 0.515625f, kLevelColumnStep = 0.0625f, kStackNameX = 0.046875f;

// The fee details: keys at screen fractions, values at 1/64 and 1/48.
struct KeyAt {
  const char* key;
  float x, y;
};
const KeyAt kFeeKeys[] = {
    {"TALLEX_DETAILS1", 0.109375f, 0.729167f}, {"TALLEX_DETAILS2", 0.15625f, 0.672917f},
    {"TALLEX_DETAILS3", 0.15625f, 0.616667f},  {"TALLEX_DETAILS4", 0.15625f, 0.560417f},
    {"TALLEX_DETAILS5", 0.109375f, 0.166667f},
};
struct FeeAt {
  int word;
  float y;
  uint32_t colour;
};
constexpr float kFeeX = 55.0f, kDateY = 35.0f;
constexpr uint32_t kFeeTotalColour = 0xFFFF00;
const FeeAt kFees[] = {
    {AUD_COIN_FEE_AMOUNTS, 32.3f, DIAG_WHITE},
    {AUD_COIN_FEE_AMOUNTS + 1, 29.6f, DIAG_WHITE},
    {AUD_COIN_FEE_AMOUNTS + 2, 26.9f, DIAG_WHITE},
    {AUD_COIN_FEE_AMOUNT_LAST, 8.0f, kFeeTotalColour},
};

// The pay record kinds of a collection: the gross takings, then each fee amount.
enum { kPayGross = 1000, kPayFeeFirst = -959 };

// Row 0 stands at 32/48 of the height and each further row two units lower, so row 3 gives 26/48.
float RowY(int row) { return float(kRowTop - kRowStep * row) / kDiagUnitsY; }

}  // namespace

// The counter can run past the ring, so it is held to the ring's size; a negative word counts as
// no records.
int DiagGameRecordCount() {
  int32_t n = AudAuditWord(AUD_GAMES_COMPLETED);
  return n < 0 ? 0 : n > AUD_GAME_RECORDS ? AUD_GAME_RECORDS : int(n);
}

void DiagGameplayStats(DiagLevelStats out[DIAG_LEVELS]) {
  // The sums are 64 bits wide so that adding up the whole ring cannot overflow; only the averages
  // go back to int.
  int64_t sums[DIAG_LEVELS][4] = {};
  for (int j = 0; j < DIAG_LEVELS; j++) out[j] = DiagLevelStats{};
  const AudGameRecord* r = AudGameRecords();
  int n = DiagGameRecordCount();
  // Without a record block the loop does not run and every average stays zero.
  for (int i = 0; r && i < n; i++) {
    int level = r[i].difficulty;
    if (level < 0 || level >= DIAG_LEVELS) continue;
    out[level].plays++;
    int64_t* s = sums[level];
    s[0] += r[i].tickets, s[1] += r[i].payoutPercent, s[2] += r[i].topStack, s[3] += r[i].blocksGiven;
  }
  for (int j = 0; j < DIAG_LEVELS; j++) {
    // A level without plays divides its zero sums by 1 and shows zeros. The division drops the
    // fraction: 10 tickets over 3 plays give 3.
    int64_t c = out[j].plays ? out[j].plays : 1;
    out[j].tickets = int(sums[j][0] / c), out[j].percent = int(sums[j][1] / c);
    out[j].stack = int(sums[j][2] / c), out[j].blocks = int(sums[j][3] / c);
  }
}

void DiagStackCounts(int out[DIAG_STACKS][DIAG_LEVELS]) {
  // The array parameter is really a pointer, so its size has to be spelled out from the
  // dimensions.
  memset(out, 0, sizeof(int) * DIAG_STACKS * DIAG_LEVELS);
  const AudGameRecord* r = AudGameRecords();
  int n = DiagGameRecordCount();
  for (int i = 0; r && i < n; i++) {
    int level = r[i].difficulty, stack = r[i].topStack;
    // A stack height outside the table drops the game here, while DiagGameplayStats still counts
    // it, so a level's column can add up to less than its plays.
    if (level >= 0 && level < DIAG_LEVELS && stack >= 0 && stack < DIAG_STACKS) out[stack][level]++;
  }
}

int DiagGameplayByDiff(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_DRAW) return DiagItemDefault(event, item);
  DiagLevelStats s[DIAG_LEVELS];
  DiagGameplayStats(s);
  for (int j = 0; j < DIAG_LEVELS; j++) {
    // The order must match kColumnKeys and kColumnsX, since one index picks the key, the position
    // and the value.
    const int values[] = {j, s[j].plays, s[j].tickets, s[j].percent, s[j].stack, s[j].blocks};
    for (int c = 0; c < int(sizeof values / sizeof values[0]); c++)
      DiagKey(DIAG_WHITE, kColumnKeys[c], DIAG_ALIGN_LEFT, kColumnsX[c], RowY(j), values[c]);
  }
  return DiagItemDefault(event, item);
}

int DiagGameplayByStack(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_DRAW) return DiagItemDefault(event, item);
  int counts[DIAG_STACKS][DIAG_LEVELS];
  DiagStackCounts(counts);
  DiagKey(DIAG_WHITE, "DIFF_LVL", DIAG_ALIGN_LEFT, kLevelHeadX, kLevelHeadY);
  for (int k = 0; k < DIAG_LEVELS; k++)
    DiagPrintf(kDiagFont, DIAG_WHITE, kLevelColumnX + kLevelColumnStep * float(k), kLevelHeadY, DIAG_ALIGN_LEFT, "%i", k);
  for (int j = 0; j < DIAG_STACKS; j++) {
    char key[DIAG_KEY_SIZE];
    // Each height has its own translation key, GAMES_ENDED_0 for the first row.
    snprintf(key, sizeof key, "GAMES_ENDED_%i", j);
    DiagKey(DIAG_WHITE, key, DIAG_ALIGN_LEFT, kStackNameX, RowY(j));
    for (int k = 0; k < DIAG_LEVELS; k++)
      DiagPrintf(kDiagFont, DIAG_WHITE, kLevelColumnX + kLevelColumnStep * float(k), RowY(j), DIAG_ALIGN_LEFT, "%i",
                 counts[j][k]);
  }
  return DiagItemDefault(event, item);
}

float DiagFeeAmount(int word) {
  float f = 0.0f;
  if (word < AUD_COIN_FEE_AMOUNTS || word > AUD_COIN_FEE_AMOUNT_LAST) return f;
  // The word holds the bits of a float, so they are copied and not converted as an integer would
  // be. Words outside the fee range have already returned 0.
  memcpy(&f, AudCoinWords() + word, sizeof f);
  return f;
}

void DiagCollectionTimeText(char* out, int size) {
  if (!out || size <= 0) return;
  time_t t = time_t(AudAuditWord(AUD_LAST_COLLECTION));
  struct tm tm;
  // A zero stamp means no collection yet. strftime returns 0 when the text does not fit and leaves
  // the buffer unspecified, so the fallback writes it afresh.
  if (t == 0 || !localtime_r(&t, &tm) || strftime(out, size_t(size), "%Y-%m-%d %H:%M:%S", &tm) == 0)
    snprintf(out, size_t(size), "%s", "Never");
}

void DiagTallexFeeDetails() {
  for (const KeyAt& k : kFeeKeys) DiagKey(DIAG_HEADER, k.key, DIAG_ALIGN_LEFT, k.x, k.y);
  char text[kTimeTextSize];
  DiagCollectionTimeText(text, sizeof text);
  DiagDrawValueText(text, kFeeX, kDateY, DIAG_HEADER);
  for (const FeeAt& f : kFees) {
    char money[MONEY_TEXT_SIZE];
    MoneyText(DiagFeeAmount(f.word), money, sizeof money);
    DiagDrawValueText(money, kFeeX, f.y, f.colour);
  }
}

int DiagSendCollections() {
  DiagMenuState* st = DiagGetState();
  wchar_t sent[DIAG_MESSAGE_SIZE];
  FontFormatLocalized(sent, DIAG_MESSAGE_SIZE, "COLLECTIONS_MESSAGE_SENT");
  swprintf(st->diagMessage, DIAG_MESSAGE_SIZE, L"%ls", sent);
  st->diagMessageFrames = DIAG_MESSAGE_FRAMES_CHANGE;
  const CabHooks* h = CabGetHooks();
  // One stamp is taken for the whole collection, so the gross record and all fee records carry the
  // same time.
  const char* when = h->netStampNowUtc();
  int row = AdjGet(ADJ_CURRENCY_TYPE);
  // A currency outside the table falls back to row 0, which keeps the index below valid.
  if (row < 0 || row >= CURRENCY_COUNT) row = 0;
  const CurrencyRecord* currency = &AdjCurrencyTable()[row];
  const int32_t* coin = AudCoinWords();
  int gross = coin[AUD_COIN_TOTAL_COIN_1] + coin[AUD_COIN_TOTAL_COIN_2] + coin[AUD_COIN_TOTAL_COIN_3];
  int rc = h->netSubmitPayInfo(when, kPayGross, CoinsToMoney(gross), currency, 0);
  for (int w = AUD_COIN_FEE_AMOUNTS; w <= AUD_COIN_FEE_AMOUNT_LAST; w++) {
    // The kind follows the word's position: the first fee goes out as -959, the second as -958.
    int r = h->netSubmitPayInfo(when, kPayFeeFirst + (w - AUD_COIN_FEE_AMOUNTS), DiagFeeAmount(w), currency, 0);
    // A failed submission does not stop the later ones; the first negative result is kept and
    // returned.
    if (r < 0 && rc >= 0) rc = r;
  }
  return rc;
}
