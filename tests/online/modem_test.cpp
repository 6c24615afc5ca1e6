// The cellular modem's driver and client layer, against the simulated modem on a pseudo-terminal
// under a temporary root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/dlist.h"
#include "core/clock.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_attract.h"
#include "modem_sim.h"
#include "online/links/modem.h"
#include "online/online.h"
#include "operator/diag_online.h"
#include "operator/operator.h"
#include "support/testroot.h"

namespace {

constexpr int kWaitMs = 20000;  // generous: the machine may be busy

struct Seen {
  int kind;
  std::string text;
};
std::vector<Seen> g_seen;
void Record(int kind, const char* text, int length) { g_seen.push_back({kind, std::string(text, size_t(length))}); }

int Op(int op, const void* data = nullptr, int length = 0) {
  ModemRequest r = {op, data, length};
  return ModemOp(&r);
}
int Send(const std::string& s) { return Op(MODEMOP_SEND, s.data(), int(s.size())); }
void SetHandler(ModemResultFn fn) { ASSERT_EQ(Op(MODEMOP_SETHANDLER, reinterpret_cast<const void*>(fn)), 0); }

std::vector<ModemReply> Listed() {
  std::vector<ModemReply> out;
  for (DListNode* n = ModemReplyList()->first; n; n = n->next) out.push_back(*static_cast<ModemReply*>(n->data));
  return out;
}

class ModemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    NetModemStop();
  }
  void TearDown() override {
    NetModemStop();
    if (sim_) ModemSimDestroy(sim_);
    GameSetHooks(nullptr);
    GameAttractSetHooks(nullptr);
  }
  // The simulator first (threaded unless told), then the driver, which opens it at once.
  void StartWithSim(bool threaded = true) {
    sim_ = ModemSimCreate(root_.path().c_str());
    ASSERT_NE(sim_, nullptr);
    if (threaded) ModemSimStart(sim_);
    ASSERT_EQ(NetModemStart(), 0);
    ASSERT_EQ(Op(MODEMOP_ISOPEN), 0);
  }
  // Polls the driver (and a simulator without its thread) until the condition holds.
  template <typename F>
  bool PollUntil(F done, bool pump = false) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      EXPECT_EQ(NetModemLoop(), 0);
      if (pump) ModemSimPump(sim_);
      if (ModemGetStatus().retryCountdown == 0) usleep(200);
    }
    return true;
  }
  qtest::TempRoot root_;
  ModemSim* sim_ = nullptr;
  std::error_code ec_;
};

TEST_F(ModemTest, OperationsAndTheirAnswersWithAndWithoutAContext) {
  char small[3] = "xx", big[16];
  EXPECT_EQ(Op(MODEMOP_VERSION, small, sizeof small), 0);
  EXPECT_STREQ(small, "1a");
  EXPECT_EQ(Op(MODEMOP_VERSION, big, sizeof big), 0);
  EXPECT_STREQ(big, "1a R");
  struct Case {
    int op;
    int without, with;  // without a context; with one and no device
  } cases[] = {
      {MODEMOP_SETHANDLER, MODEM_NO_CONTEXT, MODEM_OK}, {MODEMOP_SEND, MODEM_NO_CONTEXT, MODEM_OK},
      {MODEMOP_ISOPEN, MODEM_NO_CONTEXT, MODEM_NOT_OPEN}, {MODEMOP_RESET, MODEM_BAD_OP, MODEM_BAD_OP},
      {-1, MODEM_BAD_OP, MODEM_BAD_OP},
  };
  for (const Case& c : cases) EXPECT_EQ(Op(c.op, "at\r", 3), c.without) << c.op;
  EXPECT_EQ(ModemLoop(), MODEM_NO_CONTEXT);
  EXPECT_EQ(NetModemLoop(), 0);  // silent without a context
  ASSERT_EQ(NetModemStart(), 0);
  for (const Case& c : cases) EXPECT_EQ(Op(c.op, "at\r", 3), c.with) << c.op;
  EXPECT_EQ(CellSigStrengthStart([](int) {}), 0);  // not open: no question
}

