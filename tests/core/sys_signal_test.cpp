// The fault and trap handlers, run in a child process: the report in the log, the x86-64 register
// dump, the exit status, and the audit counts added later from the markers they leave.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/core.h"
#include "support/testroot.h"

namespace {

struct SysSignalTest : testing::Test {
  qtest::TempRoot root;
  void SetUp() override {
    memset(SysGetState(), 0, sizeof(SysState));
    SysSetSignalHooks(nullptr);
  }
  void TearDown() override {
    SysSetSignalHooks(nullptr);
    // Leave no handler of ours behind for the rest of the test binary.
    for (int sig : {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGABRT, SIGSYS, SIGQUIT, SIGTRAP})
      signal(sig, SIG_DFL);
  }
  std::string Log() { return root.read("ordwynuser/log/syslog_tz5.txt"); }

  // Runs body in a child with the handlers installed; returns its wait status.
  template <typename F>
  int InChild(F body) {
    pid_t pid = fork();
    if (pid == 0) {
      SysInstallSignalHandlers();
      body();
      _exit(7);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
};

int g_fatal, g_traps;
void CountFatal() { g_fatal++; }
void CountTrap() { g_traps++; }

TEST_F(SysSignalTest, FatalSignalReportsRegistersAndExits255) {
  SysLog("parent\n");  // the default log folder exists before the fault
  int status = InChild([] { raise(SIGSEGV); });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  std::string log = Log();
  EXPECT_NE(log.find(": ********************************\n"), std::string::npos);
  EXPECT_NE(log.find(":   Received FATAL signal SIGSEGV (11)\n"), std::string::npos);
  for (const char* reg : {"gs: ", " rdi: ", " rbx: ", " r8: ", " r12: ", " trap: ", " rip: ", " flag: ", " cr2: "})
    EXPECT_NE(log.find(reg), std::string::npos) << reg;
  EXPECT_NE(log.find(": Program exiting...\n"), std::string::npos);
  EXPECT_EQ(log.find("continuing"), std::string::npos);
}

TEST_F(SysSignalTest, TrapReportsAndTheProgramGoesOn) {
  SysLog("parent\n");
  int status = InChild([] { raise(SIGTRAP); });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7) << "the child ran on after the trap";
  std::string log = Log();
  EXPECT_NE(log.find(": *******************************\n"), std::string::npos);
  EXPECT_NE(log.find(":   Received TRAP signal SIGTRAP (5) ***\n"), std::string::npos);
  EXPECT_NE(log.find(": Program continuing...\n"), std::string::npos);
}

TEST_F(SysSignalTest, CountsAreAddedAtTheNextSafePointAndOnlyOnce) {
  SysLog("parent\n");
  InChild([] { raise(SIGABRT); });
  InChild([] { raise(SIGTRAP); });
  InChild([] { raise(SIGFPE); });
  g_fatal = g_traps = 0;
  // Without the audit hooks the markers are kept, not lost.
  EXPECT_EQ(SysSignalSafePoint(), 0);
  SysSignalHooks hooks = {CountFatal, CountTrap};
  SysSetSignalHooks(&hooks);
  EXPECT_EQ(SysSignalSafePoint(), 3);
  EXPECT_EQ(g_fatal, 2);
  EXPECT_EQ(g_traps, 1);
  EXPECT_EQ(SysSignalSafePoint(), 0);
  EXPECT_EQ(g_fatal, 2);
}

TEST(SysSignalNames, TableAndUnknown) {
  struct {
    int sig;
    const char* name;
  } cases[] = {{3, "SIGQUIT"}, {4, "SIGILL"}, {6, "SIGABRT"}, {7, "SIGBUS"}, {8, "SIGFPE"},
               {11, "SIGSEGV"}, {31, "SIGSYS"}, {5, "<unknown>"}, {0, "<unknown>"}, {99, "<unknown>"}};
  for (const auto& c : cases) EXPECT_STREQ(SysSignalName(c.sig), c.name) << c.sig;
}

}  // namespace

namespace {

TEST(SysInit, ClearsTheStateAndInstallsEveryHandler) {
  qtest::TempRoot root;
  SysState* st = SysGetState();
  strcpy(st->logDir, "/somewhere/");
  st->fullScreen = 1;
  pid_t pid = fork();
  if (pid == 0) {
    // In a child: the handlers stay out of the rest of the test binary.
    if (xSysInit() != 0) _exit(1);
    if (st->logDir[0] || st->fullScreen || st->screenMode != FB_MODE_DEFAULT) _exit(2);
    for (int sig : {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGABRT, SIGSYS, SIGQUIT, SIGTRAP}) {
      struct sigaction sa;
      if (sigaction(sig, nullptr, &sa) != 0) _exit(3);
      if (!(sa.sa_flags & SA_SIGINFO) || !(sa.sa_flags & SA_RESETHAND)) _exit(4);
      if (sa.sa_sigaction == nullptr) _exit(5);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

TEST(SysTerm, TermSignalsOnlySetTheFlagAndRestartInterruptedCalls) {
  pid_t pid = fork();
  if (pid == 0) {
    if (SysInstallTermHandlers() != 0) _exit(1);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction sa;
      if (sigaction(sig, nullptr, &sa) != 0 || !(sa.sa_flags & SA_RESTART)) _exit(2);
    }
    if (SysTermRequested()) _exit(3);
    raise(SIGTERM);
    _exit(SysTermRequested() ? 0 : 4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
