// Projector control: the Epson conversions, the front's detection and its closing of the link
// after a failure, the Epson command layer over a stand-in link of its two transfers, and the
// Mitsubishi projector simulated on a pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#include "cabinet/proj.h"
#include "epson_reply.h"
#include "cabinet/proj_local.h"
#include "proj_sim.h"
#include "support/testroot.h"

namespace {

// Installed through ProjSetSleep, so the waits the projector code takes through that hook end at
// once and the tests spend no real time on them.
int NoSleep(int) { return 0; }

TEST(ProjConvert, EpsonValuesAndKeystoneRoundHalvesAwayFromZeroAndClamp) {
  // 24 steps span 125 raw units on each side of raw 125. One step is about 5.2 units, so 1 gives
  // 130.2, sent as 130, and -1 gives 119.8, sent as 120.
  struct { int v, raw; } values[] = {{0, 125}, {24, 250}, {-24, 0}, {1, 130}, {-1, 120}};
  for (auto& c : values) EXPECT_EQ(ProjEpsonRaw(c.v), c.raw) << c.v;
  // Reading back is not limited to the settable range: raw 255 lies 130 above the middle, 130 * 24
  // / 125 = 24.96, and reads as 25.
  struct { int raw, v; } back[] = {{0, -24}, {125, 0}, {250, 24}, {255, 25}, {130, 1}};
  for (auto& c : back) EXPECT_EQ(ProjEpsonValue(c.raw), c.v) << c.raw;
  // Keystone spreads -60..60 over raw 0..253, so its middle is 126.5 and the half goes up to 127.
  // For 10 the result is 126.5 + 21.08 = 147.58, sent as 148.
  struct { int v, raw; } keys[] = {{0, 127}, {60, 253}, {-60, 0}, {10, 148}};
  for (auto& c : keys) EXPECT_EQ(ProjEpsonKeystoneRaw(c.v), c.raw) << c.v;
  // Unlike the plain values, keystone is held to its range on the way back: raw 255 works out at
  // about 60.95, which would round to 61, but 60 is expected.
  struct { int raw, v; } kback[] = {{0, -60}, {127, 0}, {253, 60}, {255, 60}};
  for (auto& c : kback) EXPECT_EQ(ProjEpsonKeystoneValue(c.raw), c.v) << c.raw;
}

// ---- Epson over a stand-in link -------------------------------------------------------------

struct FakeEpson {
  bool present = true;
  std::map<int, std::string> answerCr;      // the reply to "\r" per endpoint
  // Looked up with operator[], so a command without an entry gets an empty reply, which is how the
  // tests get a silent projector.
  std::map<std::string, std::string> replies;
  std::vector<std::pair<int, std::string>> writes;
  // What is left of the current reply; FakeControl takes bytes from the front, and the next write
  // replaces the whole queue.
  std::deque<unsigned char> pending;
  // Set by the first count poll after a write. Later polls then answer 0, which tells the reader
  // that the reply has ended.
  bool announced = false;
  bool failWrite = false;
  int countWord = -1;  // >= 0: every poll of the pending count answers this word
} g_ep;

int FakeOpen() { return g_ep.present ? 0 : PROJ_FAIL; }
void FakeClose() {}
// Records the command with its endpoint, then loads the matching reply at once. Only the "\r"
// probe is answered per endpoint; other commands get the same reply on either one. A failing write
// is neither recorded nor answered.
int FakeWrite(int endpoint, const char* text, int n) {
  if (g_ep.failWrite) return -1;
  std::string cmd(text, size_t(n));
  g_ep.writes.push_back({endpoint, cmd});
  std::string reply = cmd == "\r" ? g_ep.answerCr[endpoint] : g_ep.replies[cmd];
  g_ep.pending.assign(reply.begin(), reply.end());
  g_ep.announced = false;
  return n;
}
// Request 1 reports how many bytes wait; any other request hands over one byte. The reader
// therefore has to poll the count first and then fetch byte by byte.
int FakeControl(int request, unsigned char* out, int n) {
  if (request == 1) {
    // A forced countWord wins over everything, even over an already announced reply, so the
    // announced count can disagree with the bytes really queued.
    int count = g_ep.countWord >= 0 ? g_ep.countWord : g_ep.announced ? 0 : int(g_ep.pending.size());
    g_ep.announced = true;
    // The count travels low byte first: 100 goes out as 100, 0 and the word 0xFFFF as 255, 255.
    out[0] = uint8_t(count), out[1] = uint8_t(count >> 8);
    return n;
  }
  // Fetching more bytes than were queued is a failed transfer. A count of 3 with an empty queue
  // ends here.
  if (g_ep.pending.empty()) return -1;
  out[0] = g_ep.pending.front();
  g_ep.pending.pop_front();
  return n;
}
void FakeReset() {}
const ProjEpsonLink kFake = {FakeOpen, FakeClose, FakeWrite, FakeControl, FakeReset};

class ProjEpson : public ::testing::Test {
 protected:
  qtest::TempRoot root;  // no "/dev/ttyD0" under it
  // The order matters: the fake state is fresh and the fake link is in place before the close, so
  // the close already runs against the fake. Endpoint 2 answers the probe with ":" by default,
  // which is enough for detection.
  void SetUp() override {
    g_ep = FakeEpson{};
    g_ep.answerCr[2] = ":";
    ProjSetSleep(NoSleep);
    ProjEpsonSetLink(&kFake);
    qndn_projector_close();
  }
  // The close comes first, while the fake link is still installed; only then are the link and the
  // sleep hook given back.
  void TearDown() override {
    qndn_projector_close();
    ProjEpsonSetLink(nullptr);
    ProjSetSleep(nullptr);
  }
  // Counts exact matches on any endpoint, so the command must be given with its closing "\r".
  int Sent(const std::string& cmd) {
    int n = 0;
    for (auto& w : g_ep.writes) n += w.second == cmd;
    return n;
  }
};

TEST_F(ProjEpson, NeitherProjectorAttachedFailsEveryCallAndTheTypeStaysNone) {
  // Drops the fake link that SetUp installed. With no serial device under the temporary root
  // either, detection has nothing to find.
  ProjEpsonSetLink(nullptr);
  EXPECT_EQ(qndn_projector(), PROJ_FAIL);
  EXPECT_EQ(qndn_projector_get_brightness(), PROJ_FAIL);
  EXPECT_EQ(qndn_projector_brightness_min(), PROJ_FAIL);
  EXPECT_EQ(qndn_projector_type(), PROJ_NONE);
  // Error texts need no link, so this call answers even though the others fail.
  EXPECT_STREQ(qndn_projector_error_text(0), "UNKNOWN ERROR");
}

TEST_F(ProjEpson, AnErrorOnTheFirstEndpointIsNotTriedOnTheSecond) {
  g_ep.answerCr[2] = "ERR\r:";
  g_ep.answerCr[4] = ":";
  EXPECT_EQ(qndn_projector(), PROJ_FAIL);
  // Endpoint 4 would have accepted the probe, so a single write to it would show that the error
  // reply had not ended the detection.
  for (auto& w : g_ep.writes) EXPECT_EQ(w.first, 2);
  g_ep.answerCr[2] = "?";  // anything else: the next endpoint
  g_ep.writes.clear();
  EXPECT_EQ(qndn_projector(), 0);
  EXPECT_EQ(g_ep.writes.back().first, 4);
  EXPECT_EQ(qndn_projector_type(), PROJ_EPSON);
}

// Raw 250 reads as 24, the top of the range. A step up there still counts as success, while
// setting 25 directly is a failure, and a failure drops the detected type until the next call.
TEST_F(ProjEpson, UpAtTheLimitSendsNothingAndAnOutOfRangeSetClosesTheLink) {
  g_ep.replies["BRIGHT?\r"] = "BRIGHT=250\r:";
  g_ep.replies["BRIGHT 125\r"] = ":";
  EXPECT_EQ(qndn_projector_get_brightness(), 24);
  EXPECT_EQ(qndn_projector_brightness_up(), 0);
  // 255 is what 25 would convert to, so this is the command a missing limit check would send.
  EXPECT_EQ(Sent("BRIGHT 255\r"), 0);
  EXPECT_EQ(qndn_projector_type(), PROJ_EPSON);
  EXPECT_EQ(qndn_projector_set_brightness(25), PROJ_FAIL);
  EXPECT_EQ(qndn_projector_type(), PROJ_NONE);
  EXPECT_EQ(qndn_projector_set_brightness(0), 0);  // detects again
  EXPECT_EQ(Sent("BRIGHT 125\r"), 1);
  // The error number is hexadecimal text: "0A" must come back as 10.
  g_ep.replies["ERR?\r"] = "ERR=0A\r:";
  EXPECT_EQ(qndn_projector_get_error(), 10);
  EXPECT_STREQ(qndn_projector_error_text(10), "Auto-Iris Error");
  EXPECT_STREQ(qndn_projector_error_text(2), "UNKNOWN ERROR");
  g_ep.replies["CONTRAST?\r"] = "ERR\r:";
  EXPECT_EQ(qndn_projector_get_contrast(), PROJ_FAIL);
}

// An empty reply is read as raw 0, which converts to -24 and, for keystone, -60; it is not a
// failure. Text without a number, as in "LAMP=many" below, is one.
TEST_F(ProjEpson, ASilentProjectorReadsTheLowestValues) {
  EXPECT_EQ(qndn_projector_get_brightness(), -24);
  EXPECT_EQ(qndn_projector_get_contrast(), -24);
  EXPECT_EQ(qndn_projector_get_keystone(), -60);
  // A reply past 63 characters is cut; the number in it is still read.
  g_ep.replies["LAMP?\r"] = "LAMP=1500" + std::string(100, ' ');
  EXPECT_EQ(qndn_projector_get_lamp_hours(), 1500);
  g_ep.replies["LAMP?\r"] = "LAMP=many";
  EXPECT_EQ(qndn_projector_get_lamp_hours(), PROJ_FAIL);
}

// The link's two transfers under their own names: the write goes to the endpoint found, the read
// collects what the pending counts announce (0xFFFF announces nothing), cut at 63 characters.
TEST_F(ProjEpson, TheWriteAndTheReplyReadOverTheLink) {
  // Detection has to come first, because it settles the endpoint that EpsonWrite uses. Its probe
  // is then cleared from the record.
  ASSERT_EQ(qndn_projector(), 0);
  g_ep.writes.clear();
  EXPECT_EQ(EpsonWrite("LAMP?\r"), 0);
  ASSERT_EQ(g_ep.writes.size(), 1u);
  EXPECT_EQ(g_ep.writes[0], (std::pair<int, std::string>{2, "LAMP?\r"}));
  struct {
    std::string pending;
    int countWord;
    std::string reply;
  } cases[] = {{"LAMP=12\r:", -1, "LAMP=12\r:"},
               {std::string(100, 'x'), -1, std::string(63, 'x')},
               {"ignored", 0xFFFF, ""}};
  for (auto& c : cases) {
    g_ep.pending.assign(c.pending.begin(), c.pending.end());
    // The bytes are queued here without FakeWrite, so the flag it would reset must be reset by
    // hand; otherwise the first poll would answer 0.
    g_ep.announced = false;
    g_ep.countWord = c.countWord;
    // Filled beforehand so that the case with no announced bytes shows that the reader itself ends
    // the buffer as an empty string.
    char reply[PROJ_REPLY_MAX + 1] = "junk";
    EXPECT_EQ(EpsonReadReply(reply), 0) << c.pending;
    EXPECT_EQ(std::string(reply), c.reply) << c.pending;
    // With 100 bytes queued only 63 are stored, yet all 100 must be taken off the link. The forced
    // count is exempt, since its bytes are never announced.
    if (c.countWord < 0) EXPECT_TRUE(g_ep.pending.empty()) << "every announced byte is fetched";
  }
  g_ep.countWord = 3;  // announces bytes that never come
  g_ep.pending.clear();
  char reply[PROJ_REPLY_MAX + 1];
  EXPECT_EQ(EpsonReadReply(reply), PROJ_FAIL);
  g_ep.countWord = -1;
  g_ep.failWrite = true;
  EXPECT_EQ(EpsonWrite("LAMP?\r"), PROJ_FAIL);
}

// ---- Mitsubishi on the serial port ----------------------------------------------------------

class ProjSerial : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  ProjSim* sim = nullptr;
  void SetUp() override {
    // Each wait lasts one real millisecond whatever length was asked for: short, but it gives the
    // simulator time to answer.
    ProjSetSleep([](int) { return usleep(1000); });
    qndn_projector_close();
    sim = ProjSimCreate(root.path().c_str());
    ASSERT_NE(sim, nullptr);
    ProjSimStart(sim);
  }
  // The projector side closes its port before the simulator behind it is destroyed.
  void TearDown() override {
    qndn_projector_close();
    ProjSimDestroy(sim);
    ProjSetSleep(nullptr);
  }
};

