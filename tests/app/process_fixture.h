// The built binary as a child process under a private X server: one run of it on a temporary
// root (`Game`), waits on conditions it shows (its window, its log, its files), keys typed into
// its window, and readbacks of that window.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/testroot.h"
#include "support/xvfb.h"
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <X11/Xlib.h>

namespace apptest {

extern const char* const kLog;  // the system log under the root
// The start-up command that has every attract pass play the attract scene "ordwynattract" alone
// (the coin page only while credits stand), over the renderer's test pieces of demo.cf, for the
// tests that watch that scene.
extern const char* const kAttractSceneOnly;
// Every attract pass plays the self-playing game.
extern const char* const kSelfPlayOnly;
// What a wait allows a step that takes a frame or a few: long enough for a sanitizer build on a
// machine that other builds keep busy; only a process that stopped moving runs into it.
constexpr int kWaitMs = 90000;
// What a child is given to end after it was asked to (its shutdown saves, under a sanitizer).
constexpr int kExitWaitMs = 120000;

// The log lines that tell the process's stage. The game has started: its frames run.
extern const std::regex kGameRunning;
// The attract loop plays its passes: coins and starts are taken.
extern const std::regex kAttractPlays;

int64_t NowMs();  // steady clock
int64_t NowUs();

// Checks cond every pollMs until it holds (true) or waitMs passed (false).
bool WaitUntil(const std::function<bool()>& cond, int waitMs = kWaitMs, int pollMs = 50);
// The same, false as soon as the child has ended.
bool WaitWhileRunning(pid_t pid, int waitMs, const std::function<bool()>& cond, int pollMs = 50);

// A connection to the display that sees every window mapped on its root, or null.
Display* WatchDisplay(const std::string& display);

// How the child is started, beside its root and display.
struct SpawnOptions {
  std::string cwd;          // its working folder (empty: this process's)
  int* out = nullptr;       // its standard output on a pipe, whose reading end goes here
  int* err = nullptr;       // the same for its standard error
  std::vector<std::pair<std::string, std::string>> env;  // variables set in the child only
};
pid_t Spawn(const std::string& root, const std::string& display, std::vector<std::string> args,
            const SpawnOptions& opt = {});

// Lines of a pipe as they arrive, with the time each read took them (steady clock, microseconds).
struct TimedLine {
  std::string text;
  int64_t atUs;
};
// Reads whole lines until `count` have come, the writer has closed the pipe, or waitMs passed
// without data (negative: kWaitMs).
std::vector<TimedLine> ReadLines(int fd, size_t count, int waitMs = -1);
// Every line until the writer closes the pipe (or kWaitMs without data), as one text; closes fd.
std::string ReadAll(int fd);
// The exit status, or minus the signal that ended the child. A child that does not end within
// kExitWaitMs fails the test with its threads' stacks (and those of its X server, when given) and
// is killed.
int WaitExit(pid_t pid, pid_t server = -1);
// Blocks on the X connection until a top-level window is mapped (gives its size), or until the
// child ends without one.
bool WaitForMappedWindow(Display* dpy, pid_t child, int* width, int* height, Window* window = nullptr);

// A root with the built data tree as its read-only part and fresh writable state.
void LinkData(const qtest::TempRoot& root);
// The same, but "q7/ordwyndata" is a folder of links to the built one's entries, except the
// folder `own`, which is made empty for the test to fill.
void LinkDataExcept(const qtest::TempRoot& root, const std::string& own);
// The same, with the folder `own` a copy of the built one, for the test to change.
void CopyDataFolder(const qtest::TempRoot& root, const std::string& own);

// Stores the handle's calibration over the simulated board's range under the root when its
// audits hold none (a never-calibrated cabinet opens the calibration from attract); this
// process's audit state is reset after.
void SeedCalibration(const std::string& root);

// A run's settings: opens the root's audit stores, lets `change` set adjustments and blocks, and
// saves the adjustments (a block `change` alters it saves itself); this process's audit state is
// reset after. False, with a failure added, when the stores could not be opened or saved.
bool SeedAudits(const qtest::TempRoot& root, const std::function<void()>& change);
// Inside SeedAudits' change: the handle's calibration with its centre in the middle of the range.
bool StoreCentredCalibration();

// An inotify descriptor watching one folder for the events of `mask`.
int WatchFolder(const std::string& folder, uint32_t mask);
// Blocks until events name the file, or the child ends first: how many of the events read at
// once name it, 0 when the child ended. Gives the time they were read (steady clock,
// microseconds) when `atUs` is given.
int WaitForFileEvents(int inotifyFd, pid_t child, const char* name, int64_t* atUs = nullptr);

// The log's messages without their time prefix (each line is checked to carry one).
std::vector<std::string> LogMessages(const std::string& text);
size_t IndexOf(const std::vector<std::string>& lines, const std::regex& re, size_t from = 0);
size_t CountOf(const std::vector<std::string>& lines, const std::regex& re);

// A word of the coin block as the child's last save left it (each copy is written whole and
// renamed into place), or -1 before the first save.
int32_t StoredCoinWord(const qtest::TempRoot& root, int word);

// ---- Readback -----------------------------------------------------------------------------------

using Rgb = std::array<int, 3>;

// A box of a window as the X server holds it, 8 bits a channel, rows top-down.
struct Shot {
  int width = 0, height = 0;
  std::vector<Rgb> px;
  bool Empty() const { return px.empty(); }
  const Rgb& At(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
  // The pixels for which `is` holds, over the box [x0, x1) x [y0, y1) (clipped to the shot), every
  // `step`-th pixel of every `step`-th row.
  int Count(const std::function<bool(const Rgb&)>& is) const { return Count(is, 0, 0, width, height); }
  int Count(const std::function<bool(const Rgb&)>& is, int x0, int y0, int x1, int y1, int step = 1) const;
};
// Reads the box of the window at (x, y); an empty shot when the window could not be read.
Shot ReadWindow(Display* dpy, Window w, int x, int y, int width, int height);

// The frames a window is drawn, as the X server's damage reports count them. Each report is
// re-armed by subtracting the damage, so draws between two looks count once: a count of n means
// at least n draws.
class Frames {
 public:
  Frames() = default;
  ~Frames();
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;
  bool Start(Display* dpy, Window w);
  // The draws since the last look, without waiting.
  int Drawn();
  // Blocks until n draws came after this call; false when the child ends or kWaitMs pass
  // without a draw first.
  bool Wait(int n, pid_t pid);