// A full send ring refuses the whole command and keeps what it held; what it held goes out in
// order at the next polls, across the ring's end.
TEST_F(ModemTest, AFullSendRingRefusesTheCommandAndLosesNothingHeld) {
  StartWithSim();
  std::string fill;
  for (int i = 0; i < 85; i++) fill += "at\r";  // 255 bytes
  ASSERT_EQ(Send(fill), 0);
  EXPECT_EQ(Send("at+gsn\r"), MODEM_SEND_FULL);
  EXPECT_EQ(ModemGetStatus().txHeld, 255);
  EXPECT_EQ(Send("\r"), 0);
  EXPECT_EQ(ModemGetStatus().txHeld, MODEM_TX_SIZE);
  EXPECT_EQ(Send("\r"), MODEM_SEND_FULL);
  ASSERT_TRUE(PollUntil([&] { return ModemSimCommands(sim_).size() == 86; }));
  EXPECT_EQ(ModemGetStatus().txHeld, 0);
  EXPECT_EQ(ModemGetStatus().errorFlags, 0u);
  // Two batches of 196 bytes: the second wraps at 256.
  std::string batch;
  for (int i = 0; i < 28; i++) batch += "at+gmi\r";
  for (int round = 0; round < 2; round++) {
    ASSERT_EQ(Send(batch), 0);
    size_t want = 86 + 28 * size_t(round + 1);
    ASSERT_TRUE(PollUntil([&] { return ModemSimCommands(sim_).size() == want; }));
  }
  std::vector<std::string> got = ModemSimCommands(sim_);
  EXPECT_EQ(got[84], "at");
  EXPECT_EQ(got[85], "");
  for (size_t i = 86; i < got.size(); i++) ASSERT_EQ(got[i], "at+gmi") << i;
}

// An answer whose bytes come over several reads is handed out whole, by itself, once its final
// line has arrived, wherever the reads split it.
TEST_F(ModemTest, AnAnswerSplitOverReadsIsHandedOutWholeOnceItsFinalLineArrives) {
  const std::string csq = "at+csq\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n";
  const int ok = int(csq.find("OK"));
  struct Case {
    const char* name;
    int split;  // where the simulator splits its answer; -1 for one write
  } cases[] = {
      {"in one write", -1},
      {"split in the values", 12},
      {"split before OK", ok},
      {"split inside the line break before OK", ok - 1},
      {"split inside OK", ok + 1},
      {"split before the final line feed", int(csq.size()) - 1},
  };
  StartWithSim(false);
  SetHandler(Record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen.clear();
    ModemSimSplitNext(sim_, c.split);
    ASSERT_EQ(Send("at+csq\r"), 0);
    if (c.split >= 0) {
      ASSERT_TRUE(PollUntil([&] { return ModemGetStatus().rxHeld == c.split; }, true));
      EXPECT_TRUE(g_seen.empty());
    }
    ASSERT_TRUE(PollUntil([&] { return !g_seen.empty(); }, true));
    for (int i = 0; i < 20; i++) NetModemLoop();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].kind, MODEM_KIND_OK);
    EXPECT_EQ(g_seen[0].text, csq);
    EXPECT_EQ(ModemGetStatus().rxHeld, 0);
  }
  // Three bytes a write, each read before the next.
  g_seen.clear();
  const std::string gmi = "at+gmi\r\r\nSierra Wireless, Incorporated\r\n\r\nOK\r\n";
  for (size_t at = 0; at < gmi.size(); at += 3) {
    ASSERT_EQ(ModemSimSendRaw(sim_, gmi.substr(at, 3)), 0);
    ASSERT_TRUE(PollUntil([&] { return ModemGetStatus().rxHeld == int(at + 3) || !g_seen.empty(); }));
    if (at + 3 < gmi.size()) ASSERT_TRUE(g_seen.empty()) << at;
  }
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].text, gmi);
}

// The final lines the modem ends a reply with, and the kind each gives; a line that only holds
// such a word among others does not end the reply.
TEST_F(ModemTest, EachFinalResultLineEndsAReplyWithItsKind) {
  struct Case {
    const char* bytes;
    int kind;
    const char* text;  // the reply handed out
  } cases[] = {
      {"\r\nOK\r\n", MODEM_KIND_OK, "\r\nOK\r\n"},
      {"at+cook\r\r\nERROR\r\n", MODEM_KIND_ERROR, "at+cook\r\r\nERROR\r\n"},  // by the final line
      {"\r\n+CME ERROR: 10\r\n", MODEM_KIND_ERROR, "\r\n+CME ERROR: 10\r\n"},
      {"\r\n+CMS ERROR: 500\r\n", MODEM_KIND_ERROR, "\r\n+CMS ERROR: 500\r\n"},
      {"\r\nNO CARRIER\r\n", MODEM_KIND_OTHER, "\r\nNO CARRIER\r\n"},
      {"\r\nCONNECT 115200\r\n", MODEM_KIND_OTHER, "\r\nCONNECT 115200\r\n"},
      {"\r\nCONNECT\r\n", MODEM_KIND_OTHER, "\r\nCONNECT\r\n"},
      {"\r\nBUSY\r\n", MODEM_KIND_OTHER, "\r\nBUSY\r\n"},
      {"\r\nNO ANSWER\r\n", MODEM_KIND_OTHER, "\r\nNO ANSWER\r\n"},
      {"\r\n+COPS: 0,0,\"OK\"\r\nOKAY\r\nCONNECTED\r\n OK\r\nOK\r\n", MODEM_KIND_OK,
       "\r\n+COPS: 0,0,\"OK\"\r\nOKAY\r\nCONNECTED\r\n OK\r\nOK\r\n"},
  };
  StartWithSim();
  SetHandler(Record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    g_seen.clear();
    ASSERT_EQ(ModemSimSendRaw(sim_, c.bytes), 0);
    ASSERT_TRUE(PollUntil([] { return !g_seen.empty(); }));
    EXPECT_EQ(g_seen[0].kind, c.kind);
    EXPECT_EQ(g_seen[0].text, c.text);
    EXPECT_EQ(ModemGetStatus().rxHeld, 0);
  }
}

