// Key reading and the line editor: key scripts in, the edited text, the
// key that ended the edit, the field on the screen and the cursor out.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/video.h"
#include "platform/console_runtime.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/toolkit_fixture.h"

namespace {

// Counts over whatever interrupt_log() holds at the moment, so the log has to be cleared just
// before the step being measured.
std::size_t interrupts_raised(Byte number) {
  const auto& log = interrupt_log();
  return static_cast<std::size_t>(
      std::count_if(log.begin(), log.end(), [number](const InterruptCall& c) { return c.number == number; }));
}

// Lets a table entry join typed text and single keys, as in typed("ab") + std::vector{ENTER}. The
// left side is taken by value, so neither operand changes.
std::vector<PcKey> operator+(std::vector<PcKey> a, const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ReadKey, RaisesTheIdleInterruptBeforeEveryPollAndFlagsExtendedKeys) {
  fresh_toolkit(Adapter::vga);
  clear_interrupt_log();
  keyboard_push_key({'a', 0x1E});  // already waiting: the idle call still comes first
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(extended_key, 0);
  ASSERT_FALSE(interrupt_log().empty());
  // The front entry is the first interrupt of the call, so this fixes the order: interrupt 28h
  // comes before the waiting 'a' is fetched.
  EXPECT_EQ(interrupt_log().front().number, 0x28);

  clear_interrupt_log();
  // An extended key comes back as its bare scan code, and extended_key alone says how to read it.
  // Up and 'H' both return 72, so the flag has to go back to 0 for the next plain key.
  headless().push_extended(SCAN_UP);
  EXPECT_EQ(read_key(), SCAN_UP);
  EXPECT_EQ(extended_key, 1);
  EXPECT_GE(interrupts_raised(0x28), 1u);

  headless().push_key('H');  // a character equal to Up's scan code
  EXPECT_EQ(read_key(), 'H');
  EXPECT_EQ(extended_key, 0);
}

TEST(WriteTextAt, WritesInTheConsoleAttributeAndLeavesTheCursorBehind) {
  fresh_toolkit(Adapter::vga);
  console_attr = 0x4E;
  // Columns count from 1: "hi" fills cells 3 and 4, and the cursor stops on 5, which keeps its old
  // attribute 07h.
  write_text_at(3, 2, String("hi"));
  EXPECT_EQ(trimmed_screen(2, 2), "  hi\n");
  EXPECT_EQ(cell_attribute(3, 2), 0x4E);
  EXPECT_EQ(cell_attribute(4, 2), 0x4E);
  EXPECT_EQ(cell_attribute(5, 2), 0x07);
  EXPECT_EQ(console_where_x(), 5);
  EXPECT_EQ(console_where_y(), 2);
}

TEST(UpperCaseText, ChangesOnlyLettersAToZ) {
  // The backquote and '{' are the direct neighbours of 'a' and 'z' in ASCII, and '@' is that of
  // 'A', so a range that is off by one shows here. The byte 82h lies outside ASCII and has to pass
  // unchanged.
  EXPECT_EQ(upper_case_text(String("az{AZ@`09 \x82")).view(), "AZ{AZ@`09 \x82");
  EXPECT_EQ(upper_case_text(String()).length(), 0);
}

// Each script has to finish with a key that ends the edit (Enter, Esc, Up or Down) and hold
// nothing behind it, because the test also checks that no keys are left over.
struct EditCase {
  const char* name;
  const char* initial;
  Integer width;
  // The first key decides what happens to the initial text. A character that is accepted replaces
  // it, so "hello" and then "ab" gives "ab". An editing key keeps it, and so does an ignored one:
  // in ignored_keys '~' comes first and the later 'x' is appended to "abc".
  std::vector<PcKey> keys;
  const char* result;
  // Holds the scan code when extended is 1, as 72 for Up, and the character code when it is 0, as
  // 13 for Enter.
  Byte key;
  Byte extended;
  // Ten cells whatever the width, so a narrower field also shows that the cells behind it stay
  // blank.
  const char* field;  // the field's cells on the screen
  // A screen column, FIELD_X plus the position in the text: 5 + 5 = 10 behind "hello". While a
  // field of ten is edited the cursor goes no further than its last cell, 14, but Esc leaves it
  // behind the field, at 5 + 10 = 15.
  Byte cursor_column;
};

// Fields start at column 5 of row 3 and are 10 cells wide unless said.
constexpr Byte FIELD_X = 5;
constexpr Byte FIELD_Y = 3;

// These constants are set by function calls at start-up, in the order they are written. EDIT_CASES
// copies them, so they have to stay above it.
const PcKey ENTER = plain(KEY_ENTER);
const PcKey ESC = plain(KEY_ESCAPE);
const PcKey BACKSPACE = plain(KEY_BACKSPACE);
const PcKey HOME = extended(SCAN_HOME);
const PcKey END = extended(SCAN_END);
const PcKey LEFT = extended(SCAN_LEFT);
const PcKey RIGHT = extended(SCAN_RIGHT);
const PcKey UP = extended(SCAN_UP);
const PcKey DOWN = extended(SCAN_DOWN);
const PcKey INS = extended(SCAN_INSERT);
const PcKey DEL = extended(SCAN_DELETE);

// clang-format off
const EditCase EDIT_CASES[] = {
    {"enter_first_keeps_initial", "hello", 10, {ENTER}, "hello", 13, 0, "hello     ", 10},
    {"text_first_replaces_initial", "hello", 10, typed("ab") + std::vector{ENTER}, "ab", 13, 0, "ab        ", 7},
    {"cursor_key_first_keeps_initial", "hello", 10, {LEFT, plain('X'), ENTER}, "hellXo", 13, 0, "hellXo    ", 10},
    {"esc_restores", "hello", 10, typed("zz") + std::vector{ESC}, "hello", 27, 0, "hello     ", 15},
    {"esc_after_inserts_blanks_the_rest", "abc", 10, std::vector{END} + typed("defg") + std::vector{ESC}, "abc",
     27, 0, "abc       ", 15},
    {"up_ends_with_text_as_edited", "hello", 10, {HOME, plain('Q'), UP}, "Qhello", 72, 1, "Qhello    ", 6},
    {"down_ends", "hello", 10, {DOWN}, "hello", 80, 1, "hello     ", 10},
    {"insert_into_full_field_drops", "0123456789", 10, {END, plain('X'), ENTER}, "0123456789", 13, 0,
     "0123456789", 14},
    {"overwrite_on_last_cell_of_full_field", "0123456789", 10, {INS, END, plain('X'), plain('Y'), ENTER},
     "012345678Y", 13, 0, "012345678Y", 14},
    {"insert_into_last_free_cell", "012345678", 10, {RIGHT, plain('X'), ENTER}, "012345678X", 13, 0,
     "012345678X", 14},
    {"end_on_shorter_text", "abc", 10, {HOME, END, ENTER}, "abc", 13, 0, "abc       ", 8},
    {"right_stops_behind_text", "abc", 10, {HOME, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, ENTER}, "abc", 13, 0,
     "abc       ", 8},
    {"right_stops_on_last_cell", "abcdefghij", 10,
     {HOME, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, ENTER},
     "abcdefghij", 13, 0, "abcdefghij", 14},
    {"left_and_backspace_at_first_position", "abc", 10, {HOME, LEFT, BACKSPACE, ENTER}, "abc", 13, 0,
     "abc       ", 5},
    {"backspace_deletes_left", "abc", 10, {BACKSPACE, ENTER}, "ab", 13, 0, "ab        ", 7},
    {"backspace_in_middle", "abcd", 10, {LEFT, BACKSPACE, ENTER}, "abd", 13, 0, "abd       ", 7},
    {"del_behind_text_deletes_nothing", "abc", 10, {DEL, ENTER}, "abc", 13, 0, "abc       ", 8},
    {"del_under_cursor", "abc", 10, {HOME, DEL, ENTER}, "bc", 13, 0, "bc        ", 5},
    {"ignored_keys", "abc", 10,
     {plain('~'), plain(9), plain(127), plain(200), extended(0x3B), extended('A'), plain('x'), ENTER}, "abcx", 13,
     0, "abcx      ", 9},
    {"overwrite_in_middle", "abc", 10, {INS, HOME, plain('Z'), ENTER}, "Zbc", 13, 0, "Zbc       ", 6},
    {"overwrite_appends_behind_text", "ab", 10, {INS, plain('c'), ENTER}, "abc", 13, 0, "abc       ", 8},
    {"width_zero_takes_nothing", "", 0, {plain('a'), END, plain('b'), ESC}, "", 27, 0, "          ", 5},
    {"width_zero_ends_on_down", "", 0, {DOWN}, "", 80, 1, "          ", 5},
    {"text_after_width_dropped", "", 3, typed("abcde") + std::vector{ENTER}, "abc", 13, 0, "abc       ", 7},
};
// clang-format on

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LineEditor : public ::testing::TestWithParam<EditCase> {};

// Take backspace_in_middle: the cursor starts behind "abcd" at column 9, Left moves it to 8, and
// Backspace removes 'c' and moves to 7. Enter then returns "abd" with key 13, and the field shows
// one more blank at its end.
TEST_P(LineEditor, ScriptGivesTextKeyFieldAndCursor) {
  const EditCase& c = GetParam();
  fresh_toolkit(Adapter::vga);
  push_keys(c.keys);
  Byte key = 0;
  String result = edit_line(FIELD_X, FIELD_Y, c.width, String(c.initial), key);
  EXPECT_EQ(result.view(), c.result);
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(extended_key, c.extended);
  std::string row = screen_row(FIELD_Y);
  // Strings count from 0 and columns from 1, so the field starts at index 4. The next two checks
  // cover the 4 cells before it and the 80 - 14 = 66 after it, which an edit must not touch.
  EXPECT_EQ(row.substr(FIELD_X - 1, 10), c.field);
  EXPECT_EQ(row.substr(0, FIELD_X - 1), std::string(FIELD_X - 1, ' '));
  EXPECT_EQ(row.substr(FIELD_X - 1 + 10), std::string(80 - FIELD_X + 1 - 10, ' '));
  EXPECT_EQ(console_where_x(), c.cursor_column);
  EXPECT_EQ(console_where_y(), FIELD_Y);
  // A key left in the queue means that the edit ended too early.
  EXPECT_EQ(headless().keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LineEditor, ::testing::ValuesIn(EDIT_CASES),
                         [](const ::testing::TestParamInfo<EditCase>& param_info) {
                           // GoogleTest builds the test name from this, so a case name must be
                           // unique and use only letters, digits and underscores.
                           return std::string(param_info.param.name);
                         });

TEST(LineEditorState, InsertModeCarriesOverAndInsKeepsTheCursorShape) {
  fresh_toolkit(Adapter::vga);
  // Insert mode is on after a fresh start, so three presses of Ins leave it off. An even number
  // would end where it began and prove nothing.
  push_keys({INS, INS, INS, ENTER});
  // Cleared after the start-up, which may set the cursor too, so that the count below covers this
  // edit alone.
  clear_interrupt_log();
  Byte key = 0;
  edit_line(FIELD_X, FIELD_Y, 10, String("abc"), key);
  EXPECT_FALSE(insert_mode);
  // Interrupt 10h with AH = 01h sets the cursor shape. The registers are taken from before the
  // call, since the BIOS may change them.
  std::size_t shape_calls = 0;
  for (const InterruptCall& call : interrupt_log())
    if (call.number == 0x10 && call.before.ah() == 0x01) ++shape_calls;
  EXPECT_EQ(shape_calls, 1u);  // only the underline cursor at entry

  // There is no fresh_toolkit() here on purpose: the second edit must find the mode the first one
  // left. Overwriting gives "Zbc", where inserting would give "Zabc".
  push_keys({HOME, plain('Z'), ENTER});
  EXPECT_EQ(edit_line(FIELD_X, FIELD_Y, 10, String("abc"), key).view(), "Zbc");
}

TEST(LineEditorState, WritesInTheConsoleAttribute) {
  fresh_toolkit(Adapter::vga);
  console_attr = 0x1F;
  push_keys(typed("xy") + std::vector{ENTER});
  Byte key = 0;
  edit_line(FIELD_X, FIELD_Y, 4, String("ab"), key);
  // Each cell is two hex digits: four cells of 07 before the field, four of 1F for its whole width
  // although the text has two characters, and two of 07 behind it.
  EXPECT_EQ(screen_attributes(FIELD_Y, FIELD_Y).substr(0, 2 * 10), "070707071F1F1F1F0707");
}

struct FieldLook {
  Adapter adapter;
  bool mono;
  bool snow;
  // The field's own colours, which do not depend on the caller's console_attr. They hold only
  // during the edit; afterwards prompt and field both show the caller's attribute.
  Byte field_attribute;
  Byte cursor_start, cursor_end;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same namespace
// as the type.
void PrintTo(const FieldLook& c, std::ostream* os) { *os << adapter_name(c.adapter); }

class PromptLook : public ::testing::TestWithParam<FieldLook> {};

TEST_P(PromptLook, PromptAndFieldWhileTypingThenTheCallersAttribute) {
  const FieldLook& c = GetParam();
  fresh_toolkit(c.adapter);
  EXPECT_EQ(edit_mono, c.mono);
  EXPECT_EQ(console_snow_check, c.snow);
  console_attr = 0x30;
  std::string text_while_typing, attributes_while_typing;
  Byte start_line = 0, end_line = 0;
  headless().push_text("new");
  // Runs when the editor asks for a key and "new" is used up, which is the one moment the screen
  // can be seen in mid-edit. It has to push Enter at the end, or the edit would have no key to
  // finish on.
  headless().on_script_exhausted = [&] {
    text_while_typing = trimmed_screen(25, 25);
    attributes_while_typing = screen_attributes(25, 25);
    start_line = video_state().cursor_start;
    end_line = video_state().cursor_end;
    headless().push_key(KEY_ENTER);
  };
  // Goes in as the initial text and comes back as the result. The 'n' of "new" is the first key,
  // so it replaces "old".
  String text("old");
  Byte key = 0;
  prompt_and_edit(1, 25, 20, String("Find: "), text, key);

  EXPECT_EQ(text.view(), "new");
  EXPECT_EQ(key, 13);
  EXPECT_EQ(text_while_typing, "Find: new\n");
  // The prompt keeps the caller's background and gets foreground 15, so 30h becomes 3Fh. At two
  // digits a cell, the prompt takes cells 1 to 6, the field 7 to 26, and cell 27 is untouched.
  EXPECT_EQ(attributes_while_typing.substr(0, 6 * 2), hex_cells(0x3F, 6));
  EXPECT_EQ(attributes_while_typing.substr(6 * 2, 20 * 2), hex_cells(c.field_attribute, 20));
  EXPECT_EQ(attributes_while_typing.substr(26 * 2, 2), "07");
  EXPECT_EQ(start_line, c.cursor_start);
  EXPECT_EQ(end_line, c.cursor_end);

  EXPECT_EQ(trimmed_screen(25, 25), "Find: new\n");
  std::string attributes = screen_attributes(25, 25);
  EXPECT_EQ(attributes.substr(0, 26 * 2), hex_cells(0x30, 26));
  EXPECT_EQ(attributes.substr(26 * 2, 2), "07");
  EXPECT_EQ(console_attr, 0x30);
}

INSTANTIATE_TEST_SUITE_P(EachAdapter, PromptLook,
                         ::testing::Values(FieldLook{Adapter::mono, true, false, 0x70, 12, 13},
                                           FieldLook{Adapter::cga, false, true, 0x1F, 6, 7},
                                           FieldLook{Adapter::ega, false, false, 0x1F, 6, 7},
                                           FieldLook{Adapter::vga, false, false, 0x1F, 6, 7}),
                         [](const ::testing::TestParamInfo<FieldLook>& param_info) {
                           return adapter_name(param_info.param.adapter);
                         });

TEST(PromptAndEdit, EscGivesBackTheInitialTextAndBlanksTheField) {
  fresh_toolkit(Adapter::vga);
  // Eleven characters are typed over a text of three, so Esc has to blank eight cells as well as
  // write "old" back. Any left over would show in the trimmed row.
  push_keys(typed("longer text") + std::vector{ESC});
  String text("old");
  Byte key = 0;
  prompt_and_edit(1, 25, 20, String("Name: "), text, key);
  EXPECT_EQ(text.view(), "old");
  EXPECT_EQ(key, 27);
  EXPECT_EQ(trimmed_screen(25, 25), "Name: old\n");
}

TEST(ConsoleSnowCheck, IsSetAgainFromTheAdapter) {
  struct {
    Adapter adapter;
    bool snow;
  } cases[] = {{Adapter::mono, false}, {Adapter::cga, true}, {Adapter::ega, false}, {Adapter::vga, false}};
  for (const auto& c : cases) {
    fresh_toolkit(c.adapter);
    // fresh_toolkit() has already set the right value, so it is turned round first. Otherwise a
    // call that did nothing would pass.
    console_snow_check = !c.snow;
    set_console_snow_check();
    EXPECT_EQ(console_snow_check, c.snow);
  }
}

}  // namespace
