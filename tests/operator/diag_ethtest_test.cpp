// ETH_TEST_PROGRESS over a recording system: what the test does to the cabinet and in which
// order (the interface taken with fixed argument lists, no shell), the verdicts over the counts a
// plug echoes, a failed set-up, leaving the page, and the real program start: arguments reach
// the program as given and the game does not wait for it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/proc.h"
#include "diag_fixture.h"
#include "operator/diag_online.h"

namespace {

using namespace diagtest;

constexpr int kFd = 41;

// An echo moves through two counters: FakeSend puts it in pending or late, FakeReceive takes one
// at a time out of pending, and RunTest moves the late ones over at the end of a frame.
struct FakeSystem {
  std::vector<std::string> calls;  // everything but the requests and looks
  int sends = 0, looks = 0;
  int openFd = kFd, prepareRc = 0;
  std::function<bool(int)> sendOk = [](int) { return true; };  // by request number
  int echoes = DIAG_ETH_PACKETS;  // the first requests that come back
  int lateFrom = DIAG_ETH_PACKETS;  // requests from this one come back only after a frame
  int pending = 0, late = 0;
  // Stays -1 until RunTest sees the first frame in which something was sent.
  int sendsAtFirstFrame = -1;
} gSys;

// The list must end in a null pointer, as for exec. Arguments are joined by single spaces, giving
// for instance "run killall -9 dhcpcd".
std::string Join(const char* const* argv) {
  std::string s = "run";
  for (; *argv; argv++) s += std::string(" ") + *argv;
  return s;
}
int FakeRun(const char* const* argv) { return gSys.calls.push_back(Join(argv)), 0; }
int FakeDown(const char* name) { return gSys.calls.push_back(std::string("down ") + name), 0; }
// Reads the bytes in memory order, so an address in network order prints correctly whatever the
// byte order of the machine.
std::string Dotted(uint32_t a) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&a);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}
int FakeUp(const char* name, uint32_t address, uint32_t mask) {
  gSys.calls.push_back(std::string("up ") + name + " " + Dotted(address) + " " + Dotted(mask));
  return 0;
}
int FakeOpen() { return gSys.calls.push_back("open"), gSys.openFd; }
// The call is recorded and the port filled in before prepareRc is returned, so a failed set-up
// shows in the log too.
int FakePrepare(int fd, const char* name, uint32_t target, DiagEthPort* port) {
  gSys.calls.push_back("prepare " + std::to_string(fd) + " " + name + " " + Dotted(target));
  *port = DiagEthPort{};
  port->fd = fd;
  snprintf(port->mac, sizeof port->mac, "02:00:00:00:00:01");
  port->source = target;
  return gSys.prepareRc;
}
// Refused requests use up a number but bring no echo. With request 500 refused and echoes at 1000,
// 999 are sent and 999 come back; with lateFrom at 990, requests 990 to 999 wait for the next
// frame.
int FakeSend(DiagEthPort*) {
  int n = gSys.sends++;
  if (!gSys.sendOk(n)) return 1;
  if (n < gSys.echoes) (n >= gSys.lateFrom ? gSys.late : gSys.pending)++;
  return 0;
}
// Returns 0 for one echo taken and -1 when nothing is waiting, so a caller can look until it gets
// -1.
int FakeReceive(DiagEthPort*) {
  gSys.looks++;
  if (gSys.pending > 0) return gSys.pending--, 0;
  return -1;
}
void FakeClose(int fd) { gSys.calls.push_back("close " + std::to_string(fd)); }

class DiagEthPage : public DiagTest {
 protected:
  uint32_t gameTime = 0;  // the processes' sleeps count in it, 16 a frame
  void SetUp() override {
    DiagTest::SetUp();
    gSys = FakeSystem{};
    Restart();
    OnlinePagesReset();
    DiagEthSystem s = {FakeRun, FakeDown, FakeUp, FakeOpen, FakePrepare, FakeSend, FakeReceive, FakeClose};
    DiagSetEthSystem(&s);
  }
  // The timebase points into this fixture, so it is taken away here, before the fixture and its
  // gameTime are destroyed.
  void TearDown() override {
    OnlinePagesReset();
    DiagSetEthSystem(nullptr);
    ProcInit();
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, 0);
    DiagTest::TearDown();
  }
  // ProcControl takes its argument as an integer, hence the cast of the address. Sleeping
  // processes wake only as the tests move gameTime on.
  void Restart() {
    ProcInit();
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, reinterpret_cast<intptr_t>(&gameTime));
  }
  // Frames of 16 ms until the test has finished (or a bound well past its 1200 settling frames).
  void RunTest() {
    for (int i = 0; i < 5000 && !DiagEthTestState()->finished; i++) {
      ProcSchedule();
      // Read right after the scheduler's pass, so it holds what a single frame sent.
      if (gSys.sends > 0 && gSys.sendsAtFirstFrame < 0) gSys.sendsAtFirstFrame = gSys.sends;
      // This has to come after the pass: the frame that sends a late request must not find its
      // echo yet.
      gSys.pending += gSys.late;  // what was late is in by the next frame
      gSys.late = 0;
      AdvanceMs(16);
      gameTime += 16;
    }
    Draw();
  }
  // Takes positions in units of a 64 by 48 screen. A wrong position is reported as a failure but
  // the text is still returned, so a null result means only that it was not drawn.
  const Text* At(const std::string& text, float x, float y) const {
    const Text* t = Drawn(text);
    if (!t) return nullptr;
    EXPECT_FLOAT_EQ(t->x, x / 64) << text;
    EXPECT_FLOAT_EQ(t->y, y / 48) << text;
    return t;
  }
};

