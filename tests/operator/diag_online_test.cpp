// The online status pages over a fake online client: the ad list's paging and its outside names,
// the query statistics' order and pages, the modem's questions and the cuts of its replies, the
// online-mode rule, the coin audit viewer's months and pages, the connection details, the server
// refresh and the online tasks' confirmations.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/proc.h"
#include "diag_fixture.h"
#include "operator/diag_online.h"

namespace {

using namespace diagtest;
namespace fs = std::filesystem;

// What the fake client knows and what it was asked to do. The hooks are plain functions without an
// object, so they share the one instance behind N(), which SetUp replaces as a whole. Ads are
// keyed by slot and queries by id; a key that is absent stands for an empty slot or an undefined
// query.
struct FakeNet {
  DiagNetStats stats{};
  DiagConnDetails conn{};
  DiagServers servers{};
  std::map<int, DiagAdRow> ads;
  std::map<int, DiagQueryRow> queries;
  int mode = 1;
  int connFills = 0;
  std::vector<int> adRequests;
  int adDownloads = 0, purges = 0, refreshes = 0;
  // The modem: open, its commands and the replies it gives for each (failed: flagged).
  bool modemOpen = false;
  // Keyed by the whole command with its closing carriage return, as in "at+csq\r". A command
  // without an entry gets its echo and OK.
  std::map<std::string, std::string> answers;
  std::vector<std::string> failing;
  std::vector<std::string> sent;
  // replies and failed are filled and cleared together, so one index serves both.
  std::vector<std::string> replies;
  std::vector<bool> failed;
};
FakeNet& N() {
  static FakeNet n;
  return n;
}

int Stats(DiagNetStats* out) {
  *out = N().stats;
  return 0;
}
int Conn(DiagConnDetails* out) {
  *out = N().conn;
  N().connFills++;
  return 0;
}
int Servers(DiagServers* out) {
  *out = N().servers;
  return 0;
}
int Refresh() { return ++N().refreshes, 0; }
// An unknown id fails with -1 and still clears the row, so nothing of an earlier query can show
// through.
int Query(int id, DiagQueryRow* out) {
  auto it = N().queries.find(id);
  if (it == N().queries.end()) return *out = DiagQueryRow{}, -1;
  *out = it->second;
  return 0;
}
int Mode() { return N().mode; }
// Tells a filled slot from an empty one by 1 and 0, the other way round from the hooks that return
// 0 for success.
int Ad(int slot, DiagAdRow* out) {
  auto it = N().ads.find(slot);
  if (it == N().ads.end()) return *out = DiagAdRow{}, 0;
  *out = it->second;
  return 1;
}
int GetAds(int timeout) { return N().adRequests.push_back(timeout), 0; }
int Downloads() { return ++N().adDownloads, 0; }
int Purge() { return ++N().purges, 0; }
int ModemOpen() { return N().modemOpen ? 1 : 0; }
void ModemClear() { N().replies.clear(), N().failed.clear(); }
int ModemCount() { return int(N().replies.size()); }
// The index must be below ModemCount. A failed reply still hands over its text; the flag in the
// result is what marks the failure.
int ModemReply(int i, char* buffer, int size) {
  snprintf(buffer, size_t(size), "%s", N().replies[size_t(i)].c_str());
  return N().failed[size_t(i)] ? DIAG_MODEM_FAILED : 0;
}
// Answers at once, so the reply is already waiting when the page next looks. The command comes
// with a length, and both lookups compare it whole.
int ModemSend(const char* command, int length) {
  std::string c(command, size_t(length));
  N().sent.push_back(c);
  N().replies.push_back(N().answers.count(c) ? N().answers[c] : c + "\r\nOK\r\n");
  N().failed.push_back(std::find(N().failing.begin(), N().failing.end(), c) != N().failing.end());
  return 0;
}

class DiagOnline : public DiagTest {
 protected:
  // The base must run first: it clears the hook table, and would drop the network hooks if they
  // were set before it.
  void SetUp() override {
    DiagTest::SetUp();
    N() = FakeNet{};
    OnlinePagesReset();
    ProcInit();
    DiagHooks h{};
    h.netGetStats = Stats;
    h.netGetConnDetails = Conn;
    h.netGetServers = Servers;
    h.netUpdateServerInfo = Refresh;
    h.netQueryRow = Query;
    h.netOnlineModeWord = Mode;
    h.adSlot = Ad;
    h.netReqGetAds = GetAds;
    h.adQueueDownloads = Downloads;
    h.netReqPurgeCache = Purge;
    h.modemIsOpen = ModemOpen;
    h.modemClearReplies = ModemClear;
    h.modemReplyCount = ModemCount;
    h.modemReply = ModemReply;
    h.modemSend = ModemSend;
    // This table has no sound hooks, yet the tests below still count cues: the base fixture's
    // hooks stay in place beside these.
    DiagSetHooks(&h);
  }
  // Undone in the reverse order: the online pages and processes go first, while the menu state and
  // hooks of the base are still there.
  void TearDown() override {
    OnlinePagesReset();
    ProcInit();
    DiagTest::TearDown();
  }
  // The first text of this frame that holds the words.
  const Text* Find(const std::string& words) const {
    // Looks inside the text, unlike Drawn, so it also finds words that stand before a closing tag.
    // The pointer lasts until the next Draw.
    for (const Text& t : R().texts)
      if (t.text.find(words) != std::string::npos) return &t;
    return nullptr;
  }
  // Counts texts and not occurrences: a text that holds the words twice adds one.
  int CountOf(const std::string& words) const {
    int n = 0;
    for (const Text& t : R().texts) n += t.text.find(words) != std::string::npos;
    return n;
  }
  // Calls the handler of the item under the cursor directly, without a key or an input poll. The
  // item is fetched first, because the handler may move the cursor or change the page.
  void Event(int event) {
    DiagMenuItem* it = Cursor();
    it->handler(event, it);
  }
  // The id follows the slot (slot 0 has id 100) and the dates are the same for every ad, so a date
  // on the screen does not tell which ad it belongs to.
  void AdIn(int slot, const char* name, int state = 1) {
    DiagAdRow r{};
    r.id = 100 + slot;
    snprintf(r.name, sizeof r.name, "%s", name);
    r.startMonth = 3, r.startDay = 15, r.startYear = 2026;
    r.endMonth = 12, r.endDay = 1, r.endYear = 2027;
    r.state = state;
    N().ads[slot] = r;
  }
};

// Four slots make a page, so slot 13 is on page 3, slot 29 on page 7 and slots 48 and 49 on page
// 12. Empty pages are skipped and both directions wrap, but page 0 can be reached even without an
// ad: with slots 13 and 29, going back from page 3 ends on 0.
TEST_F(DiagOnline, TheAdListPagesOnlyThroughPagesThatHoldAds) {
  struct Case {
    std::vector<int> slots;
    std::vector<int> events;  // DIAG_EV_PREVIOUS / DIAG_EV_NEXT in turn
    std::vector<int> pages;   // the page after each
  } cases[] = {
      {{0, 3}, {DIAG_EV_NEXT, DIAG_EV_PREVIOUS}, {0, 0}},
      {{48}, {DIAG_EV_PREVIOUS}, {12}},
      {{49}, {DIAG_EV_NEXT, DIAG_EV_NEXT}, {12, 0}},
      {{13, 29}, {DIAG_EV_NEXT, DIAG_EV_NEXT, DIAG_EV_PREVIOUS, DIAG_EV_PREVIOUS}, {3, 7, 3, 0}},
      {{}, {DIAG_EV_NEXT, DIAG_EV_PREVIOUS}, {0, 0}},
  };
  for (const Case& c : cases) {
    N().ads.clear();
    // Back to page 0, so that a case does not start on the page where the one before it stopped.
    OnlinePagesReset();
    for (int s : c.slots) AdIn(s, "ad");
    Enter(DIAG_PG_SHOW_ADS);
    for (size_t i = 0; i < c.events.size(); i++) {
      Event(c.events[i]);
      EXPECT_EQ(OnlineAdsPage(), c.pages[i]) << "step " << i << " of slots " << c.slots.size();
    }
  }
  EXPECT_GT(Count("diag_MenuDown"), 0);
}

TEST_F(DiagOnline, AnAdShowsItsNumberDatesAndIdAndItsNameOnlyAsText) {
  AdIn(0, "Summer <c 0xFF0000>Sale</t>\x01", 1);
  AdIn(2, "Old", 2);
  Enter(DIAG_PG_SHOW_ADS);
  Draw();
  const Text* name = Find("01. ");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->colour, 0xFFEC80u);
  // The name is drawn between <t> and </t>, so a colour tag in it shows as plain characters. A
  // "</t>" of its own would end that stretch early; it is split into "</", a real close and
  // reopen, and "t>". The control character is dropped.
  EXPECT_NE(name->text.find("<t>01. Summer <c 0xFF0000>Sale</</t><t>t>"), std::string::npos) << name->text;
  EXPECT_EQ(name->text.find('\x01'), std::string::npos);
  // The number comes from the slot, 2 + 1 = 03, while the place on the page comes from the order
  // shown. The empty slot 1 leaves a gap in the numbers but none on the screen.
  const Text* old = Find("03. ");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->colour, 0xA0A0A0u);
  EXPECT_NEAR(old->y, 26.0f / 48, 1e-4);  // the second shown ad stands 6 units lower
  ASSERT_NE(Drawn("03.15.26"), nullptr);
  EXPECT_EQ(Drawn("03.15.26")->align, DIAG_ALIGN_RIGHT);
  EXPECT_NE(Drawn("12.01.27"), nullptr);
  EXPECT_NE(Drawn("id: 100"), nullptr);
  EXPECT_NE(Drawn("NAME:--------------------------------------------------START-------END"), nullptr);
}

