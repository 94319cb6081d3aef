// The ways the program ends and the command line.
#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "tests/support/halt_catcher.h"
#include "tests/support/pc_test.h"

namespace {

TEST(RuntimeTest, HaltRunsTheChainNewestFirstThenShutsDown) {
  fresh_pc();
  // The trace is shared by the tests and the exit procedures append to it, so it has to start
  // empty.
  exit_trace.clear();
  RecordingExitProc<'t'>::install();  // timer module first
  RecordingExitProc<'s'>::install();  // swap module second
  EXPECT_EQ(halt_code_of([] { halt_program(7); }), 7);
  EXPECT_EQ(exit_trace, "st");
  // Running the chain also unhooks it; a procedure left here could run again at the next halt.
  EXPECT_EQ(exit_proc, nullptr);
  EXPECT_EQ(exit_code, 7);
  EXPECT_TRUE(headless().shut_down);
  EXPECT_EQ(headless().plain_output, "") << "a plain halt reports no error";
}

TEST(RuntimeTest, TerminateSkipsTheChain) {
  fresh_pc();
  exit_trace.clear();
  RecordingExitProc<'t'>::install();
  // The same hook is installed as above, so the empty trace shows that it was passed over, while
  // the machine is still shut down.
  EXPECT_EQ(halt_code_of([] { terminate_process(254); }), 254);
  EXPECT_EQ(exit_trace, "");
  EXPECT_TRUE(headless().shut_down);
}

TEST(RuntimeTest, ParametersAreSplitAtBlanksAsDosSplitsTheTail) {
  fresh_pc();
  const char* argv_text[] = {"bookview", "4", "a b", nullptr};
  char* argv[4];
  for (int i = 0; i < 4; ++i) argv[i] = const_cast<char*>(argv_text[i]);
  // The count leaves out the closing null pointer. The single host argument "a b" becomes two
  // parameters, which makes three with "4".
  set_command_line(3, argv);
  EXPECT_EQ(param_count(), 3);
  EXPECT_EQ(param_string(0), "bookview");
  EXPECT_EQ(param_string(1), "4");
  EXPECT_EQ(param_string(2), "a");
  EXPECT_EQ(param_string(3), "b");
  EXPECT_EQ(param_string(4), "");

  // This overload takes the parameters without a program name, so its first element is parameter
  // 1. Each call replaces the earlier command line.
  set_command_line({"18"});
  EXPECT_EQ(param_count(), 1);
  EXPECT_EQ(param_string(1), "18");
  set_command_line({});
  EXPECT_EQ(param_count(), 0);
}

}  // namespace
