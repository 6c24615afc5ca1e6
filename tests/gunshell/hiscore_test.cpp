// High-score lists: their bytes in the audit blocks, qualification and insertion, the texts of the
// screens, the game-end ranking and the table under a scheduler with a recording text layer.
#include "screen_fixture.h"

namespace shelltest {
namespace {

// Each test puts known values into the lists through the fixture below, calls the list functions
// directly or runs a ranking or table process to its end, then compares the stored entries and the
// drawn texts. The lists live in the audit blocks, while drawn texts collect in gTexts, so a test
// that draws twice clears gTexts in between. Scores and streaks rank high to low and times low to
// high, with 0 standing for an empty place in all three. A later fixture swaps in a text measure
// with simple widths, so that the fitting of names can be worked out by hand.
class HiscoreTest : public ScreenTest {
 protected:
  // A list holding these values from the top (names "Pn").
  static void Fill(int list, std::vector<int> values) {
    // Clearing first matters because fewer than ten values may be given: the places below them
    // must read 0 and not what an earlier case left. The failure macros here leave only this
    // helper, not the test that called it.
    ASSERT_EQ(HSClearList(list), 0);
    for (size_t i = 0; i < values.size(); i++) {
      HSEntry e{};
      e.value = values[i];
      snprintf(e.name, sizeof e.name, "P%zu", i);
      // Entries are put straight into their places, with no qualification or sorting, so the
      // caller must give the values in the list's own order.
      ASSERT_EQ(HSPutEntry(list, int(i), e), 0);
    }
  }
  static std::vector<int> Values(int list) {
    std::vector<int> out;
    for (int i = 0; i < HS_ENTRIES; i++) {
      HSEntry e{};
      // EXPECT and not ASSERT: gtest's ASSERT returns without a value, which a function returning
      // a vector cannot do.
      EXPECT_EQ(HSGetEntry(list, i, &e), 0);
      out.push_back(e.value);
    }
    return out;
  }
  // The second name's first character is a marker that the insertion drops, so "xBOB" is stored as
  // "BOB".
  static GunPlayerRec Player(int score, int streak, int time, const char* name = "ANN", const char* second = "xBOB") {
    GunPlayerRec r{};
    r.score = score, r.bestStreak = streak, r.missionTime = time;
    snprintf(r.name, sizeof r.name, "%s", name);
    snprintf(r.second, sizeof r.second, "%s", second);
    return r;
  }
};

// Equality with the tenth place is enough to qualify, in either direction, and a result of 0 does
// not qualify even for an empty list.
TEST_F(HiscoreTest, QualificationEdges) {
  const struct {
    const char* what;
    std::vector<int> scores, times, streaks;
    GunPlayerRec player;
    uint32_t flags;
  } cases[] = {
      {"score equal to the tenth", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, {}, {}, Player(10, 0, 0), HS_QUALIFY_SCORE},
      {"score below the tenth", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, {}, {}, Player(9, 0, 0), 0},
      {"zero score, empty list", {}, {}, {}, Player(0, 0, 0), 0},
      {"time of 0 never", {}, {}, {}, Player(0, 0, 0), 0},
      {"empty tenth time takes any", {}, {5000}, {}, Player(0, 0, 999999), HS_QUALIFY_TIME},
      {"time equal to the tenth", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, Player(0, 0, 10), HS_QUALIFY_TIME},
      {"time above the tenth", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, Player(0, 0, 11), 0},
      {"streak equal, score on empty", {}, {}, {9, 9, 9, 9, 9, 9, 9, 9, 9, 3}, Player(1, 3, 0), HS_QUALIFY_SCORE | HS_QUALIFY_STREAK},
      {"zero streak", {}, {}, {}, Player(0, 0, 0), 0},
  };
  // All three lists are refilled for each case, so no case depends on the one before it.
  for (const auto& c : cases) {
    Fill(HS_LIST_SCORES, c.scores);
    Fill(HS_LIST_TIMES, c.times);
    Fill(HS_LIST_STREAKS, c.streaks);
    // The whole mask is compared, so a case also proves which lists were not reached: a score of
    // 10 gives the score flag alone although the empty lists of times and streaks would take any
    // result but 0.
    EXPECT_EQ(HSCheckQualify(&c.player), c.flags) << c.what;
  }
  EXPECT_EQ(HSCheckQualify(nullptr), 0u);
}

// A new value goes above the entries equal to it and pushes the rest down, and the tenth falls
// out. With 55 in 100, 90, ... 10, the first smaller entry is 50 at place 5, so 55 takes place 5,
// 50 to 20 move down one and 10 is lost. In a list of times an entry of 0 is an empty place and
// not the best time, so 99999 after 1000 and 2000 takes place 2.
TEST_F(HiscoreTest, InsertionInBothDirections) {
  const std::vector<int> desc = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
  const std::vector<int> asc = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
  const struct {
    const char* what;
    int list;
    std::vector<int> start;
    int value;
    bool ascending;
    int place;
    std::vector<int> after;
  } cases[] = {
      {"equal tenth overwrites it", HS_LIST_SCORES, desc, 10, false, 9, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
      {"below the tenth", HS_LIST_SCORES, desc, 9, false, -1, desc},
      {"zero score", HS_LIST_SCORES, {}, 0, false, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"equal first goes on top", HS_LIST_STREAKS, desc, 100, false, 0, {100, 100, 90, 80, 70, 60, 50, 40, 30, 20}},
      {"middle, tenth dropped", HS_LIST_SCORES, desc, 55, false, 5, {100, 90, 80, 70, 60, 55, 50, 40, 30, 20}},
      {"empty list", HS_LIST_SCORES, {}, 7, false, 0, {7, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"below the last filled, above empties", HS_LIST_SCORES, {50, 40}, 30, false, 2, {50, 40, 30, 0, 0, 0, 0, 0, 0, 0}},
      {"time: best goes first", HS_LIST_TIMES, asc, 500, true, 0, {500, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}},
      {"time equal to the tenth", HS_LIST_TIMES, asc, 10000, true, 9, asc},
      {"time worse than a full tenth", HS_LIST_TIMES, asc, 10001, true, -1, asc},
      {"time 0", HS_LIST_TIMES, {}, 0, true, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"time into an empty tenth", HS_LIST_TIMES, {1000, 2000}, 99999, true, 2, {1000, 2000, 99999, 0, 0, 0, 0, 0, 0, 0}},
      {"time between", HS_LIST_TIMES, {1000, 2000}, 1500, true, 1, {1000, 1500, 2000, 0, 0, 0, 0, 0, 0, 0}},
      {"time on an empty first", HS_LIST_TIMES, {}, 4000, true, 0, {4000, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Both names are longer than their stored fields, so each accepted case also checks the cut.
  GunPlayerRec p = Player(0, 0, 0, "ABCDEFGHIJKLMNOP", "#0123456789ABCDEFG");
  for (const auto& c : cases) {
    Fill(c.list, c.start);
    EXPECT_EQ(HSInsert(c.value, c.list, 11, 22, &p, c.ascending), c.place) << c.what;
    EXPECT_EQ(Values(c.list), c.after) << c.what;
    // A refused value has no entry to read, and the newest place would still be that of an earlier
    // case.
    if (c.place < 0) continue;
    HSEntry e{};
    ASSERT_EQ(HSGetEntry(c.list, c.place, &e), 0);
    EXPECT_STREQ(e.name, "ABCDEFGHIJKL") << c.what;     // 12 characters
    EXPECT_STREQ(e.second, "0123456789ABCD") << c.what; // after the first, 14 characters
    EXPECT_EQ(e.second_value, 11);
    EXPECT_EQ(e.third_value, 22);
    // Starting at -1, which is no list and no place, shows up a call that writes nothing.
    int list = -1, place = -1;
    HSNewest(&list, &place);
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(place, c.place);
  }
  // For a list number it does not know, the insertion answers "not qualified", whereas HSTableProc
  // answers the same number 3 with HS_ERR_ARG.
  EXPECT_EQ(HSInsert(5, 3, 0, 0, &p, false), HS_NOT_QUALIFIED);
}

TEST_F(HiscoreTest, TheListsAreTheFirstTenEntriesOfTheirBlocksAndSurviveARestart) {
  // Entries 10 to 19 of a block are not the list's: they stay as they are.
  auto* bytes = static_cast<uint8_t*>(AudGetBlock(AUD_BLK_BESTTIMES)->blockData);
  // The pattern marks the second ten entries of the block, so that a shift running past the tenth
  // place would show in the bytes.
  memset(bytes + HS_ENTRIES * HS_ENTRY_BYTES, 0x5A, HS_ENTRIES * HS_ENTRY_BYTES);
  GunPlayerRec p = Player(0, 0, 61234, "ZED", "-K");
  ASSERT_EQ(HSInsert(61234, HS_LIST_TIMES, 3, 4, &p, true), 0);
  // These push the list to its end: 70000 to 70008 fill places 1 to 9 behind 61234, and 70009 is
  // slower than the tenth and is refused.
  for (int i = 0; i < HS_ENTRIES; i++) HSInsert(70000 + i, HS_LIST_TIMES, 0, 0, &p, true);
  for (int i = HS_ENTRIES * HS_ENTRY_BYTES; i < 2 * HS_ENTRIES * HS_ENTRY_BYTES; i++) ASSERT_EQ(bytes[i], 0x5A) << i;
  // The value is stored little-endian at the entry's start, the name after it.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, 61234);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 4)), "ZED");
  ASSERT_EQ(AudSaveBlock(AUD_BLK_BESTTIMES), 0);
  // The state in memory is dropped after the save and before the load, so what is read below can
  // come only from the stored block.
  AudResetState();
  AudInit();
  AudLoadAllData();
  HSEntry e{};
  ASSERT_EQ(HSGetEntry(HS_LIST_TIMES, 0, &e), 0);
  EXPECT_EQ(e.value, 61234);
  EXPECT_STREQ(e.name, "ZED");
  EXPECT_STREQ(e.second, "K");
  EXPECT_EQ(e.third_value, 4);
}

TEST_F(HiscoreTest, AStoredNameWithoutItsTerminatorIsCutToItsField) {
  auto* bytes = static_cast<uint8_t*>(AudGetBlock(AUD_BLK_HISCORES)->blockData);
  bytes[0] = 1;
  // Both fields are filled to their last byte and lie side by side, so a read that looked for a
  // terminator would run from the name into the second name and beyond.
  memset(bytes + 4, 'N', HS_NAME_FIELD);
  memset(bytes + 4 + HS_NAME_FIELD, 'S', HS_SECOND_FIELD);
  HSEntry e{};
  ASSERT_EQ(HSGetEntry(HS_LIST_SCORES, 0, &e), 0);
  // The full field comes back with a terminator after it, so the entry's own array must have room
  // for one character more than the stored field.
  EXPECT_EQ(std::string(e.name), std::string(HS_NAME_FIELD, 'N'));
  EXPECT_EQ(std::string(e.second), std::string(HS_SECOND_FIELD, 'S'));
  // Bytes do follow the tenth entry in the block, but they are not the list's, so the first index
  // past it is refused.
  EXPECT_EQ(HSGetEntry(HS_LIST_SCORES, HS_ENTRIES, &e), HS_ERR_ARG);
  EXPECT_EQ(HSGetEntry(-1, 0, &e), HS_ERR_ARG);
}

TEST_F(HiscoreTest, SuffixesAccuracyAndValueTexts) {
  // Places count from 0, so place 0 reads "1st" and place 10 would be the eleventh.
  const std::pair<int, const char*> suffixes[] = {{0, "st"}, {1, "nd"}, {2, "rd"}, {3, "th"}, {9, "th"}, {10, "th"}};
  for (auto [place, s] : suffixes) EXPECT_STREQ(HSPlaceSuffix(place), s) << place;
  const struct {
    uint32_t hits, shots;
    int tenths;
  } acc[] = {{10, 10, 0}, {0, 5, 0}, {1, 3, 333}, {2, 3, 667}, {5, 0, 0}, {11, 10, 0}, {1, 8, 125}};
  // The result is in tenths of a percent, rounded: 2 of 3 gives 667. No shots, no hits, and hits
  // equal to or above the shots all give 0, so a perfect round is stored like an empty one.
  for (const auto& a : acc) EXPECT_EQ(HSAccuracy(a.hits, a.shots), a.tenths) << a.hits << "/" << a.shots;
  const struct {
    int list, value;
    const char* text;
  } values[] = {{HS_LIST_TIMES, 61234, "1:01.2"}, {HS_LIST_TIMES, 99999, "1:39.9"}, {HS_LIST_TIMES, 0, "--"},
                {HS_LIST_TIMES, 600000, "10:00.0"}, {HS_LIST_SCORES, 500, "500"}, {HS_LIST_STREAKS, 0, "--"}};
  char out[24];
  // Times are in milliseconds and are cut to tenths, not rounded: 99999 shows as 1:39.9 and not as
  // 1:40.0. A value of 0 shows as dashes.
  for (const auto& v : values) EXPECT_STREQ(HSValueText(v.list, v.value, out, sizeof out), v.text) << v.value;
  // A "<" in a name is wrapped so that the text layer draws it and does not take what follows for
  // a tag. The wrapping makes a text longer: these 13 characters and more become 21, which still
  // fit the 24 bytes.
  EXPECT_STREQ(HSPlainText("<c 0xFF0000>AB", out, sizeof out), "<t><</t>c 0xFF0000>AB");
}

TEST_F(HiscoreTest, TheGameEndRankingInsertsShowsAndEnds) {
  // With player 2 out of the game, no better result of theirs can move the places shown for player
  // 1.
  GamePlayerLeave(1);
  GunPlayerRec& p = *GunPlayerRecord(0);
  p = Player(5000, 4, 65000, "<f x>ANN");
  p.shots = p.hits = 10;  // ten of ten store 0
  p.kills = 12;
  *HSDoneFlag(0) = 0;
  int steps = Run("HSGameProc", HSGameProc, HS_PROC_ID_P1);
  EXPECT_EQ(*HSDoneFlag(0), 1);
  EXPECT_NEAR(steps, 160 + 60 + 40, 2);  // the three waits, in real-time steps
  HSEntry e{};
  ASSERT_EQ(HSGetEntry(HS_LIST_SCORES, 0, &e), 0);
  EXPECT_EQ(e.value, 5000);
  // What goes beside the main value depends on the list: a score carries accuracy and kills, a
  // time carries kills (12) and then the best streak (4).
  EXPECT_EQ(e.second_value, 0);
  EXPECT_EQ(e.third_value, 12);
  ASSERT_EQ(HSGetEntry(HS_LIST_TIMES, 0, &e), 0);
  EXPECT_EQ(e.value, 65000);
  EXPECT_EQ(e.second_value, 12);
  EXPECT_EQ(e.third_value, 4);
  ASSERT_EQ(HSGetEntry(HS_LIST_STREAKS, 0, &e), 0);
  EXPECT_EQ(e.value, 4);
  const struct {
    const char* text;
    float y;
  } lines[] = {{"<f suig72><c 0xffffff><t><</t>f x>ANN", 0.58125f},
               {"<f suig36><c 0xffffff>Your Mission 1 Ranking", 0.48125f},
               {"<f suig36><c 0xffffff>TOTAL SCORE: 1st", 0.3146f},
               {"<f suig36><c 0xffffff>FASTEST TIME: 1st", 0.2396f},
               {"<f suig36><c 0xffffff>LONGEST STREAK: 1st", 0.1646f}};
  // Everything is centred on 0.25, the middle of player 1's half, and the three list lines stand
  // 0.075 apart.
  for (const auto& l : lines) {
    const Text* t = Find(l.text);
    ASSERT_NE(t, nullptr) << l.text;
    EXPECT_NEAR(t->x, 0.25f, 1e-4);
    EXPECT_NEAR(t->y, l.y, 1e-4) << l.text;
  }
  EXPECT_EQ(Count(gCalls.commands, "kill(f3d*)"), 2);
  EXPECT_EQ(*HSRankingGroup(0), nullptr);
}

TEST_F(HiscoreTest, PlayerOnesPlaceMakesRoomForABetterPlayerTwo) {
  // Player 1's 5000 lands at place 1, between 9000 and 100, and would read "2nd" if player 2's
  // 6000 were not still to come.
  Fill(HS_LIST_SCORES, {9000, 100});
  Join(0);
  Join(1);
  *GunPlayerRecord(0) = Player(5000, 2, 0);
  *GunPlayerRecord(1) = Player(6000, 3, 0);
  *HSDoneFlag(0) = 0;
  Run("HSGameProc", HSGameProc, HS_PROC_ID_P1);
  EXPECT_TRUE(Shown("<f suig36><c 0xffffff>TOTAL SCORE: 3rd"));     // place 1, and player 2 above
  EXPECT_TRUE(Shown("<f suig36><c 0xffffff>LONGEST STREAK: 2nd"));  // place 0, and player 2 above
  // Player 1's lines would otherwise still be there to be found among player 2's.
  gTexts.clear();
  *HSDoneFlag(1) = 0;
  int steps = Run("HSGameProc2", HSGameProc2, HS_PROC_ID_P2);
  EXPECT_EQ(*HSDoneFlag(1), 1);
  // Neither player has a time, so only the score and streak lines appear, and the third wait of 40
  // steps falls away.
  EXPECT_NEAR(steps, 160 + 60, 2);  // two lines
  const Text* t = Find("<f suig36><c 0xffffff>TOTAL SCORE: 2nd");
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->x, 0.75f, 1e-4);
  // Player 2's insertion has moved player 1 from place 1 to place 2, which is the "3rd" already
  // shown to player 1.
  EXPECT_EQ(Values(HS_LIST_SCORES)[1], 6000);
  EXPECT_EQ(Values(HS_LIST_SCORES)[2], 5000);
}

TEST_F(HiscoreTest, NoQualificationShowsNothingAndAKilledProcessStillEnds) {
  Fill(HS_LIST_SCORES, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  *GunPlayerRecord(0) = Player(5, 0, 0);
  *HSDoneFlag(0) = 0;
  // The score 5 is under the tenth's 9 and the other results are 0, so the process ends without
  // its waits but must still set the done flag.
  EXPECT_LE(Run("HSGameProc", HSGameProc, HS_PROC_ID_P1), 2);
  EXPECT_TRUE(gTexts.empty());
  EXPECT_EQ(*HSDoneFlag(0), 1);
  *GunPlayerRecord(0) = Player(50, 0, 0);
  *HSDoneFlag(0) = 0;
  Run("HSGameProc", HSGameProc, HS_PROC_ID_P1, 100000, [](int k) {
    // Step 20 falls inside the first wait of 160, while the ranking is up: the kill must both set
    // the flag and clear the group.
    if (k == 20) HSKillGameProc();
  });
  EXPECT_EQ(*HSDoneFlag(0), 1);
  EXPECT_EQ(*HSRankingGroup(0), nullptr);
}

// The table runs in a process of its own; its result is kept here.
int gTableList = 0, gTableResult = -9;
// A process gets only itself as argument, so the list number goes in and the result comes out
// through the globals. The starting -9 is neither 0 (shown to the end) nor 1 (cut short by a
// coin).
void TableProc(Proc* self) { gTableResult = HSTableProc(self, gTableList); }

TEST_F(HiscoreTest, TheScoreTableShowsRowsHeadingsAndPlainNames) {
  ASSERT_GE(AdjSet(ADJ_SHOW_HISCORES, 1, 0), 0);
  Fill(HS_LIST_SCORES, {});
  // The name holds markup on purpose, to prove that a row draws it as plain letters.
  GunPlayerRec p = Player(0, 0, 0, "AL<c 0x0>", "xBO");
  HSInsert(1234567, HS_LIST_SCORES, 125, 40, &p, false);
  HSInsert(900, HS_LIST_SCORES, 0, 0, &p, false);  // 10 of 10 hits: accuracy 0; no kills
  gTableList = HS_LIST_SCORES;
  int steps = Run("table", TableProc, 77);
  EXPECT_EQ(gTableResult, 0);
  EXPECT_GT(steps, 10 * 15 + 50 + 20 + 18 + 45);
  for (const char* t : {"<f 48grunge><c 0xffffff>RESISTANCE LEADERS", "<f 48grunge><c 0xffec80>HIGH SCORES",
                        "<f suig36><c 0xffcc00>NAME", "<f suig36><c 0xffcc00>ACCURACY", "<f suig36><c 0xffcc00>KILLS",
                        "<f suig36><c 0xffcc00>SCORE", "<f suig36><c 0x777777>1", "<f suig36><c 0x777777>10",
                        "<f suig36><c 0xffffff>AL<t><</t>c 0x0> BO", "<f suig36><c 0xffffff>12.5%",
                        "<f suig36><c 0xffffff>40", "<f suig36><c 0xffffff>1234567", "<f suig36><c 0xffffff>900"})
    EXPECT_TRUE(Shown(t)) << t;
  int dashes = 0;
  // Counts the texts that are exactly the dashes, as each comparison adds 0 or 1.
  for (const Text& t : gTexts) dashes += t.text == "<f suig36><c 0xffffff>--";
  EXPECT_EQ(dashes, 8 * 4 + 2);  // eight empty rows (name, accuracy, kills, value); row 2's accuracy and kills
  const Text* first = Find("<f suig36><c 0x777777>1");
  const Text* tenth = Find("<f suig36><c 0x777777>10");
  ASSERT_TRUE(first && tenth);
  EXPECT_NEAR(first->y - tenth->y, 9 * 0.0708f, 1e-3);
  EXPECT_NEAR(first->y, 0.725f, 0.0101f);
  // The place ends where the names begin, whatever their length: right- and left-aligned.
  const Text* names = Find("<f suig36><c 0xffffff>AL<t><</t>c 0x0> BO");
  ASSERT_TRUE(names);
  EXPECT_EQ(first->align, uint32_t(FONT_H_RIGHT));
  EXPECT_EQ(names->align, uint32_t(FONT_H_LEFT_CLEAR));
  EXPECT_LT(first->x, names->x);
  EXPECT_GT(first->x, 0.02f);  // a two-digit place stays on the screen
  EXPECT_EQ(gTexts[0].text, "<f 48grunge><c 0xffffff>RESISTANCE LEADERS");
}

TEST_F(HiscoreTest, TheTimeTableWithoutHeadingsAndACoinCutsItShort) {
  ASSERT_GE(AdjSet(ADJ_SHOW_HISCORES, 0, 0), 0);
  // An empty second name has no marker to drop. The row still joins both names with a blank, hence
  // "ZED " with a blank at its end below.
  GunPlayerRec p = Player(0, 0, 0, "ZED", "");
  HSInsert(61234, HS_LIST_TIMES, 0, 0, &p, true);
  gTableList = HS_LIST_TIMES;
  Run("table", TableProc, 77);
  EXPECT_EQ(gTableResult, 0);
  EXPECT_TRUE(Shown("<f suig36><c 0xffffff>1:01.2"));
  EXPECT_TRUE(Shown("<f suig36><c 0xffffff>ZED "));
  EXPECT_FALSE(Shown("<f suig36><c 0xffcc00>NAME"));
  gTexts.clear();
  int steps = Run("table", TableProc, 77, 100000, [](int k) {
    // A coin is noticed by its counter changing while the table is up, so the count is raised and
    // not set.
    if (k == 40) AudCoinWords()[AUD_COIN_COINS_IN] += 1;
  });
  EXPECT_EQ(gTableResult, 1);
  EXPECT_LE(steps, 45);
  int places = 0;
  // rfind with position 0 tests only the start of the text, so this counts the place numbers by
  // their colour.
  for (const Text& t : gTexts) places += t.text.rfind("<f suig36><c 0x777777>", 0) == 0;
  EXPECT_EQ(places, 3);  // rows 10, 9 and 8 were up
  EXPECT_EQ(HSTableProc(nullptr, 3), HS_ERR_ARG);
}

// A font of the measure hook: 'W' five units wide, every other character one, the colour and
// font tags none; 10 units high.
constexpr float kFakeHeight = 10, kFakeW = 5;
// Tags other than font and colour count as letters here, so an escaped "<" is 8 units wide. The
// width grows with the scale, the height does not.
int FakeMeasure(const char* text, const char*, uint32_t, float sx, float, float* w, float* h, int) {
  float x = 0;
  for (const char* p = text; *p; p++) {
    if (p[0] == '<' && (p[1] == 'f' || p[1] == 'c')) {
      while (*p && *p != '>') p++;
      // A tag without its ">" has run to the terminator, and the loop's own step would carry the
      // pointer past it.
      if (!*p) break;
      continue;
    }
    x += *p == 'W' ? kFakeW : 1;
  }
  *w = x * sx;
  *h = kFakeHeight;
  return 0;
}
float FakeWidth(const std::string& markup) {
  float w = 0, h = 0;
  FakeMeasure(markup.c_str(), nullptr, 0, 1, 1, &w, &h, -1);
  return w;
}

class FitTest : public HiscoreTest {
 protected:
  void SetUp() override {
    HiscoreTest::SetUp();
    // The hooks in force after the base set-up are copied and only the measure is replaced, so the
    // text layer goes on recording.
    ObjHooks h = *ObjGetHooks();
    h.fontMeasureText = FakeMeasure;
    ObjSetHooks(&h);
  }
};

// The five W measure 25 units, so a width of 20 gives the scale 0.8 and 17.5 gives 0.7, the floor.
// At the floor a width of 10 holds 14.28 units: ten letters and three dots take 13, the blank
// would still fit but is dropped, and K would make 15.
TEST_F(FitTest, NamesScaleDownToTheFloorThenAreCutWithDots) {
  const std::string head = "<f suig36><c 0xffffff>";
  const struct {
    const char* name;
    float width;
    int result;
    const char* text;  // null: checked by width only
    float scale;
  } cases[] = {
      {"ANN BOB", 7, HS_FIT_AS_IS, "ANN BOB", 1},
      {"WWWWW", 20, HS_FIT_SCALED, "WWWWW", 0.8f},
      {"WWWWW", 17.5f, HS_FIT_SCALED, "WWWWW", 0.7f},             // just at the floor
      {"ABCDEFGHIJ KLMNOPQRSTU", 10, HS_FIT_CUT, "ABCDEFGHIJ...", kHSFitFloor},  // no blank before the dots
      {"WWWWWWWWWWWW MWMWMWMWMWMWMW", 30, HS_FIT_CUT, nullptr, kHSFitFloor},
      {"WWWW", 1, HS_FIT_CUT, "...", kHSFitFloor},                // not even one letter: the dots alone
      {"A<B", 1, HS_FIT_CUT, "...", kHSFitFloor},
  };
  for (const auto& c : cases) {
    char out[256];
    float scale = 0, height = 0;
    EXPECT_EQ(HSFitText("suig36", 0xFFFFFF, c.name, c.width, out, sizeof out, &scale, &height), c.result) << c.name;
    EXPECT_NEAR(scale, c.scale, 1e-4) << c.name;
    EXPECT_EQ(height, kFakeHeight);
    if (c.text) EXPECT_EQ(std::string(out), head + c.text) << c.name;
    // When even the dots are too wide the text may overrun: they take 3 * 0.7 = 2.1 units, so a
    // width of 1 is left out of this check.
    if (c.width >= FakeWidth(head + "...") * kHSFitFloor) EXPECT_LE(FakeWidth(out) * scale, c.width + 1e-4) << out;
  }
  // The longest names keep all the letters that fit: one more does not.
  char out[256];
  float scale = 0;
  HSFitText("suig36", 0xFFFFFF, "WWWWWWWWWWWW MWMWMWMWMWMWMW", 30, out, sizeof out, &scale, nullptr);
  const std::string kept = std::string(out).substr(head.size());
  ASSERT_GE(kept.size(), 4u);
  // The kept text less its three dots, plus one letter. Here seven W and the dots measure 38
  // units, or 26.6 at the floor, while eight measure 43, or 30.1, just over the 30 allowed.
  const std::string longer = std::string("WWWWWWWWWWWW MWMWMWMWMWMWMW").substr(0, kept.size() - 3 + 1) + "...";
  EXPECT_GT(FakeWidth(head + longer) * kHSFitFloor, 30) << out;
  float s2 = 0;
  EXPECT_EQ(HSFitText(nullptr, 0, "A", 1, out, sizeof out, &s2, nullptr), HS_ERR_ARG);
  // The scale must have somewhere to go, while the height may be null, as in the call further up.
  EXPECT_EQ(HSFitText("f", 0, "A", 1, out, sizeof out, nullptr, nullptr), HS_ERR_ARG);
}

// The table fits each name short of the widest accuracy figure; the ranking fits the player's name
// within the player's half of the screen.
TEST_F(FitTest, TheTableAndTheRankingDrawLongNamesFitted) {
  Fill(HS_LIST_SCORES, {});
  GunPlayerRec p = Player(0, 0, 0, "WWWWWWWWWWWW", "xMWMWMWMWMWMWMW");
  // 999 is the widest accuracy that can come up, as a perfect round is stored as 0, so it leaves
  // the name the least room.
  HSInsert(500, HS_LIST_SCORES, 999, 40, &p, false);
  gTableList = HS_LIST_SCORES;
  Run("table", TableProc, 77);
  const Text* name = nullptr;
  const Text* accuracy = Find("<f suig36><c 0xffffff>99.9%");
  for (const Text& t : gTexts)
    if (t.text.rfind("<f suig36><c 0xffffff>WWW", 0) == 0) name = &t;
  ASSERT_TRUE(name && accuracy);
  EXPECT_EQ(name->scale, kHSFitFloor);
  EXPECT_EQ(name->text.substr(name->text.size() - 3), "...");
  // Measured widths are in screen units and positions are fractions of the screen, hence the
  // division. The name starts at its x, whereas the accuracy is centred on its own, so only half
  // its width lies to the left.
  const float right = name->x + FakeWidth(name->text) * name->scale / kGunScreenW;
  const float accuracyLeft = accuracy->x - FakeWidth(accuracy->text) / 2 / kGunScreenW;
  EXPECT_LT(right, accuracyLeft);
  // It fills the column: short of it by the gap before the figures and less than one letter more.
  EXPECT_GT(right, accuracyLeft - 0.0125f - kFakeW * kHSFitFloor / kGunScreenW);

  // The pointers name and accuracy point into this list and must not be used after it is cleared.
  gTexts.clear();
  *GunPlayerRecord(1) = Player(0, 0, 0, "WWWWWWWWWWWWWWWWWWWW");
  const int places[] = {0, HS_PLACES_END};
  // Called without its process, for player index 1: the places are given in a row closed by
  // HS_PLACES_END, and only the score's flag is set.
  HSShowRanking(places, HS_QUALIFY_SCORE, 1);
  ASSERT_FALSE(gTexts.empty());
  const Text& big = gTexts[0];
  ASSERT_EQ(big.text.rfind("<f suig72><c 0xffffff>WW", 0), 0u) << big.text;
  const float half = FakeWidth(big.text) * big.scale / kGunScreenW / 2;
  EXPECT_LT(big.scale, 1.0f);
  EXPECT_GE(big.x - half, 0.5f);  // centred on player 2's side, within it
  EXPECT_LE(big.x + half, 1.0f);
  ObjKill(&(*HSRankingGroup(1))->h.o);  // the ranking's process would end it
  *HSRankingGroup(1) = nullptr;
}

}  // namespace
}  // namespace shelltest
