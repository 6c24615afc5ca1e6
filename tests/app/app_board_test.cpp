// The built game over the simulated USB I/O board: the board, started by the test under the
// process's root, takes four coins and a start from its switch counters; the tickets owed from
// the last run are paid by its dispenser at start-up. In the game, the slide axis held at its
// end moves the handle, read back from the window before and after. After SIGTERM the audits
// match the board: coins and coin-meter pulses, tickets paid, ticket-meter pulses, none owed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/audits.h"
#include "boardsim.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

enum { kCoin1 = 0, kStart1 = 7, kOwed = 6 };
enum { kSlide = 0, kTurn = 1, kCentre = 2048, kEnd = 4095 };  // analog inputs 19 and 20
// The game's first frames show the scene's own camera until the game camera takes the first
// zone's view: the centred handle is read once two readbacks this many frames apart agree.
constexpr int kSettleFrames = 10;

// One readback of the window: how many pixels show the wall's tiles, and which are pale (the
// handle is white, grey on its shaded side; a few fixed pieces of the playfield are pale too).
struct PaleShot {
  int width = 0, height = 0, tiles = 0, pale = 0;
  std::vector<bool> isPale;
};

bool ReadShot(const Game& game, PaleShot* s) {
  Shot shot = game.Read();
  if (shot.Empty()) return false;
  *s = PaleShot{shot.width, shot.height, 0, 0, std::vector<bool>(shot.px.size())};
  for (size_t i = 0; i < shot.px.size(); i++) {
    auto [r, g, b] = shot.px[i];
    if (b > 90 && b > r + 60 && b > g + 40) s->tiles++;
    bool pale = r > 110 && std::abs(r - b) < 40 && std::abs(r - g) < 40;
    s->isPale[i] = pale;
    s->pale += pale;
  }
  return true;
}

// The game's view: the wall fills the window, with pale pieces (the handle among them) on it.
bool GameInView(const PaleShot& s) {
  int area = s.width * s.height;
  return s.tiles > area / 3 && s.pale > area / 100;
}

// What changed from one readback to the next among the pale pixels: those that went (the place
// the handle left) and those that came (where it is now), with the distance between the two
// groups' centres. The comparison holds however the picture is turned or mirrored.
struct PaleChange {
  int gone = 0, came = 0;
  double apart = 0;
};

PaleChange ComparePale(const PaleShot& a, const PaleShot& b) {
  PaleChange c;
  double gx = 0, gy = 0, cx = 0, cy = 0;
  for (int y = 0; y < a.height; y++) {
    for (int x = 0; x < a.width; x++) {
      size_t i = size_t(y) * size_t(a.width) + size_t(x);
      if (a.isPale[i] == b.isPale[i]) continue;
      if (a.isPale[i]) c.gone++, gx += x, gy += y;
      else c.came++, cx += x, cy += y;
    }
  }
  if (c.gone && c.came) c.apart = std::hypot(gx / c.gone - cx / c.came, gy / c.gone - cy / c.came);
  return c;
}

// The handle moved: a handle's worth of pale pixels left one place and as many arrived at
// another, well apart. A game that ends takes every piece away and brings none.
bool HandleMoved(const PaleChange& c, const PaleShot& s) {
  int area = s.width * s.height, side = std::min(s.width, s.height);
  return c.gone > area / 200 && c.came > area / 200 && c.apart > side / 10;
}
// Two readbacks of one still view: the pale pixels hardly differ.
bool Settled(const PaleChange& c, const PaleShot& s) { return c.gone + c.came < s.width * s.height / 200; }

struct HandleRun {
  bool inView = false, moved = false;
  PaleShot before, after;
  PaleChange change;
};

