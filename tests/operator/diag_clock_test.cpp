// SET_CLOCK's checks, prompts and conversion, and the country-code page with its way out.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "cabinet/cab.h"
#include "core/clock.h"
#include "core/loc.h"
#include "core/proc.h"
#include "core/wnd.h"
#include "diag_fixture.h"
#include "game/game.h"
#include "operator/initials_form.h"
#include "operator/text_input.h"

namespace {

using diagtest::DiagTest;
using diagtest::R;

// The values go in by field index, so the argument order must match the DIAG_CLOCK_* order. The
// tests pass -1 for a field that has not been entered yet and 0 for a half of the day not yet
// chosen.
DiagClockEntry Entry(int year, int month, int day, int hour, int minute, int second, char half) {
  DiagClockEntry e;
  DiagClockEntryReset(&e);
  const int v[DIAG_CLOCK_FIELDS] = {year, month, day, hour, minute, second};
  for (int f = 0; f < DIAG_CLOCK_FIELDS; f++) e.value[f] = v[f];
  e.half = half;
  return e;
}

// Gives the prompt as a string, or "?" when the call reports an error, so that a refusal shows up
// as a plain mismatch. The hint and digit outputs are optional, hence the three nulls.
std::string Prompt(int field, int repeat, int rejected, const DiagClockEntry& e) {
  char buf[DIAG_CLOCK_PROMPT_SIZE];
  return DiagClockPrompt(field, repeat, rejected, &e, buf, sizeof buf, nullptr, nullptr, nullptr) < 0 ? "?" : buf;
}

// A two-digit year counts from 2000 and tm_year from 1900, so 14 becomes 2014 and then 114. The
// accepted span is 2010 to 2037 in either form: 37 passes, while 38 and 9 are refused.
TEST(SetClockValues, YearsAsTypedTwoOrFourDigits) {
  struct Case {
    int typed;
    bool valid;
    int tmYear;  // after the conversion, when valid
  };
  const Case cases[] = {
      {14, true, 114}, {2014, true, 114}, {10, true, 110},  {37, true, 137}, {2037, true, 137},
      {2009, false, 0}, {9, false, 0},    {2038, false, 0}, {38, false, 0},  {1999, false, 0},
  };
  for (const Case& c : cases) {
    // 15 June, 10:00:00 in the morning, exists in every year, so only the year can make the
    // conversion fail.
    DiagClockEntry e = Entry(c.typed, 6, 15, 10, 0, 0, 'A');
    EXPECT_EQ(DiagClockValid(DIAG_CLOCK_YEAR, c.typed, &e), c.valid ? 1 : 0) << c.typed;
    struct tm tm;
    ASSERT_EQ(DiagClockBuildTime(&e, &tm), c.valid ? 0 : -1) << c.typed;
    // The struct starts uninitialised, so it is read only after a conversion that succeeded.
    if (c.valid) EXPECT_EQ(tm.tm_year, c.tmYear) << c.typed;
  }
  // The refused year comes back in the repeat prompt; "09" is read as 9.
  DiagClockEntry e = Entry(-1, -1, -1, -1, -1, -1, 0);
  // The second argument selects the repeat form. Only that form quotes the third argument, the
  // value just refused.
  EXPECT_EQ(Prompt(DIAG_CLOCK_YEAR, 0, 0, e), "ENTER THE YEAR");
  EXPECT_EQ(Prompt(DIAG_CLOCK_YEAR, 1, 2009, e), "YEAR 2009 INVALID.  ENTER THE YEAR");
  EXPECT_EQ(Prompt(DIAG_CLOCK_YEAR, 1, 9, e), "YEAR 9 INVALID.  ENTER THE YEAR");
}

// The day's upper limit comes from the month and year already in the entry. A two-digit year must
// give the same answer as its full form: 16 and 2016 both give February 29 days, 15 and 2015 both
// give 28.
TEST(SetClockValues, DaysFollowTheMonthAndTheEnteredYear) {
  struct Case {
    int year, month, days;
  };
  const Case cases[] = {{2016, 2, 29}, {16, 2, 29}, {2015, 2, 28}, {15, 2, 28}, {2015, 4, 30},
                        {2015, 6, 30}, {2015, 9, 30}, {2015, 11, 30}, {2015, 1, 31}, {2015, 12, 31}};
  for (const Case& c : cases) EXPECT_EQ(DiagClockDaysInMonth(c.month, c.year), c.days) << c.year << "/" << c.month;
  DiagClockEntry leap = Entry(2016, 2, -1, -1, -1, -1, 0);
  // The day to check is passed on its own while the entry's day is still -1, as it is while the
  // operator is being asked. Only the entry's year and month matter here.
  EXPECT_EQ(DiagClockValid(DIAG_CLOCK_DAY, 29, &leap), 1);
  DiagClockEntry plain = Entry(2015, 2, -1, -1, -1, -1, 0);
  EXPECT_EQ(DiagClockValid(DIAG_CLOCK_DAY, 29, &plain), 0);
  EXPECT_EQ(DiagClockValid(DIAG_CLOCK_DAY, 0, &plain), 0);
  EXPECT_EQ(Prompt(DIAG_CLOCK_DAY, 0, 0, plain), "ENTER THE DAY (1 - 28)");
  EXPECT_EQ(Prompt(DIAG_CLOCK_DAY, 1, 29, plain), "DAY 29 INVALID.  ENTER THE DAY (1 - 28)");
}

TEST(SetClockValues, RangesHintsAndDigitsOfEachField) {
  struct Case {
    int field;
    int low, high;  // the valid range's ends; one past each is refused
    const char* hint;
    int minDigits, maxDigits;
    const char* repeat;  // the repeat prompt for high + 1
  };
  const Case cases[] = {
      {DIAG_CLOCK_MONTH, 1, 12, "MM", 1, 2,
       "MONTH 13 INVALID.  ENTER THE MONTH (1 FOR JANUARY - 12 FOR DECEMBER)"},
      {DIAG_CLOCK_HOUR, 1, 12, "HH", 1, 2, "HOUR 13 INVALID.  ENTER THE HOUR (1 - 12)"},
      {DIAG_CLOCK_MINUTE, 0, 59, "MM", 1, 2, "MINUTE 60 INVALID.  ENTER THE MINUTE (0 - 59)"},
      {DIAG_CLOCK_SECOND, 0, 59, "SS", 1, 2, "SECOND 60 INVALID.  ENTER THE SECOND (0 - 59)"},
  };
  // Year and month are filled and the rest left at -1, which shows that a field can be checked and
  // prompted for before the later ones are known.
  DiagClockEntry e = Entry(2015, 3, -1, -1, -1, -1, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(DiagClockValid(c.field, c.low, &e), 1) << c.field;
    EXPECT_EQ(DiagClockValid(c.field, c.high, &e), 1) << c.field;
    // For minutes and seconds this value is -1, the same number that marks a field not yet
    // entered, so a blank field cannot pass as a valid zero.
    EXPECT_EQ(DiagClockValid(c.field, c.low - 1, &e), 0) << c.field;
    EXPECT_EQ(DiagClockValid(c.field, c.high + 1, &e), 0) << c.field;
    char buf[DIAG_CLOCK_PROMPT_SIZE];
    const char* hint = nullptr;
    int lo = 0, hi = 0;
    // On success the return value is the length of the text. The hint and the digit limits come
    // back through the last three pointers.
    ASSERT_GT(DiagClockPrompt(c.field, 1, c.high + 1, &e, buf, sizeof buf, &hint, &lo, &hi), 0);
    EXPECT_STREQ(buf, c.repeat);
    EXPECT_STREQ(hint, c.hint);
    EXPECT_EQ(lo, c.minDigits);
    EXPECT_EQ(hi, c.maxDigits);
  }
  const char* hint = nullptr;
  int lo = 0, hi = 0;
  char buf[DIAG_CLOCK_PROMPT_SIZE];
  // The year is the one field here with a two-digit minimum, and it takes up to four, although its
  // hint shows only two letters. A single-digit year therefore has to be typed with a leading
  // zero.
  DiagClockPrompt(DIAG_CLOCK_YEAR, 0, 0, &e, buf, sizeof buf, &hint, &lo, &hi);
  EXPECT_STREQ(hint, "YY");
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 4);
  // DIAG_CLOCK_FIELDS is the number of fields, so as an index it is the first one out of range.
  EXPECT_EQ(DiagClockPrompt(DIAG_CLOCK_FIELDS, 0, 0, &e, buf, sizeof buf, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(DiagClockPrompt(DIAG_CLOCK_YEAR, 0, 0, &e, nullptr, 8, nullptr, nullptr, nullptr), -1);
  char small[8];  // a short buffer is cut, still terminated
  // The result is the length actually written, 8 - 1 = 7, not the 14 characters of the full
  // prompt.
  EXPECT_EQ(DiagClockPrompt(DIAG_CLOCK_YEAR, 0, 0, &e, small, sizeof small, nullptr, nullptr, nullptr), 7);
  EXPECT_STREQ(small, "ENTER T");
}

// Twelve is the special case: 12 A is hour 0 and 12 P stays 12, while the other P hours gain 12,
// so 11 P is 23. An hour outside 1 to 12, or a half other than A or P, gives -1.
TEST(SetClockValues, HalfOfTheDayToTheTwentyFourHourClock) {
  struct Case {
    int hour;
    char half;
    int expect;
  };
  const Case cases[] = {{12, 'A', 0}, {12, 'P', 12}, {1, 'P', 13}, {1, 'A', 1},  {11, 'P', 23},
                        {11, 'A', 11}, {0, 'A', -1}, {13, 'P', -1}, {5, 'X', -1}, {5, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(DiagClockHour24(c.hour, c.half), c.expect) << c.hour << c.half;
  struct tm tm;
  // A leap day in a two-digit year just after midnight tries several conversions at once: year 16
  // to 116, February to month 1 (tm_mon counts from 0), and 12:30:45 A to 00:30:45. The -1 in
  // tm_isdst leaves it to the C library to decide whether summer time applies.
  DiagClockEntry e = Entry(16, 2, 29, 12, 30, 45, 'A');
  ASSERT_EQ(DiagClockBuildTime(&e, &tm), 0);
  EXPECT_EQ(tm.tm_year, 116);
  EXPECT_EQ(tm.tm_mon, 1);
  EXPECT_EQ(tm.tm_mday, 29);
  EXPECT_EQ(tm.tm_hour, 0);
  EXPECT_EQ(tm.tm_min, 30);
  EXPECT_EQ(tm.tm_sec, 45);
  EXPECT_EQ(tm.tm_isdst, -1);
  e.half = 0;  // not yet entered
  EXPECT_EQ(DiagClockBuildTime(&e, &tm), -1);
}

// The cabinet's time under a test root: the zone linked under the root, the program's clock set
// to the local time in that zone, the machine's clock left alone.
class SetClockApply : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override { SysClockSetTimeReset(); }
  // The time zone belongs to the whole process, so TZ is removed and tzset called to keep one
  // test's zone from reaching the next.
  void TearDown() override {
    SysClockSetTimeReset();
    unsetenv("TZ");
    tzset();
  }
  // Copies one zone file from the machine into the test root and makes the etc folder that will
  // hold the localtime link. False means that the machine has no such file, and the caller then
  // skips its test.
  bool CopyZone(const std::string& name) {
    std::ifstream in("/usr/share/zoneinfo/" + name, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    root.write("usr/share/zoneinfo/" + name, s.str());
    mkdir((root.path() + "/etc").c_str(), 0750);
    return true;
  }
};

TEST_F(SetClockApply, SetsTheZoneAndTheProgramsClock) {
  if (!CopyZone("US/Pacific")) GTEST_SKIP() << "no time-zone database on this machine";
  int64_t machineBefore = int64_t(time(nullptr));
  DiagClockEntry e = Entry(14, 7, 4, 1, 2, 3, 'P');  // 2014-07-04 13:02:03 Pacific summer time
  // The arguments -8 and 1 lead to US/Pacific, as the link read below confirms.
  EXPECT_EQ(DiagClockApply(&e, -8, 1), DIAG_CLOCK_SET);
  char link[1024];
  // readlink does not terminate what it writes, so the string below is built from the returned
  // length.
  ssize_t n = readlink((root.path() + "/etc/localtime").c_str(), link, sizeof link - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(link, size_t(n)), root.path() + "/usr/share/zoneinfo/US/Pacific");
  SysClockSetLog log = SysClockSetTimeLog();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.machine, 0);
  // Summer time in this zone is UTC-7, so 13:02:03 local is 20:02:03 UTC. The log holds
  // microseconds, hence the factor of a million.
  EXPECT_EQ(log.lastUs, (1404504123LL) * 1000000);  // 20:02:03 UTC
  struct tm local;
  ASSERT_GE(SysTimeNow(&local, 0), 0);
  EXPECT_EQ(local.tm_year, 114);
  // The program's clock goes on running from 13:02:03, so comparing the hour alone leaves almost
  // 58 minutes before the check could turn.
  EXPECT_EQ(local.tm_hour, 13);
  // The minute of slack covers the time the test itself takes. Had the machine's clock been moved
  // to 2014, the difference would be years.
  EXPECT_LE(std::llabs(int64_t(time(nullptr)) - machineBefore), 60);  // the machine's clock as it was
}

TEST_F(SetClockApply, AnIncompleteEntrySetsNothing) {
  // Each field is within its own widest range; only the combination is impossible. The entry must
  // be refused before anything is changed, so neither a clock call nor a localtime link may be
  // left behind.
  DiagClockEntry e = Entry(2015, 2, 29, 1, 0, 0, 'A');  // no 29 February in 2015
  EXPECT_EQ(DiagClockApply(&e, -8, 1), DIAG_CLOCK_FAILED);
  EXPECT_EQ(SysClockSetTimeLog().calls, 0);
  EXPECT_NE(access((root.path() + "/etc/localtime").c_str(), F_OK), 0);
  EXPECT_EQ(DiagClockApply(nullptr, 0, 1), DIAG_CLOCK_FAILED);
}

// ---- The page's process ----------------------------------------------------------------------------

// SET_CLOCK walked with the cabinet's keys as the operator walks it: SERVICE steps the zone list,
// TEST takes it; on the keyboard volume down moves, TEST types, OK accepts, start cancels.
class SetClockPage : public DiagTest {
 protected:
  static constexpr int kFramePasses = 20;
  static constexpr int kMoveLimit = 60;  // moves to reach any key: once round the keyboard
  // The modes found on entry, put back by TearDown. A wasMode of -1 means there is no video mode
  // to restore.
  int wasMode = -1, wasCabMode = 0;
  void SetUp() override {
    DiagTest::SetUp();
    ProcInit();
    DiagSetClockReset();
    TextInputReset();
    InitialsResetForm();
    SysClockSetTimeReset();
    wasMode = FbGetMode();
    FbSetMode(FbModeByName("640x480"));
    wasCabMode = GameGetCabMode();
    GameSetCabMode(CAB_MODE_OPERATOR);
    MakeMenuObjects();
  }
  void TearDown() override {
    ProcInit();
    GameSetCabMode(wasCabMode);
    DiagSetClockReset();
    TextInputReset();
    InitialsResetForm();
    SysClockSetTimeReset();
    if (wasMode >= 0) FbSetMode(wasMode);
    DiagTest::TearDown();
  }
  // One pass is a scheduler run followed by 16 ms on the test's clock, so a key press with its 20
  // passes covers 320 ms.
  void Passes(int n) {
    for (int i = 0; i < n; i++) {
      ProcSchedule();
      AdvanceMs(16);
    }
  }
  // The condition is tested before the first pass, so one that already holds costs no time. The
  // 30-second limit runs on real time, not on the time that Passes advances, and a timeout returns
  // false for the caller to assert on.
  bool WaitFor(const std::function<bool()>& cond) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Passes(1);
    }
    return true;
  }
  void Press(char c) {
    Key(c);
    Passes(kFramePasses);
  }
  // Within this fixture the name means the text on the live keyboard and hides the free function
  // above. Each wide character is narrowed to one char, which is enough for the plain ASCII
  // prompts.
  std::string Prompt() {
    std::string out;
    for (const wchar_t* p = TextInputLive()->prompt; *p; p++) out += char(*p);
    return out;
  }
  bool KeyboardUp() { return TextInputActive() && TextInputLive()->runState != 0; }
  // What cursor 0 stands on: a key's character, 'O' for OK, 0 for anything else.
  char UnderCursor() {
    // OK lies in the action area, not among the cells, so it is handled first. The index is
    // range-checked before the cell table is read, and a cell may have no key.
    const TextInputCursor& c = TextInputLive()->cursor[0];
    if (c.area == TEXT_INPUT_AREA_ACTION) return c.index == TEXT_INPUT_OK ? 'O' : 0;
    if (c.area != TEXT_INPUT_AREA_CELL || c.index < 0 || c.index >= TEXT_INPUT_CELLS) return 0;
    const TextInputKey* k = TextInputCells()[c.index].key;
    return k ? char(k->label[0]) : 0;
  }
  // Moves to each character in turn and types it, then OK; false when a key is not reachable.
  bool Type(const std::string& text) {
    // The added 'O' stands for OK, so "14" becomes the targets 1, 4 and OK. The cursor carries on
    // from the last key, so a doubled digit, as in 2009, is typed again without moving.
    for (char want : text + "O") {
      int moves = 0;
      while (UnderCursor() != want && moves++ < kMoveLimit) Press('v');
      // The loop above also ends when its moves run out, so the cursor is checked once more before
      // typing.
      if (UnderCursor() != want) return false;
      Press('D');
    }
    return true;
  }
  // The page entered from OPERATOR_ADJUSTMENTS, the zone list stepped twice (Arizona) and taken.
  void PickArizona() {
    Enter(DIAG_PG_SET_CLOCK);
    Draw();
    // The keys count only once the form stands on its zone field, so the process is given time to
    // get there before the first step.
    ASSERT_TRUE(WaitFor([] { return InitialsGetFormState()->field == INITIALS_TZ_FIELD; }));
    Press('6');
    Press('6');
    EXPECT_EQ(InitialsGetFormState()->tzSelection, 2);
    Press('D');
    // A failed ASSERT leaves only this helper, not the test, which is why callers check
    // HasFatalFailure straight afterwards.
    ASSERT_TRUE(WaitFor([this] { return KeyboardUp(); }));
  }
};

TEST_F(SetClockPage, ARefusedValueIsAskedAgainAndTheClockIsSetInThePickedZone) {
  ASSERT_FALSE(HasFatalFailure());
  std::ifstream in("/usr/share/zoneinfo/US/Arizona", std::ios::binary);
  if (!in) GTEST_SKIP() << "no time-zone database on this machine";
  std::stringstream zone;
  zone << in.rdbuf();
  root.write("usr/share/zoneinfo/US/Arizona", zone.str());
  mkdir((root.path() + "/etc").c_str(), 0750);
  PickArizona();
  ASSERT_FALSE(HasFatalFailure());
  struct Step {
    const char* typed;
    const char* promptBefore;  // the prompt the keyboard shows when it is typed
  };
  // A refusal shows in the row after it: 2009 is turned down, so the next prompt names it and asks
  // for the year again. The accepted 15 and month 2 then limit the day to 28, so 29 is refused as
  // well. The last row picks the half of the day and has no prompt to compare.
  const Step steps[] = {
      {"2009", "ENTER THE YEAR"},
      {"15", "YEAR 2009 INVALID.  ENTER THE YEAR"},
      {"2", "ENTER THE MONTH (1 FOR JANUARY - 12 FOR DECEMBER)"},
      {"29", "ENTER THE DAY (1 - 28)"},
      {"28", "DAY 29 INVALID.  ENTER THE DAY (1 - 28)"},
      {"12", "ENTER THE HOUR (1 - 12)"},
      {"5", "ENTER THE MINUTE (0 - 59)"},
      {"0", "ENTER THE SECOND (0 - 59)"},
      {"A", nullptr},
  };
  for (const Step& st : steps) {
    ASSERT_TRUE(WaitFor([this] { return KeyboardUp(); })) << st.typed;
    if (st.promptBefore) EXPECT_EQ(Prompt(), st.promptBefore);
    ASSERT_TRUE(Type(st.typed)) << st.typed;
  }
  ASSERT_TRUE(WaitFor([] { return DiagSetClockStatus() != DIAG_CLOCK_NONE; }));
  EXPECT_EQ(DiagSetClockStatus(), DIAG_CLOCK_SET);
  SysClockSetLog log = SysClockSetTimeLog();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.machine, 0);
  // 12:05:00 A is 00:05:00 local time, which at UTC-7 is 07:05:00 UTC on the same day.
  EXPECT_EQ(log.lastUs, 1425107100LL * 1000000);  // 2015-02-28 00:05:00 at UTC-7
  // This path is given without the test root, unlike the link target checked in SetClockApply.
  EXPECT_EQ(std::string(SysTimeZonePath()), "/usr/share/zoneinfo/US/Arizona");
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);  // the screen is the menu's again
  Draw();
  const diagtest::Text* status = Drawn("CLOCK SET SUCCEEDED");
  ASSERT_NE(status, nullptr);
  // On the 640x480 screen these fractions are x = 50 and y = 330.
  EXPECT_FLOAT_EQ(status->x, 0.078125f);
  EXPECT_FLOAT_EQ(status->y, 0.6875f);
  // The zone picked here would otherwise stay with the process for the tests that follow.
  unsetenv("TZ");
  tzset();
}

