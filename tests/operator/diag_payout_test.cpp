// Ticket and payout pages: amounts kept to the ticket multiplier, the fixed-ticket masks, prizes
// scaled with the start cost and the ticket value from the edit's start, the prizes following the
// target percentage, the payout display made once a frame; the game audit tables from the game
// records; the fee details and the collection's pay records.
#include <cstring>
#include <string>
#include <vector>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_hooks.h"
#include "audits/audits.h"
#include "audits/money.h"
#include "cabinet/inp.h"
#include "diag_fixture.h"
#include "game/game_credits.h"
#include "game/game_money.h"

namespace {

using namespace diagtest;

// Counts the matches in the frame's texts. A text with tags in front matches by what follows its
// last '>', so one that ends in a closing tag matches only as a whole.
int Texts(const std::string& text) {
  int n = 0;
  for (const Text& t : R().texts) {
    size_t gt = t.text.rfind('>');
    n += t.text == text || (gt != std::string::npos && t.text.substr(gt + 1) == text);
  }
  return n;
}

bool Has(const std::vector<std::string>& v, const char* s) {
  for (const std::string& e : v)
    if (e == s) return true;
  return false;
}

// Searches the page's own item table rather than the list from Shown(), so an item can be checked
// for being disabled apart from being hidden. Gives null when no label matches.
DiagMenuItem* Item(DiagMenuPage* p, const char* label) {
  for (int i = 0; i < p->count; i++)
    if (std::string(p->items[i].label) == label) return &p->items[i];
  return nullptr;
}

// The order is zone three, two, one, the same as in the vector the overload below returns, so a
// set and a later comparison read alike.
void Prizes(int three, int two, int one) {
  AdjSet(ADJ_ZONETHREE_PRIZE, three, 0);
  AdjSet(ADJ_ZONETWO_PRIZE, two, 0);
  AdjSet(ADJ_ZONEONE_PRIZE, one, 0);
}
std::vector<int> Prizes() {
  return {AdjGet(ADJ_ZONETHREE_PRIZE), AdjGet(ADJ_ZONETWO_PRIZE), AdjGet(ADJ_ZONEONE_PRIZE)};
}

// ---- Ticket multiple ----------------------------------------------------------------------------

TEST_F(DiagTest, WithMultiplierFourAStepAlignsTheAmountsUpAndAConfirmDown) {
  AdjSet(ADJ_FIXED_TIX, 1, 0);
  AdjSet(ADJ_TICKET_MULTIPLIER, 4, 0);
  AdjSet(ADJ_TIX_PER_GAME, 8, 0);
  Prizes(1000, 32, 10);
  Enter(DIAG_PG_TICK_ADJ);
  ASSERT_GE(Point("TIX_PER_GAME"), 0);
  Key('S');
  EXPECT_EQ(AdjGet(ADJ_ZONEONE_PRIZE), 8) << "the select that starts the edit aligns down";
  // The select has already brought this prize to 8, a multiple of 4. It is put off the multiple
  // again so that the step has something to raise.
  AdjSet(ADJ_ZONEONE_PRIZE, 10, 0);
  Key('V');
  EXPECT_EQ(AdjGet(ADJ_ZONEONE_PRIZE), 12);
  EXPECT_EQ(AdjGet(ADJ_TIX_PER_GAME), 12) << "the stepped 9 goes up to the multiple too";
  ASSERT_GT(GameTopWinInterval(), 0);
  // The amounts set by this test are now 1000, 32, 12 and 12, all multiples of 4, so the warning
  // expected on this item does not hang on one of them being off.
  Draw();
  EXPECT_EQ(Texts("WARN_MULTIPLE_OF_TIX_VALUE"), 1);
  const Text* warn = Drawn("WARN_MULTIPLE_OF_TIX_VALUE");
  EXPECT_EQ(warn->colour, 0xFFFF0000u);
  AdjSet(ADJ_ZONEONE_PRIZE, 10, 0);
  Key('S');  // confirmed without a step
  EXPECT_EQ(AdjGet(ADJ_ZONEONE_PRIZE), 8);

  // The multiplier's own item warns while its steps leave amounts off the multiple, and its
  // confirm brings them down to it.
  Point("TICKET_MULTIPLIER");
  Key('S');
  // One step takes the multiplier from 4 to 5 and leaves the prizes at 1000, 32 and 8. The last
  // two are no multiples of 5, hence the warning.
  Key('V');
  EXPECT_EQ(AdjGet(ADJ_TICKET_MULTIPLIER), 5);
  Draw();
  EXPECT_EQ(Texts("WARN_MULTIPLE_OF_TIX_VALUE"), 1);
  Key('S');
  // Aligned down to 5: 32 gives 30, 8 gives 5, and 1000 already fits.
  EXPECT_EQ(Prizes(), (std::vector<int>{1000, 30, 5}));
  Key('S');  // a new edit: all amounts are multiples now
  Draw();
  EXPECT_EQ(Texts("WARN_MULTIPLE_OF_TIX_VALUE"), 0);
}

TEST_F(DiagTest, FixedTicketsShowTixPerGameHideMinTixAndDisableThePrizes) {
  AdjSet(ADJ_FIXED_TIX, 1, 0);
  Enter(DIAG_PG_TICK_ADJ);
  EXPECT_TRUE(Has(Shown(), "TIX_PER_GAME"));
  Enter(DIAG_PG_PAYOUT_ADJ);
  EXPECT_FALSE(Has(Shown(), "MIN_TIX"));
  // Unlike MIN_TIX, which leaves the page, these items are looked up in its table and must be
  // there, only disabled.
  for (const char* label : {"ZONETHREE_PRIZE", "ZONETWO_PRIZE", "ZONEONE_PRIZE", "TARG_PAYOUT_PCT"})
    EXPECT_FALSE(DiagItemEnabled(Item(Current(), label))) << label;
  EXPECT_TRUE(DiagItemEnabled(Item(Current(), "START_COST")));
  AdjSet(ADJ_FIXED_TIX, 0, 0);
  Enter(DIAG_PG_PAYOUT_ADJ);
  EXPECT_TRUE(Has(Shown(), "MIN_TIX"));
  EXPECT_TRUE(DiagItemEnabled(Item(Current(), "ZONEONE_PRIZE")));
  Enter(DIAG_PG_TICK_ADJ);
  EXPECT_FALSE(Has(Shown(), "TIX_PER_GAME"));
}

// ---- Prize scaling -------------------------------------------------------------------------------

TEST_F(DiagTest, DoublingTheStartCostDoublesThePrizesFromTheEditsStart) {
  // The cost counts in units of $0.25: 4 is drawn as $1.00 and 8 as $2.00.
  AdjSet(ADJ_START_COST, 4, 0);
  Prizes(123, 7, 5);
  Enter(DIAG_PG_PAYOUT_ADJ);
  ASSERT_GE(Point("START_COST"), 0);
  Draw();
  EXPECT_NE(Drawn("GSTART_COST_DESC"), nullptr);
  EXPECT_NE(Drawn("$1.00"), nullptr);
  Key('S');
  // Four steps take the cost from 4 to 8, a factor of 2 over the value at the select. 123 becomes
  // 246 and is then raised to 250, while 7 and 5 become 14 and 10 exactly.
  Keys("VVVV");
  EXPECT_EQ(AdjGet(ADJ_START_COST), 8);
  EXPECT_EQ(Prizes(), (std::vector<int>{250, 14, 10})) << "zone three raised to a multiple of 10";
  Key('S');
  EXPECT_EQ(DiagGetState()->diagMessageFrames, DIAG_MESSAGE_FRAMES_CHANGE);
  EXPECT_NE(std::wstring(DiagGetState()->diagMessage).find(L"CHANGED"), std::wstring::npos);
  Draw();
  const Text* cost = Drawn("$2.00");
  ASSERT_NE(cost, nullptr);
  EXPECT_EQ(cost->colour, DIAG_WHITE);
  // Steps there and back scale from the values at the start: nothing compounds.
  Key('S');
  // The cost goes from 8 to 11 and back to 8. Measured from the start of the edit the factor ends
  // at 8/8, so roundings made on the way, such as 14 * 9 / 8 = 15.75, leave no trace.
  Keys("VVVvvv");
  EXPECT_EQ(Prizes(), (std::vector<int>{250, 14, 10}));
  // The message compares the cost at the confirm with the cost at the select. Both are 8, so it
  // says unchanged although the value moved in between.
  Key('S');
  EXPECT_NE(std::wstring(DiagGetState()->diagMessage).find(L"UNCHANGED"), std::wstring::npos);
  // Without ticket payout the prizes stay.
  AdjSet(ADJ_TICK_USE, 0, 0);
  Key('S');
  // From 8 to 9 the prizes would otherwise scale by 9/8. Here only the cost may move.
  Key('V');
  Key('S');
  EXPECT_EQ(AdjGet(ADJ_START_COST), 9);
  EXPECT_EQ(Prizes(), (std::vector<int>{250, 14, 10}));
}

TEST_F(DiagTest, DoublingTheTicketValueHalvesThePrizesAndThePercentageRecomputesThem) {
  Prizes(1000, 30, 24);
  Enter(DIAG_PG_PAYOUT_ADJ);
  ASSERT_GE(Point("TICK_VALUE"), 0);
  Key('S');
  // Ten steps take the ticket value from 10 to 20. Prizes scale inversely, by 10/20, so that they
  // keep their worth in money: 1000 tickets become 500.
  for (int i = 0; i < 10; i++) Key('V');
  EXPECT_EQ(AdjGet(ADJ_TICK_VALUE), 20);
  EXPECT_EQ(Prizes(), (std::vector<int>{500, 15, 12}));
  Key('S');
  EXPECT_EQ(AdjGet(ADJ_TICK_VALUE), 20);

  // Sets the ticket value directly, outside an edit, so the prizes stay at the halved 500, 15 and
  // 12 until the percentage is stepped.
  AdjSet(ADJ_TICK_VALUE, 10, 0);
  Point("TARG_PAYOUT_PCT");
  Key('S');
  for (int i = 0; i < 10; i++) Key('V');
  ASSERT_EQ(AdjGet(ADJ_TARG_PAYOUT_PCT), 50);
  // Taken before the recalculation below, which writes the prizes itself. Equality then shows that
  // the steps had already left the recomputed values.
  std::vector<int> shown = Prizes();
  AdjRecalcPrizeValues(0, 0, 0);
  EXPECT_EQ(shown, Prizes()) << "the prizes follow the percentage after the step";
  // Scaling the previous prize of 15 from 40 to 50 percent would give about 18, so 37 shows that
  // the prize is computed anew and not scaled from what was there.
  EXPECT_EQ(shown[1], 37);
}

// ---- Payout display ------------------------------------------------------------------------------

TEST_F(DiagTest, ThePayoutDisplayIsMadeOnceAFrameAndWarnsWhenTheTopZoneIsNeverWon) {
  Enter(DIAG_PG_PAYOUT_ADJ);
  Draw();
  EXPECT_STREQ(Current()->text, "GAMES_PER_ZONE_THREE");
  EXPECT_EQ(Texts("GAMES_PER_ZONE_THREE"), 1);
  // Fixes the number first, as the checks below look for the interval by its drawn text "100".
  ASSERT_EQ(GameTopWinInterval(), 100);
  EXPECT_EQ(Texts("100"), 1) << "the hook runs after every item, the texts once";
  EXPECT_EQ(Texts("AVG_TIX_PER_PLAY"), 1);
  EXPECT_EQ(Texts("INCREASE_COST_TIX_VAL_SCALE"), 1);
  EXPECT_EQ(Texts("INCREASE_OTHER_ADJ"), 1);
  EXPECT_EQ(DiagAverageTicketsPerPlay(), 40);  // 40% of $1.00 in $0.010 tickets
  Draw();
  EXPECT_EQ(Texts("100"), 1) << "and again the next frame";

  // 40 equals the average tickets per play found above, so nothing is left over to build up to a
  // top prize.
  AdjSet(ADJ_MIN_TIX, 40, 0);  // the least a game gives is all it may give: never a top win
  Draw();
  const Text* never = Drawn("NEVER");
  ASSERT_NE(never, nullptr);
  EXPECT_EQ(never->colour, 0xFFFF0000u);
  EXPECT_EQ(Texts("WARNING_PERCENT_PROPERLY"), 1);

  AdjSet(ADJ_TICK_USE, 0, 0);
  Enter(DIAG_PG_PAYOUT_ADJ);
  Draw();
  EXPECT_STREQ(Current()->text, "");
  EXPECT_EQ(Texts("AVG_TIX_PER_PLAY"), 0);
  EXPECT_EQ(Texts("NEVER"), 0);
}

// ---- Game audits ---------------------------------------------------------------------------------

struct Game {
  int difficulty, topStack, blocks, tickets;
};
// The hook has no parameter that says which game is meant, so the current one is passed through
// this pointer. It points into the vector given to AddGames and is good only while that vector
// lives.
const Game* gNext;
void GameInfo(int* difficulty, int* topStack, int* blocks) {
  *difficulty = gNext->difficulty, *topStack = gNext->topStack, *blocks = gNext->blocks;
}
void AddGames(const std::vector<Game>& games) {
  AudHooks h{};
  h.gameRecordInfo = GameInfo;
  AudSetHooks(&h);
  for (const Game& g : games) {
    // Must come before the record is added: the tickets go in as an argument, but level, stack and
    // blocks are fetched through the hook, which reads this pointer.
    gNext = &g;
    AudAddGameRecord(g.tickets);
  }
}

TEST_F(DiagTest, GameAuditsAverageByLevelAndCountByStackFromTheRecords) {
  DiagLevelStats s[DIAG_LEVELS];
  // With no records yet, each level has zero plays to divide by, and the averages must still come
  // out as 0.
  DiagGameplayStats(s);
  for (int j = 0; j < DIAG_LEVELS; j++) {
    EXPECT_EQ(s[j].plays, 0);
    EXPECT_EQ(s[j].tickets + s[j].percent + s[j].stack + s[j].blocks, 0);
  }
  Enter(DIAG_PG_GAMEPLAY_BY_DIFF);
  Draw();
  EXPECT_EQ(Texts("PLAYS"), DIAG_LEVELS);
  EXPECT_EQ(Texts("HIST_OF_LAST"), 1);
  // The label is drawn more than once. Keeping the last match gives the position of the final one,
  // which pins the end of the layout.
  const Text* last = nullptr;
  for (const Text& t : R().texts)
    if (t.text == "BLOCKS") last = &t;
  ASSERT_NE(last, nullptr);
  EXPECT_FLOAT_EQ(last->y, 20.0f / 48.0f);
  EXPECT_FLOAT_EQ(last->x, 0.828125f);

  // Each entry is level, top stack, blocks, tickets. Level 2 averages (50 + 30) / 2 = 40 tickets,
  // stack (3 + 5) / 2 = 4 and blocks (5 + 7) / 2 = 6. Its 40 percent is 40 tickets of $0.010
  // against a $1.00 game.
  AddGames({{2, 3, 5, 50}, {2, 5, 7, 30}, {6, 12, 1, 10}, {9, 1, 1, 10}});
  DiagGameplayStats(s);
  EXPECT_EQ(s[2].plays, 2);
  EXPECT_EQ(s[2].tickets, 40);
  EXPECT_EQ(s[2].percent, 40);
  EXPECT_EQ(s[2].stack, 4);
  EXPECT_EQ(s[2].blocks, 6);
  EXPECT_EQ(s[6].plays, 1);
  // A stack of 12 still enters the averages of its level, although the table of counts below has
  // no row for it.
  EXPECT_EQ(s[6].stack, 12);
  int counts[DIAG_STACKS][DIAG_LEVELS];
  DiagStackCounts(counts);
  // The first index is the stack and the second the level: the two games of level 2 ended at
  // stacks 3 and 5.
  EXPECT_EQ(counts[3][2], 1);
  EXPECT_EQ(counts[5][2], 1);
  int all = 0;
  for (auto& row : counts)
    for (int c : row) all += c;
  EXPECT_EQ(all, 2) << "a stack of 12 and a level of 9 are not counted";
  // The counter of completed games goes on past the number of records kept, so the record count
  // must stop at the size of the store.
  AudAuditWords()[AUD_GAMES_COMPLETED] = 900;
  EXPECT_EQ(DiagGameRecordCount(), AUD_GAME_RECORDS);

  Enter(DIAG_PG_STACK_AUD);
  Draw();
  EXPECT_NE(Drawn("DIFF_LVL"), nullptr);
  const Text* top = Drawn("GAMES_ENDED_9");
  ASSERT_NE(top, nullptr);
  EXPECT_FLOAT_EQ(top->y, 14.0f / 48.0f);
  EXPECT_NE(Drawn("EXIT"), nullptr);
  Key('S');
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_GAME_AUD));
}

