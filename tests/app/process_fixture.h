// The built binary as a child process under a private X server: starting it on a temporary root,
// waiting for its window or for a file event, and reading its log.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/testroot.h"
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
constexpr int kWaitMs = 90000;

// A private X server, so that no other test's windows are mistaken for ours.
struct Xvfb {
  qtest::XLock lock;  // released after the server has gone
  pid_t pid = -1;
  std::string display;

  bool Start();
  // A connection that sees every window mapped on the server's root, or null.
  Display* Watch() const;
  ~Xvfb();
};

pid_t Spawn(const std::string& root, const std::string& display, std::vector<std::string> args);
// The same with the child's working folder at cwd.
pid_t SpawnIn(const std::string& cwd, const std::string& root, const std::string& display,
              std::vector<std::string> args);
// The same with the child's standard output on a pipe, whose reading end goes to *out.
pid_t SpawnPiped(const std::string& root, const std::string& display, std::vector<std::string> args,
                 int* out);
// Lines of a pipe as they arrive, with the time each read took them (steady clock, microseconds).
struct TimedLine {
  std::string text;
  int64_t atUs;
};
// Reads whole lines until `count` have come, the writer has closed the pipe, or waitMs passed
// without data (negative: kWaitMs).
std::vector<TimedLine> ReadLines(int fd, size_t count, int waitMs = -1);
// The exit status, or minus the signal that ended the child.
int WaitExit(pid_t pid);
// Checks cond every pollMs until it holds (true), the child ends or waitMs passed (false).
bool WaitWhileRunning(pid_t pid, int waitMs, const std::function<bool()>& cond, int pollMs = 50);
// Blocks on the X connection until a top-level window is mapped (gives its size), or until the
// child ends without one.
bool WaitForMappedWindow(Display* dpy, pid_t child, int* width, int* height, Window* window = nullptr);

// A root with the built data tree as its read-only part and fresh writable state.
void LinkData(const qtest::TempRoot& root);
// The same, but "q7/ordwyndata" is a folder of links to the built one's entries, except the
// folder `own`, which is made empty for the test to fill.
void LinkDataExcept(const qtest::TempRoot& root, const std::string& own);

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

}  // namespace apptest
