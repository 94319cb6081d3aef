// Direct video on each adapter: detection and its probes, cell writes and
// the address wrap, attributes, frames against golden screens, and the
// retrace wait on the colour adapter that snows.
#include "console/video.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/windows.h"
#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "tests/support/pc_test.h"
#include "tests/support/toolkit_fixture.h"

namespace {

// Takes a string because a frame character is several bytes long in UTF-8, which
// std::string(count, char) cannot repeat. A count of 0 gives an empty string.
std::string repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// One screen row of attributes: outer cells, inner_cells of inner from
// column blank_before + 1 on, then outer cells again.
std::string attribute_row(int blank_before, Byte inner, int inner_cells, Byte outer = 0x07) {
  // The three runs have to add up to 80 cells, so blank_before + inner_cells may not be more than
  // that. With 7 and 65 the last run is 8.
  return hex_cells(outer, blank_before) + hex_cells(inner, inner_cells) +
         hex_cells(outer, 80 - blank_before - inner_cells) + "\n";
}

struct DetectionCase {
  Adapter adapter;
  Word segment;
  Byte snow;
  bool colour;
  std::vector<Word> probes;  // AX of each probe made, in order
};

class AdapterDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(AdapterDetection, FindsSegmentSnowAndMakesOnlyTheNeededProbes) {
  const DetectionCase& c = GetParam();
  fresh_toolkit(c.adapter);
  // fresh_toolkit() has already run a detection. Resetting the module and clearing the log makes
  // the values and the calls below those of this one detection.
  reset_video_module();
  clear_interrupt_log();
  detect_video_adapter();

  EXPECT_EQ(screen_segment, c.segment);
  EXPECT_EQ(target_segment, c.segment);
  EXPECT_EQ(target_offset, 0);
  EXPECT_EQ(snow_check, c.snow);
  EXPECT_EQ(is_colour_adapter(), c.colour);