// Two questions answered in one read: the start-up's identity question and the signal's, the
// first taker (the game's identity check, which hands the modem back with its answer) gets only
// its own answer and the second is listed.
TEST_F(ModemTest, TwoAnswersInOneReadGoToTheirTakersInOrder) {
  StartWithSim(false);
  NetInstallModemHooks();
  const GameHooks report = {.netReqSetImei = [](const char*) { return 0; }};
  GameSetHooks(&report);
  // Another valid identity than the one the other tests start from: the check reports changes.
  const char* imei = "490154203237526";
  ModemSimSetImei(sim_, imei);
  SetHandler(NetModemImeiCallback);
  ASSERT_EQ(Send("ati5\r"), 0);
  ASSERT_EQ(Send("at+csq\r"), 0);
  ASSERT_TRUE(PollUntil([] { return ModemGetStatus().txHeld == 0; }));
  // Both answered before the driver reads again: one read takes both.
  ASSERT_EQ(ModemSimPump(sim_), 2);
  ASSERT_TRUE(PollUntil([] { return ModemReplyList()->count > 0; }));
  EXPECT_STREQ(GameImeiText(), imei);
  ASSERT_EQ(ModemReplyList()->count, 1);
  EXPECT_STREQ(Listed()[0].text, "at+csq\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
  EXPECT_EQ(ModemHandler(), ModemResultCallback);
  // Three replies in one write of the modem's, all listed in order.
  const std::string three = "at\r\r\nOK\r\nat+xyz\r\r\nERROR\r\nat+gmm\r\r\nMC8775\r\n\r\nOK\r\n";
  ModemReplyListClear();
  ASSERT_EQ(ModemSimSendRaw(sim_, three), 0);
  ASSERT_TRUE(PollUntil([] { return ModemReplyList()->count == 3; }));
  std::vector<ModemReply> got = Listed();
  EXPECT_STREQ(got[0].text, "at\r\r\nOK\r\n");
  EXPECT_EQ(got[1].outcome, MODEM_OUTCOME_ERROR);
  EXPECT_STREQ(got[1].text, "at+xyz\r\r\nERROR\r\n");
  EXPECT_STREQ(got[2].text, "at+gmm\r\r\nMC8775\r\n\r\nOK\r\n");
}

// Bytes between two answers that belong to no question (line noise, a stray line, a zero byte)
// are left out of the next answer, which starts at its echo; the earlier answer is untouched.
TEST_F(ModemTest, GarbageBetweenRepliesIsLeftOutOfTheNextAnswer) {
  std::vector<std::string> log;
  static std::vector<std::string>* sLog = &log;
  SysSetLogSink([](const char* line) { sLog->push_back(line); });
  StartWithSim(false);
  SetHandler(Record);
  const std::string gmi = "at+gmi\r\r\nSierra Wireless, Incorporated\r\n\r\nOK\r\n";
  const std::string csq = "at+csq\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n";
  const std::string garbage("\xff\x13~\r\nRING\r\n\r\n\0xq", 16);  // the zero byte is not kept
  ASSERT_EQ(Send("at+gmi\r"), 0);
  ASSERT_TRUE(PollUntil([] { return ModemGetStatus().txHeld == 0; }));
  ASSERT_EQ(ModemSimPump(sim_), 1);
  ASSERT_EQ(ModemSimSendRaw(sim_, garbage), 0);
  ASSERT_TRUE(PollUntil([] { return !g_seen.empty(); }));
  ASSERT_EQ(Send("at+csq\r"), 0);
  ASSERT_TRUE(PollUntil([] { return g_seen.size() == 2; }, true));
  SysSetLogSink(nullptr);
  EXPECT_EQ(g_seen[0].text, gmi);
  EXPECT_EQ(g_seen[1].text, csq);
  EXPECT_EQ(g_seen[1].kind, MODEM_KIND_OK);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("15 stray bytes"), std::string::npos) << log[0];
}

