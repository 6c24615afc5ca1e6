// The menu framework: the page tree and its texts, the mask pairs, the cursor and its cues, the
// switch callbacks, the page draw, the region's hiding and the switch names.
#include <cwchar>
#include <set>

#include "audits/adj.h"
#include "audits/money.h"
#include "core/loc.h"
#include "core/wnd.h"
#include "diag_fixture.h"

namespace {

using namespace diagtest;

// ---- The tree ------------------------------------------------------------------------------------

// Every key the tree shows (titles, sub-texts, labels, value keys, help keys, value texts) has an
// English text.
TEST_F(DiagTest, EveryPageItemAndValueHasItsEnglishText) {
  std::set<std::string> missing;
  // Null and empty keys count as "no text here" and are passed over. The set keeps a key once
  // however many pages use it.
  auto need = [&](const char* key) {
    if (key && key[0] && !localizationHasKey(key)) missing.insert(key);
  };
  int sure = 0;
  for (int id = 0; id < DIAG_PAGE_COUNT; id++) {
    DiagMenuPage* p = DiagPage(id);
    need(p->title);
    need(p->text);
    sure += std::string(p->title) == "SURE";
    for (const DiagMenuItem& it : p->items) need(it.label);
  }
  const char* const valueTexts[] = {"OFF", "ON", "OCCASIONALLY", "ALWAYS", "NEVER", "UNCHANGED",
                                    "CHANGED", "CHANGED_PLAYERCOST", "COMPLETED", "CURRENCY_WARNING",
                                    "USE_VOL", "RESET_PAYOUT_DESC", "ADJUST_GRID", "START_TO_EXIT_20"};
  for (const char* k : valueTexts) need(k);
  for (int v = 0; v < DIAG_VALUE_COUNT; v++) {
    need(DiagValue(v)->key);
    need(DiagValue(v)->descKey);
  }
  for (int row = 0; row < CURRENCY_COUNT; row++) need(AdjCurrencyTable()[row].name);
  // The streamed message is evaluated only when the check fails, so begin() is never dereferenced
  // on an empty set.
  EXPECT_TRUE(missing.empty()) << *missing.begin();
  EXPECT_EQ(DIAG_PAGE_COUNT, 55);
  EXPECT_EQ(sure, 2);
}

TEST_F(DiagTest, ItemsGoToPagesOfTheTree) {
  for (int id = 0; id < DIAG_PAGE_COUNT; id++) {
    DiagEnterPage(DiagPage(id));
    for (int i = 0; i < Current()->count; i++) {
      const DiagMenuItem& it = Current()->items[i];
      // The target is read as a page only under the default handler, and an item without a target
      // leads nowhere. Other handlers are left out, since nothing here says their target is a
      // page.
      if (it.handler != DiagItemDefault || !it.target) continue;
      EXPECT_GE(DiagPageIdOf(reinterpret_cast<const DiagMenuPage*>(it.target)), 0)
          << Current()->title << " " << it.label;
    }
  }
}

// ---- Masks -----------------------------------------------------------------------------------------

TEST_F(DiagTest, MaskPairsAgainstTheFlagWord) {
  // SetUp has cleared the menu state and no page is entered yet, so even the pair that requires
  // and hides nothing must fail.
  EXPECT_EQ(DiagMaskTest(0, 0), 0) << "no current page: the test fails";
  Enter(DIAG_PG_VOLUME);
  struct Case {
    uint32_t flags, require, hide;
    int pass;
  } cases[] = {
      {0, 0, 0, 1},
      {0x10, 0x10, 0, 1},
      {0x10, 0x30, 0, 0},  // every required bit must be set
      {0, DIAG_MASK_ALL, 0, 1},  // all ones requires nothing
      {0x10, 0, 0x10, 0},
      {0x10, 0, 0x20, 1},
      {0, 0, DIAG_MASK_ALL, 0},  // all ones hides always
  };
  for (const Case& c : cases) {
    Current()->flags = c.flags;
    EXPECT_EQ(DiagMaskTest(c.require, c.hide), c.pass) << std::hex << c.flags << " " << c.require << " " << c.hide;
  }
  // The last case left the flags at 0, so setting 0x5 gives 0x5, and clearing 0x1 must leave the
  // other bit alone: 0x4.
  DiagSetPageFlags(0x5);
  DiagClearPageFlags(0x1);
  EXPECT_EQ(Current()->flags, 0x4u);
}

TEST_F(DiagTest, RefreshSetsTheOnlineClockAndProjectorBitsAndTheEastAsiaBitByRegion) {
  Enter(DIAG_PG_MAIN_MENU);
  // Starts with two bits that do not belong in region 0. The exact comparison below proves that
  // the refresh takes bits away as well as setting them.
  Current()->flags = DIAG_FLAG_CURRENCY_HIDE | DIAG_FLAG_EAST_ASIA;
  DiagRefreshFlags();
  EXPECT_EQ(Current()->flags, DIAG_FLAG_COLLECTIONS | DIAG_FLAG_ONLINE | DIAG_FLAG_SET_CLOCK | DIAG_FLAG_PROJECTOR);
  for (int region : {4, 5}) {
    localizationSelectRegion(region);
    DiagRefreshFlags();
    EXPECT_TRUE(Current()->flags & DIAG_FLAG_EAST_ASIA) << region;
  }
}

// ---- Cursor and switches --------------------------------------------------------------------------

TEST_F(DiagTest, MainMenuShowsItsItemsWithHandlersAndTheCursorWrapsWithItsCues) {
  Enter(DIAG_PG_MAIN_MENU);
  Draw();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"EXIT", "OPERATOR_ADJUSTMENTS", "AUDITS", "PROJECTOR_MENU",
                                              "ONLINE_MENU", "CONTROLLER_CALIBRATION", "RESET_MENU",
                                              "SYSTEM_INFORMATION_MENU", "SYSTEM_TESTS_MENU", "VIEW_LOG",
                                              "COLLECTIONS"}));
  Key('v');  // volume down: next
  EXPECT_STREQ(Cursor()->label, "OPERATOR_ADJUSTMENTS");
  EXPECT_EQ(R().sounds.back(), "diag_MenuDown");
  // The first V goes back from OPERATOR_ADJUSTMENTS to EXIT, and the second wraps to the end of
  // the list.
  Keys("VV");  // volume up: previous, from EXIT round to the last shown item
  EXPECT_STREQ(Cursor()->label, "COLLECTIONS");
  EXPECT_EQ(R().sounds.back(), "diag_MenuUp");
  Key('S');  // start selects
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_COLLECTIONS));
  EXPECT_EQ(Count("DiagStartButton"), 1);
  // Two entries have happened by now: the one by Enter and the one the start key caused.
  EXPECT_EQ(Count("KillTune"), 2) << "each page entry stops the tune";
}

