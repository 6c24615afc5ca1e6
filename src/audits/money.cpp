// The coin denomination and currency tables and the conversions on them.
#include <cmath>
#include <cstdint>

#include "audits/adj.h"
#include "audits/money.h"

// Converts coin units to money and derives the three zone prizes from price, payout target and
// ticket value. A denomination id held in an adjustment is searched in the coin table, and the
// value found there scales a coin count or the start cost. Rows are sorted by value but ids are
// not, so a position must not be used as an id: 0.15 sits at position 3 and has id 20. The tables
// are constant; what changes lives in the adjustments behind AdjGet and AdjSet.
static const CoinDenomination kCoins[COIN_DENOMINATION_COUNT] = {
    {0.01f, 0},  {0.05f, 1},  {0.10f, 2},  {0.15f, 20}, {0.20f, 3},   {0.25f, 4},   {0.30f, 21},
    {0.35f, 22}, {0.40f, 23}, {0.45f, 24}, {0.50f, 5},  {0.55f, 25},  {0.60f, 26},  {0.65f, 27},
    {0.70f, 28}, {0.75f, 29}, {0.80f, 30}, {0.85f, 31}, {0.90f, 32},  {0.95f, 33},  {1.0f, 6},
    {2.0f, 7},   {5.0f, 8},   {10.0f, 9},  {20.0f, 10}, {25.0f, 11},  {50.0f, 12},  {100.0f, 13},
    {200.0f, 14}, {500.0f, 15}, {1000.0f, 16}, {2000.0f, 17}, {5000.0f, 18}, {10000.0f, 19},
};

// ADJ_CURRENCY_TYPE is used as the row number, so the order of the rows is fixed. Start costs
// count units of the row's own coin: US_Dollar has coin id 4 (0.25) and cost 4, which makes 1.00.
static const CurrencyRecord kCurrencies[CURRENCY_COUNT] = {
    {"US_Dollar", "$", 4, 0, 4, {10, 4}, {1, 1, 1}},
    {"AU_Dollar", "$", 2, 0, 20, {20, 8}, {1, 2, 5}},
    {"Pound", "^", 2, 0, 3, {20, 10}, {3, 3, 3}},
    {"Rand", "R", 6, 0, 5, {15, 5}, {1, 2, 5}},
    {"NZ_Dollar", "$", 2, 0, 15, {40, 15}, {5, 5, 5}},
    {"Euro", "{", 2, 0, 10, {30, 10}, {5, 10, 20}},
    {"Coins", " COIN", 4, 1, 2, {10, 2}, {1, 1, 1}},
    {"CA_Dollar", "$", 4, 0, 8, {20, 8}, {4, 8, 1}},
    {"Franc", "}", 4, 1, 4, {12, 4}, {1, 1, 1}},
    {"Guilder", "|", 4, 0, 4, {12, 4}, {1, 1, 1}},
    {"Krona", "KR", 4, 1, 4, {12, 4}, {1, 1, 1}},
    {"Peso", "$", 6, 0, 1, {12, 4}, {1, 1, 1}},
    {"Real", "$", 4, 0, 4, {12, 4}, {1, 1, 1}},
    {"Ruble", "R", 4, 0, 4, {12, 4}, {1, 1, 1}},
    {"Swipes", " SWIPE", 6, 1, 1, {10, 1}, {1, 1, 1}},
};