// A reply that passes the driver's buffer is dropped whole with a log line (its middle, its
// ending, and an overlong line's tail that reads like a final line); the next reply is whole.
TEST_F(ModemTest, AReplyOverTheBufferIsDroppedWithALogLine) {
  std::string lines, longLine(5000, 'a');
  for (int i = 0; i < 100; i++) lines += "+X: " + std::string(44, char('a' + i % 26)) + "\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"many lines", "at+x\r" + lines + "\r\nOK\r\n"},
      {"one long line", longLine + "\r\nOK\r\n"},
      {"a long line ending in OK", longLine + "OK\r\n" + "\r\nERROR\r\n"},
  };
  std::vector<std::string> log;
  static std::vector<std::string>* sLog = &log;
  SysSetLogSink([](const char* line) { sLog->push_back(line); });
  StartWithSim();
  SetHandler(Record);
  const std::string gmm = "at+gmm\r\r\nMC8775\r\n\r\nOK\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen.clear();
    log.clear();
    ASSERT_EQ(ModemSimSendRaw(sim_, c.bytes), 0);
    ASSERT_EQ(Send("at+gmm\r"), 0);
    ASSERT_TRUE(PollUntil([] { return !g_seen.empty(); }));
    for (int i = 0; i < 20; i++) NetModemLoop();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].text, gmm);
    EXPECT_EQ(log, std::vector<std::string>{"Modem: a reply over 4095 bytes dropped\n"});
    EXPECT_EQ(ModemGetStatus().overflowFlags & MODEM_OVERFLOW_RX, MODEM_OVERFLOW_RX);
    EXPECT_EQ(ModemGetStatus().rxHeld, 0);
  }
  SysSetLogSink(nullptr);
}

// Unplugged, the port closes and is tried again after 2400 polls; the reopened port starts with
// empty rings, so a command queued meanwhile is not sent to the fresh line.
TEST_F(ModemTest, UnpluggedTheModemIsRetriedEvery2400Polls) {
  StartWithSim();
  ModemSimUnplug(sim_);
  ASSERT_TRUE(PollUntil([] { return Op(MODEMOP_ISOPEN) == MODEM_NOT_OPEN; }));
  EXPECT_EQ(ModemGetStatus().retryCountdown, MODEM_RETRY_POLLS);
  EXPECT_EQ(CellSigStrengthStart([](int) {}), 0);
  ASSERT_EQ(Send("at+gsn\r"), 0);
  // Still unplugged when the countdown ends: the open fails and the countdown starts again.
  for (int i = 0; i < MODEM_RETRY_POLLS + 1; i++) NetModemLoop();
  EXPECT_EQ(Op(MODEMOP_ISOPEN), MODEM_NOT_OPEN);
  EXPECT_EQ(ModemGetStatus().retryCountdown, MODEM_RETRY_POLLS);
  ASSERT_EQ(ModemSimPlug(sim_), 0);
  for (int i = 0; i < MODEM_RETRY_POLLS; i++) NetModemLoop();
  EXPECT_EQ(Op(MODEMOP_ISOPEN), MODEM_NOT_OPEN);
  NetModemLoop();
  EXPECT_EQ(Op(MODEMOP_ISOPEN), MODEM_OK);
  EXPECT_EQ(ModemGetStatus().txHeld, 0);
  ASSERT_EQ(Send("at+gsn\r"), 0);
  ASSERT_TRUE(PollUntil([&] { return ModemSimCommands(sim_).size() == 1 && ModemReplyList()->count == 1; }));
  EXPECT_EQ(ModemSimCommands(sim_)[0], "at+gsn");
  EXPECT_EQ(std::string(Listed()[0].text), std::string("at+gsn\r\r\n") + kModemSimImei + "\r\n\r\nOK\r\n");
}