TEST_F(DiagOnline, QueryStatisticsSortByBytesReceivedAndStayWithinFivePages) {
  for (int id = DIAG_QUERY_FIRST; id <= DIAG_QUERY_LAST; id++) {
    if (id == 9) continue;  // an undefined query slot
    DiagQueryRow r{};
    snprintf(r.procedure, sizeof r.procedure, id == 5 ? "plainname" : "sp_Query%d", id);
    // Bytes grow with the id, so the sorted list must start with query 31 at 310 bytes and run
    // down. The undefined slot has zero bytes and comes last.
    r.received = uint32_t(id * 10);
    r.count = id;
    N().queries[id] = r;
  }
  N().stats.statsBegin = 1767225600;
  Enter(DIAG_PG_QUERY_CACHE_DETAILS);
  Draw();
  EXPECT_NE(Find("Page 1 of 5"), nullptr);
  EXPECT_NE(Find("Stats Since Jan  1 00:00:00 2026"), nullptr);
  const Text* first = Find(" - NA");
  ASSERT_NE(first, nullptr);
  // The "sp_" at the front of the procedure name is left out of the display; the name of query 5
  // has no such start and is shown whole.
  EXPECT_NE(first->text.find("<w 1.0><t>Query31 - NA</t>"), std::string::npos) << first->text;
  EXPECT_NEAR(first->y, 33.5f / 48, 1e-4);
  // On this page the previous event turns towards higher pages and the next event back, the
  // reverse of the ad list. Four turns reach page index 4, and a fifth must not go past it or
  // wrap.
  for (int i = 0; i < 4; i++) Event(DIAG_EV_PREVIOUS);
  EXPECT_EQ(OnlineQueryPage(), 4);
  Event(DIAG_EV_PREVIOUS);
  EXPECT_EQ(OnlineQueryPage(), 4);
  Draw();
  EXPECT_NE(Find("Page 5 of 5"), nullptr);
  // The last page: entries 24..28 — the smallest, the plain name whole and the undefined slot empty.
  EXPECT_NE(Find("<w 1.0><t>plainname - NA</t>"), nullptr);
  EXPECT_NE(Find("<w 1.0><t> - NA</t>"), nullptr);
  EXPECT_EQ(CountOf("Count:"), 5);
  Event(DIAG_EV_NEXT);
  EXPECT_EQ(OnlineQueryPage(), 3);
  // A select on EXIT both leaves and forgets the page number, so the next visit starts at the
  // first page.
  Point("EXIT");
  Event(DIAG_EV_SELECT);
  EXPECT_EQ(OnlineQueryPage(), 0);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_VIEW_ONLINE_DBG_DETAILS));
}