  const auto& log = interrupt_log();
  // The first call asks the BIOS for the video mode (AH = 0Fh), and the probes follow. The
  // monochrome adapter needs none, and the VGA stops after the first. CGA and EGA go through all
  // three and differ only in the snow value that comes out.
  ASSERT_EQ(log.size(), 1 + c.probes.size());
  EXPECT_EQ(log[0].number, 0x10);
  EXPECT_EQ(log[0].before.ah(), 0x0F);
  for (std::size_t i = 0; i < c.probes.size(); ++i) {
    const InterruptCall& probe = log[i + 1];
    EXPECT_EQ(probe.number, 0x10);
    EXPECT_EQ(probe.before.ax, c.probes[i]) << "probe " << i + 1;
  }
  // The inputs are checked as far as the case goes, since AX alone does not tell the probes apart:
  // the second and third both use 1200h and differ in BL.
  if (c.probes.size() >= 1) {
    EXPECT_EQ(log[1].before.cx, 0x0007);
  }
  if (c.probes.size() >= 2) {
    EXPECT_EQ(log[2].before.bl(), 0x32);
  }
  // This function returns values in CX, so the FFFFh is loaded beforehand to be told from an
  // answer.
  if (c.probes.size() >= 3) {
    EXPECT_EQ(log[3].before.bl(), 0x10);
    EXPECT_EQ(log[3].before.cx, 0xFFFF);
  }
}

void PrintTo(const DetectionCase& c, std::ostream* os) { *os << adapter_name(c.adapter); }

INSTANTIATE_TEST_SUITE_P(EachAdapter, AdapterDetection,
                         ::testing::Values(DetectionCase{Adapter::mono, 0xB000, 0, false, {}},
                                           DetectionCase{Adapter::cga, 0xB800, 1, true, {0x1C00, 0x1200, 0x1200}},
                                           DetectionCase{Adapter::ega, 0xB800, 0, true, {0x1C00, 0x1200, 0x1200}},
                                           DetectionCase{Adapter::vga, 0xB800, 0, true, {0x1C00}}),
                         [](const ::testing::TestParamInfo<DetectionCase>& param_info) {
                           return adapter_name(param_info.param.adapter);
                         });

TEST(VideoMode, ComesFromTheBios) {
  fresh_toolkit(Adapter::mono);
  EXPECT_EQ(get_video_mode(), 7);
  fresh_toolkit(Adapter::vga);
  EXPECT_EQ(get_video_mode(), 3);
  EXPECT_TRUE(has_ega_or_vga());
  fresh_toolkit(Adapter::cga);
  EXPECT_FALSE(has_ega_or_vga());
}

TEST(MakeAttribute, PutsTheBackgroundsLowBitsHighAndOrsTheForeground) {
  struct {
    Byte fg, bg, attribute;
  } cases[] = {{15, 1, 0x1F}, {0, 7, 0x70}, {0, 3, 0x30}, {20, 1, 0x14}, {0, 17, 0x10}, {7, 0, 0x07}};
  for (const auto& c : cases) EXPECT_EQ(make_attribute(c.fg, c.bg), c.attribute) << int(c.fg) << "," << int(c.bg);
}

// The count is not cut to 80: 81 gives one character, so a caller with a longer run in mind must
// limit it first.
TEST(RepeatChar, GivesUpTo80CopiesAndASingleOneAbove) {
  struct {
    Byte count, length;
  } cases[] = {{0, 0}, {1, 1}, {79, 79}, {80, 80}, {81, 1}, {255, 1}};
  for (const auto& c : cases) {
    ShortString<80> row = repeat_char(c.count, 'x');
    EXPECT_EQ(row.length(), c.length) << int(c.count);
    EXPECT_EQ(row.view(), std::string(c.length, 'x'));
  }
}

TEST(CellWriters, TextPastTheRowEndGoesOnInTheNextRow) {
  fresh_toolkit(Adapter::vga);
  // Rows follow one another in video memory and write_cells does not stop at column 80. "AB" takes
  // columns 79 and 80 of row 5, and "CD" columns 1 and 2 of row 6.
  write_cells(79, 5, 0x1E, String("ABCD"));
  EXPECT_EQ(trimmed_screen(5, 6), std::string(78, ' ') + "AB\nCD\n");
  EXPECT_EQ(cell_attribute(80, 5), 0x1E);
  EXPECT_EQ(cell_attribute(1, 6), 0x1E);
  EXPECT_EQ(cell_attribute(3, 6), 0x07);
}

TEST(CellWriters, AddressesWrapInsideTheSegment) {
  fresh_toolkit(Adapter::vga);
  // target_offset is added to the cell's own offset, which is 0 for column 1, row 1. 'W' goes to
  // FFFCh and 'X' to FFFEh, and the next step of 2 wraps to 0000h for 'Y'.
  target_offset = 0xFFFC;
  write_cells(1, 1, 0x4F, String("WXYZ"));
  // A cell is one word with the attribute in the high byte and the character in the low one: 4Fh
  // and 57h for 'W'.
  EXPECT_EQ(read_word({0xB800, 0xFFFC}), 0x4F57);
  EXPECT_EQ(read_word({0xB800, 0xFFFE}), 0x4F58);
  EXPECT_EQ(read_word({0xB800, 0x0000}), 0x4F59);
  EXPECT_EQ(read_word({0xB800, 0x0002}), 0x4F5A);
  // Nothing lands in the next segment up.
  EXPECT_EQ(address_space()[0xB800 * 16 + 0x10000], 0);
}

TEST(CellWriters, CharactersAndAttributesSeparately) {
  fresh_toolkit(Adapter::vga);
  write_cells(1, 2, 0x1F, String("abcdef"));
  write_chars_only(2, 2, String("XY"));
  set_cell_attributes(4, 2, 0x4E, 2);
  set_cell_attributes(1, 3, 0x4E, 0);
  EXPECT_EQ(trimmed_screen(2, 2), "aXYdef\n");
  // Seven cells: "XY" was written without touching the 1F, cells 4 and 5 were recoloured, 'f' kept
  // its 1F and the cell behind the text its 07. The count of 0 in row 3 and the empty string in
  // row 4 have to write nothing.
  EXPECT_EQ(screen_attributes(2, 2).substr(0, 14), "1F1F1F4E4E1F07");
  EXPECT_EQ(screen_attributes(3, 3), attribute_row(0, 0x07, 80));
  write_cells(1, 4, 0x1F, String());
  EXPECT_EQ(cell_attribute(1, 4), 0x07);
}

TEST(AreaWriters, SetAreaAttributeRecoloursOnlyTheRectangle) {
  fresh_toolkit(Adapter::vga);
  write_cells(1, 2, 0x07, String("keep"));
  // The order is left, top, right, bottom, foreground, background. This covers columns 2 to 5 of
  // rows 2 and 3 in 4Eh, and the rows above and below are compared too.
  set_area_attribute(2, 2, 5, 3, 14, 4);
  EXPECT_EQ(trimmed_screen(2, 2), "keep\n");
  EXPECT_EQ(screen_attributes(1, 4), attribute_row(0, 0x07, 80) + attribute_row(1, 0x4E, 4) +
                                         attribute_row(1, 0x4E, 4) + attribute_row(0, 0x07, 80));
  set_area_attribute(1, 6, 3, 5, 14, 4);  // rows out of order: nothing
  EXPECT_EQ(screen_attributes(5, 6), attribute_row(0, 0x07, 80) + attribute_row(0, 0x07, 80));
}

TEST(AreaWriters, ClearAreaCutsTheRightEdgeAndSkipsRowsOutOfOrder) {
  fresh_toolkit(Adapter::vga);
  fill_with_pattern();
  std::string row3 = screen_row(3);
  // Without the cut at column 80 a right edge of 100 would run 20 cells into the following row.
  // Row 3 is saved beforehand to show that this does not happen.
  clear_area(1, 1, 100, 2, 0, 7);
  EXPECT_EQ(trimmed_screen(1, 2), "\n\n");
  EXPECT_EQ(screen_attributes(1, 2), attribute_row(0, 0x70, 80) + attribute_row(0, 0x70, 80));
  EXPECT_EQ(screen_row(3), row3);

  // Text and attributes of the whole screen are compared, since a bottom row above the top one
  // must leave every cell alone.
  std::string before = screen_text() + screen_attributes();
  clear_area(1, 5, 80, 4, 0, 7);
  EXPECT_EQ(screen_text() + screen_attributes(), before);
}

TEST(AreaWriters, WriteColouredCutsAt80Characters) {
  fresh_toolkit(Adapter::vga);
  std::string text = repeated("0123456789", 10);
  write_coloured(1, 3, 15, 1, String(text));
  // Of the 100 characters the last 20 are dropped. The blank row 4 shows that they did not go on
  // there, as they would with write_cells.
  EXPECT_EQ(trimmed_screen(3, 4), text.substr(0, 80) + "\n\n");
  EXPECT_EQ(screen_attributes(3, 4), attribute_row(0, 0x1F, 80) + attribute_row(0, 0x07, 80));
}

TEST(AreaWriters, WriteColouredCentredPutsTheSpareColumnRight) {
  struct {
    Byte left, right;
    int length;
    int first_column;
  } cases[] = {{10, 70, 20, 30}, {10, 70, 61, 10}, {10, 70, 71, 10}, {10, 19, 3, 13}, {1, 80, 0, 0}};
  for (const auto& c : cases) {
    fresh_toolkit(Adapter::vga);
    write_coloured_centred(c.left, c.right, 7, 14, 1, String(std::string(c.length, '#')));
    std::string expected =
        c.length == 0 ? "\n" : std::string(c.first_column - 1, ' ') + std::string(c.length, '#') + "\n";
    EXPECT_EQ(trimmed_screen(7, 7), expected) << int(c.left) << "-" << int(c.right) << " " << c.length;
  }
}

TEST(Frames, EveryStyleDrawsItsBorderAndLeavesTheInside) {
  fresh_toolkit(Adapter::vga);
  fill_with_pattern();
  clear_area(1, 1, 80, 5, 7, 0);
  write_cells(2, 2, 0x07, String("in"));
  draw_frame(1, 1, 6, 4, 7, 0, 1);
  draw_frame(8, 1, 13, 4, 7, 0, 2);
  draw_frame(15, 1, 20, 4, 7, 0, 3);
  draw_frame(22, 1, 27, 4, 7, 0, 4);
  // Style 0 draws its border in spaces. They would not show in 07h, so this frame has the colours
  // swapped to give 70h.
  draw_frame(29, 1, 34, 4, 0, 7, 0);
  // A style that is none of the built-in ones is itself the border character, here 41h, 'A'.
  draw_frame(36, 1, 41, 4, 7, 0, 0x41);
  draw_frame(43, 1, 44, 3, 7, 0, 1);  // two columns: corners only on top and bottom
  draw_frame(46, 1, 50, 2, 7, 0, 2);  // two rows: no sides
  EXPECT_EQ(trimmed_screen(1, 5),
            "┌────┐ ╔════╗ ╓────╖ ╒════╕        AAAAAA ┌┐ ╔═══╗\n"
            "│in  │ ║    ║ ║    ║ │    │        A    A ││ ╚═══╝\n"
            "│    │ ║    ║ ║    ║ │    │        A    A └┘\n"
            "└────┘ ╚════╝ ╙────╜ ╘════╛        AAAAAA\n"
            "\n");
  // Style 0 shows only in its attribute: a ring of 70h round the inside.
  EXPECT_EQ(screen_attributes(1, 2).substr(28 * 2, 6 * 2), "707070707070");
  // Cells 29 to 34: only the two sides are 70h, and the four between them keep 07h, so the inside
  // was not filled.
  EXPECT_EQ(screen_attributes(2, 2).substr(28 * 2, 6 * 2), "700707070770");
}

TEST(Frames, StyleIsComparedWholeSo256DrawsCharacterZero) {
  fresh_toolkit(Adapter::vga);
  // The low byte of 256 is 0, so a comparison of that byte alone would take it for style 0 and
  // draw spaces. As a whole number it matches no style, and its low byte becomes the border
  // character, 00h.
  draw_frame(1, 1, 3, 3, 7, 0, 256);
  for (Byte x : {Byte{1}, Byte{2}, Byte{3}}) {
    EXPECT_EQ(cell_character(x, 1), 0x00);
    EXPECT_EQ(cell_character(x, 3), 0x00);
  }
  EXPECT_EQ(cell_character(1, 2), 0x00);
  EXPECT_EQ(cell_character(2, 2), ' ');
}

TEST(Frames, WholeScreenFrame) {
  fresh_toolkit(Adapter::vga);
  draw_frame(1, 1, 80, 25, 15, 1, 1);
  std::string expected = "┌" + repeated("─", 78) + "┐\n";
  for (int row = 2; row <= 24; ++row) expected += "│" + std::string(78, ' ') + "│\n";
  expected += "└" + repeated("─", 78) + "┘\n";
  // The frame reaches the last cell of the screen, column 80 of row 25. The full comparison shows
  // that writing there did not scroll the picture.
  EXPECT_EQ(screen_text(), expected);
  EXPECT_EQ(cell_attribute(1, 13), 0x1F);
  EXPECT_EQ(cell_attribute(2, 13), 0x07);
}

TEST(Frames, FramedAreaKeepsABlankMarginColumn) {
  fresh_toolkit(Adapter::vga);
  draw_framed_area(8, 6, 72, 20, 15, 1, 1);
  // The area is columns 8 to 72, 65 wide, and the frame is set in by one on each side: 9 to 71,
  // which is two corners and 61 between them. The attribute check below covers all 65, margins
  // included.
  std::string expected = std::string(8, ' ') + "┌" + repeated("─", 61) + "┐\n";
  for (int row = 7; row <= 19; ++row) expected += std::string(8, ' ') + "│" + std::string(61, ' ') + "│\n";
  expected += std::string(8, ' ') + "└" + repeated("─", 61) + "┘\n";
  EXPECT_EQ(trimmed_screen(6, 20), expected);
  std::string attributes;
  for (int row = 6; row <= 20; ++row) attributes += attribute_row(7, 0x1F, 65);
  EXPECT_EQ(screen_attributes(6, 20), attributes);
  EXPECT_EQ(screen_attributes(5, 5), attribute_row(0, 0x07, 80));
  EXPECT_EQ(screen_attributes(21, 21), attribute_row(0, 0x07, 80));
}

// One writer of 80 video accesses, and what it must leave on the screen.
struct VideoWriter {
  const char* name;
  std::function<void()> write;
  std::function<void()> check;
};

std::vector<VideoWriter> video_writers() {
  // Static because the lambdas use it without capturing it and are called after this function has
  // returned.
  static const String text(std::string(80, 'Q'));
  return {
      {"write_cells", [] { write_cells(1, 4, 0x2F, text); },
       [] { EXPECT_EQ(trimmed_screen(4, 4), std::string(80, 'Q') + "\n"); }},
      {"write_chars_only", [] { write_chars_only(1, 4, text); },
       [] { EXPECT_EQ(trimmed_screen(4, 4), std::string(80, 'Q') + "\n"); }},
      {"set_cell_attributes", [] { set_cell_attributes(1, 4, 0x2F, 80); },
       [] { EXPECT_EQ(screen_attributes(4, 4), attribute_row(0, 0x2F, 80)); }},
      {"copy_words_to_screen", [] { copy_words_to_screen(cell_address(1, 1), cell_address(1, 4), 80); },
       [] { EXPECT_EQ(screen_row(4), screen_row(1)); }},
      {"copy_words_from_screen",
       [] {
         copy_words_from_screen(cell_address(1, 1), {0x9000, 0}, 80);
       },
       [] {
         // The last of 80 words lies at (80 - 1) * 2 = 158, so a copy that stops early is noticed.
         EXPECT_EQ(read_word({0x9000, 158}), read_word(cell_address(80, 1)));
       }},
  };
}

TEST(RetraceWait, EveryAccessWaitsAloneOnTheSnowingAdapter) {
  for (const VideoWriter& writer : video_writers()) {
    SCOPED_TRACE(writer.name);
    fresh_toolkit(Adapter::cga);
    // Fills row 1, the source of the two copying writers. It waits for retrace as well, so it has
    // to come before the counters are read.
    write_cells(1, 1, 0x1E, String(std::string(80, 'r')));
    std::uint64_t reads = port_read_count(PORT_CGA_STATUS);
    std::uint64_t disables = interrupt_flag_stats().disable_count;
    writer.write();
    writer.check();
    // The number of polls in a wait depends on where the beam is, so only a lower bound of one per
    // access holds. The count of disables is exact, one per access.
    EXPECT_GE(port_read_count(PORT_CGA_STATUS) - reads, 80u);
    EXPECT_EQ(interrupt_flag_stats().disable_count - disables, 80u);
    // Interrupts are off for a single access at a time, so they are never held back for a whole
    // row.
    EXPECT_EQ(interrupt_flag_stats().max_video_accesses_while_disabled, 1u);
    EXPECT_TRUE(interrupts_enabled());
  }
}

TEST(RetraceWait, NoWaitWithoutSnow) {
  for (Adapter adapter : {Adapter::mono, Adapter::ega, Adapter::vga}) {
    for (const VideoWriter& writer : video_writers()) {
      SCOPED_TRACE(writer.name);
      fresh_toolkit(adapter);
      write_cells(1, 1, 0x1E, String(std::string(80, 'r')));
      std::uint64_t reads = port_read_count(PORT_CGA_STATUS);
      writer.write();
      writer.check();
      EXPECT_EQ(port_read_count(PORT_CGA_STATUS), reads);
      // Compared with 0 and not with an earlier value, so the start-up and the filling of row 1
      // may not disable interrupts either.
      EXPECT_EQ(interrupt_flag_stats().disable_count, 0u);
    }
  }
}

TEST(RetraceWait, TakesEveryBranchAndEndsOnEveryPhase) {
  fresh_toolkit(Adapter::cga);
  // Has to be a copy: the reference taken after the writes follows the live counters, and a
  // reference here would compare them with themselves.
  RetraceStats before = retrace_stats();
  // 25 rows of 80 make 2000 accesses, which spreads them over display, horizontal and vertical
  // retrace.
  for (Byte row = 1; row <= 25; ++row) write_cells(1, row, 0x1E, String(std::string(80, 's')));
  const RetraceStats& after = retrace_stats();
  EXPECT_GT(after.display_reads, before.display_reads);        // waited for a new retrace
  EXPECT_GT(after.horizontal_reads, before.horizontal_reads);  // horizontal retrace
  EXPECT_GT(after.vertical_reads, before.vertical_reads);      // vertical retrace
  EXPECT_EQ(trimmed_screen(25, 25), std::string(80, 's') + "\n");
  EXPECT_EQ(interrupt_flag_stats().max_video_accesses_while_disabled, 1u);
}

}  // namespace