// The menu's eight questions through the operator page's hooks: each answered and listed in
// order, the cuts of each reply, the page's answers, and a refused one flagged as failed.
TEST_F(ModemTest, TheMenusEightQuestionsAreAnsweredAndCut) {
  struct Case {
    const char* command;
    const char* pattern;
    char end;
    const char* cut;
    const char* shown;  // by the page
  } cases[] = {
      {"at+gmi\r", "l", '\r', "Sierra Wireless, Incorporated", "Sierra Wireless"},
      {"at+gmm\r", "l", '\r', "MC8775", "MC8775"},
      {"at+csq\r", "lw", ',', "17", "3 / 5"},
      {"at+gsn\r", "l", '\r', kModemSimImei, kModemSimImei},
      {"at+cbc\r", "lw,", ',', "80", "80  percent"},
      {"at+cgreg?\r", "lw,", '\r', "1", "No"},
      {"at!iccid?\r", "lw", '\r', "89014103211118510720", "89014103211118510720"},
      {"at+cnum\r", "lw\"\"\"", '"', "+15551234567", "+15551234567"},
  };
  StartWithSim();
  NetInstallModemHooks();
  const DiagHooks& h = *DiagGetHooks();
  EXPECT_EQ(h.modemIsOpen(), 1);
  ModemSimFail(sim_, "at+cbc", true);
  for (const Case& c : cases) {
    int before = h.modemReplyCount();
    ASSERT_EQ(h.modemSend(c.command, int(strlen(c.command))), 0);
    ASSERT_TRUE(PollUntil([&] { return h.modemReplyCount() == before + 1; })) << c.command;
  }
  ASSERT_EQ(h.modemReplyCount(), 8);
  for (int i = 0; i < 8; i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.command);
    char reply[DIAG_CELL_REPLY], shown[DIAG_CELL_ANSWER];
    int rc = h.modemReply(i, reply, sizeof reply);
    if (!strcmp(c.command, "at+cbc\r")) {
      EXPECT_EQ(rc, DIAG_MODEM_FAILED);
      EXPECT_EQ(Listed()[size_t(i)].outcome, MODEM_OUTCOME_ERROR);
      continue;
    }
    ASSERT_EQ(rc, 0);
    OnlineCellAnswer(i, reply, shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown);
    ModemReply r = Listed()[size_t(i)];
    EXPECT_EQ(r.outcome, MODEM_OUTCOME_OK);
    EXPECT_EQ(ModemReplyCut(&r, c.pattern, c.end), 1);
    EXPECT_STREQ(r.text, c.cut);
  }
  // The answer of a healthy battery question, cut as the page does.
  ModemSimFail(sim_, "at+cbc", false);
  h.modemClearReplies();
  EXPECT_EQ(h.modemReplyCount(), 0);
  ASSERT_EQ(h.modemSend("at+cbc\r", 7), 0);
  ASSERT_TRUE(PollUntil([&] { return h.modemReplyCount() == 1; }));
  ModemReply r = Listed()[0];
  EXPECT_EQ(ModemReplyCut(&r, "lw,", ','), 1);
  EXPECT_STREQ(r.text, "80");
  char small[2];
  EXPECT_EQ(h.modemReply(0, small, sizeof small), 0);  // cut to the buffer
  EXPECT_STREQ(small, "8");
  EXPECT_EQ(h.modemReply(1, small, sizeof small), -1);
}

TEST(ModemReplyText, CutsOfAReply) {
  struct Case {
    const char* text;
    const char* pattern;
    char end;
    int result;
    const char* after;
  } cases[] = {
      {"at+gmi\r\r\nSierra\r\n\r\nOK\r\n", "l", '\n', 1, "Sierra\r"},
      {"at+csq\r\r\n+CSQ: 17,99\r\n", "lw", ',', 1, "17"},
      {"no line feed", "l", '\n', -1, "no line feed"},       // nothing left: unchanged
      {"first\n\nOK", "l", '\n', -1, ""},                     // an empty cut
      {"first\nlast", "l", '\n', 1, "last"},                  // to the end of the text
      {"a\nb c,d", "lw,", '\n', 1, "d"},
      {"a\nb", "lww", '\n', -1, "a\nb"},                      // every step stops at the end
      {"x\n+CNUM: \"\",\"+1555\",129", "lw\"\"\"", '"', 1, "+1555"},
  };
  for (const Case& c : cases) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s", c.text);
    ModemReply r{buf, MODEM_OUTCOME_OK};
    EXPECT_EQ(ModemReplyCut(&r, c.pattern, c.end), c.result) << c.text << " / " << c.pattern;
    EXPECT_STREQ(r.text, c.after) << c.text << " / " << c.pattern;
  }
}

