// The builder: the bytes it writes, how it packs, and the check of book data.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/loaded_book.h"
#include "viewer/book/book_builder.h"
#include "viewer/book/book_data.h"
#include "viewer/book/word_packer.h"

namespace {

// Builds small books with BookBuilder and checks them from two sides. Some tests index the raw
// image that build() fills, with word_at joining the low and high byte of a stored word; others
// pass the builder to load_built_book and read the lines back as text. The limit tests expect one
// problem and no data, and the data tests damage a valid image and expect check_book_data to name
// the damage. Line and section numbers count from 1, word-table entries from 0.
Word word_at(const std::vector<Byte>& data, std::uint32_t at) {
  return static_cast<Word>(data[at] | (data[at + 1] << 8));
}

// A reported problem fails the test without stopping it, and the caller still gets the data, which
// is empty for a refused book.
std::vector<Byte> built(BookBuilder& builder) {
  std::vector<Byte> data;
  const std::vector<BookProblem> problems = builder.build(data);
  for (const BookProblem& p : problems) ADD_FAILURE() << p.source_line << ": " << p.message;
  return data;
}

TEST(BuilderOutput, UnusedHeaderBytesHoldTheFiller) {
  BookBuilder builder;
  builder.set_title("Tiny");
  builder.add_menu_heading("Head");
  builder.start_section("One");
  builder.add_line("x");
  builder.add_line("y");
  const std::vector<Byte> data = built(builder);
  // Stops on a wrong size, since the checks below index fixed offsets without a bound.
  ASSERT_EQ(data.size(), BookData::SIZE);
  using namespace BookHeader;
  EXPECT_EQ(data[BLOCK_COUNT], 1);
  EXPECT_EQ(data[TITLE], 4);
  // A title is a length byte and then its characters: "Tiny" takes offsets 0 to 4, so the filler
  // starts at 5.
  for (int i = 5; i <= TITLE_LENGTH; ++i) EXPECT_EQ(data[TITLE + i], HEADER_FILLER) << i;
  EXPECT_EQ(data[menu_heading(1) + 5], HEADER_FILLER);
  // Starts at 0 because an unused heading has the filler in its length byte too.
  for (int i = 0; i <= MENU_HEADING_LENGTH; ++i) EXPECT_EQ(data[menu_heading(2) + i], HEADER_FILLER);
  EXPECT_EQ(data[section_title(2)], HEADER_FILLER);
  EXPECT_EQ(word_at(data, line_offset(1)), 0);
  EXPECT_EQ(word_at(data, line_offset(2)), 2);
  EXPECT_EQ(word_at(data, line_offset(3)), 0x4949);
  EXPECT_EQ(word_at(data, line_offset(MAX_LINES)), 0x4949);
  EXPECT_EQ(word_at(data, section_start(1)), 1);
  EXPECT_EQ(word_at(data, section_start(2)), 0x4949);
  EXPECT_EQ(data[info_line(1)], HEADER_FILLER);
  // Blocks without lines repeat the book's last line, here 2, so the value is the same for blocks
  // 2 to 7 as for block 1.
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(word_at(data, block_last_line(k)), 2);
  // The two lines, then nothing; the word table is empty: packing did not pay.
  EXPECT_EQ(data[PACKED], 0);
  EXPECT_EQ(data[BookData::block(1) + 0], 'x');
  EXPECT_EQ(data[BookData::block(1) + 1], LINE_END);
  for (std::uint32_t i = 0; i < WordTable::SIZE; ++i) EXPECT_EQ(data[BookData::WORD_TABLE + i], 0) << i;
}

TEST(BuilderPacking, PrefixesProgramTagsAndOwnHighBytesStayRaw) {
  BookBuilder builder;
  const std::string words = " the words the words the words the words";
  const std::vector<std::string> lines = {
      "[X: the words the] the words",  // the tag stays as it is, the rest packs
      "-C-the words",                  // the prefix stays, the rest packs
      "\x01 the words",                // byte 1 first: a raw line keeps it
      "box \xc4\xc4 the words",        // its own bytes 127..254: raw
      "[X: the words",                 // a tag without "]" runs to the end
      "the\twords\x03the words\x04",   // tabs and switches are never inside a word
  };
  for (const std::string& line : lines) builder.add_line(line);
  // The repeated words make a word table worth its space, so the builder, left to choose, packs
  // the book.
  for (int i = 0; i < 20; ++i) builder.add_line(words);
  const std::vector<Byte> data = built(builder);
  ASSERT_EQ(data[BookHeader::PACKED], 1);
  // Reads the stored bytes of a line, codes included, up to its line end. It looks in block 1
  // alone, which is enough for these 26 short lines.
  auto stored = [&](int n) {
    const std::uint32_t at = BookData::block(1) + word_at(data, BookHeader::line_offset(n));
    std::string bytes;
    for (std::uint32_t i = at; data[i] != LINE_END; ++i) bytes.push_back(static_cast<char>(data[i]));
    return bytes;
  };
  // The tag has 18 characters with its "]". They stay readable, and the shorter total shows that
  // the text after them was packed.
  EXPECT_EQ(stored(1).substr(0, 18), "[X: the words the]");
  EXPECT_LT(stored(1).size(), lines[0].size());
  EXPECT_EQ(stored(2).substr(0, 3), "-C-");
  EXPECT_LT(stored(2).size(), lines[1].size());
  // The builder puts the raw mark, byte 1, in front of the line's own byte 1. Reading takes off
  // the first one, so the text comes back with its own.
  EXPECT_EQ(stored(3), "\x01" + lines[2]);
  // C4h lies in the range of the word codes, so without the mark a packed book would expand it to
  // a word.
  EXPECT_EQ(stored(4), "\x01" + lines[3]);
  EXPECT_EQ(stored(5), lines[4]);
  // Every word entry is 2 to 6 one-column characters, none of them "]".
  for (int e = 0; e < WordTable::ENTRY_COUNT; ++e) {
    const Byte* entry = data.data() + BookData::WORD_TABLE + WordTable::entry(e);
    // A zero length byte marks a free entry.
    if (entry[0] == 0) continue;
    EXPECT_GE(entry[0], 2);
    EXPECT_LE(entry[0], 6);
    for (int i = 1; i <= entry[0]; ++i) EXPECT_TRUE(is_word_character(entry[i])) << e;
  }
  load_built_book(builder);
  for (std::size_t n = 0; n + 1 < lines.size(); ++n) EXPECT_EQ(line_text(static_cast<Word>(n + 1)), lines[n]) << n;
  EXPECT_EQ(line_text(6), "the        words\x03the words\x04");
  EXPECT_EQ(line_text(7), words);
}

TEST(BuilderPacking, SavesAThirdOfTheGplText) {
  std::ifstream in("/usr/share/common-licenses/GPL-3");
  if (!in) GTEST_SKIP() << "no GPL-3 text on this machine";
  BookBuilder builder;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    builder.add_line(line);
  }
  load_built_book(builder);
  const PackingFigures& f = builder.figures();
  ASSERT_TRUE(f.packed);
  // The share saved of the text: 650 bytes stored for 1,000 bytes of text give 0.35.
  const double saved = 1.0 - static_cast<double>(f.stored_bytes) / static_cast<double>(f.text_bytes);
  std::cout << "GPL-3: " << f.text_bytes << " text bytes stored as " << f.stored_bytes << " with " << f.words
            << " words: " << saved * 100.0 << "% saved\n";
  RecordProperty("saved_percent", static_cast<int>(saved * 100.0));
  EXPECT_GE(saved, 0.30);
  // Reading expands tabs and stops at 255 characters, so this equality needs a text without tabs
  // and with lines no longer than that.
  for (std::size_t n = 0; n < lines.size(); ++n) ASSERT_EQ(line_text(static_cast<Word>(n + 1)), lines[n]) << n;
}

