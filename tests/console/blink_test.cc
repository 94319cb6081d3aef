// The blink switch for each display class: the mode-control port of the
// colour adapter, the BIOS switch of EGA and VGA, nothing for the rest.
#include "console/blink.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/interrupts.h"
#include "platform/ports.h"
#include "platform/video_bios.h"
#include "tests/support/toolkit_fixture.h"

namespace {

// Switches blinking off and on again for a display class and checks which route was taken. Each
// case starts on a fresh toolkit, then compares the new port writes, the logged interrupts and the
// blink flag of video_state() with what its row expects. A row allows the port, the BIOS or
// neither, and a route not expected must leave no trace.
struct BlinkCase {
  Adapter adapter;
  Byte display_class;
  bool port_writes;  // 09h / 29h to 3D8h
  bool bios_calls;   // INT 10h AX=1003h, BL 0 / 1
};

// GoogleTest finds this by its argument type and uses it to print a case; int() keeps the Byte
// from being printed as a character.
void PrintTo(const BlinkCase& c, std::ostream* os) {
  *os << "class " << int(c.display_class) << " on " << adapter_name(c.adapter);
}

class BlinkSwitch : public ::testing::TestWithParam<BlinkCase> {};

TEST_P(BlinkSwitch, SwitchesThroughThePortTheBiosOrNothing) {
  const BlinkCase& c = GetParam();
  fresh_toolkit(c.adapter);
  clear_interrupt_log();
  // The port log is not cleared, so its length is kept to tell the writes of this test from
  // earlier ones.
  std::size_t writes_before = port_write_log().size();

  disable_blink(c.display_class);
  // Where neither route applies, the flag is left alone and is still true, so there is nothing to
  // check.
  if (c.port_writes || c.bios_calls) {
    EXPECT_FALSE(video_state().blink);
  }
  enable_blink(c.display_class);
  EXPECT_TRUE(video_state().blink);

  std::vector<std::pair<Word, Byte>> writes(port_write_log().begin() + static_cast<long>(writes_before),
                                            port_write_log().end());
  if (c.port_writes) {
    // The two values differ in bit 5 (20h), the blink bit of the mode-control port: cleared for
    // off, set for on.
    EXPECT_EQ(writes, (std::vector<std::pair<Word, Byte>>{{0x3D8, 0x09}, {0x3D8, 0x29}}));
  } else {
    EXPECT_TRUE(writes.empty());
  }

  const auto& log = interrupt_log();
  if (c.bios_calls) {
    ASSERT_EQ(log.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(log[i].number, 0x10);
      EXPECT_EQ(log[i].before.ax, 0x1003);
      // The first call comes from disable_blink with BL 0, the second from enable_blink with BL 1,
      // so the index is also the value.
      EXPECT_EQ(log[i].before.bl(), i);
    }
  } else {
    EXPECT_TRUE(log.empty());
  }
}

// The class passed in decides, not the adapter: classes 0 and 4 on a VGA do nothing.
INSTANTIATE_TEST_SUITE_P(EachClass, BlinkSwitch,
                         ::testing::Values(BlinkCase{Adapter::mono, DISPLAY_CLASS_MONO, false, false},
                                           BlinkCase{Adapter::cga, DISPLAY_CLASS_CGA, true, false},
                                           BlinkCase{Adapter::ega, DISPLAY_CLASS_EGA_VGA, false, true},
                                           BlinkCase{Adapter::vga, DISPLAY_CLASS_EGA_VGA, false, true},
                                           BlinkCase{Adapter::vga, 0, false, false},
                                           BlinkCase{Adapter::vga, 4, false, false},
                                           BlinkCase{Adapter::cga, 0, false, false}),
                         [](const ::testing::TestParamInfo<BlinkCase>& param_info) {
                           // Test names must be unique, and neither part is enough alone: one
                           // class occurs on two adapters, and one adapter with several classes.
                           return "class" + std::to_string(param_info.param.display_class) + "_" +
                                  adapter_name(param_info.param.adapter);
                         });

}  // namespace
