// Reading a book source into the builder.
#include "tools/book_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/codepage/cp437.h"

namespace {

// The inline marks of a text line and the bytes they stand for.
struct Mark {
  std::string_view text;
  char byte;
};
constexpr std::array<Mark, 6> MARKS = {{
    {"<u>", CTRL_UNDERLINE_ON},
    {"</u>", CTRL_UNDERLINE_OFF},
    {"<b>", CTRL_BOLD_ON},
    {"</b>", CTRL_BOLD_OFF},
    {"<i>", CTRL_ITALIC_ON},
    {"</i>", CTRL_ITALIC_OFF},
}};

// The escapes after a backslash, other than \xHH. A header text (title,
// heading, info line, section title) is shown byte for byte, so the
// escapes that mean something only in a line of the book are refused there.
struct Escape {
  char letter;
  char byte;
  bool in_header;
};
constexpr std::array<Escape, 7> ESCAPES = {{
    {'t', TAB_CHAR, false},
    {'f', FORM_FEED, false},
    {'p', static_cast<char>(PAGE_MARK), false},
    {'\\', '\\', true},
    {'<', '<', true},
    {'@', '@', true},
    {' ', ' ', true},
}};

// Code page 437 bytes that a line reads as something other than a glyph;
// a Unicode character that maps to one of them is refused, so that no
// picture character turns into a highlight switch by accident.
constexpr bool has_line_meaning(int b) {
  return is_control_byte(static_cast<Byte>(b)) || b == TAB_CHAR || b == FORM_FEED || b == LINE_END || b == PAGE_MARK;
}

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Decodes one UTF-8 character at s[i]; advances i. Empty on bad UTF-8.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i) {
  const unsigned char first = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t c = 0;
  if (first < 0x80) {
    c = first;
  } else if ((first & 0xE0) == 0xC0) {
    extra = 1;
    c = first & 0x1Fu;
  } else if ((first & 0xF0) == 0xE0) {
    extra = 2;
    c = first & 0x0Fu;
  } else if ((first & 0xF8) == 0xF0) {
    extra = 3;
    c = first & 0x07u;
  } else {
    return std::nullopt;
  }
  if (i + static_cast<std::size_t>(extra) >= s.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3Fu);
  }
  static constexpr char32_t SMALLEST[] = {0, 0x80, 0x800, 0x10000};
  if (c < SMALLEST[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

// The character at s[i] for a message: itself when it can be shown, else
// U+XXXX. Empty on bad UTF-8.
std::optional<std::string> character_named(std::string_view s, std::size_t i) {
  const std::size_t first = i;
  const std::optional<char32_t> c = next_code_point(s, i);
  if (!c) return std::nullopt;
  const bool shown = (*c >= 0x20 && *c < 0x7F) || *c >= 0xA0;
  if (shown) return std::string(s.substr(first, i - first));
  return "U+" + hex(static_cast<unsigned>(*c), 4);
}

// The message for a tab, form feed or page mark in a header text.
std::string no_line_meaning_in(std::string_view directive) {
  return std::string("a tab (or \\t, \\f, \\p) has no meaning in @") + std::string(directive) +
         ": the viewer would show it as a stray character";
}

// A C0 control character or DEL, typed as itself.
constexpr bool is_raw_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Source text for a message, its control characters as \xHH, so that a
// stray Esc cannot act on the author's terminal.
std::string shown_safely(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (is_raw_control(static_cast<unsigned char>(c)))
      shown += "\\x" + hex(static_cast<unsigned char>(c), 2);
    else
      shown += c;
  }
  return shown;
}

// The most source bytes one mark, escape or character takes, and what the
// message for an unknown escape looks at past it.
constexpr std::size_t LONGEST_TOKEN = 4;
constexpr std::size_t TOKEN_LOOKAHEAD = LONGEST_TOKEN + 1;

// Appends to out the code page 437 bytes of the text of a line of the book
// (directive empty) or of a header text (the directive's name). Marks, tabs,
// form feeds and page marks belong to lines of the book only. With used
// given, the text goes on past in: decoding stops short of the last bytes,
// where a mark, escape or character may be cut, and used tells how far it got.
bool decode_text(std::string_view in, std::string_view directive, std::string& out, std::string& error,
                 std::size_t* used = nullptr) {
  const bool book_line = directive.empty();
  for (std::size_t i = 0; i < in.size();) {
    if (used != nullptr && i + TOKEN_LOOKAHEAD > in.size()) {
      *used = i;
      return true;
    }
    const char c = in[i];
    if (book_line && c == '<') {
      bool matched = false;
      for (const Mark& mark : MARKS) {
        if (in.substr(i, mark.text.size()) == mark.text) {
          out.push_back(mark.byte);
          i += mark.text.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    if (c == '\\') {
      if (i + 1 >= in.size()) {
        error = "a backslash at the end of the line (write \\\\ for a backslash)";
        return false;
      }
      const char letter = in[i + 1];
      if (letter == 'x') {
        const std::string digits(in.substr(i + 2, 2));
        if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[1]))) {
          error = "\\x needs two hexadecimal digits";
          return false;
        }
        const int b = std::stoi(digits, nullptr, 16);
        if (b == LINE_END) {
          error = "byte 13 ends a line and cannot stand inside one";
          return false;
        }
        out.push_back(static_cast<char>(b));
        i += 4;
        continue;
      }
      const Escape* escape = nullptr;
      for (const Escape& e : ESCAPES)
        if (e.letter == letter) escape = &e;
      if (escape == nullptr) {
        const std::optional<std::string> named = character_named(in, i + 1);
        if (!named)
          error = "the line is not valid UTF-8";
        else if (named->starts_with("U+"))
          error = "unknown escape \\ followed by " + *named;
        else
          error = "unknown escape \\" + *named;
        return false;
      }
      if (!book_line && !escape->in_header) {
        error = no_line_meaning_in(directive);
        return false;
      }
      out.push_back(escape->byte);
      i += 2;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == PAGE_MARK && book_line) {
      error = "'~' is byte 126, the page mark, which the viewer never shows; write \\p for a page mark";
      return false;
    }
    if (byte == LINE_END) {
      error = "byte 13 ends a line and cannot stand inside one";
      return false;
    }
    if (byte == TAB_CHAR && !book_line) {
      error = no_line_meaning_in(directive);
      return false;
    }
    // A raw control byte would turn into a highlight switch, a form feed or
    // a stray glyph unseen in the source; the marks and escapes say it openly.
    if (is_raw_control(byte) && byte != TAB_CHAR) {
      error = "control character " + hex(byte, 2) + "h in " +
              (book_line ? std::string("the text: write a mark or an escape instead")
                         : "@" + std::string(directive) + ": write \\x" + hex(byte, 2) + " if that byte is meant");
      return false;
    }
    if (byte < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    const std::optional<char32_t> code_point = next_code_point(in, i);
    if (!code_point) {
      error = "the line is not valid UTF-8";
      return false;
    }
    const int b = unicode_to_cp437(*code_point);
    if (b < 0) {
      error = "U+" + hex(static_cast<unsigned>(*code_point), 4) + " has no code page 437 character";
      return false;
    }
    if (has_line_meaning(b)) {
      error = "U+" + hex(static_cast<unsigned>(*code_point), 4) + " is byte " + std::to_string(b) +
              ", which a line reads as no character; write \\x" + hex(static_cast<unsigned>(b), 2) +
              " if that byte is meant";
      return false;
    }
    out.push_back(static_cast<char>(b));
  }
  if (used != nullptr) *used = in.size();
  return true;
}

// A whole decimal number, or nothing. A long one stops growing past every
// limit, so that the builder names the range it breaks.
std::optional<int> number_of(std::string_view text) {
  constexpr int PAST_EVERY_LIMIT = 100000;
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(value * 10 + (c - '0'), PAST_EVERY_LIMIT);
  }
  return value;
}

// The blanks and tabs that part the words of a directive.
constexpr std::string_view WORD_GAP = " \t";

// The value of @output: the words print and file, or none.
std::optional<int> output_options_of(std::string_view text) {
  int options = 0;
  bool none = false;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(WORD_GAP);
    const std::string_view word = text.substr(0, end);
    if (word == "print")
      options |= OUTPUT_PRINT_ONLY;
    else if (word == "file")
      options |= OUTPUT_FILE_ONLY;
    else if (word == "none")
      none = true;
    else if (!word.empty())
      return std::nullopt;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  if (none && options != 0) return std::nullopt;
  if (!none && options == 0) return std::nullopt;
  return options;
}

// Whether the last character of text is escaped: an odd run of backslashes before it.
bool last_is_escaped(std::string_view text) {
  std::size_t backslashes = 0;
  for (std::size_t i = text.size() - 1; i > 0 && text[i - 1] == '\\'; --i) ++backslashes;
  return backslashes % 2 == 1;
}

// The text without the blanks around it; an escaped blank at the end stays.
std::string_view trimmed(std::string_view text) {
  auto gap = [](char c) { return WORD_GAP.find(c) != std::string_view::npos; };
  while (!text.empty() && gap(text.front())) text.remove_prefix(1);
  while (!text.empty() && gap(text.back()) && !last_is_escaped(text)) text.remove_suffix(1);
  return text;
}

// What a directive added to one of the book's lists.
enum class Added { nothing, section, heading, info_line };

// Reads one directive line (without its "@").
Added read_directive(std::string_view line, std::uint32_t at, BookBuilder& builder,
                     std::vector<BookProblem>& problems) {
  const std::size_t space = line.find_first_of(WORD_GAP);
  const std::string name(line.substr(0, space));
  const std::string_view value = trimmed(space == std::string_view::npos ? std::string_view() : line.substr(space));
  if (name.empty()) {
    problems.push_back({at, "a directive needs a name right after @ (@# starts a comment)"});
    return Added::nothing;
  }
  if (name[0] == '#') return Added::nothing;  // a comment

  auto text_value = [&](std::string& out) {
    std::string error;
    if (decode_text(value, name, out, error)) return true;
    problems.push_back({at, error});
    return false;
  };
  auto number_value = [&](void (BookBuilder::*set)(int, std::uint32_t)) {
    if (const std::optional<int> n = number_of(value))
      (builder.*set)(*n, at);
    else
      problems.push_back({at, "@" + name + " needs a whole number"});
  };

  std::string text;
  if (name == "title") {
    if (text_value(text)) builder.set_title(text, at);
  } else if (name == "heading") {
    if (!text_value(text)) return Added::nothing;
    builder.add_menu_heading(text, at);
    return Added::heading;
  } else if (name == "info") {
    if (!text_value(text)) return Added::nothing;
    builder.add_info_line(text, at);
    return Added::info_line;
  } else if (name == "section") {
    if (value.empty())
      builder.start_untitled_section(at);
    else if (text_value(text))
      builder.start_section(text, at);
    else
      return Added::nothing;
    return Added::section;
  } else if (name == "margin") {
    number_value(&BookBuilder::set_margin);
  } else if (name == "colours") {
    number_value(&BookBuilder::set_colour_scheme);
  } else if (name == "menu-style") {
    number_value(&BookBuilder::set_menu_style);
  } else if (name == "output") {
    if (const std::optional<int> options = output_options_of(value))
      builder.set_output_options(*options, at);
    else
      problems.push_back({at, "@output takes print, file, print file, or none"});
  } else if (name == "packing") {
    if (value == "auto")
      builder.set_packing(Packing::automatic);
    else if (value == "on")
      builder.set_packing(Packing::always);
    else if (value == "off")
      builder.set_packing(Packing::never);
    else
      problems.push_back({at, "@packing takes auto, on or off"});
  } else {
    problems.push_back({at, "unknown directive @" + shown_safely(name)});
  }
  return Added::nothing;
}

// The byte order mark an editor may put before the first line.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// More decoded bytes than this cannot make one line, even with every six
// characters packed into one word code.
constexpr std::size_t MAX_READ_LINE = MAX_STORED_LINE * WordTable::MAX_LENGTH;
// Nor can the lines' bytes, each line counted with six more for its line
// end, pass the seven blocks packed at six characters to a byte.
constexpr std::size_t MAX_READ_TEXT = std::size_t{WordTable::MAX_LENGTH} * TEXT_BLOCK_COUNT * TEXT_BLOCK_SIZE;
// No directive's text comes near this; a longer directive line is no source.
constexpr std::size_t MAX_DIRECTIVE_LINE = MAX_STORED_LINE;
// A file that is no source at all is not read to its end for more of them.
constexpr std::size_t MAX_PROBLEMS_READ = 1000;
// How much of a line is decoded at a time, so that its limit is seen early.
constexpr std::size_t DECODE_SLICE = 4096;

// What a book holds at most of each list a source adds to, as the limits
// are named when a source passes them.
struct ListLimit {
  std::size_t limit;
  const char* name;
};

}  // namespace

