// The modem's identity answers: the Luhn check, the stored text, the validation line and the
// report, which goes out only when the text changed; the modem gets its next step every time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "game/game_local.h"
#include "support/testroot.h"

namespace {

// The doubles fill these globals and the test reads them back: gReports is emptied before each
// case, while gNext is never reset and has to match a running count.
std::vector<std::string> gReports;
int gNext;
int Report(const char* imei) { return gReports.push_back(imei), 0; }
int Next() { return ++gNext, 0; }

TEST(GameImei, AnswersAreCheckedStoredAndReportedWhenTheyChange) {
  qtest::TempRoot root;
  const GameHooks h = {.netReqSetImei = Report, .modemNext = Next};
  GameSetHooks(&h);
  struct Case {
    const char* what;
    int result;
    const char* answer;
    const char* stored;
    bool reported;
    bool logged;
  };
  // The order of the rows matters, since a report depends on the text the row before left stored.
  // The first number's Luhn sum is 60, a multiple of 10; ending in 9 it is 61, so it is stored
  // with a star. The letter row reports because the starred text gives way to the unable text,
  // which the later rows leave unchanged.
  const Case cases[] = {
      {"a valid IMEI", 2, "ati5\r\r\n490154203237518\r\n\r\nOK\r\n", "490154203237518", true, false},
      {"the same again", 2, "ati5\r\n490154203237518\r\nOK", "490154203237518", false, false},
      {"the last digit raised by one", 2, "ati5\r\n490154203237519\r\n", "*490154203237519", true, true},
      {"a letter among the digits", 2, "ati5\r\n4901542032A7518\r\n", "UNABLE TO READ IMEI", true, false},
      {"no line break", 2, "490154203237518", "UNABLE TO READ IMEI", false, false},
      {"an empty second line", 2, "ati5\r\n\r\n", "UNABLE TO READ IMEI", false, false},
      {"no answer", 1, "ati5\r\n490154203237518\r\n", "UNABLE TO READ IMEI", false, false},
      {"a null answer", 2, nullptr, "UNABLE TO READ IMEI", false, false},
      {"too long to store", 2, "x\n1234567890123456789012\n", "UNABLE TO READ IMEI", false, false},
  };
  int next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gReports.clear();
    // The log grows from case to case, so only what this call appended is searched.
    std::string before = root.read("ordwynuser/log/syslog_tz5.txt");
    GameImeiCallback(c.result, c.answer);
    EXPECT_STREQ(GameImeiText(), c.stored);
    EXPECT_EQ(gReports.size(), c.reported ? 1u : 0u);
    std::string log = root.read("ordwynuser/log/syslog_tz5.txt").substr(before.size());
    EXPECT_EQ(log.find("IMEI validation failed: *490154203237519") != std::string::npos, c.logged) << log;
    EXPECT_EQ(gNext, ++next);
  }
  GameSetHooks(nullptr);
}

}  // namespace
