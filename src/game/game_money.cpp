// Money texts and currency operations over the audits' coin and currency tables.
#include "game/game_money.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <cwchar>

#include "audits/adj.h"
#include "audits/money.h"
#include "core/loc.h"

namespace {

// Turns coin counts into display amounts and amounts into narrow or wide text in the operator's
// currency, and loads a currency's presets into the adjustments. Both text functions choose
// between the same three layouts: a count with its name, the symbol after the amount, or the
// symbol before it. The currency row is looked up again on each call, so a changed adjustment
// shows in the next text. The functions that recompute prizes finish by holding the three zone
// prizes within their limits.
enum { kLanguages = 3, kMaxDecimals = 9, kWholeCoinIdMax = 5, kWholeCoinIdAlso = 20 };

// A stored type outside the table falls back to row 0, so the result can index both currency
// tables.
int CurrencyRow() {
  int c = AdjGet(ADJ_CURRENCY_TYPE);
  return c >= 0 && c < CURRENCY_COUNT ? c : 0;
}

bool CountOnly(int c) { return c == CURRENCY_COINS || c == CURRENCY_SWIPES; }

// Symbol after the amount: decimals only for the small coin ids (0..5 and 20).
bool AfterShowsDecimals() {
  int id = AdjGet(ADJ_CURRENCY_UNIT_VALUE);
  return id <= kWholeCoinIdMax || id == kWholeCoinIdAlso;
}

// Symbol before the amount: decimals when the coin is below 1, and always for the peso.
bool BeforeShowsDecimals(int c) {
  return AdjCoinValue(AdjGet(ADJ_CURRENCY_UNIT_VALUE)) < 1.0f || c == CURRENCY_PESO;
}

// A record whose min is above its max counts as having no limits. The adjustment is written only
// when it lies outside them.
void Clamp(int id) {
  const AdjEntry* e = AdjGetRecord(id);
  if (!e || e->min > e->max) return;
  int32_t v = AdjGet(id);
  if (v < e->min) AdjSet(id, e->min, 0);
  else if (v > e->max) AdjSet(id, e->max, 0);
}

// rc passes through untouched, so callers get the recomputation's result and not whether a prize
// was clamped.
int ClampPrizes(int rc) {
  for (int id : {ADJ_ZONEONE_PRIZE, ADJ_ZONETWO_PRIZE, ADJ_ZONETHREE_PRIZE}) Clamp(id);
  return rc;
}

}  // namespace

float CoinsToDisplayAmount(int coins) {
  return CountOnly(AdjGet(ADJ_CURRENCY_TYPE)) ? (float)coins : CoinsToMoney(coins);
}

void MoneyTextDecimals(float amount, char* buffer, size_t size, int decimals) {
  if (!buffer || size == 0) return;
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  int c = CurrencyRow();
  const CurrencyRecord& r = AdjCurrencyTable()[c];
  const char* sym = r.symbol;
  // The length is bounded by the array, so a symbol that fills it needs no terminator; the %.*s
  // formats below rely on n.
  int n = (int)strnlen(sym, sizeof r.symbol);
  if (CountOnly(c)) {
    snprintf(buffer, size, amount == 1.0f ? "%.0f%.*s" : "%.0f%.*sS", (double)amount, n, sym);
  } else if (r.symbolAfter) {
    int d = AfterShowsDecimals() ? decimals : 0;
    snprintf(buffer, size, "%.*f%.*s", d, (double)amount, n, sym);
  } else {
    // With a coin worth 1 or more the amount loses its decimals: 2.0 shows as 2, not 2.00. The
    // peso is exempt.
    int d = BeforeShowsDecimals(c) ? decimals : 0;
    snprintf(buffer, size, "%.*s%.*f", n, sym, d, (double)amount);
  }
}

void MoneyText(float amount, char* buffer, size_t size) { MoneyTextDecimals(amount, buffer, size, 2); }

void MoneyTextW(float amount, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return;
  int c = CurrencyRow();
  int lang = localizationGetLanguageIndex();
  if (lang < 0 || lang >= kLanguages) lang = 0;
  const CurrencyRecordW& w = AdjCurrencyTableW()[c];
  wchar_t sym[9] = {};
  wmemcpy(sym, w.symbol[lang], 8);
  if (CountOnly(c)) {
    // Only language 0 forms its plural with an S; the others show the stored symbol for any count.
    bool plural = amount != 1.0f && lang == 0;
    swprintf(buffer, (size_t)size, plural ? L"%.0f%lsS" : L"%.0f%ls", (double)amount, sym);
  } else if (AdjCurrencyTable()[c].symbolAfter) {
    swprintf(buffer, (size_t)size, L"%.*f%ls", AfterShowsDecimals() ? 2 : 0, (double)amount, sym);
  } else {
    swprintf(buffer, (size_t)size, L"%ls%.*f", sym, BeforeShowsDecimals(c) ? 2 : 0, (double)amount);
  }
  buffer[size - 1] = 0;  // swprintf leaves an overlong text unterminated
}

int AdjApplyCurrency(int row) {
  if (row < 0 || row >= CURRENCY_COUNT) return 0;
  const CurrencyRecord& r = AdjCurrencyTable()[row];
  // A coin id past the denominations leaves the unit value as it was, while the mechanism values
  // are still loaded.
  if (r.coinId < COIN_DENOMINATION_COUNT) AdjSet(ADJ_CURRENCY_UNIT_VALUE, r.coinId, 0);
  AdjSet(ADJ_COIN_1_VAL, r.mech[0], 0);
  AdjSet(ADJ_COIN_2_VAL, r.mech[1], 0);
  return AdjSet(ADJ_COIN_3_VAL, r.mech[2], 0);
}

void AdjApplyCurrencyDefaults(int row) {
  if (row < 0 || row >= CURRENCY_COUNT) return;
  AdjApplyCurrency(row);
  AdjSet(ADJ_START_COST, AdjCurrencyTable()[CurrencyRow()].startCost, 0);
  AdjSet(ADJ_TARG_PAYOUT_PCT, 40, 0);
  // Start cost and payout target were stored just above, so only the ticket value is flagged for
  // reset.
  ClampPrizes(AudDefaultRecalcPrizeValues(0, 0, 1));
}

int AdjRecalcPrizeValues(int resetPrice, int resetPayout, int resetTicketValue) {
  return ClampPrizes(AudDefaultRecalcPrizeValues(resetPrice, resetPayout, resetTicketValue));
}
