// Value items: the texts by kind, the steps of an edit (volumes on their scale, coin values and
// other adjustments with their wrap), a confirmed edit stored at once and an unconfirmed one
// keeping the old value, the audit texts, the resets and the alignment to the ticket multiple.
#include <cstring>

#include "audits/adj.h"
#include "audits/audits.h"
#include "diag_fixture.h"

namespace {

using namespace diagtest;

std::string Format(int kind, int value, int size = 64) {
  char buffer[64] = "";
  DiagFormatValue(kind, buffer, size, value);
  return buffer;
}

// Adjustments as a fresh start of the program reads them from the files.
int StoredAdjustment(int id) {
  AudResetState();
  AudInit();
  AudLoadAllData();
  return AdjGet(id);
}

TEST_F(DiagTest, ValueTextsByKind) {
  AdjSet(ADJ_MINIMUM_VOLUME, 64, 0);
  struct Case {
    int kind, value;
    const char* text;
  } cases[] = {
      {DIAG_KIND_NUMBER, -7, "-7"},
      {DIAG_KIND_ON_OFF, 0, "OFF"},
      {DIAG_KIND_ON_OFF, 1, "ON"},
      {DIAG_KIND_ON_OFF, 2, ""},
      {DIAG_KIND_DURATION, 86400 + 3661, "0yr 1dy - 1:01:01"},
      {DIAG_KIND_DURATION, 366 * 86400, "1yr 1dy - 0:00:00"},
      {DIAG_KIND_SOUNDS, 2, "ALWAYS"},
      {DIAG_KIND_GAME_VOLUME, 255, "32  MAX VOLUME"},
      {DIAG_KIND_GAME_VOLUME, 64, "8  MIN VOLUME"},
      {DIAG_KIND_GAME_VOLUME, 0, "8  MIN VOLUME"},
      {DIAG_KIND_GAME_VOLUME, 128, "16"},
      {DIAG_KIND_MIN_VOLUME, 64, "8"},
      {DIAG_KIND_MIN_VOLUME, 0, "0"},
      {DIAG_KIND_HOUR_RANGE, 0, "12:00 AM-1:00 AM"},
      {DIAG_KIND_HOUR_RANGE, 12, "12:00 PM-1:00 PM"},
      {DIAG_KIND_HOUR_RANGE, 23, "11:00 PM-12:00 AM"},
      {DIAG_KIND_HOUR_RANGE, 24, ""},
      {DIAG_KIND_HALF_HOUR, 1, "12:30 AM"},
      {DIAG_KIND_HALF_HOUR, 2, "01:00 AM"},
      {DIAG_KIND_HALF_HOUR, 47, "11:30 PM"},
      {DIAG_KIND_HALF_HOUR, 48, "NEVER"},
      {DIAG_KIND_CURRENCY, 0, "US_Dollar"},
      {DIAG_KIND_CURRENCY, CURRENCY_COUNT, ""},
      {DIAG_KIND_TICKET_VALUE, 10, "$0.010"},
      {DIAG_KIND_MONEY, 4, "$1.00"},
      {DIAG_KIND_COIN_VALUE, 4, "$0.25"},
      {5, 1, ""},  // not a kind
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.kind, c.value), c.text) << c.kind << " " << c.value;
  AdjSet(ADJ_TARG_PAYOUT_PCT, 40, 0);
  EXPECT_EQ(Format(DIAG_KIND_BONUS_MULT, 0), "400");
  EXPECT_EQ(Format(DIAG_KIND_DURATION, 86400 + 3661, 6), "0yr 1");
  char untouched[4] = "abc";
  DiagFormatValue(DIAG_KIND_NUMBER, untouched, 0, 5);
  EXPECT_STREQ(untouched, "abc");
  DiagFormatValue(DIAG_KIND_NUMBER, nullptr, 8, 5);
}

TEST_F(DiagTest, AdjustmentStepsWrapAtTheirLimits) {
  AdjEntry r{};
  struct Case {
    int value, min, max, direction, step, result;
  } cases[] = {
      {5, 1, 5, 1, 1, 1},     // past the maximum: the minimum
      {1, 1, 5, -1, 1, 5},    // below the minimum: the maximum
      {0, 0, 5, -1, 1, 5},    // below zero: the maximum
      {3, 1, 9, 1, 0, 4},     // step 0 counts as 1
      {3, 1, 9, 1, 10, 1},
      {3, 0, 9, -1, 10, 9},
  };
  for (const Case& c : cases) {
    r.value = c.value, r.min = c.min, r.max = c.max;
    DiagAdjustStep(c.direction, c.step, &r);
    EXPECT_EQ(r.value, c.result) << c.value << " " << c.direction << " " << c.step;
  }
}

