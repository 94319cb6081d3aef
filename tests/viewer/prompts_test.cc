// The bottom-row prompt, message and question: what they return, the keys
// that end them, where they stand, and the key-help bar given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "platform/video_bios.h"
#include "tests/support/pc_test.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/prompts.h"
#include "viewer/viewer_state.h"

namespace {

// The key-help bar is back on the last row.
void expect_key_help_bar() {
  // Only the two ends of the bar are compared as text; the attribute check below covers all 80
  // columns, so a prompt cell left in its own colour between them still fails.
  EXPECT_EQ(cells(25, 1, 4), " L: ");
  EXPECT_EQ(cells(25, 73, 8), " <Q>uit ");
  EXPECT_EQ(attribute_map(25), std::string(80, 'B'));
}

struct TextPromptCase {
  const char* name;
  std::vector<PcKey> keys;
  std::string result;
  // The character code for a plain key, the scan code for an extended one: extended(0x48) ends the
  // prompt with 72.
  Byte exit_key;
};

TEST(PromptForText, ResultAndExitKey) {
  const TextPromptCase cases[] = {
      {"Esc gives the initial text back", {plain('z'), plain(27)}, "old", 27},
      {"a typed key replaces the initial text", {plain('a'), plain('b'), plain(13)}, "ab", 13},
      {"Enter keeps the initial text", {plain(13)}, "old", 13},
      {"Up ends as Enter would", {plain('x'), extended(0x48)}, "x", 72},
      {"Down ends as Enter would", {plain('y'), extended(0x50)}, "y", 80},
  };
  for (const TextPromptCase& c : cases) {
    SCOPED_TRACE(c.name);
    started_viewer(numbered_book(50));
    push_keys(c.keys);
    String result = prompt_for_text("Text to find: ", "old");
    EXPECT_EQ(result.str(), c.result);
    EXPECT_EQ(prompt_exit_key, c.exit_key);
    // A key still queued would mean the prompt ended before the last key of the case.
    EXPECT_EQ(headless().keys_left(), 0u);
    expect_key_help_bar();
    EXPECT_FALSE(cursor_visible());
  }
}

TEST(PromptForText, BlankPromptAndFieldColumns) {
  started_viewer(numbered_book(50));
  std::string row;
  Byte cursor_x = 0;
  // Set up before the prompt is called, because that call returns only after its key; the row has
  // to be copied while the prompt is still on it.
  when_waiting(
      [&] {
        row = cells(25, 1, 60);
        cursor_x = video_state().cursor_column[0];
      },
      {plain(13)});
  const char prompt[] = "Name of the text file";  // 21 characters
  prompt_for_text(prompt, "");
  EXPECT_EQ(row.substr(0, 22), std::string(" ") + prompt);
  EXPECT_EQ(row.substr(22, 37), std::string(37, ' '));  // the empty field, columns 23..59
  // The BIOS cursor column counts from 0, so 22 is column 23, the first cell of the empty field.
  EXPECT_EQ(cursor_x, 22);
}

TEST(ShowMessageWaitEsc, OnlyAPlainEscEndsIt) {
  started_viewer(numbered_book(50));
  std::string row, attributes;
  // Enter, a letter and an extended key numbered 27 come before the real Esc, so ending on any of
  // them would leave more than one key queued.
  when_waiting(
      [&] {
        row = cells(25, 1, 80);
        attributes = screen_attributes(25, 25);
      },
      {plain(13), plain('a'), extended(27), plain(27), plain('z')});
  show_message_wait_esc("Printer not ready");
  const std::string line = "  Printer not ready.  Press Esc.  ";
  EXPECT_EQ(row.substr(0, line.size()), line);
  EXPECT_EQ(row.substr(line.size(), 5), " <F>i");  // the bar stays behind the line
  // Each cell's attribute takes two hex digits, hence twice the line's length.
  EXPECT_EQ(attributes.substr(0, 2 * line.size()), hex_cells(prompt_attr, static_cast<int>(line.size())));
  EXPECT_EQ(headless().keys_left(), 1u);  // the key after Esc is left alone
  expect_key_help_bar();
}

TEST(ShowMessageWaitEsc, ALongMessageIsCutAtColumn80) {
  started_viewer(numbered_book(50));
  std::string row;
  when_waiting([&] { row = cells(25, 1, 80); }, {plain(27)});
  show_message_wait_esc(String("Cannot create " + std::string(56, 'f')));  // 70 characters
  // Two blanks and 70 characters fill 72 columns, which leaves eight for ".  Press".
  EXPECT_EQ(row, "  Cannot create " + std::string(56, 'f') + ".  Press");
}

TEST(BottomRowQuestion, WaitsForAnAcceptedKeyWithTheCursorOnTheDefault) {
  const struct {
    PcKey answer;
    Byte result;
  } cases[] = {{plain('l'), 'L'}, {plain('G'), 'G'}, {plain(13), 'G'}, {plain(27), 27}};
  for (const auto& c : cases) {
    started_viewer(numbered_book(50));
    BottomRowQuestion question;
    question.text = " <G>lobal or <L>ocal search? ";
    question.setting = "G ";
    // The letters are listed in upper case only, yet a typed 'l' is accepted and returned as 'L'.
    // Enter returns enter_means, while Esc comes back as 27.
    question.accepted = {13, 27, 'G', 'L'};
    question.enter_means = 'G';
    std::string row;
    Byte cursor_x = 0;
    bool shown = false;
    when_waiting(
        [&] {
          row = cells(25, 1, 31);
          cursor_x = video_state().cursor_column[0];
          shown = cursor_visible();
        },
        // An arrow, a function key and a letter outside the set change nothing.
        {extended(0x48), extended(0x3B), plain('x'), extended(0x26), c.answer});
    EXPECT_EQ(ask_bottom_row_question(question), c.result);
    EXPECT_EQ(row, " <G>lobal or <L>ocal search? G ");
    EXPECT_EQ(cursor_x, 29);  // on the G, column 30
    EXPECT_TRUE(shown);
    // The cursor is already hidden when the answer is returned, before the question is ended.
    EXPECT_FALSE(cursor_visible());
    EXPECT_EQ(headless().keys_left(), 0u);
    // Unlike the prompt and the message, the question has a separate closing call, and the bar is
    // expected back only after it.
    end_bottom_row_question();
    expect_key_help_bar();
  }
}

}  // namespace
