// Find and Repeat: the range a scan covers and where it stops, what a
// line's text matches, where the hit line goes and which cells the mark
// recolours, the poll lines with their progress figure and Esc, the four
// failure messages, and the state that a cancelled question leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/video.h"
#include "tests/support/pc_test.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/book/book_data.h"
#include "viewer/command_loop.h"
#include "viewer/find.h"
#include "viewer/screen.h"
#include "viewer/startup.h"
#include "viewer/viewer_state.h"

namespace {

// A book of the given lines, unpacked unless a word table is given, which
// then packs every line with it.
std::vector<Byte> book_of(const std::vector<std::string>& lines, int margin = 0,
                          const std::vector<std::string>& words = {}) {
  BookBuilder builder;
  builder.set_title("Find");
  builder.set_margin(margin);
  if (words.empty()) {
    builder.set_packing(Packing::never);
  } else {
    builder.set_packing(Packing::always);
    builder.set_word_table(words);
  }
  for (const std::string& line : lines) builder.add_line(line);
  return build_book(builder);
}

// count lines "line 1" .. "line count", with extra text on some of them.
std::vector<std::string> numbered_lines(int count, const std::vector<std::pair<int, std::string>>& extra = {}) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  for (const auto& [n, text] : extra) lines[static_cast<std::size_t>(n - 1)] += " " + text;
  return lines;
}

// A book of sections opens on its menu; Esc leaves it for line 1.
void start_sectioned(int lines, int titles, int per_section) {
  fresh_viewer(sectioned_book(lines, titles, per_section));
  push_keys({plain(27)});
  init_viewer();
}

// F, the text, Enter, then the answer to the global/local question, as
// one pass of the command loop.
void find(const std::string& text, Byte answer = 'g') {
  push_keys({plain('f')});
  push_keys(typed(text.c_str()));
  push_keys({plain(13), plain(answer)});
  viewer_key_pass();
}

// R, as one pass of the command loop.
void repeat() {
  push_keys({plain('r')});
  viewer_key_pass();
}

// One character a cell: '*' for hit_attr, '.' for anything else.
std::string hit_map(Byte row) {
  std::string map;
  for (Byte x = 1; x <= 80; ++x) map += cell_attribute(x, row) == hit_attr ? '*' : '.';
  return map;
}

// The hit map with the given columns marked.
std::string marked(std::initializer_list<int> columns) {
  std::string map(80, '.');
  for (int c : columns) map[static_cast<std::size_t>(c - 1)] = '*';
  return map;
}

// A message centred on the 80 columns as the failure messages are.
std::string centred(const std::string& message) { return std::string((80 - message.size()) / 2, ' ') + message; }

// What the last row shows as the failure message's delay begins.
struct FailureSeen {
  std::string text;
  std::string attributes;
  int delays = 0;
};

// Watches the delays of the running viewer.
FailureSeen& watch_delays() {
  static FailureSeen seen;
  seen = {};
  headless().on_sleep = [](int milliseconds) {
    ++seen.delays;
    seen.text = trimmed_row(screen_rows);
    seen.attributes = screen_attributes(screen_rows, screen_rows);
    EXPECT_EQ(milliseconds, 1500);
  };
  return seen;
}

// The lines whose poll ran, from the front end's polls that do not wait.
std::vector<int>& watch_polls() {
  static std::vector<int> polled;
  polled.clear();
  headless().on_poll = [](int timeout_ms) {
    if (timeout_ms == 0) polled.push_back(search_line);
  };
  return polled;
}