#define SAME3(s) {s, s, s}
// Same row order and numbers as kCurrencies; a number changed in one table has to change in the
// other too.
static const CurrencyRecordW kCurrenciesW[CURRENCY_COUNT] = {
    {"US Dollar", SAME3(L"$"), 4, 0, 4, {10, 4}, {1, 1, 1}},
    {"AU Dollar", SAME3(L"$"), 2, 0, 20, {20, 8}, {1, 2, 5}},
    {"Pound", SAME3(L"^"), 2, 0, 3, {20, 10}, {3, 3, 3}},
    {"Rand", SAME3(L"R"), 6, 0, 5, {15, 5}, {1, 2, 5}},
    {"NZ Dollar", SAME3(L"NZ$"), 2, 0, 15, {40, 15}, {5, 5, 5}},
    {"Euro", SAME3(L"{"), 2, 0, 10, {30, 10}, {5, 10, 20}},
    {"Coins", {L" COIN", L" COIN", L" \u5e01"}, 4, 1, 2, {10, 2}, {1, 1, 1}},
    {"CA Dollar", SAME3(L"$"), 4, 0, 8, {20, 8}, {4, 8, 1}},
    {"Franc", SAME3(L"}"), 4, 1, 4, {12, 4}, {1, 1, 1}},
    {"Guilder", SAME3(L"|"), 4, 0, 4, {12, 4}, {1, 1, 1}},
    {"Krona", SAME3(L"KR"), 4, 1, 4, {12, 4}, {1, 1, 1}},
    {"Peso", SAME3(L"$"), 6, 0, 1, {12, 4}, {1, 1, 1}},
    {"Real", SAME3(L"$"), 4, 0, 4, {12, 4}, {1, 1, 1}},
    {"Ruble", SAME3(L"R"), 4, 0, 4, {12, 4}, {1, 1, 1}},
    {"Swipes", {L" SWIPE", L" SWIPE", L" \u63d2\u5361"}, 6, 1, 1, {10, 1}, {1, 1, 1}},
};
#undef SAME3

const CurrencyRecord* AdjCurrencyTable() { return kCurrencies; }
const CurrencyRecordW* AdjCurrencyTableW() { return kCurrenciesW; }

int AdjCoinIndexOf(int id) {
  for (int i = 0; i < COIN_DENOMINATION_COUNT; i++)
    if (kCoins[i].id == id) return i;
  return COIN_DENOMINATION_COUNT;
}

static const CoinDenomination& CoinById(int id) {
  int i = AdjCoinIndexOf(id);
  // An absent id comes back as the table's size, one past the last row, and must be replaced
  // before it serves as an index.
  return kCoins[i < COIN_DENOMINATION_COUNT ? i : COIN_FALLBACK_POSITION];
}

float AdjCoinValue(int id) { return CoinById(id).value; }

int AdjCoinIdAt(int position) {
  if (position < 0 || position >= COIN_DENOMINATION_COUNT) position = COIN_FALLBACK_POSITION;
  return kCoins[position].id;
}

float CoinsToMoney(int coins) { return (float)coins * AdjCoinValue(AdjGet(ADJ_CURRENCY_UNIT_VALUE)); }

// Float to int cut toward zero, saturated so an absurd adjustment cannot overflow.
static int32_t Trunc32(double v) {
  // NaN would pass both range checks below, and casting it to int is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return (int32_t)v;
}

int AudDefaultRecalcPrizeValues(int resetPrice, int resetPayout, int resetTicketValue) {
  if (resetPrice) {
    int row = AdjGet(ADJ_CURRENCY_TYPE);
    if (row < 0 || row >= CURRENCY_COUNT) row = 0;
    AdjSet(ADJ_START_COST, kCurrencies[row].startCost, 0);
  }
  if (resetPayout) AdjSet(ADJ_TARG_PAYOUT_PCT, 40, 0);
  // Each adjustment is read after its own reset, so a reset value already counts in this
  // computation.
  int32_t price = AdjGet(ADJ_START_COST);
  float coin = AdjCoinValue(AdjGet(ADJ_CURRENCY_UNIT_VALUE));
  if (resetTicketValue) AdjSet(ADJ_TICK_VALUE, 10, 0);
  float unit = (float)(uint32_t)AdjGet(ADJ_TICK_VALUE) / 10.0f;
  // A ticket value of 0 makes g, and with it all three prizes, 0 instead of dividing by zero.
  float g = unit != 0.0f ? (float)price * coin / unit : 0.0f;
  int32_t h = Trunc32((double)(uint32_t)AdjGet(ADJ_TARG_PAYOUT_PCT) * 0.75 * g);
  AdjSet(ADJ_ZONEONE_PRIZE, Trunc32(h * 0.8 + 0.5), 0);
  AdjSet(ADJ_ZONETWO_PRIZE, h, 0);
  return AdjSet(ADJ_ZONETHREE_PRIZE, Trunc32((double)g * 1000.0), 0);
}
