// The port bus: the retrace model of 3DAh, the mode-control register and
// the interval timer's channel 0.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ports.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"

namespace {

TEST(RetraceModelTest, ReadsSeeAllThreePhases) {
  fresh_pc(Adapter::cga);
  constexpr int READS = 64;
  for (int i = 0; i < READS; ++i) {
    Byte status = port_in(PORT_CGA_STATUS);
    // A vertical retrace always blanks the display too.
    if (status & CGA_STATUS_VERTICAL_RETRACE) {
      EXPECT_TRUE(status & CGA_STATUS_RETRACE);
    }
  }
  const RetraceStats& stats = retrace_stats();
  EXPECT_GT(stats.display_reads, 0u);
  EXPECT_GT(stats.horizontal_reads, 0u);
  EXPECT_GT(stats.vertical_reads, 0u);
  EXPECT_EQ(stats.display_reads + stats.horizontal_reads + stats.vertical_reads, std::uint64_t{READS});
  EXPECT_EQ(port_read_count(PORT_CGA_STATUS), std::uint64_t{READS});
}

// The retrace wait as a snow-free writer makes it; it records which of its
// branches it took and gives up after a bound so that a broken model fails.
struct WaitBranches {
  int vertical_at_once = 0;
  int horizontal_under_way = 0;
  int fresh_horizontal = 0;
};

bool retrace_wait(WaitBranches& branches) {
  for (int reads = 0; reads < 100;) {
    Byte status = port_in(PORT_CGA_STATUS);
    ++reads;
    if (status & CGA_STATUS_VERTICAL_RETRACE) {
      ++branches.vertical_at_once;
      return true;
    }
    if (status & CGA_STATUS_RETRACE) {
      ++branches.horizontal_under_way;
      continue;
    }
    while (reads < 100) {
      ++reads;
      if (port_in(PORT_CGA_STATUS) & CGA_STATUS_RETRACE) {
        ++branches.fresh_horizontal;
        return true;
      }
    }
  }
  return false;
}

TEST(RetraceModelTest, EveryWaitEndsAndEveryBranchIsTaken) {
  fresh_pc(Adapter::cga);
  WaitBranches branches;
  for (int cell = 0; cell < 200; ++cell) ASSERT_TRUE(retrace_wait(branches)) << "wait " << cell;
  EXPECT_GT(branches.vertical_at_once, 0);
  EXPECT_GT(branches.horizontal_under_way, 0);
  EXPECT_GT(branches.fresh_horizontal, 0);
}

TEST(ModeControlTest, BlinkBitSwitchesBlinkingOnACga) {
  struct Case {
    Adapter adapter;
    Byte value;
    bool blink_after;
  };
  const Case cases[] = {
      {Adapter::cga, 0x09, false},
      {Adapter::cga, 0x29, true},
      {Adapter::vga, 0x09, true},  // an EGA/VGA switches through its BIOS
      {Adapter::mono, 0x09, true},
  };
  for (const Case& c : cases) {
    fresh_pc(c.adapter);
    EXPECT_EQ(cga_mode_control(), 0x29);
    port_out(PORT_CGA_MODE_CONTROL, c.value);
    EXPECT_EQ(cga_mode_control(), c.value);
    EXPECT_EQ(video_state().blink, c.blink_after);
    ASSERT_EQ(port_write_log().size(), 1u);
    EXPECT_EQ(port_write_log()[0], std::make_pair(PORT_CGA_MODE_CONTROL, c.value));
  }
}

TEST(PitTest, ControlWordAndReloadBytes) {
  struct Case {
    Byte control;
    std::vector<Byte> data;
    Byte mode;
    std::uint32_t reload;
    Byte access;
  };
  const Case cases[] = {
      {0x34, {0x00, 0x00}, 2, 65536, 3},  // rate generator, full count
      {0x36, {0x00, 0x00}, 3, 65536, 3},  // square wave, full count
      {0x34, {0x9C, 0x2E}, 2, 0x2E9C, 3},
      {0x14, {0x10}, 2, 0x10, 1},         // low byte only
      {0x24, {0x01}, 2, 0x100, 2},        // high byte only
      {0x3C, {0x00, 0x00}, 2, 65536, 3},  // mode 6 is mode 2
      {0x74, {}, 3, 65536, 3},            // channel 1: channel 0 unchanged
      {0x04, {0x00}, 3, 65536, 3},        // counter latch programs nothing
  };
  for (const Case& c : cases) {
    fresh_pc();
    port_out(PORT_PIT_CONTROL, c.control);
    for (Byte b : c.data) port_out(PORT_PIT_CHANNEL0, b);
    PitChannel0 pit = pit_channel0();
    EXPECT_EQ(pit.mode, c.mode) << std::hex << int{c.control};
    EXPECT_EQ(pit.reload, c.reload) << std::hex << int{c.control};
    EXPECT_EQ(pit.access, c.access) << std::hex << int{c.control};
  }
}

TEST(PitTest, ResetIsTheBiosSquareWave) {
  fresh_pc();
  PitChannel0 pit = pit_channel0();
  EXPECT_EQ(pit.mode, 3);
  EXPECT_EQ(pit.reload, 65536u);
  EXPECT_FALSE(pit.bcd);
}

}  // namespace