// The echoed command is skipped, and each question takes its own piece of the rest. The maker's
// name ends at its comma, the battery level is the second number of its reply, and 99 for the
// signal, the AT code for unknown, gives no bars. A registration state of 5 means roaming and 1
// the home network. The subscriber number may follow a label in quotes. An echo with nothing after
// it gives an empty answer.
TEST_F(DiagOnline, ModemRepliesAreCutAsEachQuestionAsks) {
  struct Case {
    int question;
    const char* reply;
    const char* shown;
  } cases[] = {
      {0, "at+gmi\r\r\nSierra Wireless, Inc.\r\n\r\nOK\r\n", "Sierra Wireless"},
      {1, "at+gmm\r\nMC7700\r\nOK\r\n", "MC7700"},
      {DIAG_CELL_SIGNAL, "at+csq\r\n+CSQ: 99,99\r\nOK\r\n", "0 / 5"},
      {DIAG_CELL_SIGNAL, "at+csq\r\n+CSQ: 31,99\r\nOK\r\n", "5 / 5"},
      {DIAG_CELL_SIGNAL, "at+csq\r\n+CSQ: 15,99\r\nOK\r\n", "3 / 5"},
      {DIAG_CELL_SIGNAL, "at+csq\r\n+CSQ: 1,0\r\nOK\r\n", "1 / 5"},
      {3, "at+gsn\r\n356938035643809\r\nOK\r\n", "356938035643809"},
      {DIAG_CELL_BATTERY, "at+cbc\r\n+CBC: 0,85,4100\r\nOK\r\n", "85  percent"},
      {DIAG_CELL_ROAMING, "at+cgreg?\r\n+CGREG: 0,5\r\nOK\r\n", "Yes"},
      {DIAG_CELL_ROAMING, "at+cgreg?\r\n+CGREG: 0,1\r\nOK\r\n", "No"},
      {DIAG_CELL_ICCID, "at!iccid?\r\n!ICCID: 89014104243251698765\r\nOK\r\n", "89014104243251698765"},
      {DIAG_CELL_SUBSCRIBER, "at+cnum\r\n+CNUM: \"15551234567\",129\r\nOK\r\n", "15551234567"},
      {DIAG_CELL_SUBSCRIBER, "at+cnum\r\n+CNUM: \"Line 1\",\"+15551234567\",145\r\nOK\r\n", "+15551234567"},
      {DIAG_CELL_SUBSCRIBER, "at+cnum\r\nOK\r\n", "Not stored on SIM"},
      {DIAG_CELL_SUBSCRIBER, "at+cnum\r\n+CNUM: \"\",\"5551\"\r\nOK\r\n", "Not stored on SIM"},
      {0, "at+gmi\r\n", ""},
  };
  for (const Case& c : cases) {
    char out[DIAG_CELL_ANSWER];
    OnlineCellAnswer(c.question, c.reply, out, sizeof out);
    EXPECT_STREQ(out, c.shown) << c.reply;
  }
}

