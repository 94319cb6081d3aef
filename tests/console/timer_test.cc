// The timer's channel 0: rate generator from start-up, square wave again
// once the exit chain has run, with the chain handed on intact.
#include "console/timer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ports.h"
#include "platform/runtime.h"
#include "tests/support/toolkit_fixture.h"

namespace {

using PortWrites = std::vector<std::pair<Word, Byte>>;

std::vector<const char*> exit_calls;
void earlier_exit_proc() {
  // The mode is read at the moment of the call, so the entry tells whether exit_timer_module had
  // already gone back to mode 3.
  exit_calls.push_back(pit_channel0().mode == 3 ? "earlier after square wave" : "earlier before square wave");
}

TEST(TimerMode, RateGeneratorWhileRunningSquareWaveAfterTheExitChain) {
  fresh_toolkit(Adapter::vga);
  throw_on_halt();
  init_timer_module();
  EXPECT_EQ(pit_channel0().mode, 2);
  EXPECT_EQ(pit_channel0().reload, 65536u);
  EXPECT_EQ(exit_proc, &exit_timer_module);
  EXPECT_EQ(timer_saved_exit_proc, nullptr);
  // 34h means channel 0, low byte then high byte, mode 2. The two zero bytes make a count of 0,
  // which the timer takes as 65536.
  EXPECT_EQ(port_write_log(), (PortWrites{{0x43, 0x34}, {0x40, 0x00}, {0x40, 0x00}}));

  try {
    halt_program(0);
  } catch (const ProgramHalted& halted) {
    EXPECT_EQ(halted.code, 0);
  }
  EXPECT_EQ(pit_channel0().mode, 3);
  EXPECT_EQ(pit_channel0().reload, 65536u);
  EXPECT_EQ(exit_proc, nullptr);
  // The log runs on from start-up, so the exit adds three writes to the first three. 36h differs
  // from 34h only in the mode, 3.
  EXPECT_EQ(port_write_log(),
            (PortWrites{{0x43, 0x34}, {0x40, 0x00}, {0x40, 0x00}, {0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}}));
}

TEST(TimerMode, TheDisplacedExitProcedureRunsNext) {
  fresh_toolkit(Adapter::vga);
  throw_on_halt();
  exit_calls.clear();
  // Has to be set before init_timer_module(), which saves the current exit_proc for the chain.
  exit_proc = earlier_exit_proc;
  init_timer_module();
  EXPECT_EQ(timer_saved_exit_proc, &earlier_exit_proc);
  EXPECT_THROW(halt_program(0), ProgramHalted);
  EXPECT_EQ(exit_calls, (std::vector<const char*>{"earlier after square wave"}));
  EXPECT_EQ(exit_proc, nullptr);
}

}  // namespace