TEST_F(DiagTest, APageWhoseOtherItemsAllFailKeepsTheCursorOnExitAndStillCues) {
  Enter(DIAG_PG_VOLUME);
  // All ones in showHide hides an item whatever the page flags are, so a search in either
  // direction finds only item 0 again. The cue must still play, as the operator did press a key.
  for (int i = 1; i < Current()->count; i++) Current()->items[i].showHide = DIAG_MASK_ALL;
  Keys("vV");
  EXPECT_EQ(Current()->cursor, 0);
  EXPECT_EQ(Count("diag_MenuDown"), 1);
  EXPECT_EQ(Count("diag_MenuUp"), 1);
}

TEST_F(DiagTest, OnAnAuditPageTheCursorStartsAndStaysOnExit) {
  Enter(DIAG_PG_GENERAL_AUDITS);
  EXPECT_EQ(Current()->count, 8);
  EXPECT_STREQ(Current()->items[1].label, "PLAYER_STARTS") << "value items take their key";
  // Value items on an audit page are for reading only, so none of the three moves leaves EXIT. The
  // start key below therefore leads back to the parent page.
  Keys("vvV");
  EXPECT_EQ(Current()->cursor, 0);
  Key('S');
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_AUDITS));
}

TEST_F(DiagTest, AnItemHiddenUnderTheCursorIsLeftOnTheNextDraw) {
  Enter(DIAG_PG_COIN_SETTINGS);
  // Placing the cursor by hand plays no cue, so the single MenuDown counted below comes from the
  // draw that moves off the hidden coin.
  ASSERT_GE(Point("COIN_3_VAL"), 0);
  localizationSelectRegion(4);  // Japan: the refresh sets the bit that hides the third coin
  Draw();
  EXPECT_STREQ(Cursor()->label, "EXIT") << "the items after it are hidden too: round to EXIT";
  EXPECT_EQ(Count("diag_MenuDown"), 1);
  Draw();
  EXPECT_EQ(Count("diag_MenuDown"), 1) << "a selectable item under the cursor is left alone";
}