TEST(FindScan, HitsOnTheFirstAndLastLineOfTheWholeBook) {
  started_viewer(book_of(numbered_lines(30, {{1, "alpha"}, {30, "omega"}})));
  find("alpha");
  EXPECT_EQ(range_first, 1);
  EXPECT_EQ(range_last, 30);
  EXPECT_EQ(top_line, 1);
  EXPECT_EQ(next_search_line, 2);
  EXPECT_EQ(hit_map(2), marked({8, 9, 10, 11, 12}));
  EXPECT_TRUE(enter_repeats_search);

  find("OMEGA");
  EXPECT_EQ(top_line, 20);
  EXPECT_EQ(lines_above, 19);
  EXPECT_EQ(search_line, 12);
  EXPECT_EQ(next_search_line, 31);
  EXPECT_EQ(trimmed_row(12), "line 30 omega");
  EXPECT_EQ(hit_map(12), marked({9, 10, 11, 12, 13}));
  EXPECT_EQ(cells(25, 1, 4), " L: ") << "the key-help bar is back";

  // From past the last line a Repeat fails at once, and changes nothing.
  FailureSeen& seen = watch_delays();
  repeat();
  EXPECT_EQ(seen.delays, 1);
  EXPECT_EQ(seen.text, centred("- Repeat (global) search unsuccessful -"));
  EXPECT_EQ(top_line, 20);
  EXPECT_EQ(next_search_line, 31);
}

TEST(FindScan, LocalSearchKeepsToTheSectionOfTheTopLine) {
  start_sectioned(120, 3, 40);
  set_view(50);
  FailureSeen& seen = watch_delays();
  // "line 81" lies in the next section; "line 8" first matches line 80.
  find("line 81", 'l');
  EXPECT_EQ(seen.text, centred("- Local search unsuccessful -"));
  EXPECT_EQ(range_first, 41);
  EXPECT_EQ(range_last, 80);
  EXPECT_FALSE(search_global);
  EXPECT_EQ(top_line, 50) << "a failure leaves the view";
  EXPECT_EQ(next_search_line, 1);

  find("line 41", 'l');
  EXPECT_EQ(next_search_line, 42);
  EXPECT_EQ(top_line, 31);
  find("line 8", 13);  // Enter keeps the local search; top line 31 is in section 1 now
  EXPECT_EQ(range_first, 1);
  EXPECT_EQ(range_last, 40);
  EXPECT_EQ(next_search_line, 9);
  set_view(50);
  find("line 8", 'l');
  EXPECT_EQ(next_search_line, 81) << "the last line of the section, 80";
  EXPECT_EQ(top_line, 70);
  seen = {};
  repeat();
  EXPECT_EQ(seen.text, centred("- Repeat (local) search unsuccessful -"));
}

TEST(FindScan, QuestionOffersTheLastAnswer) {
  start_sectioned(120, 3, 40);
  std::vector<std::string> questions;
  auto look = [&] { questions.push_back(cells(25, 1, 31)); };
  when_waiting(look, {plain('l')});
  push_keys({plain('f'), plain('x'), plain(13)});
  viewer_key_pass();
  when_waiting(look, {plain(13)});
  push_keys({plain('f'), plain(13)});
  viewer_key_pass();
  EXPECT_EQ(questions,
            (std::vector<std::string>{" <G>lobal or <L>ocal search? G ", " <G>lobal or <L>ocal search? L "}));
  EXPECT_FALSE(search_global);
}

struct MatchCase {
  const char* name;
  std::vector<std::string> lines;
  std::string text;
  int hit_line;     // 0: no hit
  std::string map;  // the hit row's mark
  std::vector<std::string> words = {};
};