// Through the keyboard: COIN 1 VALUE stepped past its maximum and below its minimum.
TEST_F(DiagTest, CoinOneWrapsAndTheConfirmedValueIsStoredAtOnce) {
  AdjEntry* rec = AdjGetRecord(ADJ_COIN_1_VAL);
  Enter(DIAG_PG_COIN_SETTINGS);
  ASSERT_GE(Point("COIN_1_VAL"), 0);
  rec->value = rec->max;
  Key('S');
  EXPECT_EQ(Cursor()->editing, 1);
  Key('V');
  EXPECT_EQ(rec->value, rec->min);
  Key('v');
  EXPECT_EQ(rec->value, rec->max);
  Key('v');
  int chosen = rec->value;
  ASSERT_EQ(chosen, rec->max - 1);
  Key('S');
  EXPECT_EQ(Cursor()->editing, 0);
  EXPECT_STREQ(DiagGetState()->diagMessage, L"COIN 1 VALUE CHANGED");
  EXPECT_EQ(DiagGetState()->diagMessageFrames, DIAG_MESSAGE_FRAMES_CHANGE);
  EXPECT_EQ(StoredAdjustment(ADJ_COIN_1_VAL), chosen);
}

TEST_F(DiagTest, AnEditConfirmedUnchangedWritesNothing) {
  int before = AdjGet(ADJ_COIN_2_VAL);
  Enter(DIAG_PG_COIN_SETTINGS);
  ASSERT_GE(Point("COIN_2_VAL"), 0);
  Keys("SVvS");  // up and down again, confirmed
  EXPECT_STREQ(DiagGetState()->diagMessage, L"COIN 2 VALUE UNCHANGED");
  EXPECT_EQ(DiagGetState()->diagMessageFrames, DIAG_MESSAGE_FRAMES_CHANGE);
  AdjSet(ADJ_COIN_2_VAL, before + 1, 0);  // only a save would keep this
  EXPECT_EQ(StoredAdjustment(ADJ_COIN_2_VAL), before);
}

TEST_F(DiagTest, GameVolumeStepsOnItsScaleWithTheTunePlaying) {
  AdjSet(ADJ_MINIMUM_VOLUME, 0, 0);
  AdjEntry* rec = AdjGetRecord(ADJ_GAME_VOLUME);
  Enter(DIAG_PG_VOLUME);
  ASSERT_GE(Point("GAME_VOLUME"), 0);
  rec->value = 0;
  Key('S');
  EXPECT_EQ(Count("snd_seltune"), 1);
  EXPECT_EQ(R().volumes.back(), 0) << "the tune plays at the edited volume";
  Key('V');
  EXPECT_EQ(rec->value, 8);
  EXPECT_EQ(R().volumes.back(), 8);
  rec->value = 248;  // scale 31
  Key('V');
  EXPECT_EQ(rec->value, 255);
  Key('V');
  EXPECT_EQ(rec->value, 255);
  Key('v');
  EXPECT_EQ(rec->value, 247);  // scale 31 again
  int stops = R().stops;
  Key('S');
  EXPECT_EQ(R().stops, stops + 1);
  EXPECT_EQ(R().volumes.back(), 247) << "the game volume is set back after the confirm";
  EXPECT_EQ(StoredAdjustment(ADJ_GAME_VOLUME), 247);
}

TEST_F(DiagTest, GameVolumeBelowTheMinimumIsRaisedAtItsNextEvent) {
  AdjSet(ADJ_MINIMUM_VOLUME, 64, 0);
  AdjSet(ADJ_GAME_VOLUME, 40, 0);
  Enter(DIAG_PG_VOLUME);
  Draw();
  EXPECT_EQ(AdjGet(ADJ_GAME_VOLUME), 64);
  EXPECT_NE(Drawn("8  MIN VOLUME"), nullptr);
}

