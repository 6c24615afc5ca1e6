// The projector page: the reading process's progress, the values of a simulated Epson (USB) and
// Mitsubishi (serial) projector, device steps within the model's limits, a projector lost during a
// step, no projector at all, a reader that cannot start or is killed (EXIT stays reachable), and
// the off and on times that pass over each other.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "audits/adj.h"
#include "cabinet/epson_reply.h"
#include "cabinet/proj.h"
#include "core/proc.h"
#include "diag_fixture.h"
#include "proj_sim.h"
#include "render/font.h"
#include "usbsim_device.h"

namespace {

using namespace diagtest;

// A text of this frame that holds the words (a literal text carries its span's tags).
const Text* Holding(const std::string& words) {
  for (const Text& t : R().texts)
    if (t.text.find(words) != std::string::npos) return &t;
  return nullptr;
}

class DiagProjector : public DiagTest {
 protected:
  void SetUp() override {
    DiagTest::SetUp();
    ProcInit();
    ProjSetSleep([](int) { return usleep(1000); });
    qndn_projector_close();
  }
  void TearDown() override {
    DiagProjectorReset();
    ProcInit();
    qndn_projector_close();
    if (sim) ProjSimDestroy(sim);
    ProjSetSleep(nullptr);
    DiagTest::TearDown();
  }
  // Frames of the page until the reader is done (the page draws while the process sleeps).
  void Collect() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (DiagProjectorState() == DIAG_PROJ_COLLECTING && std::chrono::steady_clock::now() < deadline) {
      Draw();
      ProcSchedule();
      AdvanceMs(16);
    }
    Draw();
  }
  void Mitsubishi() {
    sim = ProjSimCreate(root.path().c_str());
    ASSERT_NE(sim, nullptr);
    ProjSimStart(sim);
  }
  ProjSim* sim = nullptr;
};

// The Epson projector's command set as the driver speaks it: "NAME?" reads, "NAME value" sets.
struct EpsonSim {
  std::mutex mu;
  std::map<std::string, int> values{{"BRIGHT", ProjEpsonRaw(24)}, {"CONTRAST", ProjEpsonRaw(-3)},
                                    {"VKEYSTONE", ProjEpsonKeystoneRaw(0)}, {"LAMP", 321}};
  int error = 0;
  std::vector<std::string> commands;
  std::string pending;
  bool counted = false;
  void Out(const std::string& cmd) {
    std::lock_guard<std::mutex> g(mu);
    counted = false;
    commands.push_back(cmd);
    std::string body = cmd.substr(0, cmd.size() - 1);
    if (body.empty()) return void(pending = ":");
    if (body == "ERR?") {
      char reply[16];
      snprintf(reply, sizeof reply, "ERR=%02X\r:", unsigned(error));
      return void(pending = reply);
    }
    if (body.back() == '?') {
      auto it = values.find(body.substr(0, body.size() - 1));
      pending = it == values.end() ? "ERR\r:" : it->first + "=" + std::to_string(it->second) + "\r:";
      return;
    }
    size_t space = body.find(' ');
    if (space == std::string::npos || !values.count(body.substr(0, space))) return void(pending = "ERR\r:");
    values[body.substr(0, space)] = std::stoi(body.substr(space + 1));
    pending = ":";
  }
  int Control(int type, int request, uint8_t* data, int length, int* reply) {
    std::lock_guard<std::mutex> g(mu);
    return qtest::EpsonReplyRead(&pending, &counted, type, request, data, length, reply);
  }
  int Sets(const std::string& name) {
    std::lock_guard<std::mutex> g(mu);
    int n = 0;
    for (const std::string& c : commands) n += c.rfind(name + " ", 0) == 0;
    return n;
  }
};