TEST(FindScan, WhatALineMatches) {
  // clang-format off
  const MatchCase cases[] = {
      {"letters in either case", {"Hello World"}, "hello WORLD", 1, marked({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
      {"a brace is not a bracket", {"{x}", "[X]"}, "[x]", 2, marked({1, 2, 3})},
      {"a bracket is not a brace", {"[X]", "{x}"}, "{X}", 2, marked({1, 2, 3})},
      {"a backquote is not an at sign", {"`q", "@q"}, "@Q", 2, marked({1, 2})},
      {"across highlight switches", {"plain \x06" "bold\x05" "face"}, "boldface", 1,
       marked({7, 8, 9, 10, 11, 12, 13, 14})},
      {"a tab as eight blanks", {"a\tb"}, "a        b", 1, marked({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"inside a word code and past it", {"xabcdefg"}, "efg", 1, marked({6, 7, 8}), {"abcdef"}},
      {"in the screen-only prefix", {"-C-screen"}, "-c-sc", 1, marked({1, 2})},
      {"wholly inside a program tag", {"[X: date] run it"}, "date", 1, marked({})},
      {"from a program tag on", {"[X: date] run it"}, "] run", 1, marked({1, 2, 3, 4})},
      {"the first occurrence of a line", {"ab ab ab"}, "ab", 1, marked({1, 2})},
      {"never across two lines", {"end of one", "line"}, "one line", 0, ""},
  };
  // clang-format on
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    started_viewer(book_of(c.lines, 0, c.words));
    find(c.text);
    if (c.hit_line == 0) {
      EXPECT_EQ(next_search_line, 1);
      continue;
    }
    EXPECT_EQ(next_search_line, c.hit_line + 1);
    EXPECT_EQ(hit_map(static_cast<Byte>(c.hit_line + 1)), c.map);
  }
}

// Byte values above 127 match only themselves; the editor takes no such
// character, so the Repeat gets the text directly.
TEST(FindScan, AccentedLettersMatchOnlyThemselves) {
  started_viewer(book_of({"caf\x90", "caf\x82"}));
  find_text = "CAF\x82";
  find_text_upper = "CAF\x82";
  range_first = 1;
  range_last = 2;
  repeat();
  EXPECT_EQ(next_search_line, 3);
}

struct MarkCase {
  const char* name;
  int margin;
  int shift;
  std::string line;
  std::string text;
  std::string map;
  std::vector<std::string> words = {};
};

TEST(FindMark, ColumnsUnderMarginAndShift) {
  const std::string hit_at_20 = std::string(19, '-') + "hit" + std::string(10, '-');
  const MarkCase cases[] = {
      {"shifted by 8, position 20", 0, 8, hit_at_20, "hit", marked({12, 13, 14})},
      {"shifted past the hit", 0, 40, hit_at_20, "hit", marked({})},
      {"shifted into the hit", 0, 20, hit_at_20, "hit", marked({2})},
      {"a margin of 4", 4, 0, hit_at_20, "hit", marked({24, 25, 26})},
      {"a margin of 4 shifted by 2", 4, 2, hit_at_20, "hit", marked({22, 23, 24})},
      {"page marks before the hit take no column", 0, 0, "a~~b hit~", "hit", marked({4, 5, 6})},
      {"a page mark in a screen-only line", 0, 0, "-C-a~hit", "hit", marked({2, 3, 4})},
      {"the left mark is not a found character", 0, 1, "hit and more", "hit", marked({2})},
      {"the right mark is not a found character", 0, 0, std::string(78, '-') + "hit---", "hit", marked({79})},
      {"blanks where a word reaches in from the left", 0, 2, "abcdefg", "efg", marked({5}), {"abcdef"}},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    started_viewer(book_of({c.line}, c.margin, c.words));
    horizontal_offset = static_cast<Byte>(c.shift);
    find(c.text);
    EXPECT_EQ(next_search_line, 2);
    EXPECT_EQ(hit_map(2), c.map);
    // The mark recolours; the characters stay those the page drew.
    std::string row = cells(2, 1, 80);
    draw_line(1, 2);
    EXPECT_EQ(cells(2, 1, 80), row);
  }
}

struct PlacementCase {
  Byte rows;
  int hit;
  int top;
  int row;
};

TEST(FindPlacement, HitLineRow) {
  const PlacementCase cases[] = {
      {25, 7, 1, 8},   {25, 11, 1, 12}, {25, 12, 2, 12}, {25, 500, 490, 12}, {13, 20, 10, 12}, {12, 20, 11, 11},
      {10, 50, 43, 9}, {10, 8, 1, 9},   {10, 9, 2, 9},   {10, 5, 1, 6},      {3, 20, 20, 2},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.rows) << " rows, hit on line " << c.hit);
    ViewerMachine machine;
    machine.rows = c.rows;
    started_viewer(book_of(numbered_lines(600, {{c.hit, "target"}})), machine);
    find("target");
    EXPECT_EQ(top_line, c.top);
    EXPECT_EQ(lines_above, c.top - 1);
    EXPECT_EQ(search_line, c.row);
    std::string expected = "line " + std::to_string(c.hit) + " target";
    EXPECT_EQ(trimmed_row(static_cast<Byte>(c.row)), expected);
    EXPECT_EQ(hit_map(static_cast<Byte>(c.row)).find('*'), expected.size() - 6);
  }
}

TEST(FindPoll, LinesThatLookForEsc) {
  started_viewer(book_of(numbered_lines(1000, {{159, "target"}})));
  std::vector<int>& polled = watch_polls();
  find("target");
  EXPECT_EQ(polled, (std::vector<int>{80}));
  EXPECT_EQ(next_search_line, 160);
  polled.clear();
  repeat();
  EXPECT_EQ(polled, (std::vector<int>{240, 320, 400, 480, 560, 640, 720, 800, 880, 960}))
      << "a Repeat from line 160 does not poll there";
  polled.clear();
  next_search_line = 81;
  range_first = 81;
  range_last = 159;
  repeat();
  EXPECT_TRUE(polled.empty()) << "a range without a multiple of 80";
}

// The per cent shown at a poll is the one of the poll before.
TEST(FindPoll, ProgressFieldDuringTheScan) {
  started_viewer(book_of(numbered_lines(1000)));
  std::vector<std::string> fields;
  std::string attributes;
  headless().on_poll = [&](int timeout_ms) {
    if (timeout_ms != 0) return;
    fields.push_back(cells(25, 1, 18));
    attributes = screen_attributes(25, 25).substr(0, 36);
  };
  find("absent");
  ASSERT_EQ(fields.size(), 12u);
  EXPECT_EQ(fields[0], " Searching (    ) ");
  EXPECT_EQ(fields[1], " Searching (  8%) ");
  EXPECT_EQ(fields[11], " Searching ( 88%) ");
  std::string in_prompt_attr;
  for (int i = 0; i < 18; ++i) in_prompt_attr += "1F";
  EXPECT_EQ(attributes, in_prompt_attr);

  // A Repeat from below a range that an output command moved shows no
  // figure for the lines before the range.
  fields.clear();
  next_search_line = 100;
  range_first = 300;
  range_last = 420;
  repeat();
  EXPECT_EQ(fields, (std::vector<std::string>{" Searching (    ) ", " Searching (    ) ", " Searching (    ) ",
                                              " Searching ( 17%) "}));
}

struct ProgressCase {
  int first;
  int last;
  int line;
  const char* field;
};

TEST(FindPoll, ProgressFigure) {
  const ProgressCase cases[] = {
      {1, 1000, 80, "  8%"},   {1, 1000, 960, " 96%"}, {1, 200, 80, " 40%"},     // 39.5 rounds up
      {1, 80, 80, " 99%"},     {81, 400, 81, "  0%"},  {300, 420, 240, "    "},  // before the range
      {500, 400, 480, "    "},                                                   // an empty range
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " at " << c.line);
    started_viewer(book_of(numbered_lines(10)));
    write_cells(1, 25, prompt_attr, " Searching (    ) ");
    range_first = static_cast<Word>(c.first);
    range_last = static_cast<Word>(c.last);
    show_search_progress(c.line);
    EXPECT_EQ(cells(25, 13, 4), c.field);
  }
}

struct PollKeyCase {
  const char* name;
  std::vector<PcKey> keys;
  bool stops;
};

TEST(FindPoll, KeysOnAPollLine) {
  const PollKeyCase cases[] = {
      {"Esc stops the search", {plain(27)}, true},
      {"another key is dropped", {plain('x')}, false},
      {"an extended key of scan code 27 is no Esc", {extended(27)}, false},
      {"Esc behind a dropped key stops it one poll later", {plain('x'), plain(27)}, true},
  };
  for (const PollKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    started_viewer(book_of(numbered_lines(600, {{99, "target"}, {500, "target"}})));
    find("target");
    ASSERT_EQ(next_search_line, 100);
    set_view(40, 3);
    draw_text_page();
    std::string page = screen_text(2, 24);
    std::vector<int>& polled = watch_polls();
    push_keys({plain('r')});
    push_keys(c.keys);
    viewer_key_pass();
    EXPECT_EQ(headless().keys_left(), 0u);
    if (c.stops) {
      EXPECT_EQ(polled.back(), 80 + 80 * static_cast<int>(c.keys.size()));
      EXPECT_EQ(next_search_line, 100);
      EXPECT_EQ(top_line, 40);
      EXPECT_EQ(horizontal_offset, 3);
      EXPECT_EQ(screen_text(2, 24), page);
      EXPECT_EQ(cells(25, 1, 4), " L: ");
    } else {
      EXPECT_EQ(next_search_line, 501);
      EXPECT_EQ(top_line, 490);
    }
  }
}

struct FailureCase {
  bool repeat;
  bool global;
  const char* message;
};

TEST(FindFailure, MessagesAndWhatTheyLeave) {
  const FailureCase cases[] = {
      {true, true, "- Repeat (global) search unsuccessful -"},
      {true, false, "- Repeat (local) search unsuccessful -"},
      {false, true, "- Global search unsuccessful -"},
      {false, false, "- Local search unsuccessful -"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.message);
    started_viewer(book_of(numbered_lines(50)));
    set_view(5);
    draw_text_page();
    std::string page = screen_text(2, 24);
    FailureSeen& seen = watch_delays();
    search_global = c.global;
    if (c.repeat) {
      find_text = "absent";
      find_text_upper = "ABSENT";
      range_first = 1;
      range_last = 50;
      push_keys({plain('r'), plain('q')});
    } else {
      push_keys({plain('f')});
      push_keys(typed("absent"));
      push_keys({plain(13), plain(13), plain('q')});
    }
    viewer_key_pass();
    ASSERT_EQ(seen.delays, 1);
    const std::string message = c.message;
    const std::size_t column = (80 - message.size()) / 2;
    EXPECT_EQ(seen.text, std::string(column, ' ') + message);
    std::string attributes = std::string(column * 2, '0');
    for (std::size_t i = 0; i < column; ++i) attributes.replace(i * 2, 2, "07");
    for (std::size_t i = 0; i < message.size(); ++i) attributes += "0E";
    for (std::size_t i = column + message.size(); i < 80; ++i) attributes += "07";
    EXPECT_EQ(seen.attributes, attributes + "\n");
    EXPECT_EQ(headless().keys_left(), 1u) << "a key typed meanwhile waits for the command loop";
    EXPECT_EQ(next_search_line, 1);
    EXPECT_EQ(top_line, 5);
    EXPECT_EQ(screen_text(2, 24), page);
    EXPECT_EQ(cells(25, 1, 4), " L: ");
  }
}

TEST(FindCancel, EscAtTheTextPrompt) {
  started_viewer(book_of(numbered_lines(300, {{20, "old"}, {200, "old"}})));
  find("old");
  ASSERT_EQ(next_search_line, 21);
  range_first = 7;
  push_keys({plain('f'), plain('n'), plain(27)});
  viewer_key_pass();
  EXPECT_EQ(find_text, "old");
  EXPECT_EQ(find_text_upper, "OLD");
  EXPECT_FALSE(enter_repeats_search);
  EXPECT_EQ(range_first, 7);
  EXPECT_EQ(next_search_line, 21);
  // Enter does nothing now; R repeats the old text.
  push_keys({plain(13)});
  viewer_key_pass();
  EXPECT_EQ(next_search_line, 21);
  repeat();
  EXPECT_EQ(next_search_line, 201);
}

TEST(FindCancel, EscAtTheQuestionSetsTextAndRangeForARepeat) {
  start_sectioned(120, 3, 40);
  find("line 11");
  ASSERT_EQ(next_search_line, 12);
  set_view(50);
  find("line 9", 27);
  EXPECT_EQ(find_text, "line 9");
  EXPECT_EQ(find_text_upper, "LINE 9");
  EXPECT_TRUE(search_global) << "Esc keeps the answer";
  EXPECT_EQ(range_first, 1);
  EXPECT_EQ(range_last, 120);
  EXPECT_TRUE(enter_repeats_search);
  EXPECT_EQ(top_line, 50) << "no scan";
  EXPECT_EQ(next_search_line, 12);
  EXPECT_EQ(prompt_exit_key, 27);
  push_keys({plain(13)});
  viewer_key_pass();
  EXPECT_EQ(next_search_line, 91) << "line 90, the first from line 12 on";
  EXPECT_EQ(top_line, 80);
}

TEST(FindRepeat, EnterAndRGoOnFromTheLineAfterTheHit) {
  started_viewer(book_of(numbered_lines(100, {{3, "x"}, {30, "x"}, {60, "x x"}, {90, "x"}})));
  find("x");
  EXPECT_EQ(next_search_line, 4);
  push_keys({plain(13)});
  viewer_key_pass();
  EXPECT_EQ(next_search_line, 31);
  EXPECT_EQ(top_line, 20);
  repeat();
  EXPECT_EQ(next_search_line, 61);
  EXPECT_EQ(hit_map(12), marked({9})) << "the first occurrence only";
  push_keys({plain(13)});
  viewer_key_pass();
  EXPECT_EQ(next_search_line, 61) << "R ended the Enter-repeats state";
  repeat();
  EXPECT_EQ(next_search_line, 91);
}

TEST(FindRepeat, NothingWithoutAText) {
  started_viewer(book_of(numbered_lines(40)));
  std::string screen = screen_text();
  FailureSeen& seen = watch_delays();
  repeat();
  EXPECT_EQ(screen_text(), screen);
  EXPECT_EQ(seen.delays, 0);

  // An empty text scans the range in vain; then R and Enter do nothing.
  find("");
  EXPECT_EQ(seen.delays, 1);
  EXPECT_EQ(seen.text, centred("- Global search unsuccessful -"));
  EXPECT_TRUE(enter_repeats_search);
  push_keys({plain(13)});
  viewer_key_pass();
  repeat();
  EXPECT_EQ(seen.delays, 1);
}

// A Repeat covers the range as an output command left it: from the line
// after the last hit, which may lie before the range, to the range's end.
TEST(FindRepeat, RangeMovedByAnOutputCommand) {
  started_viewer(book_of(numbered_lines(600, {{50, "x"}, {120, "x"}, {350, "x"}, {450, "x"}})));
  find("x");
  ASSERT_EQ(next_search_line, 51);
  range_first = 300;
  range_last = 400;
  repeat();
  EXPECT_EQ(next_search_line, 121) << "the lines before the range are scanned too";
  repeat();
  EXPECT_EQ(next_search_line, 351);
  FailureSeen& seen = watch_delays();
  repeat();
  EXPECT_EQ(seen.delays, 1) << "line 450 lies past the range";
  EXPECT_EQ(next_search_line, 351);
  // An empty range: the scan runs to its end and never shows a figure.
  range_first = 500;
  range_last = 499;
  next_search_line = 121;
  std::vector<std::string> fields;
  headless().on_poll = [&](int timeout_ms) {
    if (timeout_ms == 0) fields.push_back(cells(25, 13, 4));
  };
  repeat();
  EXPECT_EQ(next_search_line, 351);
  EXPECT_EQ(fields, (std::vector<std::string>{"    ", "    ", "    "}));
}

}  // namespace