TEST_F(DiagTest, AValueItemWithAnEmptyKeyEndsTheList) {
  // The key is emptied before the page is entered, because the count is read right after the entry
  // with no draw between. What remains is EXIT and one more item.
  DiagValue(DIAG_V_ATTRACT_VOLUME)->key[0] = 0;
  Enter(DIAG_PG_VOLUME);
  EXPECT_EQ(Current()->count, 2);
}

TEST_F(DiagTest, SelectingADisabledItemRunsNothingButCues) {
  AdjSet(ADJ_TICK_USE, 0, 0);  // ticket payout off: the fixed-ticket switch is disabled
  Enter(DIAG_PG_TICK_ADJ);
  Draw();
  ASSERT_GE(Point("FIXED_TIX"), 0);
  // The item is kept by pointer, so the check on its editing state does not depend on where the
  // cursor stands after the key.
  DiagMenuItem* fixed = Cursor();
  Key('S');
  EXPECT_EQ(fixed->editing, 0);
  EXPECT_EQ(Count("DiagStartButton"), 1);
  // The comma operator runs the draw first, so Drawn searches the new frame. A pointer taken
  // before the draw would point into texts that Draw has cleared.
  const Text* label = (Draw(), Drawn("FIXED_TIX"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->colour, DIAG_GREY);
}

TEST_F(DiagTest, TheSoundTestPageCuesNoSelectButPlaysItsSound) {
  Enter(DIAG_PG_SND_TEST1);
  Key('v');
  // Entering the page and moving the cursor may have stopped sounds already, so the checks count
  // from here and not from zero.
  int stops = R().stops;
  Key('S');
  EXPECT_EQ(R().sounds.back(), "snd_seltune");
  EXPECT_EQ(R().stops, stops + 1);
  EXPECT_EQ(Count("DiagStartButton"), 0);
  Key('v');
  EXPECT_EQ(R().stops, stops + 2) << "moving on stops the sound that plays";
  EXPECT_STREQ(Cursor()->label, "SND_FX");
}

// A press and its release inside one frame, as the keyboard gives them, and the test button.
TEST_F(DiagTest, ATapWithinOneFrameAndTheTestButtonSelect) {
  Enter(DIAG_PG_MAIN_MENU);
  Key('v');
  Key('D');  // the test switch selects as start does
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_OPERATOR_ADJUSTMENTS));
  // The press is posted without its release. The cursor goes from 0 to 1 on the first poll and
  // must stay there through a second poll with the key still down, and through the release.
  Down('v');
  Poll();
  EXPECT_EQ(Current()->cursor, 1) << "a press held down acts once";
  Poll();
  Up('v');
  Poll();
  EXPECT_EQ(Current()->cursor, 1);
}

// ---- The draw --------------------------------------------------------------------------------------

TEST_F(DiagTest, ThePageDrawPlacesTitleItemsAndColours) {
  Enter(DIAG_PG_MAIN_MENU);
  Key('v');
  Draw();
  const Text* title = Drawn("MAIN_MENU");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->colour, DIAG_TITLE);
  EXPECT_FLOAT_EQ(title->x, 0.09375f);
  const Text* exit = Drawn("EXIT");
  const Text* adj = Drawn("OPERATOR_ADJUSTMENTS");
  const Text* audits = Drawn("AUDITS");
  ASSERT_TRUE(exit && adj && audits);
  // The cursor has moved on to the second item, so EXIT is back to plain white and only
  // OPERATOR_ADJUSTMENTS has the highlight.
  EXPECT_EQ(exit->colour, DIAG_WHITE);
  EXPECT_EQ(adj->colour, DIAG_HIGHLIGHT);
  // A smaller y stands lower on the page: EXIT is at 38/48 and AUDITS, two items further on, at
  // 33/48.
  EXPECT_FLOAT_EQ(exit->y, 38.0f / 48);
  EXPECT_FLOAT_EQ(audits->y, 33.0f / 48);
  EXPECT_FLOAT_EQ(audits->x, 5.0f / 64);
  EXPECT_NE(Drawn("USE_VOL"), nullptr);
  EXPECT_EQ(Drawn("Quendle"), nullptr);
  // Drawn takes a whole text or the part after a tag, so it cannot find words inside the version
  // line. That line needs a substring search.
  bool version = false;
  for (const Text& t : R().texts) version |= t.text.find("Quendle Ver: 01.80.00.US") != std::string::npos;
  EXPECT_TRUE(version);
}