TEST(ModemReplyText, TheEchoLineIsDroppedAtItsFirstDifference) {
  struct Case {
    const char* text;
    int outcome;
    const char* after;
  } cases[] = {
      {"at+csq\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n", MODEM_OUTCOME_OK, "at+csq\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},  // command ends first
      {"at+csq\n+CSQ: 17,99\r\nOK\r\n", MODEM_OUTCOME_OK, "+CSQ: 17,99"},
      {"at+cs!\r\n+CSQ: 5,0\r\n", MODEM_OUTCOME_OK, "+CSQ: 5,0"},
      {"at+csq\n\r\nOK", MODEM_OUTCOME_OK, ""},              // an empty next line
      {"at+cx", MODEM_OUTCOME_OK, ""},                        // no next line
      {"at+c", MODEM_OUTCOME_OK, "at+c"},                     // the text ends first
      {"AT+CSQ\n+CSQ: 17,99\r\n", MODEM_OUTCOME_OK, "AT+CSQ\n+CSQ: 17,99\r\n"},  // another first letter
      {"at+csq\n+CSQ: 17,99\r\n", MODEM_OUTCOME_ERROR, "at+csq\n+CSQ: 17,99\r\n"},
  };
  for (const Case& c : cases) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s", c.text);
    ModemReply r{buf, c.outcome};
    ModemReplyDropEcho(&r, "at+csq\r");
    EXPECT_STREQ(r.text, c.after) << c.text;
  }
}

TEST(ModemReplyText, TheListTakesKindsOneToThreeWithTheirOutcomes) {
  ModemReplyListClear();
  const int kinds[] = {MODEM_KIND_OK, 0, MODEM_KIND_ERROR, 4, MODEM_KIND_OTHER};
  for (int k : kinds) ModemResultCallback(k, "at\r\r\nOK\r\n", 9);
  std::vector<ModemReply> got = Listed();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].outcome, MODEM_OUTCOME_OK);
  EXPECT_EQ(got[1].outcome, MODEM_OUTCOME_ERROR);
  EXPECT_EQ(got[2].outcome, MODEM_OUTCOME_OTHER);
  EXPECT_STREQ(got[0].text, "at\r\r\nOK\r\n");
  ModemReplyListClear();
}

// The signal-strength process on an injected clock: the answer's first number, or nothing once
// 5000 ms have passed.
uint64_t g_clockUs;
int FakeClock(int64_t* us) {
  *us = int64_t(g_clockUs);
  return 0;
}
std::vector<int> g_bars;
void Bars(int v) { g_bars.push_back(v); }

class ModemSig : public ModemTest {
 protected:
  void SetUp() override {
    ModemTest::SetUp();
    g_bars.clear();
    g_clockUs = 1800000000ull * 1000000;
    SysClockSetSource(FakeClock);
    SysClockInit();
    ASSERT_EQ(ProcInit(), 0);
  }
  void TearDown() override {
    ProcInit();
    SysClockSetSource(nullptr);
    SysClockInit();
    ModemTest::TearDown();
  }
  // Frames of 16 ms until the process has ended; the game time it took.
  uint64_t RunProcess() {
    uint64_t start = SysTimeMs();
    for (int frame = 0; frame < 1000 && ProcFindById(CELL_SIG_PROC_ID); frame++) {
      g_clockUs += 16000;
      NetModemLoop();
      ProcSchedule();
      ProcFreeDead();
    }
    return SysTimeMs() - start;
  }
};

TEST_F(ModemSig, TheAnswersFirstNumberReachesTheCallback) {
  StartWithSim();
  ModemResultCallback(MODEM_KIND_OK, "stale", 5);
  ASSERT_EQ(CellSigStrengthStart(Bars), 1);
  EXPECT_EQ(ModemReplyList()->count, 0);  // the list starts empty
  EXPECT_EQ(CellSigStrengthStart(Bars), 1);  // one process at a time
  ASSERT_TRUE(PollUntil([] { return ModemReplyList()->count == 1; }));
  RunProcess();
  EXPECT_EQ(g_bars, std::vector<int>{17});
  EXPECT_EQ(ModemReplyList()->count, 0);  // taken off the list
  EXPECT_EQ(ModemSimCommands(sim_), std::vector<std::string>{"at+csq"});
}

// A taker of an earlier question that hands the modem back with its answer (the start-up's
// identity check).
void TakeAndHandBack(int kind, const char* text, int length) {
  Record(kind, text, length);
  NetModemNext();
}