TEST_F(DiagEthPage, TheInterfaceIsTakenThenAThousandRequestsGoOutAFrameEveryThirty) {
  Enter(DIAG_PG_ETH_TEST_PROGRESS);
  Draw();
  ASSERT_NE(ProcFindById(DIAG_ETH_PROC_ID), nullptr);
  EXPECT_NE(At(".", 41, 31), nullptr) << "the dots while it runs";
  RunTest();
  ASSERT_TRUE(DiagEthTestState()->finished);
  // The requests themselves are not in this list; they fall between "prepare" and "close". The
  // socket is closed as soon as the test finishes, while the interface stays up until the page is
  // left.
  const std::vector<std::string> expected = {
      "open",  // with raised rights, before anything else
      "run killall -9 dhcpcd",
      "run killall -9 dhclient",
      "run killall -9 eth.sh",
      "down eth0",
      "up eth0 10.10.10.10 255.255.255.0",
      "prepare 41 eth0 10.10.10.10",
      "close 41",
  };
  EXPECT_EQ(gSys.calls, expected);
  EXPECT_EQ(gSys.sends, DIAG_ETH_PACKETS);
  // At 30 a frame the thousand requests take 33 full frames and one of 10.
  EXPECT_EQ(gSys.sendsAtFirstFrame, 30);
  EXPECT_STREQ(DiagEthTestState()->mac, "02:00:00:00:00:01");
  for (auto [text, y] : {std::pair{"1000", 31}, {"1000/1000", 28}, {"0/1000", 25}}) {
    const Text* t = At(text, 39, float(y));
    ASSERT_NE(t, nullptr) << text;
    EXPECT_EQ(t->colour, uint32_t(DIAG_WHITE));
  }
  const Text* verdict = At("ETHERNET PORT TESTED GOOD!", 24, 17);
  ASSERT_NE(verdict, nullptr);
  EXPECT_EQ(verdict->colour, 0x00FF00u);
  EXPECT_EQ(Drawn("MAKE SURE LOOPBACK ADAPTER IS PLUGGED IN"), nullptr);
}

TEST_F(DiagEthPage, TheVerdictFollowsTheCounts) {
  // Green needs all 1000 sent and all back, red needs all 1000 sent and none back, and everything
  // else is yellow. So 999/999 is inconclusive although nothing was lost, and so is 0/999.
  struct Case {
    const char* name;
    int echoes, lateFrom, openFd, prepareRc;
    std::function<bool(int)> sendOk;
    const char* received;  // "received/sent"
    const char* verdict;
    uint32_t colour;
  } cases[] = {
      {"no plug", 0, 1000, kFd, 0, nullptr, "0/1000", "ETHERNET PORT TEST FAILED!", 0xFF0000},
      {"999 echoes", 999, 1000, kFd, 0, nullptr, "999/1000", "TEST RESULTS INCONCLUSIVE", 0xFFFF00},
      {"the last echoes late", 1000, 990, kFd, 0, nullptr, "1000/1000", "ETHERNET PORT TESTED GOOD!", 0x00FF00},
      {"one request not sent whole", 1000, 1000, kFd, 0, [](int n) { return n != 500; }, "999/999",
       "TEST RESULTS INCONCLUSIVE", 0xFFFF00},
      {"nothing back of 999 sent", 0, 1000, kFd, 0, [](int n) { return n != 0; }, "0/999",
       "TEST RESULTS INCONCLUSIVE", 0xFFFF00},
      {"the interface not ready", 1000, 1000, kFd, -1, nullptr, "0/0", "TEST RESULTS INCONCLUSIVE", 0xFFFF00},
      {"no packet socket", 1000, 1000, -1, 0, nullptr, "0/0", "TEST RESULTS INCONCLUSIVE", 0xFFFF00},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The page and the processes are reset before gSys is replaced, so anything they call on the
    // way out goes into the old log and not into this case's.
    OnlinePagesReset();
    Restart();
    gSys = FakeSystem{};
    gSys.echoes = k.echoes;
    gSys.lateFrom = k.lateFrom;
    gSys.openFd = k.openFd;
    gSys.prepareRc = k.prepareRc;
    // Calling an empty std::function throws, so a case without its own sendOk keeps the default
    // that accepts every request.
    if (k.sendOk) gSys.sendOk = k.sendOk;
    Enter(DIAG_PG_ETH_TEST_PROGRESS);
    Draw();
    RunTest();
    ASSERT_TRUE(DiagEthTestState()->finished);
    EXPECT_NE(At(k.received, 39, 28), nullptr);
    const Text* verdict = At(k.verdict, 24, 17);
    ASSERT_NE(verdict, nullptr);
    EXPECT_EQ(verdict->colour, k.colour);
    const Text* hint = Drawn("MAKE SURE LOOPBACK ADAPTER IS PLUGGED IN");
    // The hint about the adapter goes with every verdict but the good one, and takes that
    // verdict's colour.
    if (k.colour == 0x00FF00) {
      EXPECT_EQ(hint, nullptr);
      continue;
    }
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->colour, k.colour);
    EXPECT_NE(At("AND RUN TEST AGAIN", 29, 11), nullptr);
    if (k.prepareRc != 0 || k.openFd < 0) {
      EXPECT_EQ(gSys.sends, 0);
    }
    if (k.openFd < 0) {
      // Searching from position 0 only makes rfind a test for a beginning. Without a socket the
      // set-up must stop before prepare is called at all.
      EXPECT_TRUE(std::none_of(gSys.calls.begin(), gSys.calls.end(),
                               [](const std::string& c) { return c.rfind("prepare", 0) == 0; }));
    }
  }
}

