// String helpers used all over the viewer: a run of one character, and a
// fast search for one text inside another. No state.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// Exactly count copies of ch (0 gives the empty string).
String fill_text(Byte ch, Byte count);

// 1-based position in text of the leftmost occurrence of pattern, or 0
// (also for an empty pattern or text). Exact byte comparison.
Integer search_substring(const Byte* pattern, Byte pattern_length, const Byte* text, Byte text_length);
template <std::size_t N, std::size_t M>
Integer search_substring(const ShortString<N>& pattern, const ShortString<M>& text) {
  return search_substring(pattern.data(), pattern.length(), text.data(), text.length());
}