// 16,800 lines of 25 bytes of nearly random text: even packed, more than
// six blocks hold.
TEST(BuilderLayout, AFullBookFillsSevenBlocksAndReadsBack) {
  auto text = [](int n) {
    std::string s = std::to_string(n) + ":";
    // Unsigned arithmetic wraps by definition, so a given n makes the same text on every run and
    // the expected line can be computed again below.
    std::uint32_t seed = static_cast<std::uint32_t>(n) * 2654435761u;
    while (s.size() < 25) {
      seed = seed * 1103515245u + 12345u;
      // Gives characters 33 to 125: no space, no control byte and none of the word codes, which
      // begin at 127.
      s.push_back(static_cast<char>(33 + (seed >> 16) % 93));
    }
    return s;
  };
  for (Packing packing : {Packing::never, Packing::always}) {
    SCOPED_TRACE(packing == Packing::never ? "unpacked" : "packed");
    BookBuilder builder;
    builder.set_packing(packing);
    for (int n = 1; n <= MAX_LINES; ++n) builder.add_line(text(n));
    load_built_book(builder);
    ASSERT_EQ(line_count, MAX_LINES);
    EXPECT_EQ(header_packed(), packing == Packing::always);
    EXPECT_EQ(header_block_count(), 7);
    EXPECT_GT(MAX_LINES, header_block_last_line(6));
    for (int n = 1; n <= MAX_LINES; ++n) ASSERT_EQ(line_text(static_cast<Word>(n)), text(n)) << n;
  }
}

