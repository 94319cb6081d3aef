// The interrupt flag's statistics, the interrupt table and its log, the
// DOS handlers and the scripted front end's end of script.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "tests/support/halt_catcher.h"
#include "tests/support/pc_test.h"

namespace {

// Tests the interrupt layer from the flag's counters up to the idle call that waits for keys.
// Calls pass a CpuRegisters through call_interrupt or call_dos, and the handler's answer is read
// from the same registers. The headless front end supplies keys and signals, which must be queued
// before INT 28h polls for them, since a wait on an empty script stops the run.
TEST(InterruptFlagTest, CountsDisablesAndTheLongestStretchOfVideoAccesses) {
  fresh_pc();
  disable_interrupts();
  for (Word i = 0; i < 3; ++i) write_word({0xB800, static_cast<Word>(2 * i)}, 0x0741);
  enable_interrupts();
  write_word({0xB800, 0}, 0x0741);  // enabled: not counted against a stretch
  // A second, shorter stretch with one access: the maximum must stay at 3 and not add up to 4.
  disable_interrupts();
  read_word({0xB800, 0});
  enable_interrupts();
  EXPECT_EQ(interrupt_flag_stats().disable_count, 2u);
  EXPECT_EQ(interrupt_flag_stats().max_video_accesses_while_disabled, 3u);
  EXPECT_TRUE(interrupts_enabled());
}

TEST(InterruptTableTest, DosAnswersInvalidFunctionAndTheLogKeepsBothRecords) {
  fresh_pc();
  CpuRegisters regs;
  regs.ax = 0x3000;
  call_dos(regs);
  EXPECT_EQ(regs.ax, 1);
  EXPECT_TRUE(regs.flags & FLAG_CARRY);
  CpuRegisters unhandled;
  unhandled.ax = 0x1234;
  // With no handler the registers come back unchanged, but the call is still logged.
  call_interrupt(0x99, unhandled);
  EXPECT_EQ(unhandled.ax, 0x1234);
  ASSERT_EQ(interrupt_log().size(), 2u);
  EXPECT_EQ(interrupt_log()[0].number, 0x21);
  EXPECT_EQ(interrupt_log()[0].before.ax, 0x3000);
  EXPECT_EQ(interrupt_log()[0].after.ax, 1);
  EXPECT_EQ(interrupt_log()[1].number, 0x99);
}

TEST(IdleInterruptTest, ASignalFromTheHostHaltsThroughTheExitChain) {
  fresh_pc();
  exit_trace.clear();
  RecordingExitProc<'t'>::install();
  headless().push_terminate(15);
  // The halt hook throws out of the idle call, so signal 15 arrives here as exit code 143.
  std::optional<Word> code = halt_code_of([] {
    CpuRegisters regs;
    call_interrupt(0x28, regs);
  });
  EXPECT_EQ(code, 128 + 15);
  EXPECT_EQ(exit_trace, "t");
}

// The idle call is the key loop's wait: one long sleep that only a key, a
// signal or a resize ends, never a round of short waits.
TEST(IdleInterruptTest, WaitsLongNotInShortRounds) {
  HeadlessFrontEnd& front = fresh_pc();
  std::vector<int> waits;
  // Records the timeout of each poll, so both the number of waits and their length can be checked.
  front.on_poll = [&](int timeout_ms) { waits.push_back(timeout_ms); };
  front.push_key('a');
  CpuRegisters regs;
  call_interrupt(0x28, regs);
  ASSERT_EQ(waits.size(), 1u);
  // At least one hour, 3,600,000 milliseconds.
  EXPECT_GE(waits[0], 60 * 60 * 1000);
  EXPECT_TRUE(keyboard_key_waiting());
}

TEST(IdleInterruptTest, AFullTypeAheadBufferDropsKeys) {
  fresh_pc();
  for (std::size_t i = 0; i < KEYBOARD_BUFFER_KEYS + 1; ++i) headless().push_key('a');
  // One poll for each queued key, without waiting; the buffer is full before the last, which is
  // lost.
  for (std::size_t i = 0; i < KEYBOARD_BUFFER_KEYS + 1; ++i) poll_keyboard(0);
  std::size_t waiting = 0;
  while (keyboard_key_waiting()) {
    keyboard_take_key();
    ++waiting;
  }
  EXPECT_EQ(waiting, KEYBOARD_BUFFER_KEYS);
}

TEST(HeadlessFrontEndDeathTest, WaitingForAKeyWithAnEmptyScriptStopsTheRun) {
  EXPECT_DEATH(
      {
        fresh_pc();
        CpuRegisters regs;
        call_interrupt(0x28, regs);
      },
      "the program waits for a key and the script is empty");
}

TEST(HeadlessFrontEndTest, ALookWithoutWaitingNeverStopsTheRun) {
  HeadlessFrontEnd& front = fresh_pc();
  // A timeout of 0 finds no key and returns an empty value, though the script is just as empty as
  // in the death test.
  EXPECT_FALSE(front.poll_input(0).has_value());
}

}  // namespace
