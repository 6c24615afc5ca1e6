// The built binary with -p and a program of the data tree that names a trace file, sleeps, fires
// a trigger and ends: the trace in the working folder lists each instruction made current, in
// order, the sleep's own MSLEEP among them.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/app.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

TEST(AppProcess, ADataTreeProgramTracesEachInstructionInOrder) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  qtest::TempRoot root;
  LinkData(root);
  std::string work = root.make("work/x");
  work = work.substr(0, work.rfind('/'));
  pid_t pid = SpawnIn(work, root.path(), x.display, {"-ws", "-ptracedemo"});
  ASSERT_GT(pid, 0);
  const std::string kEnd = "tracedemo - INSTRUCTION - EXIT\n";
  std::string trace;
  for (int waited = 0; waited < kWaitMs && trace.find(kEnd) == std::string::npos; waited += 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polls the child's output file
    trace = qtest::ReadFile(work + "/smtrace.txt");
  }
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  EXPECT_EQ(trace,
            "tracedemo - INSTRUCTION - SLEEP  2,\n"
            "tracedemo - INSTRUCTION - MSLEEP  32,\n"
            "tracedemo - INSTRUCTION - SETTRIGGER  demo_done,\n" +
                kEnd)
      << root.read(kLog);
  EXPECT_EQ(status, APP_EXIT_OK) << root.read(kLog);
  auto log = LogMessages(root.read(kLog));
  EXPECT_EQ(IndexOf(log, std::regex("LOCKUP.*")), std::string::npos) << root.read(kLog);
}

}  // namespace