// Two answers in one read are one reply: the signal question is held back while an earlier
// question's taker waits, so that taker never gets the signal's answer inside its own.
TEST_F(ModemSig, TheQuestionWaitsUntilAnEarlierQuestionsTakerHandsTheModemBack) {
  StartWithSim();
  SetHandler(TakeAndHandBack);
  ASSERT_EQ(Send("ati5\r"), 0);
  ASSERT_EQ(CellSigStrengthStart(Bars), 1);
  ASSERT_TRUE(PollUntil([] { return !g_seen.empty(); }));
  EXPECT_EQ(ModemSimCommands(sim_), std::vector<std::string>{"ati5"});
  g_clockUs += 16000;
  ProcSchedule();  // the list takes answers again: the process asks
  ASSERT_TRUE(PollUntil([] { return ModemReplyList()->count == 1; }));
  RunProcess();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].text.find("+CSQ"), std::string::npos) << g_seen[0].text;
  EXPECT_EQ(g_bars, std::vector<int>{17});
  EXPECT_EQ(ModemSimCommands(sim_), (std::vector<std::string>{"ati5", "at+csq"}));
}

TEST_F(ModemSig, AnUnansweredOrRefusedQuestionEndsAfter5000msWithoutACall) {
  StartWithSim();
  struct Case {
    const char* name;
    bool silent;
  } cases[] = {{"unanswered", true}, {"refused", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModemSimSilent(sim_, "at+csq", c.silent);
    ModemSimFail(sim_, "at+csq", !c.silent);
    size_t asked = ModemSimCommands(sim_).size();
    ASSERT_EQ(CellSigStrengthStart(Bars), 1);
    ASSERT_TRUE(PollUntil([&] { return ModemSimCommands(sim_).size() == asked + 1; }));
    if (!c.silent) ASSERT_TRUE(PollUntil([] { return ModemReplyList()->count == 1; }));
    uint64_t took = RunProcess();
    EXPECT_FALSE(ProcFindById(CELL_SIG_PROC_ID));
    EXPECT_GE(took, uint64_t(CELL_SIG_WAIT_MS));
    EXPECT_LE(took, uint64_t(CELL_SIG_WAIT_MS + 16 * CELL_SIG_SLEEP_UNITS + 16));
    EXPECT_TRUE(g_bars.empty());
  }
}

// The start-up's identity question through the game's check, which then hands the modem back to
// the reply list.
std::vector<std::string> g_reported;
int ReportImei(const char* imei) {
  g_reported.push_back(imei);
  return 0;
}

TEST_F(ModemTest, TheIdentityAnswerGoesThroughTheGamesImeiCheck) {
  struct Case {
    const char* name;
    const char* imei;
    bool refused;
    const char* shown;
  } cases[] = {
      {"a valid IMEI", kModemSimImei, false, kModemSimImei},
      {"the last digit off", "490154203237519", false, "*490154203237519"},
      {"refused", kModemSimImei, true, "UNABLE TO READ IMEI"},
  };
  StartWithSim();
  NetInstallModemHooks();
  const GameHooks report = {.netReqSetImei = ReportImei};
  GameSetHooks(&report);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_reported.clear();
    ModemReplyListClear();
    ModemSimSetImei(sim_, c.imei);
    ModemSimFail(sim_, "ati5", c.refused);
    SetHandler(NetModemImeiCallback);
    ASSERT_EQ(Send("ati5\r"), 0);
    ASSERT_TRUE(PollUntil([] { return !g_reported.empty(); }));
    EXPECT_EQ(g_reported, std::vector<std::string>{c.shown});
    EXPECT_STREQ(GameImeiText(), c.shown);
    EXPECT_EQ(ModemReplyList()->count, 0);  // the game took the answer
    // Handed back: the next answer is listed.
    ASSERT_EQ(Send("at+csq\r"), 0);
    ASSERT_TRUE(PollUntil([] { return ModemReplyList()->count == 1; }));
  }
}

// The online layer's start opens the modem with the reply list's callback and installs the
// game's poll, hand-back and signal question; its end forgets the modem.
TEST_F(ModemTest, NetInitOpensTheModemAndInstallsItsHooksAndNetShutdownClosesIt) {
  sim_ = ModemSimCreate(root_.path().c_str());
  ASSERT_NE(sim_, nullptr);
  ModemSimStart(sim_);
  GameSetHooks(nullptr);
  GameAttractSetHooks(nullptr);
  ASSERT_EQ(NetInit(), 0);
  EXPECT_EQ(GameGetHooks()->netModemLoop, NetModemLoop);
  EXPECT_EQ(GameGetHooks()->modemNext, NetModemNext);
  EXPECT_EQ(GameAttract().cellSigStrengthStart, CellSigStrengthStart);
  EXPECT_EQ(Op(MODEMOP_ISOPEN), 0);
  ASSERT_EQ(Send("at\r"), 0);
  ASSERT_TRUE(PollUntil([] { return ModemReplyList()->count == 1; }));
  EXPECT_EQ(NetShutdown(), 0);
  EXPECT_EQ(Op(MODEMOP_ISOPEN), MODEM_NO_CONTEXT);
  EXPECT_EQ(ModemReplyList()->count, 0);
  DiagSetHooks(nullptr);
}

}  // namespace