// The centred handle on the game's settled view, then the slide held at its end until a frame
// shows the handle moved. Each readback counts only while the log shows the game still running
// after it was taken (its objects go once the tickets are awarded).
HandleRun HandleFollowsTheSlide(const Game& game, BoardSim& board) {
  HandleRun run;
  Frames frames;
  if (!frames.Start(game.dpy, game.window)) return run;
  std::regex over("GameAwardTickets\\(\\)");
  auto live = [&] { return !std::regex_search(game.Log(), over); };
  PaleShot earlier;
  while (!run.inView && live() && frames.Wait(kSettleFrames, game.pid)) {
    if (!ReadShot(game, &run.before)) return run;
    bool steady = GameInView(earlier) && Settled(ComparePale(earlier, run.before), run.before);
    run.inView = steady && GameInView(run.before) && live();
    earlier = run.before;
  }
  if (!run.inView) return run;
  board.SetAnalog(kSlide, kEnd);
  board.SendReports();
  while (!run.moved && frames.Wait(1, game.pid) && ReadShot(game, &run.after)) {
    run.change = ComparePale(run.before, run.after);
    if (!live()) break;
    run.moved = HandleMoved(run.change, run.after);
  }
  return run;
}


int SeedOwed(const qtest::TempRoot& root) {
  std::filesystem::create_directories(root.path() + "/ordwynuser/aud");
  std::filesystem::create_directories(root.path() + "/ordwynuser/adj");
  AudResetState();
  AudInit();
  AudLoadAllData();
  AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = kOwed;
  AudSaveBlock(AudBlockByName("coin"));
  const float range[6] = {0, kEnd, kCentre, 0, kEnd, kCentre};  // the simulated axes' range
  std::copy(range, range + 6, AudCalibration());
  AudSaveBlock(AudBlockByName("calibration"));
  int mult = AdjGet(ADJ_TICKET_MULTIPLIER);
  AudResetState();
  return mult > 0 ? kOwed / mult : kOwed;
}

TEST(AppBoard, TheSimulatedBoardPlaysAndPaysAndTheAuditsMatchIt) {
  Game game;
  int tickets = SeedOwed(game.root);
  BoardSim board(20, 5);
  board.SetAnalog(kSlide, kCentre);
  board.SetAnalog(kTurn, kCentre);
  ASSERT_EQ(board.Start(), 0);
  // A fixed frame step: the game's clock moves by frames drawn, so a slow build plays as many
  // frames of a held axis before the game ends as a fast one.
  ASSERT_TRUE(game.Start({"-ws", "-r640x480", "-f16"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  ASSERT_TRUE(game.WaitForAttract()) << game.Log();
  bool paid = game.WaitUntil([&] { return board.Counts().ticketsPaid[0] == tickets; });
  // Each coin booked before the next press, and the start after them: the switches of one frame
  // are read start first.
  int booked = 0;
  for (int coin = 1; coin <= 4 && booked == coin - 1; coin++) {
    board.Transitions(kCoin1, 2);
    if (game.WaitUntil([&] { return StoredCoinWord(game.root, AUD_COIN_TOTAL_COIN_1) == coin; })) booked = coin;
  }
  ASSERT_EQ(booked, 4) << "coins booked; log:\n" << game.Log();
  board.Transitions(kStart1, 2);
  bool started = game.WaitForLog(std::regex("GameStartButton\\(\\): player 1 starts a game, 0 credits left"));
  HandleRun handle;
  if (started) handle = HandleFollowsTheSlide(game, board);
  int status = game.Stop();
  BoardSimCounts c = board.Counts();
  board.Stop();
  EXPECT_TRUE(paid) << c.ticketsPaid[0];
  EXPECT_TRUE(started) << game.Log();
  const PaleShot& b = handle.before;
  EXPECT_TRUE(handle.inView) << "tiles " << b.tiles << ", pale " << b.pale << "\n" << game.Log();
  const PaleChange& m = handle.change;
  RecordProperty("handle", std::to_string(m.gone) + " gone, " + std::to_string(m.came) + " came, " +
                               std::to_string(int(m.apart)) + " px apart");
  EXPECT_TRUE(handle.moved) << "pale pixels gone " << m.gone << ", came " << m.came << ", centres "
                            << m.apart << " apart\n" << game.Log();
  EXPECT_EQ(status, APP_EXIT_OK);
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  EXPECT_EQ(AudCoinWord(AUD_COIN_TOTAL_COIN_1), 4);
  EXPECT_EQ(c.meters[0], 4);  // coin meter 1: one pulse a coin
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(c.ticketsPaid[0], tickets);
  EXPECT_EQ(c.meters[1], tickets);  // the ticket meter
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_STARTS), 1);
  AudResetState();
}

}  // namespace