TEST(BuilderLayout, ALineGoesToTheNextBlockWhenItDoesNotFit) {
  BookBuilder builder;
  // Packing could shorten these runs of one letter and move the block limits.
  builder.set_packing(Packing::never);
  builder.add_line(std::string(64000, 'a'));                // 64,001 bytes with its end
  builder.add_line(std::string(510, 'b'));                  // 511: fits exactly
  builder.add_line("c");                                    // next block
  builder.add_line(std::string(TEXT_BLOCK_SIZE - 1, 'd'));  // a block of its own
  const std::vector<Byte> data = built(builder);
  EXPECT_EQ(word_at(data, BookHeader::block_last_line(1)), 2);
  EXPECT_EQ(word_at(data, BookHeader::block_last_line(2)), 3);
  EXPECT_EQ(word_at(data, BookHeader::block_last_line(3)), 4);
  EXPECT_EQ(word_at(data, BookHeader::line_offset(2)), 64001);
  EXPECT_EQ(word_at(data, BookHeader::line_offset(4)), 0);
  EXPECT_EQ(data[BookHeader::BLOCK_COUNT], 3);
}

TEST(BuilderLimits, WhatTheBuilderRefuses) {
  struct Case {
    const char* what;
    std::function<void(BookBuilder&)> make;
    std::string message;
  };
  const Case cases[] = {
      {"no lines", [](BookBuilder&) {}, "the book has no lines"},
      {"a line too long",
       [](BookBuilder& b) {
         b.set_packing(Packing::never);
         // One character too many: with its line end the line needs 64,513 bytes.
         b.add_line(std::string(TEXT_BLOCK_SIZE, 'x'), 7);
       },
       "the line is longer than a text block holds (64,511 bytes)"},
      {"blocks full",
       [](BookBuilder& b) {
         b.set_packing(Packing::never);
         // Two lines of 40,001 bytes do not fit in one block, so each takes its own and the eighth
         // finds none left.
         for (int i = 0; i < 8; ++i) b.add_line(std::string(40000, 'x'), static_cast<std::uint32_t>(i + 1));
       },
       "the seven text blocks are full"},
      {"bad own word table",
       [](BookBuilder& b) {
         // The length of "a]" is valid, but "]" is no word character. It is the second entry, so
         // the message calls it entry 1.
         b.set_word_table({"ok", "a]"});
         b.add_line("x");
       },
       "word-table entry 1 must be 2 to 6 word characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BookBuilder builder;
    c.make(builder);
    std::vector<Byte> data;
    const std::vector<BookProblem> problems = builder.build(data);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].message, c.message);
    // A refused book leaves no partial data behind.
    EXPECT_TRUE(data.empty());
  }
}