namespace {

// The simulator's script lines, each seen through the driver.
TEST_F(ModemTest, TheSimulatorsScriptLines) {
  StartWithSim();
  SetHandler(Record);
  struct Case {
    const char* line;
    int result;
    const char* command;  // then sent, when given
    const char* reply;    // the reply handed out
  } cases[] = {
      {"# a comment", 0, nullptr, nullptr},
      {"imei 490154203237526", 0, "at+gsn\r", "at+gsn\r\r\n490154203237526\r\n\r\nOK\r\n"},
      {"csq 9 0", 0, "at+csq\r", "at+csq\r\r\n+CSQ: 9,0\r\n\r\nOK\r\n"},
      {"fail at+csq on", 0, "at+csq\r", "at+csq\r\r\nERROR\r\n"},
      {"fail at+csq off", 0, "at+csq\r", "at+csq\r\r\n+CSQ: 9,0\r\n\r\nOK\r\n"},
      {"echo off", 0, "at\r", "\r\nOK\r\n"},
      {"echo on", 0, "at+xyz\r", "at+xyz\r\r\nERROR\r\n"},  // an unknown command
      {"raw +CSQ: 3,0\\r\\nOK\\r\\n", 0, nullptr, "+CSQ: 3,0\r\nOK\r\n"},
      {"fail at+csq", -1, nullptr, nullptr},
      {"wait", -1, nullptr, nullptr},
      {"bogus 1 2", -1, nullptr, nullptr},
      {"quit", 1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    g_seen.clear();
    EXPECT_EQ(ModemSimScriptLine(sim_, c.line), c.result);
    if (c.command) ASSERT_EQ(Send(c.command), 0);
    if (!c.reply) continue;
    ASSERT_TRUE(PollUntil([] { return !g_seen.empty(); }));
    EXPECT_EQ(g_seen[0].text, c.reply);
  }
  // Silent: the question goes unanswered; unplug and plug through the script.
  EXPECT_EQ(ModemSimScriptLine(sim_, "silent at+gmi on"), 0);
  g_seen.clear();
  ASSERT_EQ(Send("at+gmi\r"), 0);
  ASSERT_TRUE(PollUntil([&] { return ModemSimCommands(sim_).back() == "at+gmi"; }));
  for (int i = 0; i < 50; i++) NetModemLoop();
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(ModemSimScriptLine(sim_, "unplug"), 0);
  ASSERT_TRUE(PollUntil([] { return Op(MODEMOP_ISOPEN) == MODEM_NOT_OPEN; }));
  EXPECT_EQ(ModemSimScriptLine(sim_, "plug"), 0);
  ASSERT_TRUE(PollUntil([] { return Op(MODEMOP_ISOPEN) == MODEM_OK; }));
}

// The tool itself: a modem under the root it is given, its script read, its commands logged.
TEST_F(ModemTest, TheModemsimToolAnswersUnderItsRootWithItsScript) {
  std::string script = root_.write("modem.script", "csq 23 99\n");
  std::string log = root_.path() + "/modem.log";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(QUENDLE_MODEMSIM, QUENDLE_MODEMSIM, root_.path().c_str(), "--script", script.c_str(), "--log",
          log.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_EQ(NetModemStart(), 0);
  SetHandler(Record);
  // Open once the tool has linked its line, then asked.
  EXPECT_TRUE(PollUntil([] { return Op(MODEMOP_ISOPEN) == MODEM_OK; }));
  ASSERT_EQ(Send("at+csq\r"), 0);
  EXPECT_TRUE(PollUntil([] { return !g_seen.empty(); }));
  if (!g_seen.empty()) EXPECT_EQ(g_seen[0].text, "at+csq\r\r\n+CSQ: 23,99\r\n\r\nOK\r\n");
  EXPECT_TRUE(PollUntil([&] { return qtest::ReadFile(log) == "at+csq\n"; }));
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(root_.path() + "/dev/sierra2", ec_));  // its link goes with it
}

}  // namespace