 private:
  Display* dpy_ = nullptr;
  unsigned long damage_ = 0;
  int event_ = 0;
};

// ---- One run -----------------------------------------------------------------------------------

// One run of the built binary: a fresh root (the built data tree linked in, unless the test
// fills it), a private X server with a connection that watches for the window, and the child.
// At scope exit the child is ended (SIGTERM; SIGKILL when it does not end within kWaitMs), then
// the connection and the server, then the root. Start may be called again once the child ended.
// The server is the run's own: runs side by side share nothing on the X side.
class Game {
 public:
  enum Data { kDataTree, kNoData };
  explicit Game(Data data = kDataTree);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  qtest::TempRoot root;  // for the test to seed before the start
  // Start stores a calibration of the simulated board's range on a root that holds none, so that
  // the attract loop plays at once; a test of the never-calibrated cabinet clears it.
  bool calibrated = true;

  // The server (at the first start) and the child on it with args; false when either failed.
  bool Start(std::vector<std::string> args, const SpawnOptions& opt = {});
  // The child on a display of the test's choice (one that is absent, say): no server.
  bool StartOn(const std::string& display, std::vector<std::string> args, const SpawnOptions& opt = {});
  // Blocks until the child's window is mapped (kept in window, width, height); false when the
  // child ended first.
  bool WaitForWindow();
  // cond checked every pollMs while the child runs, until it holds.
  bool WaitUntil(const std::function<bool()>& cond, int waitMs = kWaitMs, int pollMs = 50) const;
  // Until the log holds a match of re.
  bool WaitForLog(const std::regex& re, int waitMs = kWaitMs) const;
  // Until the attract loop takes keys: the game started and the loop plays its first pass.
  bool WaitForAttract() const;
  // Through a sequence that the child shows: step() looks and tells how far it has got, and each
  // step further must come within waitMs of the one before (a process that stops moving fails,
  // a slow one does not); true once it reaches `last`.
  bool WaitForSteps(const std::function<int()>& step, int last, int waitMs = kWaitMs, int pollMs = 20) const;
  std::string Log() const { return root.read(kLog); }
  std::vector<std::string> LogLines() const { return LogMessages(Log()); }