// ---- Collections ---------------------------------------------------------------------------------

void SetFee(int word, float f) { memcpy(AudCoinWords() + word, &f, sizeof f); }

struct Pay {
  const char* when;
  int kind;
  float money;
  const CurrencyRecord* currency;
};
// The submit hook is a plain function without a context argument, so it collects here. The stamp
// is kept as a pointer, which stays valid because Stamp returns a literal.
std::vector<Pay> gPays;
const char* Stamp() { return "2026-01-01 00:00:00"; }
int Submit(const char* when, int kind, float money, const CurrencyRecord* currency, int) {
  gPays.push_back({when, kind, money, currency});
  return 0;
}

TEST_F(DiagTest, FeeDetailsShowTheAmountsAndTheCollectionSendsFivePayRecords) {
  // The fee words hold the bytes of a float. SetFee copies them in, as a plain assignment to an
  // integer word would turn 1.5 into 1.
  SetFee(AUD_COIN_FEE_AMOUNTS, 1.5f);
  SetFee(AUD_COIN_FEE_AMOUNTS + 1, 2.25f);
  SetFee(AUD_COIN_FEE_AMOUNTS + 2, 0.25f);
  // The last amount is the sum of the three before it: 1.5 + 2.25 + 0.25 = 4.0.
  SetFee(AUD_COIN_FEE_AMOUNT_LAST, 4.0f);
  DiagTallexFeeDetails();
  for (const char* key : {"TALLEX_DETAILS1", "TALLEX_DETAILS2", "TALLEX_DETAILS3", "TALLEX_DETAILS4", "TALLEX_DETAILS5"})
    EXPECT_NE(Drawn(key), nullptr) << key;
  const Text* date = Drawn("Never");
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->colour, DIAG_HEADER);
  EXPECT_FLOAT_EQ(date->y, 35.0f / 48.0f);
  const Text* first = Drawn("$1.50");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->colour, DIAG_WHITE);
  EXPECT_FLOAT_EQ(first->y, 32.3f / 48.0f);
  const Text* total = Drawn("$4.00");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->colour, 0xFFFF00u);
  EXPECT_FLOAT_EQ(total->y, 8.0f / 48.0f);
  // Counted in seconds since 1970, this is midnight UTC at the start of 2026.
  AudAuditWords()[AUD_LAST_COLLECTION] = 1767225600;
  char text[32];
  DiagCollectionTimeText(text, sizeof text);
  EXPECT_STREQ(text, "2026-01-01 00:00:00");

  // 4 and 8 coins make 12, at $0.25 each the 3.0 expected in the first pay record.
  AudCoinWords()[AUD_COIN_TOTAL_COIN_1] = 4;
  AudCoinWords()[AUD_COIN_TOTAL_COIN_2] = 8;
  CabHooks h{};
  h.netStampNowUtc = Stamp;
  h.netSubmitPayInfo = Submit;
  CabSetHooks(&h);
  gPays.clear();
  EXPECT_EQ(DiagSendCollections(), 0);
  // Done ahead of the ASSERT, which returns from the test when it fails and would leave these
  // hooks in place.
  CabSetHooks(nullptr);
  ASSERT_EQ(gPays.size(), 5u);
  // The coin total goes first under its own kind, then the four fee amounts in the order of their
  // words, with kinds rising from -959 to -956.
  const int kinds[] = {1000, -959, -958, -957, -956};
  const float money[] = {3.0f, 1.5f, 2.25f, 0.25f, 4.0f};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(gPays[size_t(i)].kind, kinds[i]);
    EXPECT_FLOAT_EQ(gPays[size_t(i)].money, money[i]);
    EXPECT_STREQ(gPays[size_t(i)].when, "2026-01-01 00:00:00");
    // Compares addresses: the hook must receive the table's own entry for the chosen currency, not
    // a copy of it.
    EXPECT_EQ(gPays[size_t(i)].currency, &AdjCurrencyTable()[AdjGet(ADJ_CURRENCY_TYPE)]);
  }
  EXPECT_STREQ(DiagGetState()->diagMessage, L"COLLECTIONS MESSAGE SENT");
  EXPECT_EQ(DiagGetState()->diagMessageFrames, DIAG_MESSAGE_FRAMES_CHANGE);
}

}  // namespace