TEST_F(ProjSerial, SetsGoOutInTheProjectorsOwnTextsAndReadsComeBack) {
  ASSERT_EQ(qndn_projector(), 0);
  EXPECT_EQ(qndn_projector_type(), PROJ_MITSUBISHI);
  EXPECT_EQ(qndn_projector_set_contrast(5), 0);
  EXPECT_EQ(qndn_projector_set_brightness(7), 0);
  // Detection sends commands of its own first, so only the last two are compared. Contrast goes
  // out with a sign and two digits, brightness with three digits.
  auto cmds = ProjSimCommands(sim);
  EXPECT_EQ(cmds[cmds.size() - 2], "00PP+05\r");
  EXPECT_EQ(cmds.back(), "00QQ007\r");
  EXPECT_EQ(qndn_projector_get_contrast(), 5);
  EXPECT_EQ(qndn_projector_brightness_up(), 0);
  EXPECT_EQ(ProjSimBrightness(sim), 8);
  EXPECT_EQ(qndn_projector_get_lamp_hours(), 1234);
  EXPECT_EQ(qndn_projector_set_brightness(101), PROJ_FAIL);
  EXPECT_EQ(qndn_projector_type(), PROJ_NONE);
}

// One read takes at most what its buffer holds and ends it as text; the rest stays for the next.
TEST_F(ProjSerial, AReadIsBoundedByItsBufferAndTheReplyComesInPieces) {
  ASSERT_EQ(qndn_projector(), 0);
  ASSERT_EQ(MitsubishiWrite("00vP\r"), 0);
  std::string reply;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline && (reply.empty() || reply.back() != '\r')) {
    char piece[4];
    int got = MitsubishiRead(piece, sizeof piece);
    // The port does not block: an error is accepted only when it means that no data has arrived
    // yet.
    if (got < 0) ASSERT_EQ(errno, EAGAIN);
    if (got <= 0) {
      usleep(1000);
      continue;
    }
    // Four bytes of buffer leave room for three characters and the terminator.
    ASSERT_LE(got, 3);
    EXPECT_EQ(strlen(piece), size_t(got));
    reply += piece;
  }
  // Either power state is a valid answer; only the complete reply matters here.
  EXPECT_TRUE(reply == "00vP0\r" || reply == "00vP1\r") << reply;
  EXPECT_EQ(MitsubishiRead(nullptr, 4), PROJ_FAIL);
}