// Line by line; a line is decoded as it comes, and its bytes are let go
// as soon as they are decoded.
bool BookSourceReader::feed(std::string_view bytes) {
  while (!bytes.empty() && !stopped_) {
    const std::size_t end = bytes.find('\n');
    take_line_bytes(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    if (!stopped_) end_line();
  }
  return !stopped_;
}

// The last line needs no line end; a final line end adds no line.
std::vector<BookProblem> BookSourceReader::finish() {
  if (!stopped_ && !(kind_ == Kind::undecided && pending_.empty())) end_line();
  return problems_;
}

// Few lines can fill a block (seven blocks hold the book), so a list will do.
bool BookSourceReader::fills_a_block(std::uint32_t source_line) const {
  return std::find(block_sized_lines_.begin(), block_sized_lines_.end(), source_line) != block_sized_lines_.end();
}

// Bytes of the current line, without its line end.
void BookSourceReader::take_line_bytes(std::string_view bytes) {
  while (!bytes.empty() && !stopped_) {
    switch (kind_) {
      case Kind::comment:
      case Kind::skipped: return;
      case Kind::directive: {
        pending_.append(bytes);
        if (pending_.size() > MAX_DIRECTIVE_LINE + 1)  // a CR may follow
          stop("the directive line is longer than " + grouped_number(MAX_DIRECTIVE_LINE) + " bytes");
        return;
      }
      case Kind::book_line: {
        const std::size_t taken = std::min(bytes.size(), DECODE_SLICE);
        pending_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        decode_pending(false);
        break;
      }
      case Kind::undecided: {
        // The line's first two bytes (after a byte order mark) tell what it is.
        pending_.push_back(bytes.front());
        bytes.remove_prefix(1);
        if (first_line_ && pending_.size() <= BYTE_ORDER_MARK.size() &&
            pending_ == BYTE_ORDER_MARK.substr(0, pending_.size())) {
          if (pending_.size() == BYTE_ORDER_MARK.size()) {
            pending_.clear();
            first_line_ = false;
          }
          break;
        }
        first_line_ = false;
        if (pending_[0] != '@')
          kind_ = Kind::book_line;
        else if (pending_.size() == 2)
          kind_ = pending_[1] == '#' ? Kind::comment : Kind::directive;
        break;
      }
    }
  }
}

// Decodes what is pending of a book line; all of it when the line is whole.
void BookSourceReader::decode_pending(bool whole) {
  std::string error;
  std::size_t used = 0;
  if (!decode_text(pending_, {}, decoded_, error, whole ? nullptr : &used)) {
    problems_.push_back({at_, error});
    kind_ = Kind::skipped;
    pending_.clear();
    decoded_.clear();
  } else {
    pending_.erase(0, whole ? pending_.size() : used);
  }
  still_within_limits();
}

// Stops reading at a limit that no later text can mend.
bool BookSourceReader::still_within_limits() {
  static constexpr ListLimit LIMITS[] = {
      {MAX_LINES, "lines"},
      {MAX_SECTION_STARTS, "sections"},
      {MAX_MENU_HEADINGS, "menu headings"},
      {MAX_INFO_LINES, "info lines"},
  };
  const std::size_t counts[] = {lines_, sections_, headings_, info_lines_};
  if (stopped_) return false;
  if (decoded_.size() > MAX_READ_LINE) {
    stop("the line is longer than a text block holds (" + grouped_number(MAX_STORED_LINE) + " bytes)");
  } else if (text_read_ + decoded_.size() + WordTable::MAX_LENGTH > MAX_READ_TEXT) {
    stop("the seven text blocks are full");
  } else if (problems_.size() >= MAX_PROBLEMS_READ) {
    stopped_ = true;
  } else {
    for (std::size_t k = 0; k < std::size(LIMITS); ++k) {
      if (counts[k] > LIMITS[k].limit) {
        // The same words as the builder's check, which never sees the rest.
        stop("more than " + grouped_number(LIMITS[k].limit) + " " + LIMITS[k].name);
        break;
      }
    }
  }
  return !stopped_;
}

// Reading ends here, with the reason at the line being read.
void BookSourceReader::stop(std::string message) {
  problems_.push_back({at_, std::move(message)});
  stopped_ = true;
}

// A line is whole: it goes to the builder, and the next one begins.
void BookSourceReader::end_line() {
  if (kind_ == Kind::undecided) {
    first_line_ = false;
    kind_ = !pending_.empty() && pending_[0] == '@' ? Kind::directive : Kind::book_line;
  }
  if ((kind_ == Kind::book_line || kind_ == Kind::directive) && !pending_.empty() && pending_.back() == '\r')
    pending_.pop_back();
  if (kind_ == Kind::book_line) {
    decode_pending(true);
    if (stopped_) return;
    if (kind_ == Kind::book_line) {
      builder_.add_line(decoded_, at_);
      ++lines_;
      text_read_ += decoded_.size() + WordTable::MAX_LENGTH;
      if (decoded_.size() == MAX_STORED_LINE) block_sized_lines_.push_back(at_);
    }
  } else if (kind_ == Kind::directive) {
    switch (read_directive(std::string_view(pending_).substr(1), at_, builder_, problems_)) {
      case Added::section: ++sections_; break;
      case Added::heading: ++headings_; break;
      case Added::info_line: ++info_lines_; break;
      case Added::nothing: break;
    }
  }
  kind_ = Kind::undecided;
  pending_.clear();
  decoded_.clear();
  if (still_within_limits()) ++at_;
}

// One piece that is the whole source.
std::vector<BookProblem> read_book_source(std::string_view source, BookBuilder& builder) {
  BookSourceReader reader(builder);
  reader.feed(source);
  return reader.finish();
}