TEST_F(DiagOnline, TheCellPageAsksOneQuestionAFrameAndShowsFailures) {
  // With the modem closed the page says so and sends nothing, which is why the count in the loop
  // below starts from zero.
  Enter(DIAG_PG_CELL_DETAILS);
  Draw();
  EXPECT_NE(Drawn(" Modem Not Found"), nullptr);
  N().modemOpen = true;
  N().answers["at+csq\r"] = "at+csq\r\n+CSQ: 15,99\r\nOK\r\n";
  // The reply holds a colour tag and a control character. The page must show the tag as plain
  // characters and drop the control character.
  N().answers["at+gmi\r"] = "at+gmi\r\nAcme<c 0xFF0000>\x07\r\nOK\r\n";
  N().failing = {"at!iccid?\r"};
  for (int frame = 0; frame < 8; frame++) {
    Draw();
    EXPECT_EQ(int(N().sent.size()), frame + 1);
  }
  // The eighth frame sends the last question and still shows the waiting text. Only the ninth
  // draw, which sends nothing more, shows the answers.
  EXPECT_NE(Find("Collecting Data... "), nullptr);
  Draw();
  ASSERT_EQ(N().sent.size(), 8u);
  for (int i = 0; i < DIAG_CELL_QUESTIONS; i++) EXPECT_EQ(N().sent[size_t(i)], OnlineCellQuestions()[i].command);
  EXPECT_EQ(Find("Collecting"), nullptr);
  const Text* signal = Find("3 / 5");
  ASSERT_NE(signal, nullptr);
  EXPECT_NEAR(signal->y, 28.0f / 48, 1e-4);
  EXPECT_NE(Find("<t>:  Acme<c 0xFF0000></t>"), nullptr);
  // One question was set to fail, the one for the ICCID. Its row says Fail and the red hint about
  // the SIM appears with it, while the other answers are shown as usual.
  EXPECT_NE(Find("<t>:  Fail</t>"), nullptr);
  const Text* hint = Find("Make  sure  SIM");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->colour, uint32_t(DIAG_RED));
  ASSERT_NE(Drawn("Manufacturer"), nullptr);
  EXPECT_EQ(Drawn("Manufacturer")->colour, 0xFFFF00u);
  // Select forgets the answers: the next visit asks again.
  Event(DIAG_EV_SELECT);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_ONLINE_MENU));
  Enter(DIAG_PG_CELL_DETAILS);
  Draw();
  // Eight questions from the first visit and one from the first frame of the second.
  EXPECT_EQ(N().sent.size(), 9u);
}