TEST_F(SetClockPage, ACancelOnTheKeyboardSetsNothing) {
  ASSERT_FALSE(HasFatalFailure());
  PickArizona();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Type("14"));
  // Waiting for the month prompt proves that the year was accepted, so the cancel falls in the
  // middle of an entry. rfind from position 0 is a test for the beginning of the text.
  ASSERT_TRUE(WaitFor([this] { return KeyboardUp() && Prompt().rfind("ENTER THE MONTH", 0) == 0; }));
  Press('S');
  ASSERT_TRUE(WaitFor([] { return DiagSetClockStatus() != DIAG_CLOCK_NONE; }));
  EXPECT_EQ(DiagSetClockStatus(), DIAG_CLOCK_CANCELED);
  EXPECT_EQ(SysClockSetTimeLog().calls, 0);
  EXPECT_NE(access((root.path() + "/etc/localtime").c_str(), F_OK), 0);
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);
  Draw();
  EXPECT_NE(Drawn("SET CLOCK CANCELED"), nullptr);
}

// The page's EXIT while the keyboard is up leaves the page; the entry goes on until cancelled.
TEST_F(SetClockPage, ExitUnderTheKeyboardEndsNothingByItself) {
  ASSERT_FALSE(HasFatalFailure());
  PickArizona();
  ASSERT_FALSE(HasFatalFailure());
  // The handler is called directly, without a key press, so the keyboard receives no input from
  // this step. The page changes at once while the entry's process and its keyboard stay alive, and
  // start then cancels it.
  DiagSetClockItem(DIAG_EV_SELECT, &DiagPage(DIAG_PG_SET_CLOCK)->items[0]);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_OPERATOR_ADJUSTMENTS));
  Passes(kFramePasses);
  EXPECT_TRUE(KeyboardUp());
  EXPECT_NE(ProcFindByName("SetClockproc"), nullptr);
  Press('S');
  ASSERT_TRUE(WaitFor([] { return DiagSetClockStatus() != DIAG_CLOCK_NONE; }));
  EXPECT_EQ(DiagSetClockStatus(), DIAG_CLOCK_CANCELED);
  EXPECT_EQ(SysClockSetTimeLog().calls, 0);
}