TEST_F(DiagProjector, TheEpsonAtItsBrightestShowsMaxAndTakesOnlyStepsDown) {
  EpsonSim epson;
  UsbSimDevice dev(
      0x04B8, 0x0514, [&](int, const uint8_t* d, int n) { epson.Out(std::string(reinterpret_cast<const char*>(d), size_t(n))); },
      [&](int type, int request, int, int, uint8_t* data, int length, int* reply) {
        return epson.Control(type, request, data, length, reply);
      });
  ASSERT_EQ(dev.Plug(), 0);
  Enter(DIAG_PG_PROJECTOR_MENU);
  Draw();
  const Text* progress = Holding("Collecting data from projector.  ");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->colour, 0xFFFF00u);
  int copies = 0;
  for (const Text& t : R().texts) copies += t.text.find("Collecting") != std::string::npos;
  EXPECT_EQ(copies, 1) << "one progress text a frame, though every item comes by";
  EXPECT_EQ(Holding("BRIGHTNESS"), nullptr) << "nothing else while the values come in";
  AdvanceMs(100);
  Draw();
  EXPECT_NE(Holding("Collecting data from projector.. "), nullptr);
  Collect();
  ASSERT_EQ(DiagProjectorState(), DIAG_PROJ_READY);
  EXPECT_NE(Drawn("24  MAX BRIGHTNESS"), nullptr);
  EXPECT_NE(Drawn("-3"), nullptr);
  EXPECT_NE(Drawn("321"), nullptr);
  const Text* error = Holding("No Error");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->colour, 0x00FF00u);

  ASSERT_GE(Point("BRIGHTNESS"), 0);
  Draw();
  EXPECT_NE(Drawn("Use Vol+/Vol- to adjust brightness"), nullptr);
  Key('S');
  EXPECT_EQ(Cursor()->editing, 1);
  Key('V');
  EXPECT_EQ(epson.Sets("BRIGHT"), 0) << "at its maximum the up press is ignored";
  Key('v');
  EXPECT_EQ(epson.Sets("BRIGHT"), 1);
  EXPECT_EQ(DiagProjectorSettingOf(DIAG_PROJ_BRIGHTNESS)->value, 23) << "read back from the projector";
  Draw();
  const Text* value = Drawn("23");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->colour, DIAG_HIGHLIGHT);
  Key('S');
  EXPECT_EQ(Cursor()->editing, 0);
  // Lamp hours and the error state are read, never edited.
  Point("LAMP_HOURS");
  Key('S');
  EXPECT_EQ(Cursor()->editing, 0);
  Point("EXIT");
  Key('S');
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_MAIN_MENU));
  // A projector in error shows its own text in red at the next visit.
  {
    std::lock_guard<std::mutex> g(epson.mu);
    epson.error = 4;
  }
  Enter(DIAG_PG_PROJECTOR_MENU);
  Collect();
  const Text* hot = Holding("High Internal Temperature");
  ASSERT_NE(hot, nullptr);
  EXPECT_EQ(hot->colour, DIAG_RED);
  dev.Unplug();
}

TEST_F(DiagProjector, TheSerialProjectorThenLostDuringAStepLeavesOnlyExit) {
  Mitsubishi();
  Enter(DIAG_PG_PROJECTOR_MENU);
  Collect();
  ASSERT_EQ(DiagProjectorState(), DIAG_PROJ_READY);
  EXPECT_NE(Drawn("50"), nullptr);
  EXPECT_NE(Drawn("1234"), nullptr);
  // A projector without a keystone gives no limits: the value alone, and no steps.
  ASSERT_GE(Point("VERTICAL_KEYSTONE"), 0);
  Key('S');
  Key('V');
  EXPECT_EQ(DiagProjectorState(), DIAG_PROJ_READY);
  Key('S');
  Point("BRIGHTNESS");
  Key('S');
  Key('V');
  EXPECT_EQ(ProjSimBrightness(sim), 51);
  EXPECT_EQ(DiagProjectorSettingOf(DIAG_PROJ_BRIGHTNESS)->value, 51);
  ProjSimSetSilent(sim, true);  // unplugged
  Key('V');
  EXPECT_EQ(DiagProjectorState(), DIAG_PROJ_NONE);
  Draw();
  const Text* red = Holding("COULD NOT CONNECT TO PROJECTOR!\nCHECK USB CONNECTION TO PROJECTOR.");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->colour, DIAG_RED);
  EXPECT_EQ(Current()->cursor, 0);
  EXPECT_EQ(Current()->items[1].editing, 0);
  EXPECT_NE(Drawn("EXIT"), nullptr);
  EXPECT_EQ(Drawn("BRIGHTNESS"), nullptr);
  Key('v');
  EXPECT_EQ(Current()->cursor, 0) << "only EXIT";
  Key('S');
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_MAIN_MENU));
  // The next visit reads again.
  ProjSimSetSilent(sim, false);
  Enter(DIAG_PG_PROJECTOR_MENU);
  Draw();
  EXPECT_NE(Holding("Collecting data from projector"), nullptr);
  Collect();
  EXPECT_EQ(DiagProjectorState(), DIAG_PROJ_READY);
}