// The mode word counts only while the last connection is at most a week old: at exactly 7 days
// word 2 still answers to 2, but at 8 days the mode is 0 whatever the word says. Within the week a
// word of 1 answers to 3 and not to 0; the words 0, 2 and 3 answer to themselves.
TEST_F(DiagOnline, OnlineModeFollowsTheModeWordWithinAWeekOfAConnection) {
  const int64_t day = 86400;
  struct Case {
    int64_t age;  // of the last successful database connection
    int word;
    int asked;
    int result;
  } cases[] = {
      {8 * day, 1, 0, 1}, {8 * day, 3, 3, 0}, {day, 0, 0, 1}, {day, 1, 0, 0}, {day, 1, 3, 1},
      {day, 2, 2, 1},     {day, 2, 3, 0},     {day, 3, 3, 1}, {day, 3, 1, 0}, {7 * day, 2, 2, 1},
  };
  for (const Case& c : cases) {
    N().stats.lastDbConnect = R().utc - c.age;
    N().mode = c.word;
    EXPECT_EQ(NetOnlineModeIs(c.asked), c.result) << c.age / day << " days, word " << c.word << ", asked " << c.asked;
  }
}

class DiagCoinViewer : public DiagOnline {
 protected:
  // Writes one month's audit file with a two-digit month, so January 2026 becomes "2026-01.txt".
  // Binary mode keeps the "\r\n" as written on every platform. The extra text goes last and gets
  // no line end of its own.
  void Month(int year, int month, int lines, const std::string& extra = "") {
    std::string path = root.path() + "/ordwynuser/coinaud/" + std::to_string(year) + "-" +
                       (month < 10 ? "0" : "") + std::to_string(month) + ".txt";
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    for (int i = 0; i < lines; i++) f << "PAY" << i << " 1 0.25 0 USD 2026-01-01\r\n";
    f << extra;
  }
};

TEST_F(DiagCoinViewer, VolumeDownInJanuaryOpensThePreviousDecember) {
  Month(2025, 12, 25);
  Enter(DIAG_PG_SHOW_COIN_MESS);
  Draw();
  // The fixture's clock stands at the start of January 2026, so the viewer opens on that month. It
  // has no file, which shows as a last page of -1.
  int month, year, page, last;
  OnlineCoinAuditView(&month, &year, &page, &last);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(year, 2026);
  EXPECT_EQ(last, -1);
  EXPECT_NE(Drawn("No records available."), nullptr);
  // Here the volume keys change the month, while the next test turns pages with the previous and
  // next events.
  Key('v');
  Draw();
  OnlineCoinAuditView(&month, &year, &page, &last);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(year, 2025);
  EXPECT_EQ(last, 2);  // 25 lines: three pages
  EXPECT_NE(Find("12 - 2025"), nullptr);
  EXPECT_NE(Find("PAY0 1 0.25"), nullptr);
  // Twelve lines make a page, so PAY0 to PAY11 are on the first, and 25 lines need page indexes 0
  // to 2.
  EXPECT_NE(Find("PAY11 "), nullptr);
  EXPECT_EQ(Find("PAY12 "), nullptr);
  Key('V');
  Draw();
  // Null is accepted for the values the caller does not want.
  OnlineCoinAuditView(&month, &year, nullptr, nullptr);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(year, 2026);
}

