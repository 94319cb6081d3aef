// The one reader of a line's byte format. A walk starts at a line's first
// byte, passes a packed book's raw mark, tells which of the two prefixes
// the line begins with and what each following item is (a character, a
// tab, a word code, a highlight switch, a page mark or a form feed), and
// stops at the line end. The screen, the line expansion and the book check
// all read lines through it, so they cannot come to read a line apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/types.h"
#include "viewer/book/book_format.h"

// The prefix test reads bytes without looking for the line end.
static_assert(SCREEN_ONLY_PREFIX.find(static_cast<char>(LINE_END)) == std::string_view::npos &&
              EXEC_TAG_PREFIX.find(static_cast<char>(LINE_END)) == std::string_view::npos);

// What a line begins with, after its raw mark.
enum class LinePrefix { none, screen_only, program_tag };

// What one item of a line is.
enum class LineItem : Byte { character, tab, word_code, control, page_mark, form_feed };

namespace line_walker_detail {

// The meaning of every byte value, with word codes honoured or not.
constexpr std::array<LineItem, 256> item_table(bool word_codes) {
  std::array<LineItem, 256> items{};
  for (int b = 0; b < 256; ++b) {
    const Byte v = static_cast<Byte>(b);
    LineItem item = LineItem::character;
    if (v == TAB_CHAR)
      item = LineItem::tab;
    else if (word_codes && is_word_code(v))
      item = LineItem::word_code;
    else if (is_control_byte(v))
      item = LineItem::control;
    else if (v == PAGE_MARK)
      item = LineItem::page_mark;
    else if (v == FORM_FEED)
      item = LineItem::form_feed;
    items[static_cast<std::size_t>(b)] = item;
  }
  return items;
}

inline constexpr std::array<LineItem, 256> ITEMS_WITH_WORD_CODES = item_table(true);
inline constexpr std::array<LineItem, 256> ITEMS_WITHOUT_WORD_CODES = item_table(false);

}  // namespace line_walker_detail

// A walk over the bytes byte_at(0), byte_at(1), ... of which at most
// `length` are read. A stored line (STORED) ends at its LINE_END or at
// `length`, whichever comes first; a text, such as an expanded line, only
// at its length, since a line end byte means nothing inside it.
template <typename ByteAt, bool STORED = true>
class LineWalker {
 public:
  // packed: the book's packed flag. In a packed book a line that begins
  // with RAW_LINE_MARK is raw: the mark is passed over and its bytes
  // 127..254 are not word codes. Texts are walked with packed false.
  LineWalker(ByteAt byte_at, std::uint32_t length, bool packed) : byte_at_(byte_at), length_(length) {
    load();
    raw_ = packed && !at_end() && current_ == RAW_LINE_MARK;
    if (raw_) next();
    // Whether bytes 127..254 are word codes is decided once for the line.
    items_ =
        packed && !raw_ ? &line_walker_detail::ITEMS_WITH_WORD_CODES : &line_walker_detail::ITEMS_WITHOUT_WORD_CODES;
  }

  // Whether the line began with the raw mark in a packed book.
  bool raw_line() const { return raw_; }
  // Whether the walk has reached the line's end.
  bool at_end() const {
    if constexpr (STORED)
      return current_ == LINE_END;
    else
      return end_;
  }
  // The byte at the walk's position (LINE_END at the end).
  Byte byte() const { return current_; }
  // What the byte at the walk's position is.
  LineItem item() const { return (*items_)[current_]; }
  // Bytes from the line's first byte (its raw mark included) to the position.
  std::uint32_t position() const { return position_; }
  // On to the next byte; a word code is one byte.
  void next() {
    ++position_;
    load();
  }

  // The prefix that begins at the walk's position. The prefixes are
  // matched here and nowhere else.
  LinePrefix prefix() const {
    if (spells(SCREEN_ONLY_PREFIX)) return LinePrefix::screen_only;
    if (spells(EXEC_TAG_PREFIX)) return LinePrefix::program_tag;
    return LinePrefix::none;
  }

  // Past a program tag that begins at the walk's position: the prefix, then
  // everything up to and including the "]" that closes it. False when no
  // "]" does: the tag runs to the line's end.
  bool skip_program_tag() {
    skip(EXEC_TAG_PREFIX.size());
    while (!at_end() && current_ != EXEC_TAG_CLOSE) next();
    if (at_end()) return false;
    next();
    return true;
  }

  // Past what the screen hides at the line's start: a screen-only prefix,
  // or a whole program tag. Returns the prefix that was there. A "-C-" line
  // is never a program line, whatever follows its prefix.
  LinePrefix skip_hidden_prefix() {
    const LinePrefix found = prefix();
    if (found == LinePrefix::screen_only)
      skip(SCREEN_ONLY_PREFIX.size());
    else if (found == LinePrefix::program_tag)
      skip_program_tag();
    return found;
  }

 private:
  // Whether the bytes from the position spell text, all before the end (a
  // prefix holds no line end, so it cannot run past one).
  bool spells(std::string_view text) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint32_t at = position_ + static_cast<std::uint32_t>(i);
      if (at >= length_ || byte_at_(at) != static_cast<Byte>(text[i])) return false;
    }
    return true;
  }
  // Past count bytes that spells has seen.
  void skip(std::size_t count) {
    position_ += static_cast<std::uint32_t>(count);
    load();
  }
  // The byte at the position, and whether the line ends there. A stored
  // line's end is its LINE_END, which also stands for the bytes past length.
  void load() {
    if constexpr (STORED) {
      current_ = position_ < length_ ? byte_at_(position_) : LINE_END;
    } else {
      end_ = position_ >= length_;
      current_ = end_ ? LINE_END : byte_at_(position_);
    }
  }

  ByteAt byte_at_;
  std::uint32_t length_;
  std::uint32_t position_ = 0;
  Byte current_ = LINE_END;
  bool end_ = true;
  bool raw_ = false;
  const std::array<LineItem, 256>* items_ = &line_walker_detail::ITEMS_WITHOUT_WORD_CODES;
};

// A walk over a stored line of a book.
template <typename ByteAt>
LineWalker<ByteAt, true> walk_stored_line(ByteAt byte_at, std::uint32_t available, bool packed) {
  return {byte_at, available, packed};
}

// A walk over length characters of a text (an expanded or a source line).
inline auto walk_text(const Byte* text, std::size_t length) {
  auto byte_at = [text](std::uint32_t i) { return text[i]; };
  return LineWalker<decltype(byte_at), false>(byte_at, static_cast<std::uint32_t>(length), false);
}
inline auto walk_text(std::string_view text) {
  return walk_text(reinterpret_cast<const Byte*>(text.data()), text.size());
}

// Which prefix a text begins with, such as a line as get_line_text gives it.
inline LinePrefix text_prefix(std::string_view text) { return walk_text(text).prefix(); }

// The 1-based position of the "]" that closes the program tag at the start
// of text, the length + 1 when none does, 0 when text is no program line.
inline std::size_t program_tag_end(const Byte* text, std::size_t length) {
  auto walk = walk_text(text, length);
  if (walk.prefix() != LinePrefix::program_tag) return 0;
  return walk.skip_program_tag() ? walk.position() : length + 1;
}

// How many of a text's first characters the screen hides: its screen-only
// prefix, or its whole program tag.
inline std::size_t hidden_prefix_length(std::string_view text) {
  auto walk = walk_text(text);
  walk.skip_hidden_prefix();
  return walk.position();
}
