// Money shown to the player: coin units as the amount the screens show, the narrow and wide money
// texts in the operator's currency, and the currency operations on the adjustments.
#pragma once
#include <cstddef>

enum {
  CURRENCY_COINS = 6,    // count-only rows: amounts are counts, not money
  CURRENCY_SWIPES = 14,
  CURRENCY_PESO = 11,    // always two decimals with the symbol first
  MONEY_TEXT_SIZE = 32,  // room for an 8-character symbol and any amount the screens show
};

// The coin count itself for the count-only currencies, else its money value.
float CoinsToDisplayAmount(int coins);
// The money text of amount, cut to size bytes (always terminated when size > 0). Nothing is
// written without a buffer.
void MoneyText(float amount, char* buffer, size_t size);
// The same with decimals digits where MoneyText shows two (0..9).
void MoneyTextDecimals(float amount, char* buffer, size_t size, int decimals);
// The wide money text in the current language's symbol, at most size wide characters.
void MoneyTextW(float amount, wchar_t* buffer, int size);

// Loads a currency row's coin denomination and mechanism values: the last AdjSet's result, or 0
// for a row outside 0..14.
int AdjApplyCurrency(int row);
// Loads the row, its start cost, the payout target and ticket value defaults, and recomputes the
// prize values.
void AdjApplyCurrencyDefaults(int row);
// The audits' prize computation, with the three prizes then held within their adjustments'
// limits. The last AdjSet's result.
int AdjRecalcPrizeValues(int resetPrice, int resetPayout, int resetTicketValue);