// The keystone can be read but its maximum cannot be asked for on this projector. That failure
// closes the link, and the brightness call that follows finds the projector again by itself.
TEST_F(ProjSerial, KeystoneLimitsCloseTheLinkAndTheNextCallDetectsAgain) {
  ASSERT_EQ(qndn_projector(), 0);
  EXPECT_EQ(qndn_projector_get_keystone(), 0);
  EXPECT_EQ(qndn_projector_keystone_max(), PROJ_FAIL);
  EXPECT_EQ(qndn_projector_type(), PROJ_NONE);
  EXPECT_EQ(qndn_projector_get_brightness(), 50);
  EXPECT_EQ(qndn_projector_type(), PROJ_MITSUBISHI);
  ProjSimSetRefuse(sim, true);
  EXPECT_EQ(qndn_projector_get_brightness(), PROJ_FAIL);
  EXPECT_EQ(qndn_projector_type(), PROJ_NONE);
  // A refusal still answers the probe: the projector is there.
  EXPECT_EQ(qndn_projector(), 0);
  ProjSimSetSilent(sim, true);
  EXPECT_EQ(qndn_projector_get_power(), PROJ_FAIL);
}

}  // namespace

#include "usbsim_device.h"

namespace {

// The Epson projector as a simulated USB device behind the seam: bulk commands on endpoint 2,
// the reply read back through the vendor reads of the pending count and the bytes.
TEST(ProjUsb, TheEpsonProjectorAnswersThroughTheUsbSeam) {
  qtest::TempRoot root;
  ProjSetSleep(NoSleep);
  qndn_projector_close();
  // Guards the three variables below, which both callbacks and the test body use.
  std::mutex mu;
  std::string pending;
  std::vector<std::string> commands;
  bool counted = false;  // the pending count of the current reply was announced
  auto out = [&](int ep, const uint8_t* data, int n) {
    std::lock_guard<std::mutex> g(mu);
    counted = false;
    std::string cmd(reinterpret_cast<const char*>(data), size_t(n));
    commands.push_back(std::to_string(ep) + ":" + cmd);
    // Raw 130 reads as 1. One step up is 2, which converts to 125 + 10.4 = 135.4, hence the
    // "BRIGHT 135" expected at the end.
    pending = cmd == "\r" ? ":" : cmd == "BRIGHT?\r" ? "BRIGHT=130\r:" : cmd == "BRIGHT 135\r" ? ":" : "ERR\r:";
  };
  auto control = [&](int type, int request, int, int, uint8_t* data, int length, int* reply) {
    std::lock_guard<std::mutex> g(mu);
    return qtest::EpsonReplyRead(&pending, &counted, type, request, data, length, reply);
  };
  // Declared after the variables its callbacks capture by reference, so it is destroyed before
  // them.
  UsbSimDevice dev(0x04B8, 0x0514, out, control);
  ASSERT_EQ(dev.Plug(), 0);
  EXPECT_EQ(qndn_projector_get_brightness(), 1);
  EXPECT_EQ(qndn_projector_type(), PROJ_EPSON);
  EXPECT_EQ(qndn_projector_brightness_up(), 0);
  {
    std::lock_guard<std::mutex> g(mu);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "2:\r");
    EXPECT_EQ(commands.back(), "2:BRIGHT 135\r");
  }
  qndn_projector_close();
  dev.Unplug();
  ProjSetSleep(nullptr);
}

}  // namespace