TEST_F(DiagCoinViewer, PagesStopAtTheEndsAndALastLineWithoutItsEndShowsLiterally) {
  // The 24 full lines fill two pages exactly, so the unfinished line must count as the 25th and
  // stand alone on a third page. Dropping it would leave "Page 1 of 2".
  Month(2026, 1, 24, "<c 0xFF0000>tail");
  Enter(DIAG_PG_SHOW_COIN_MESS);
  Draw();
  EXPECT_NE(Find("Page 1 of 3"), nullptr);
  Event(DIAG_EV_PREVIOUS);
  Draw();
  EXPECT_NE(Find("Page 1 of 3"), nullptr);
  // Two steps reach the last page; the third shows that the viewer stops there and does not wrap.
  Event(DIAG_EV_NEXT);
  Event(DIAG_EV_NEXT);
  Event(DIAG_EV_NEXT);
  Draw();
  EXPECT_NE(Find("Page 3 of 3"), nullptr);
  const Text* tail = Find("tail");
  ASSERT_NE(tail, nullptr);
  EXPECT_NE(tail->text.find("<t><c 0xFF0000>tail</t>"), std::string::npos) << tail->text;
  // None of the full lines may spill over onto the last page.
  EXPECT_EQ(CountOf("PAY"), 0);
  Event(DIAG_EV_SELECT);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_VIEW_ONLINE_DBG_DETAILS));
}

TEST_F(DiagOnline, ConnectionDetailsFillOncePerEntryAndShowTheTimes) {
  snprintf(N().conn.description, sizeof N().conn.description, "%s", "Ethernet");
  // The lowest byte comes first: C0 is 192, A8 is 168, 01 is 1 and 0A is 10. The mask reads the
  // same way as 255.255.255.0.
  N().conn.address = 0x0A01A8C0;  // 192.168.1.10 in memory order
  N().conn.netmask = 0x00FFFFFF;
  snprintf(N().conn.gateway, sizeof N().conn.gateway, "%s", "192.168.1.1");
  N().conn.dbSessions = 2;
  N().conn.queued = 7;
  N().stats.lastDbConnect = 1767225600;
  Enter(DIAG_PG_CONN_DETAILS);
  Draw();
  Draw();
  // Two draws but one fill: the details are fetched for the visit and not for each frame.
  EXPECT_EQ(N().connFills, 1);
  EXPECT_NE(Drawn("192.168.1.10"), nullptr);
  EXPECT_NE(Drawn("255.255.255.0"), nullptr);
  EXPECT_NE(Find("<t>Ethernet</t>"), nullptr);
  EXPECT_NE(Drawn("7"), nullptr);
  const Text* mac = Drawn("CONNECTION TYPE:");
  ASSERT_NE(mac, nullptr);
  EXPECT_EQ(mac->colour, uint32_t(DIAG_TITLE));
  EXPECT_NE(Drawn("Thu Jan  1 00:00:00 2026"), nullptr);
  // Only the database connection time was set. The times left at zero show as Never and not as a
  // date in 1970.
  EXPECT_EQ(CountOf("Never"), 4);
  Event(DIAG_EV_NEXT);  // the only item: the cursor stays, the cue plays
  EXPECT_EQ(Count("diag_MenuDown"), 1);
  Event(DIAG_EV_SELECT);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_ONLINE_MENU));
  Enter(DIAG_PG_CONN_DETAILS);
  Draw();
  // Leaving and entering again must fetch anew, or the page would keep showing old details.
  EXPECT_EQ(N().connFills, 2);
}