// ---- Country code ----------------------------------------------------------------------------------

class CountryCode : public DiagTest {
 protected:
  int wasMode = -1;
  void SetUp() override {
    DiagTest::SetUp();
    ProcInit();
    DiagCountryCodeReset();
    wasMode = FbGetMode();
    FbSetMode(FbModeByName("640x480"));
    MakeMenuObjects();
  }
  void TearDown() override {
    ProcInit();
    DiagCountryCodeReset();
    if (wasMode >= 0) FbSetMode(wasMode);
    DiagTest::TearDown();
  }
  // Without the game's frame clock a one-frame sleep lasts 16 scheduler passes.
  static constexpr int kFramePasses = 20;
  void Passes(int n) {
    for (int i = 0; i < n; i++) {
      ProcSchedule();
      AdvanceMs(16);
    }
  }
  // A gun event of player 0 aimed at a point in screen fractions (y from the bottom).
  void Gun(int code, float fx = 0.0f, float fy = 0.0f) {
    int w = 0, h = 0;
    FbGetSize(&w, &h);
    CabPlayer p{};
    p.player = 0;
    // Aim is in pixels with y counted from the top, so the height is flipped: (0.5, 0.12) on a
    // 640x480 screen becomes x = 320, y = 422.4.
    p.aim[0][0] = fx * float(w);
    p.aim[0][1] = (1.0f - fy) * float(h);
    DiagCountryCodeGun(code, &p, 0, 0);
  }
  DiagMenuItem* Exit() { return &DiagPage(DIAG_PG_COUNTRY_CODE_INPUT)->items[0]; }
  // Waits (with a deadline) until the process has stored or refused the region.
  void WaitForResult() {
    // A result of 0 means still pending, 1 stored and -1 refused. A timeout returns quietly with
    // 0, so each caller checks the result itself.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (DiagCountryCodeState()->result == 0 && std::chrono::steady_clock::now() < deadline) Passes(1);
  }
};