  // Presses and releases a key in the window (the window is given the keyboard at the first),
  // once the server has taken the previous requests: the key reaches the child's connection in
  // order, whatever the child is doing. No pause: a test waits for the key's effect instead.
  void Tap(KeySym sym);
  // Presses (down) or releases a key, with Shift held around it when shift is set, for a key a
  // test holds over frames of its own choosing; the same order guarantee as Tap.
  void Key(KeySym sym, bool down, bool shift = false);
  // Moves the pointer to a point of the window and presses (down) or releases a mouse button
  // there (1 left, 2 middle, 3 right); the same order guarantee as Tap.
  void Mouse(int x, int y, unsigned button, bool down);
  // The whole window, or a box of it.
  Shot Read() const { return Read(0, 0, width, height); }
  Shot Read(int x, int y, int w, int h) const;

  // Sends sig and waits for the end: the exit status (WaitExit's form).
  int Stop(int sig = SIGTERM);
  // Waits for the child to end by itself.
  int Wait();
  bool Running() const { return pid > 0; }

  qtest::Xvfb x;
  Display* dpy = nullptr;
  pid_t pid = -1;
  Window window = 0;
  int width = 0, height = 0;

 private:
  bool focused_ = false;
};

// A run up to the point where coins count: the child started with args, its window mapped and
// watched, the attract taking keys, and the coin queue's first check passed (it finds the queue
// empty and leaves its deadline to the first coin; coins before it would be sent on at once).
// False, with a failure and the log added, at the first step that did not come.
bool StartToCoins(Game& game, Frames& frames, const std::vector<std::string>& args);

// A key as a person types it: held for a few drawn frames, Shift held for a capital. Printable
// ASCII characters are their own keysyms; a letter's names its key, not its case.
struct Keyboard {
  static constexpr int kSettleFrames = 2;  // drawn frames between a press, its release and the next
  Game& game;
  Frames& frames;
  void Key(char c, bool down) {
    bool capital = c >= 'A' && c <= 'Z';
    game.Key(KeySym(capital ? c - 'A' + 'a' : c), down, capital);
  }
  bool Tap(char c) {
    Key(c, true);
    bool ok = frames.Wait(kSettleFrames, game.pid);
    Key(c, false);
    return ok && frames.Wait(kSettleFrames, game.pid);
  }
  bool Type(const char* keys) {
    for (const char* p = keys; *p; p++)
      if (!Tap(*p)) return false;
    return true;
  }
};

// A binary PPM of a read-back, for a look at the picture.
void WritePpm(const std::string& path, const Shot& shot);

// Pixels of the window within `tolerance` of a colour in a band of its rows, given as fractions
// of its height from the top; -1 when the window could not be read.
int CountColour(const Game& game, uint32_t rgb, float top, float bottom, int tolerance = 24);

// The rolled window shows the portrait screen turned: the screen's height runs along the
// window's x (its bottom at x 0), its width down the window's y. Lit text pixels in the band of
// the screen's row at height yFrac (half a line either side), over the screen's middle half; -1
// when the window could not be read.
int LitInRow(const Game& game, float yFrac);
// The coin page of a rolled window: "MONEY IN" (0.564) over the money in, the prompt (0.356),
// and between them the money in at 0.447, or in its "MAX" form at 0.497 once the credits reach
// their maximum.
bool CoinPageShows(const Game& game, bool max);

// The down presses from a page's first item to the item of that label, as this build's menus
// show them: the page's flags as its draw refreshes them (a fresh root's region, the USA).
int StepsTo(int page, const char* label);

// The test's thread in a network namespace of its own while it lives (the game, its X server and
// any server or tool started from this thread are born in it, and see none of the machine's
// interfaces); back in the one it came from at the end.
class Namespace {
 public:
  Namespace();
  ~Namespace();
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;
  bool entered() const { return entered_; }

 private:
  int home_ = -1;
  bool entered_ = false;
};

}  // namespace apptest