// Stepping the currency shows each row's coin values; a confirm without a change gives the
// operator's own coin values back.
TEST_F(DiagTest, BrowsingCurrenciesKeepsTheCoinValuesWhenNothingChanges) {
  AdjSet(ADJ_CURRENCY_TYPE, 0, 0);
  AdjSet(ADJ_COIN_1_VAL, 3, 0);
  Enter(DIAG_PG_COIN_SETTINGS);
  ASSERT_GE(Point("CURRENCY_TYPE"), 0);
  Key('S');
  Key('V');
  Draw();
  EXPECT_EQ(AdjGet(ADJ_COIN_1_VAL), AdjCurrencyTable()[1].mech[0]) << "the row is shown as it would be";
  Key('v');
  Draw();
  Key('S');
  EXPECT_STREQ(DiagGetState()->diagMessage, L"CURRENCY UNCHANGED");
  EXPECT_EQ(AdjGet(ADJ_COIN_1_VAL), 3);
  EXPECT_EQ(AdjGet(ADJ_CURRENCY_TYPE), 0);
}

TEST_F(DiagTest, AuditItemsShowTheirCountersBesideTheirLabels) {
  AudAuditWords()[AUD_PLAY_TIME] = 86400 + 3661;
  Enter(DIAG_PG_SYSTEM_AUDITS);
  Draw();
  const Text* label = Drawn("PLAY_TIME");
  const Text* value = Drawn("<f sans16><c 0xffffff>0yr 1dy - 1:01:01");
  ASSERT_TRUE(label && value);
  EXPECT_FLOAT_EQ(value->x, (5.0f + 38.0f) / 64);
  EXPECT_FLOAT_EQ(value->y, label->y);
  EXPECT_NE(Drawn("<f sans16><c 0xffbe9f76>Last Reset: 01.01.2026   00:00:00"), nullptr);
}

TEST_F(DiagTest, AResetClearsItsAuditsAlignsTheTicketsAndSavesEverything) {
  AudAuditWords()[AUD_PLAYER_STARTS] = 9;
  AdjSet(ADJ_TICKET_MULTIPLIER, 4, 0);
  AdjSet(ADJ_ZONEONE_PRIZE, 10, 0);
  Enter(DIAG_PG_RESET1);
  ASSERT_GE(Point("RESET2"), 0);
  Key('S');
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_STARTS), 0);
  EXPECT_STREQ(DiagGetState()->diagMessage, L"RESET AUDITS COMPLETED");
  EXPECT_EQ(AdjGet(ADJ_ZONEONE_PRIZE), 8);
  EXPECT_EQ(StoredAdjustment(ADJ_ZONEONE_PRIZE), 8);
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_STARTS), 0);
}

// The ticket amounts go to multiples of the multiplier, within their limits.
TEST_F(DiagTest, AlignmentToTheTicketMultipleKeepsToTheLimits) {
  AdjEntry* one = AdjGetRecord(ADJ_ZONEONE_PRIZE);
  struct Case {
    int multiplier, value, min, max, direction, result, changed;
  } cases[] = {
      {4, 10, 0, 100, 1, 12, 1},
      {4, 10, 0, 100, 0, 8, 1},
      {4, 10, 0, 100, -1, 8, 1},
      {4, 12, 0, 100, 1, 12, 0},  // already a multiple
      {4, 10, 0, 10, 1, 8, 1},    // past the maximum: rounded down
      {4, 10, 9, 100, -1, 12, 1}, // below the minimum: rounded up
      {4, 10, 9, 11, 1, 10, 0},   // no multiple within the limits: left as it is
      {0, 10, 0, 100, 1, 10, 0},  // no multiplier: nothing to keep to
  };
  for (const Case& c : cases) {
    for (int id : {ADJ_ZONETWO_PRIZE, ADJ_ZONETHREE_PRIZE}) AdjSet(id, 0, 0);
    AdjSet(ADJ_MIN_TIX, 0, 0);
    AdjSet(ADJ_TIX_PER_GAME, 0, 0);
    AdjSet(ADJ_TICKET_MULTIPLIER, c.multiplier, 0);
    one->value = c.value, one->min = c.min, one->max = c.max;
    EXPECT_EQ(DiagAlignToMultiple(c.direction), c.changed) << c.value << " " << c.direction;
    EXPECT_EQ(one->value, c.result) << c.value << " " << c.min << ".." << c.max << " " << c.direction;
  }
  AdjSet(ADJ_TICKET_MULTIPLIER, 4, 0);
  AdjSet(ADJ_ZONEONE_PRIZE, 8, 0);
  AdjSet(ADJ_TIX_PER_GAME, 5, 0);  // set: aligned too
  AdjSet(ADJ_MIN_TIX, 0, 0);       // not set: left at 0
  EXPECT_EQ(DiagAlignToMultiple(1), 1);
  EXPECT_EQ(AdjGet(ADJ_TIX_PER_GAME), 8);
  EXPECT_EQ(AdjGet(ADJ_MIN_TIX), 0);
}

}  // namespace