TEST_F(CountryCode, ReloadStepsTheRowsAndAShotAtOkStoresAndExits240) {
  ASSERT_FALSE(HasFatalFailure());
  Enter(DIAG_PG_COUNTRY_CODE_INPUT);
  Draw();
  Passes(3);
  EXPECT_NE(ProcFindByName("InitialsCCProc"), nullptr);
  // Codes 2, 3 and 1 each move the selection by one row, which brings it to 3.
  Gun(2);
  Gun(3);
  Gun(1);  // a trigger release counts as a reload too
  Passes(kFramePasses);
  EXPECT_EQ(DiagCountryCodeState()->selection, 3);
  const diagtest::Text* selected = nullptr;
  // The row is found by its colour as well as its text, since the colour is what marks it as
  // selected.
  for (const diagtest::Text& t : R().texts)
    if (t.text.find("UK") != std::string::npos && t.colour == 0xFFEC80) selected = &t;
  ASSERT_NE(selected, nullptr);
  EXPECT_FLOAT_EQ(selected->y, 32.5f / 48.0f);  // the selection is the middle of seven rows
  Gun(CAB_EV_PRESSED + 1, 0.1f, 0.9f);  // a shot beside OK
  EXPECT_EQ(DiagCountryCodeState()->done, 0);
  Gun(CAB_EV_PRESSED + 1, 0.5f, 0.12f);
  EXPECT_EQ(DiagCountryCodeState()->done, 1);
  Gun(2);  // once accepted, a reload changes nothing
  EXPECT_EQ(DiagCountryCodeState()->selection, 3);
  WaitForResult();
  ASSERT_EQ(DiagCountryCodeState()->result, 1);
  // Buffered output is written out before the fork; otherwise the child would hold a copy and
  // could print it a second time on exit.
  fflush(nullptr);
  // Drawing the exit item after a stored region ends the program, so a child process takes that
  // step and the parent reads its exit status.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    DiagCountryCodeItem(DIAG_EV_DRAW, Exit());
    _exit(1);  // not reached: the page ends the program
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), DIAG_COUNTRY_EXIT_STATUS);
  // Loading the localization again reads the region back from storage, which shows that the choice
  // was saved and not just held in memory.
  localizationInit();  // the next start
  EXPECT_EQ(localizationGetRegionIndex(), 3);
}

TEST_F(CountryCode, AStoreThatFailsIsRefusedAndTheProgramGoesOn) {
  ASSERT_FALSE(HasFatalFailure());
  // A plain file in the folder's place makes the store fail.
  root.write("ordwynsys/dipsw", "a file where the folder should be");
  Enter(DIAG_PG_COUNTRY_CODE_INPUT);
  Draw();
  Passes(2);
  // No reload comes first, so the shot at OK accepts the row that was selected when the page
  // opened.
  Gun(CAB_EV_PRESSED + 1, 0.5f, 0.12f);
  WaitForResult();
  EXPECT_EQ(DiagCountryCodeState()->result, -1);
  Draw();
  EXPECT_NE(Drawn("Country code not accepted"), nullptr);
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);  // the cleanup gave the screen back
}

}  // namespace
