// Coin units and money: the coin denomination table, the currency table and the conversion the
// game records and the coin handlers use.
#pragma once
#include <cstdint>

struct CoinDenomination {
  float value;
  int32_t id;
};

struct CurrencyRecord {
  char name[16];
  char symbol[8];
  int32_t coinId;        // coin denomination id
  int32_t symbolAfter;   // the symbol follows the amount
  int32_t startCost;     // default start cost in coin units
  int32_t spare[2];      // read by nothing
  int32_t mech[3];       // coin units of coin mechanisms 1, 2 and 3
};

struct CurrencyRecordW {
  char name[16];             // spaces for the underscores
  wchar_t symbol[3][8];      // English, Japanese, Chinese
  int32_t coinId;
  int32_t symbolAfter;
  int32_t startCost;
  int32_t spare[2];
  int32_t mech[3];
};

enum {
  COIN_DENOMINATION_COUNT = 34,
  CURRENCY_COUNT = 15,
  COIN_FALLBACK_POSITION = 4,  // adjustment 4's built-in default: 0.20, id 3
};

const CurrencyRecord* AdjCurrencyTable();       // CURRENCY_COUNT rows
const CurrencyRecordW* AdjCurrencyTableW();     // CURRENCY_COUNT rows

float AdjCoinValue(int id);       // an id not in the table reads as the fallback record
int AdjCoinIdAt(int position);    // above 33: the fallback record's id
int AdjCoinIndexOf(int id);       // COIN_DENOMINATION_COUNT when absent
// Coins times the value of adjustment 4's denomination.
float CoinsToMoney(int coins);

// The prize-value computation on the adjustments (the default of the hook that the game's
// currency code installs): optionally resets price, payout target and ticket value first.
int AudDefaultRecalcPrizeValues(int resetPrice, int resetPayout, int resetTicketValue);