// A small valid packed book whose data the cases below spoil.
std::vector<Byte> sample_book() {
  BookBuilder builder;
  // The order fixes the codes: 7Fh is "ab", 80h "[X", 81h "-C" and 82h "cd". The middle two let a
  // code spell the start of a prefix.
  builder.set_word_table({"ab", "[X", "-C", "cd"});
  builder.set_packing(Packing::always);
  builder.start_section("S");
  // clang-format off
  builder.add_stored_line("\x7f" "x");
  // clang-format on
  builder.add_stored_line("[X: ab] \x7f");
  builder.add_line("line three");
  return built(builder);
}

TEST(BookDataCheck, RefusesDataTheViewerWouldMisread) {
  struct Case {
    const char* what;
    std::function<void(std::vector<Byte>&)> spoil;
    std::string message;
  };
  auto line1 = BookData::block(1);
  const Case cases[] = {
      {"no lines", [](std::vector<Byte>& d) { d[BookHeader::LINE_COUNT] = 0; }, "the line count must be 1 to 16,800"},
      {"long title", [](std::vector<Byte>& d) { d[BookHeader::TITLE] = 31; }, "the title is longer than 30 characters"},
      {"menu style", [](std::vector<Byte>& d) { d[BookHeader::MENU_STYLE] = 0; }, "the menu style must be 1 to 3"},
      {"colour", [](std::vector<Byte>& d) { d[BookHeader::COLOUR_SCHEME] = 19; }, "the colour scheme is above 18"},
      {"titles above sections", [](std::vector<Byte>& d) { d[BookHeader::SECTION_TITLE_COUNT] = 2; },
       "more section titles than sections"},
      {"section start", [](std::vector<Byte>& d) { d[BookHeader::section_start(1)] = 9; },
       "section 1 starts out of order"},
      {"offset", [](std::vector<Byte>& d) { d[BookHeader::line_offset(2)] = 1; },
       "line 2: does not follow the line before it in its text block"},
      {"no line end",
       [line1](std::vector<Byte>& d) { std::fill(d.begin() + line1, d.begin() + line1 + TEXT_BLOCK_SIZE, 'x'); },
       "line 1: has no line end inside its text block"},
      {"empty entry", [line1](std::vector<Byte>& d) { d[line1] = 0x90; },
       "line 1: a word code stands for an empty word-table entry"},
      {"code makes a prefix", [line1](std::vector<Byte>& d) { d[line1] = 0x80, d[line1 + 1] = ':'; },
       "line 1: word codes change the line's prefix"},
      {"code inside a tag", [line1](std::vector<Byte>& d) { d[line1 + 6] = 0x7f; },
       "line 2: a word code inside the program tag"},
      {"bad entry", [](std::vector<Byte>& d) { d[BookData::WORD_TABLE + 2] = ']'; },
       "word-table entry 0 must be 2 to 6 word characters"},
  };
  // The sample must pass unspoiled, or the cases below would prove nothing about their own damage.
  ASSERT_TRUE(check_book_data(sample_book().data(), BookData::SIZE).empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps the damage from adding up.
    std::vector<Byte> data = sample_book();
    c.spoil(data);
    const std::vector<BookProblem> problems = check_book_data(data.data(), data.size());
    ASSERT_FALSE(problems.empty());
    // Only the first problem is compared, since one damaged byte may lead to more than one.
    EXPECT_EQ(problems[0].message, c.message);
  }
  // The buffer is whole and just the size passed is short, so this tests the size check alone.
  EXPECT_EQ(check_book_data(sample_book().data(), 1000)[0].message, "book data must be 489,426 bytes");
}

TEST(WordEncoder, TakesTheShortestEncoding) {
  // Greedy would take "abc" and leave "d e"; the shortest takes "ab" + "cde".
  const WordEncoder encoder({"abc", "ab", "cde"});
  std::string out;
  encoder.encode("abcde", out);
  // 80h is entry 1, "ab", and 81h is entry 2, "cde": two bytes, where 7Fh for "abc" would need "d"
  // and "e" after it, three in all.
  EXPECT_EQ(out, "\x80\x81");
}

}  // namespace