TEST_F(DiagProjector, NoProjectorAReaderThatCannotStartOrIsKilledAllKeepExitReachable) {
  Enter(DIAG_PG_PROJECTOR_MENU);
  Collect();
  EXPECT_EQ(DiagProjectorState(), DIAG_PROJ_NONE);
  EXPECT_NE(Holding("COULD NOT CONNECT TO PROJECTOR!"), nullptr);
  Key('S');
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_MAIN_MENU));

  // The scheduler refuses a second process of the same body: the page must not wait for it.
  Proc* other = nullptr;
  ASSERT_EQ(ProcCreate(&other, "other", DIAG_PROC_STACK, 0, 0, GetProjectorStatsProc), 0);
  Enter(DIAG_PG_PROJECTOR_MENU);
  Draw();
  EXPECT_EQ(DiagProjectorState(), DIAG_PROJ_NONE);
  EXPECT_NE(Holding("COULD NOT CONNECT TO PROJECTOR!"), nullptr);
  Key('S');
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_MAIN_MENU));
  ProcControl(other, PROC_OP_KILL, 0);
  ProcFreeDead();

  Mitsubishi();
  Enter(DIAG_PG_PROJECTOR_MENU);
  Draw();
  ASSERT_EQ(DiagProjectorState(), DIAG_PROJ_COLLECTING);
  const int32_t mv[2] = {-1, DIAG_PROJ_PROC_ID};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(mv));
  ProcSchedule();
  ProcFreeDead();
  Draw();
  EXPECT_EQ(DiagProjectorState(), DIAG_PROJ_NONE);
  Key('S');
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_MAIN_MENU));
}

// What the font's tag scanner leaves of a marked-up text: the characters drawn.
std::string Visible(const std::string& markup) {
  std::string out;
  int literal = 0;
  for (const char* p = markup.c_str(); *p; p++) {
    const char* end = nullptr;
    const char* at = p;
    if (FontScanTag(&literal, &at, &end, nullptr)) p = end;
    else out += *p;
  }
  return out;
}

TEST_F(DiagTest, ADevicesTextIsDrawnAsItIsMarkupAndAllAndCannotEndItsSpan) {
  for (const char* text : {"No Error", "<c 0xff0000>red</t><f big>", "a</t", "<</t>>", "</t</t", ""}) {
    R().texts.clear();
    DiagLiteral("sans16", DIAG_WHITE, 0.5f, 0.5f, DIAG_ALIGN_LEFT, text);
    ASSERT_EQ(R().texts.size(), 1u);
    EXPECT_EQ(Visible(R().texts[0].text), text);
    EXPECT_EQ(R().texts[0].text.rfind("<f sans16><c 0xffffff><t>", 0), 0u);
  }
}

// ---- The lamp schedule ------------------------------------------------------------------------

TEST_F(DiagTest, OffAndOnTimesPassOverEachOtherAndWrapWithinTheirLimits) {
  struct Case {
    int id, other, value, otherValue, up, result;
  } cases[] = {
      {ADJ_OFF_TIME, ADJ_ON_TIME, 10, 11, 1, 12},   // the on time is passed over
      {ADJ_OFF_TIME, ADJ_ON_TIME, 12, 11, 0, 10},
      {ADJ_OFF_TIME, ADJ_ON_TIME, 10, 20, 1, 11},
      {ADJ_OFF_TIME, ADJ_ON_TIME, 48, 20, 1, 0},    // past NEVER: the first half hour
      {ADJ_OFF_TIME, ADJ_ON_TIME, 0, 20, 0, 48},    // below 0 counts as above: NEVER
      {ADJ_ON_TIME, ADJ_OFF_TIME, 0, 10, 0, 47},
      {ADJ_ON_TIME, ADJ_OFF_TIME, 47, 10, 1, 0},
      {ADJ_ON_TIME, ADJ_OFF_TIME, 46, 47, 1, 0},    // over the off time and past the last
  };
  for (const Case& c : cases) {
    AdjSet(c.id, c.value, 0);
    AdjSet(c.other, c.otherValue, 0);
    EXPECT_EQ(DiagProjectorTimeStep(c.id, c.other, c.up), c.result) << c.id << " " << c.value << " " << c.up;
  }
}

TEST_F(DiagTest, OnTimeIsShownOnlyWhileAnOffTimeIsSet) {
  AdjSet(ADJ_OFF_TIME, 48, 0);
  Enter(DIAG_PG_PROJECTOR_MENU);
  auto shows = [&](const char* label) {
    for (const std::string& s : Shown())
      if (s == label) return true;
    return false;
  };
  EXPECT_FALSE(shows("ON_TIME"));
  EXPECT_TRUE(shows("OFF_TIME"));
  AdjSet(ADJ_OFF_TIME, 10, 0);
  Current()->initHook();  // as after every item drawn
  EXPECT_TRUE(shows("ON_TIME"));
}

}  // namespace
