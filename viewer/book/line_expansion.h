// Expansion of one stored line into its text, over any byte source: the
// viewer reads the simulated memory, the authoring tool its own buffers,
// and both must read a line the same way.
#pragma once

#include <cstdint>

#include "platform/strings.h"
#include "platform/types.h"
#include "viewer/book/book_format.h"

// Expands the line whose bytes line_byte(0), line_byte(1), ... yields, of
// which at most `available` lie inside its block; table_byte(i) reads byte i
// of the word table. Returns whether the line is raw. The text keeps the
// first 255 characters of the expansion.
template <typename LineByte, typename TableByte>
bool expand_line(LineByte line_byte, std::uint32_t available, TableByte table_byte, bool packed,
                 bool keep_controls, String& text) {
  text.set_length(0);
  std::uint32_t p = 0;
  const bool raw = packed && available > 0 && line_byte(0) == RAW_LINE_MARK;
  if (raw) p = 1;
  const bool codes = packed && !raw;
  // Once the text is full nothing more can be appended, so the walk stops.
  for (; p < available && text.length() < String::capacity; ++p) {
    const Byte b = line_byte(p);
    if (b == LINE_END) break;
    if (b == TAB_CHAR) {
      for (int i = 0; i < TAB_WIDTH; ++i) text.append(Byte{' '});
    } else if (codes && is_word_code(b)) {
      const Word entry = WordTable::entry(b - WORD_CODE_FIRST);
      const Byte length = table_byte(entry);
      for (Word i = 1; i <= length; ++i) text.append(table_byte(static_cast<Word>(entry + i)));
    } else if (keep_controls || !is_control_byte(b)) {
      text.append(b);
    }
  }
  return raw;
}

// The 1-based position of the "]" that closes the program tag at the start
// of text, the length + 1 when none does, 0 when text is no program line.
template <typename Text>
std::size_t program_tag_end(const Text& text, std::size_t length) {
  if (length < EXEC_TAG_PREFIX.size()) return 0;
  for (std::size_t i = 0; i < EXEC_TAG_PREFIX.size(); ++i)
    if (static_cast<Byte>(text[i]) != static_cast<Byte>(EXEC_TAG_PREFIX[i])) return 0;
  for (std::size_t i = EXEC_TAG_PREFIX.size(); i < length; ++i)
    if (static_cast<Byte>(text[i]) == EXEC_TAG_CLOSE) return i + 1;
  return length + 1;
}
