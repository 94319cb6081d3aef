// String helpers: fill_text and a skip-table substring search.
#include "console/text_helpers.h"

#include <array>

// The length first, then the copies.
String fill_text(Byte ch, Byte count) {
  String text;
  for (unsigned i = 1; i <= count; ++i) text[i] = ch;
  text.set_length(count);
  return text;
}

// A text byte that does not occur in the pattern moves the pattern on by
// its whole length; a full comparison is made only where the pattern's
// final character lines up, and a failed one moves on by one position, so
// the leftmost occurrence is always found.
Integer search_substring(const Byte* pattern, Byte pattern_length, const Byte* text, Byte text_length) {
  const unsigned m = pattern_length;
  const unsigned n = text_length;
  if (m == 0 || n == 0) return 0;
  // Positions below are 1-based, as the strings count them.
  auto pattern_at = [pattern](unsigned i) { return pattern[i - 1]; };
  auto text_at = [text](unsigned i) { return text[i - 1]; };

  if (m == 1) {
    for (unsigned i = 1; i <= n; ++i)
      if (text_at(i) == pattern_at(1)) return static_cast<Integer>(i);
    return 0;
  }

  // Each byte value keeps the distance of its last occurrence before the
  // final character; 0 marks exactly the final character.
  std::array<Byte, 256> skip;
  skip.fill(static_cast<Byte>(m));
  for (unsigned i = 1; i <= m - 1; ++i) skip[pattern_at(i)] = static_cast<Byte>(m - i);
  skip[pattern_at(m)] = 0;

  unsigned e = m;  // position in text under the pattern's final character
  if (e > n) return 0;
  for (;;) {
    unsigned s = skip[text_at(e)];
    while (s != 0) {
      if (e + s > n) return 0;
      e += s;
      s = skip[text_at(e)];
    }
    unsigned matched = 0;
    while (matched < m && pattern_at(m - matched) == text_at(e - matched)) ++matched;
    if (matched == m) return static_cast<Integer>(e - m + 1);
    if (e + 1 > n) return 0;
    ++e;
  }
}
