// Money texts by currency row and coin denomination, cut to the caller's buffer, and the prize
// computation held within the adjustments' limits.
#include "credits_fixture.h"
#include "core/loc.h"

namespace credtest {
namespace {

using MoneyTest = CreditTest;

TEST_F(MoneyTest, NarrowTextsFollowTheRowAndTheCoin) {
  struct Case {
    int row, coinId;
    float amount;
    int decimals;
    const char* want;
  };
  const Case cases[] = {
      {0, 4, 1.5f, 2, "$1.50"},  {0, 6, 1.5f, 2, "$2"},      {6, 4, 1.0f, 2, "1 COIN"},
      {6, 4, 2.0f, 2, "2 COINS"}, {14, 6, 3.0f, 2, "3 SWIPES"}, {11, 6, 3.0f, 2, "$3.00"},
      {8, 21, 2.0f, 2, "2}"},     {8, 4, 1.5f, 2, "1.50}"},   {8, 20, 1.5f, 2, "1.50}"},
      {0, 4, 1.5f, 3, "$1.500"},  {0, 4, 1.5f, 0, "$2"},      {10, 4, 0.25f, 1, "0.2KR"},
      {0, 99, 0.2f, 2, "$0.20"},  // an id not in the table is the fallback coin (0.20)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    AdjSet(ADJ_CURRENCY_TYPE, c.row, 0);
    AdjSet(ADJ_CURRENCY_UNIT_VALUE, c.coinId, 0);
    char text[MONEY_TEXT_SIZE] = "x";
    MoneyTextDecimals(c.amount, text, sizeof text, c.decimals);
    EXPECT_STREQ(text, c.want);
    if (c.decimals == 2) {
      MoneyText(c.amount, text, sizeof text);
      EXPECT_STREQ(text, c.want);
    }
  }
}

TEST_F(MoneyTest, TextsAreCutToTheBuffer) {
  AdjSet(ADJ_CURRENCY_TYPE, 0, 0);
  AdjSet(ADJ_CURRENCY_UNIT_VALUE, 4, 0);
  char text[8];
  memset(text, '#', sizeof text);
  MoneyText(123456.75f, text, 4);
  EXPECT_STREQ(text, "$12");
  EXPECT_EQ(text[4], '#');  // nothing past the size given
  MoneyText(1.0f, text, 0);  // no room: nothing written
  EXPECT_EQ(text[0], '$');
  MoneyText(1.0f, nullptr, 8);
  wchar_t wide[4];
  MoneyTextW(123.5f, wide, 4);
  EXPECT_STREQ(wide, L"$12");
  AdjSet(ADJ_CURRENCY_TYPE, 6, 0);
  wchar_t coins[16];
  MoneyTextW(2.0f, coins, 16);
  EXPECT_STREQ(coins, L"2 COINS");
  localizationSelectRegion(5);  // China: the count with the Chinese sign, no plural
  MoneyTextW(2.0f, coins, 16);
  EXPECT_STREQ(coins, L"2 币");
  localizationSelectRegion(0);
  EXPECT_EQ(CoinsToDisplayAmount(7), 7.0f);
  AdjSet(ADJ_CURRENCY_TYPE, 0, 0);
  EXPECT_EQ(CoinsToDisplayAmount(7), 1.75f);
}

TEST_F(MoneyTest, PrizesStayWithinTheirLimits) {
  AdjSet(ADJ_CURRENCY_TYPE, 0, 0);
  AdjApplyCurrencyDefaults(0);
  EXPECT_EQ(AdjGet(ADJ_ZONEONE_PRIZE), 24);
  EXPECT_EQ(AdjGet(ADJ_ZONETWO_PRIZE), 30);
  EXPECT_EQ(AdjGet(ADJ_ZONETHREE_PRIZE), 1000);
  // A ticket worth a tenth of a cent at a dear game asks for more tickets than the limits allow.
  AdjSet(ADJ_START_COST, 40, 0);
  AdjSet(ADJ_TICK_VALUE, 1, 0);
  AdjRecalcPrizeValues(0, 0, 0);
  for (int id : {ADJ_ZONEONE_PRIZE, ADJ_ZONETWO_PRIZE, ADJ_ZONETHREE_PRIZE}) {
    SCOPED_TRACE(id);
    const AdjEntry* e = AdjGetRecord(id);
    ASSERT_NE(e, nullptr);
    EXPECT_GE(AdjGet(id), e->min);
    EXPECT_LE(AdjGet(id), e->max);
  }
  EXPECT_EQ(AdjGet(ADJ_ZONETHREE_PRIZE), AdjGetRecord(ADJ_ZONETHREE_PRIZE)->max);
  EXPECT_EQ(AdjApplyCurrency(15), 0);
  AdjApplyCurrencyDefaults(5);  // Euro: coin id 2 and its mechanisms
  EXPECT_EQ(AdjGet(ADJ_CURRENCY_UNIT_VALUE), 2);
  EXPECT_EQ(AdjGet(ADJ_COIN_3_VAL), 20);
}

}  // namespace
}  // namespace credtest
