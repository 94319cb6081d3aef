// The string helpers: the substring search against a table of cases and
// against a plain search, and runs of one character.
#include "console/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SearchSubstring, FindsTheLeftmostOccurrence) {
  struct {
    const char* pattern;
    const char* text;
    Integer position;
  } cases[] = {
      {"", "", 0},
      {"", "abc", 0},
      {"abc", "", 0},
      {"abcd", "abc", 0},    // longer than the text
      {"abc", "abc", 1},     // equal to the text
      {"x", "abxdefxh", 3},  // one character at 3 and 7
      {"h", "abxdefxh", 8},
      {"q", "abxdefxh", 0},
      {"Find", "to find it", 0},  // case differs
      {"ABA", "XABABA", 2},       // first and last characters equal
      {"PQR", "XXPQ", 0},         // text ends with the pattern's start
      {"needle", "haystack with a needle and a needle", 17},
      {"aab", "aaaaab", 4},  // the final character lines up many times
      {"ab", "ba", 0},
      {"ba", "aba", 2},
      {"abcab", "abcabcab", 1},
      {"cab", "abcabcab", 3},
      {"\xFF\x80", "a\x80\xFF\x80", 3},  // bytes above 127 are plain bytes
  };
  for (const auto& c : cases)
    EXPECT_EQ(search_substring(String(c.pattern), String(c.text)), c.position)
        << '"' << c.pattern << "\" in \"" << c.text << '"';
}

TEST(SearchSubstring, AgreesWithAPlainSearchOnLongTexts) {
  // Texts over a small alphabet put many partial matches in the way.
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string text, pattern;
    std::size_t text_length = next() % 256;
    std::size_t pattern_length = 1 + next() % 6;
    for (std::size_t i = 0; i < text_length; ++i) text += static_cast<char>('a' + next() % 3);
    for (std::size_t i = 0; i < pattern_length; ++i) pattern += static_cast<char>('a' + next() % 3);
    String s_text(text), s_pattern(pattern);
    std::size_t found = s_text.view().find(s_pattern.view());
    Integer expected = found == std::string_view::npos ? 0 : static_cast<Integer>(found + 1);
    ASSERT_EQ(search_substring(s_pattern, s_text), expected) << pattern << " in " << text;
  }
}

TEST(SearchSubstring, TakesStringsOfAnyCapacity) {
  ShortString<3> prefix("-C-");
  ShortString<80> line("-C- screen only");
  EXPECT_EQ(search_substring(prefix, line), 1);
}

TEST(FillText, GivesExactlyCountCopies) {
  for (int count : {0, 1, 80, 81, 254, 255}) {
    String text = fill_text('-', static_cast<Byte>(count));
    EXPECT_EQ(text.length(), count);
    EXPECT_EQ(text.view(), std::string(static_cast<std::size_t>(count), '-'));
  }
}

}  // namespace