TEST_F(DiagTest, TheMessageLineGoesWhenTheOperatorSelectsAnItem) {
  Enter(DIAG_PG_MAIN_MENU);
  DiagSetMessage("UNCHANGED", L"GAME VOLUME", DIAG_MESSAGE_FRAMES_CHANGE);
  Draw();
  ASSERT_NE(Drawn("GAME VOLUME UNCHANGED"), nullptr);
  EXPECT_EQ(Drawn("GAME VOLUME UNCHANGED")->colour, DIAG_RED);
  // Each draw uses up one frame of the message, so a single draw leaves one less than was set.
  EXPECT_EQ(DiagGetState()->diagMessageFrames, DIAG_MESSAGE_FRAMES_CHANGE - 1);
  Keys("vS");
  Draw();
  EXPECT_EQ(Drawn("GAME VOLUME UNCHANGED"), nullptr);
}

// The message formats the translation as the English text allows, within its 128 characters.
TEST_F(DiagTest, TheMessageIsCutToItsLine) {
  // The label of 300 characters is far longer than the message line, which must end up full:
  // DIAG_MESSAGE_SIZE - 1 characters and the terminator.
  std::wstring longLabel(300, L'A');
  DiagSetMessage("CHANGED", longLabel.c_str(), 1);
  EXPECT_EQ(wcslen(DiagGetState()->diagMessage), size_t(DIAG_MESSAGE_SIZE - 1));
  DiagSetMessage("NO_SUCH_KEY_%n", L"x", 1);
  EXPECT_STREQ(DiagGetState()->diagMessage, L"NO_SUCH_KEY_%n") << "an unknown key is shown, never used as a format";
}

// ---- Region hiding -----------------------------------------------------------------------------------

TEST_F(DiagTest, ChineseHidesTheOnlineCollectionClockAndOnlineTestItemsForTheRun) {
  // Reads the mask from the page table itself, so the page need not be the current one. A label
  // that is not found also gives 0, so a 0 alone does not prove that the item exists.
  auto hide = [&](int page, const char* label) {
    DiagMenuPage* p = DiagPage(page);
    for (const DiagMenuItem& it : p->items)
      if (std::string(it.label) == label) return it.showHide;
    return 0u;
  };
  Enter(DIAG_PG_MAIN_MENU);
  Draw();
  EXPECT_EQ(hide(DIAG_PG_MAIN_MENU, "ONLINE_MENU"), 0u) << "English hides nothing";
  localizationSelectRegion(5);
  ASSERT_EQ(localizationGetLanguageIndex(), 2);
  // The hook runs after each drawn item; at the entry the page has no items counted yet.
  for (int page : {DIAG_PG_MAIN_MENU, DIAG_PG_OPERATOR_ADJUSTMENTS, DIAG_PG_SYSTEM_TESTS}) {
    Enter(page);
    Draw();
  }
  // Back in English before the masks are read. They must still be all ones, which shows that the
  // hiding outlasts the region that caused it.
  localizationSelectRegion(0);
  Enter(DIAG_PG_MAIN_MENU);
  Draw();
  EXPECT_EQ(hide(DIAG_PG_MAIN_MENU, "ONLINE_MENU"), DIAG_MASK_ALL);
  EXPECT_EQ(hide(DIAG_PG_MAIN_MENU, "COLLECTIONS"), DIAG_MASK_ALL);
  EXPECT_EQ(hide(DIAG_PG_MAIN_MENU, "AUDITS"), 0u);
  EXPECT_EQ(hide(DIAG_PG_OPERATOR_ADJUSTMENTS, "SET_CLOCK"), DIAG_MASK_ALL);
  EXPECT_EQ(hide(DIAG_PG_SYSTEM_TESTS, "ONLINE_TESTS_MENU"), DIAG_MASK_ALL);
}