TEST_F(DiagOnline, TheServerRefreshRunsOnceAndShowsDotsMeanwhile) {
  snprintf(N().servers.dbHost, sizeof N().servers.dbHost, "%s", "games.example");
  snprintf(N().servers.dbAddress, sizeof N().servers.dbAddress, "%s", "10.0.0.5");
  N().servers.dbPort = 3306;
  Enter(DIAG_PG_SERVER_DETAILS);
  Draw();
  EXPECT_NE(Find("<t>games.example\n10.0.0.5\n3306</t>"), nullptr);
  ASSERT_EQ(Point("REF_SERVER_INFO"), 1);
  Event(DIAG_EV_SELECT);
  // The second select comes while the first refresh is still waiting to run, and must not start
  // another. The count of 1 after the schedule proves it.
  Event(DIAG_EV_SELECT);
  ASSERT_NE(ProcFindById(DIAG_SERVER_INFO_PROC_ID), nullptr);
  EXPECT_EQ(OnlineServerInfoDone(), 0);
  Draw();
  EXPECT_EQ(Find("games.example"), nullptr);
  // While the refresh is under way, dots stand in place of the old server values, so that these
  // are not taken for new ones.
  EXPECT_EQ(CountOf(".\n.\n."), 2);
  ProcSchedule();
  EXPECT_EQ(N().refreshes, 1);
  // The process is killed and not left to finish. The done mark must come back on that way out
  // too, or the page would go on waiting for a refresh that no longer exists.
  int32_t kill[2] = {0xFFFF, DIAG_SERVER_INFO_PROC_ID};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(kill));
  ProcSchedule();
  ProcFreeDead();
  EXPECT_EQ(OnlineServerInfoDone(), 1);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_SERVER_DETAILS));
}

// The answer YES returns to the task page with a message that names the request. The counts after
// the loop are checked across all three pages, so a confirmation that also set off another page's
// work would show up.
TEST_F(DiagOnline, TaskConfirmationsQueueTheirWorkAndSayWhatWasAsked) {
  struct Case {
    int page;
    const wchar_t* message;
  } cases[] = {
      {DIAG_PG_SURE_ADS, L"REQUESTED"},
      {DIAG_PG_SURE_AD_FILES, L"AD GRAPHICS REQUESTED"},
      {DIAG_PG_CACHE_PURGE_CONFIRM, L"QUERY CACHE PURGED"},
  };
  for (const Case& c : cases) {
    Enter(c.page);
    ASSERT_EQ(Point("YES"), 1);
    Event(DIAG_EV_SELECT);
    EXPECT_EQ(Current(), DiagPage(DIAG_PG_ONLINE_DBG_TASKS));
    EXPECT_STREQ(DiagGetState()->diagMessage, c.message);
    EXPECT_EQ(DiagGetState()->diagMessageFrames, DIAG_MESSAGE_FRAMES_CHANGE);
  }
  EXPECT_EQ(N().adRequests, std::vector<int>{86400});
  EXPECT_EQ(N().adDownloads, 1);
  EXPECT_EQ(N().purges, 1);
}

TEST_F(DiagOnline, TheBranchMenusLeadToEveryStatusPage) {
  Enter(DIAG_PG_ONLINE_MENU);
  Draw();
  std::vector<std::string> shown = Shown();
  for (const char* label : {"EXIT", "CONN_DETAILS", "CELL_DETAILS", "ONLINE_DBG_MENU"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), label), shown.end()) << label;
  Enter(DIAG_PG_VIEW_ONLINE_DBG_DETAILS);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"EXIT", "SERVER_DETAILS", "CERT_DETAILS", "MESSAGE_DETAILS",
                                               "QUERY_CACHE_DETAILS", "SHOW_COIN_MESS"}));
  Enter(DIAG_PG_ONLINE_MSG_DETAILS);
  // Set after the page is entered, so the draw has to read the statistics itself and not rely on a
  // copy from the entry.
  N().stats.messages = 12;
  // More microseconds than 32 bits can hold (about 4.29 billion), so the value must stay 64 bits
  // wide until it is divided by 1000 into 4500000 ms.
  N().stats.avgQueryUs = 4500000000LL;
  N().stats.lastQuery = 1767225600;
  Draw();
  EXPECT_NE(Drawn("  Total Messages: 12"), nullptr);
  EXPECT_NE(Drawn("  Avg Query Time: 4500000 ms"), nullptr);
  EXPECT_NE(Drawn("  Last Successful Query: Thu Jan  1 00:00:00 2026"), nullptr);
  EXPECT_NE(Drawn("  Last Failed Query: Never"), nullptr);
}

}  // namespace