TEST_F(DiagEthPage, LeavingEndsTheTestAndGivesTheInterfaceBackToItsScript) {
  Enter(DIAG_PG_ETH_TEST_PROGRESS);
  Draw();
  // Twenty frames are far short of the 1200 settling frames, so the socket is open and the
  // interface taken but no request has gone out.
  for (int i = 0; i < 20; i++) {  // still settling
    ProcSchedule();
    AdvanceMs(16);
    gameTime += 16;
  }
  gSys.calls.clear();
  Cursor()->handler(DIAG_EV_SELECT, Cursor());
  ProcSchedule();
  ProcFreeDead();
  EXPECT_EQ(ProcFindById(DIAG_ETH_PROC_ID), nullptr);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_ONLINE_TESTS_MENU));
  // The socket is closed before the interface goes down, and the script that sets it up again is
  // started last, from under the root.
  const std::vector<std::string> expected = {"close 41", "down eth0",
                                             "run " + root.path() + "/ordwynsys/dipsw/eth.sh"};
  EXPECT_EQ(gSys.calls, expected);
  EXPECT_EQ(gSys.sends, 0);
  // A test that was left does not count as finished, so its state cannot be taken for a result.
  EXPECT_FALSE(DiagEthTestState()->finished);
  // A new visit starts afresh.
  Enter(DIAG_PG_ETH_TEST_PROGRESS);
  Draw();
  EXPECT_NE(ProcFindById(DIAG_ETH_PROC_ID), nullptr);
}

// The system's own start: a program of the root with arguments a shell would take apart, run
// without one; the call returns while the program still runs, and an absent program is refused.
TEST_F(DiagTest, TheSystemStartsAProgramFromItsArgumentListWithoutWaiting) {
  const std::string script = root.path() + "/args.sh", out = root.path() + "/args.txt";
  {
    std::ofstream f(script);
    // The script waits for a file named after itself with ".go" added, then prints one argument a
    // line. It writes to a ".part" file and renames it, so the reader below never sees half of the
    // output.
    f << "#!/bin/sh\nwhile [ ! -e \"$0.go\" ]; do sleep 0.05; done\nprintf '%s\\n' \"$@\" > \"" << out
      << ".part\"\nmv \"" << out << ".part\" \"" << out << "\"\n";
  }
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  // A shell would run two commands for the first argument, replace the second by the output of id
  // and expand the third to file names.
  const char* const argv[] = {script.c_str(), "a; touch x", "$(id)", "*", nullptr};
  const DiagEthSystem& s = DiagEthSystemCalls();
  // The ".go" file is made only after this call, so a run that waited for the program would never
  // come back.
  ASSERT_EQ(s.run(argv), 0);
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "the call waited for the program";
  std::ofstream(script + ".go").put('\n');
  std::string got;
  // Polls every millisecond for about a minute at least; the program runs on its own and gives no
  // other sign that it is done.
  for (int i = 0; i < 60000 && got.empty(); i++) {
    std::ifstream in(out);
    got.assign(std::istreambuf_iterator<char>(in), {});
    if (got.empty()) usleep(1000);
  }
  EXPECT_EQ(got, "a; touch x\n$(id)\n*\n");
  const char* const absent[] = {"/no/such/program", nullptr};
  EXPECT_EQ(s.run(absent), -1);
}

}  // namespace