// ---- Switch names and appended texts -------------------------------------------------------------

TEST_F(DiagTest, SwitchNamesComeFromTheTable) {
  char name[32];
  EXPECT_STREQ(DiagInputName(25, name, sizeof name), "COIN 1");
  EXPECT_STREQ(DiagInputName(28, name, sizeof name), "VOLUME UP");
  EXPECT_EQ(DiagInputName(9, name, sizeof name), nullptr);
  // Room for three characters and the terminator, so a longer name is cut and the call still
  // returns the buffer, not null.
  char small[4];
  EXPECT_STREQ(DiagInputName(31, small, sizeof small), "SER") << "cut to the buffer";
  wchar_t wide[32];
  EXPECT_STREQ(DiagInputNameW(27, wide, 32), L"TEST");
}

TEST_F(DiagTest, AppendedTextIsCutToItsBuffer) {
  // Eight places in all: "AB" and "EXIT" take six, which leaves one for the S of "START" before
  // the terminator. A cut text still returns the buffer; null is kept for an unknown key, a null
  // buffer or a size of 0, and an unknown key leaves the text as it was.
  wchar_t buffer[8] = L"AB";
  EXPECT_EQ(DiagAppendTextW(buffer, 8, "EXIT"), buffer);
  EXPECT_STREQ(buffer, L"ABEXIT");
  EXPECT_EQ(DiagAppendTextW(buffer, 8, "START"), buffer);
  EXPECT_STREQ(buffer, L"ABEXITS") << "7 characters and the terminator";
  EXPECT_EQ(DiagAppendTextW(buffer, 8, "NO_SUCH_KEY"), nullptr);
  EXPECT_STREQ(buffer, L"ABEXITS");
  // The append must not search past the fourth place for an end. It writes the terminator into the
  // last place, which costs one X, and adds nothing.
  wchar_t full[4] = {L'X', L'X', L'X', L'X'};  // no terminator within its size
  EXPECT_EQ(DiagAppendTextW(full, 4, "EXIT"), full);
  EXPECT_STREQ(full, L"XXX");
  EXPECT_EQ(DiagAppendTextW(nullptr, 8, "EXIT"), nullptr);
  EXPECT_EQ(DiagAppendTextW(buffer, 0, "EXIT"), nullptr);
}

}  // namespace

namespace {

using diagtest::DiagTest;

TEST_F(DiagTest, TheHitTestTakesTheButtonsEdges) {
  // The frame buffer mode is shared by the whole test program, so it is put back at the end. A
  // negative value means that there is no earlier mode to restore.
  int was = FbGetMode();
  FbSetMode(FbModeByName("640x480"));
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  ASSERT_GT(w, 0);
  const DiagButtonRect r = {0.5f, 0.5f, 0.25f, 0.5f};  // x in (0.375, 0.625], y in [0.25, 0.75]
  struct Case {
    float fx, fy;
    int in;
  } cases[] = {{0.5f, 0.5f, 1},  {0.375f, 0.5f, 0}, {0.625f, 0.5f, 1}, {0.5f, 0.25f, 1},
               {0.5f, 0.75f, 1}, {0.5f, 0.2f, 0},   {0.7f, 0.5f, 0}};
  // The hit test takes pixels counted from the top, while the rectangle's y grows upward, hence 1
  // - fy: in 480 rows a y of 0.25 is row 360. In 640 columns the left edge is column 240, which
  // misses, and the right edge is column 400, which hits.
  for (const Case& c : cases)
    EXPECT_EQ(DiagHitTest(c.fx * float(w), (1 - c.fy) * float(h), &r), c.in) << c.fx << " " << c.fy;
  EXPECT_EQ(DiagHitTest(0, 0, nullptr), 0);
  if (was >= 0) FbSetMode(was);
}

}  // namespace
