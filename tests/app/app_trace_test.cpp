// The built binary with -p and a program of the data tree that names a trace file, sleeps, fires
// a trigger and ends: the trace in the working folder lists each instruction made current, in
// order, the sleep's own MSLEEP among them.
#include <string>

#include "app/app.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

TEST(AppProcess, ADataTreeProgramTracesEachInstructionInOrder) {
  Game game;
  std::string work = game.root.make("work/x");
  work = work.substr(0, work.rfind('/'));
  ASSERT_TRUE(game.Start({"-ws", "-ptracedemo"}, {.cwd = work}));
  const std::string kEnd = "tracedemo - INSTRUCTION - EXIT\n";
  std::string trace;
  // The child's output file until the program's last instruction is in it.
  game.WaitUntil([&] { return (trace = qtest::ReadFile(work + "/smtrace.txt")).find(kEnd) != std::string::npos; },
                 kWaitMs, 20);
  int status = game.Stop();
  EXPECT_EQ(trace,
            "tracedemo - INSTRUCTION - SLEEP  2,\n"
            "tracedemo - INSTRUCTION - MSLEEP  32,\n"
            "tracedemo - INSTRUCTION - SETTRIGGER  demo_done,\n" +
                kEnd)
      << game.Log();
  EXPECT_EQ(status, APP_EXIT_OK) << game.Log();
  EXPECT_EQ(IndexOf(game.LogLines(), std::regex("LOCKUP.*")), std::string::npos) << game.Log();
}

}  // namespace
