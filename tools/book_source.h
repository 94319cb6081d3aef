// The book source: UTF-8 text whose lines are directives ("@title ...",
// "@section ...") or lines of the book with inline marks ("<b>", "\t",
// "\xHH", ...), read into a BookBuilder. docs/book-format.md describes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/book/book_builder.h"

// The most bytes a line can be stored as: a text block less its line end.
constexpr std::size_t MAX_STORED_LINE = TEXT_BLOCK_SIZE - 1;

// Reads a source piece by piece into a builder. It holds one line at a
// time, and no more of it than a book could take, so that a source of any
// size is read in bounded memory.
class BookSourceReader {
 public:
  explicit BookSourceReader(BookBuilder& builder) : builder_(builder) {}

  // Takes the next bytes of the source. False once the source breaks a
  // limit that no further text can mend: the rest need not be read.
  bool feed(std::string_view bytes);
  // Ends the source (its last line needs no line end); the problems name
  // source lines.
  std::vector<BookProblem> finish();

  // Whether reading stopped before the end of the source.
  bool stopped() const { return stopped_; }
  // Whether the source line holds a line of exactly MAX_STORED_LINE bytes.
  bool fills_a_block(std::uint32_t source_line) const;

 private:
  enum class Kind { undecided, book_line, directive, comment, skipped };

  void take_line_bytes(std::string_view bytes);
  void end_line();
  void decode_pending(bool whole);
  bool still_within_limits();
  void stop(std::string message);

  BookBuilder& builder_;
  std::vector<BookProblem> problems_;
  std::uint32_t at_ = 1;  // the source line being read
  Kind kind_ = Kind::undecided;
  std::string pending_;     // bytes of the line not yet decoded
  std::string decoded_;     // the line's bytes as the book holds them, so far
  bool first_line_ = true;  // where a byte order mark may stand
  bool stopped_ = false;
  std::size_t text_read_ = 0;  // decoded bytes of the lines already added, with their allowance
  std::size_t lines_ = 0, sections_ = 0, headings_ = 0, info_lines_ = 0;
  std::vector<std::uint32_t> block_sized_lines_;
};

// Reads a whole source into the builder; the problems name source lines.
std::vector<BookProblem> read_book_source(std::string_view source, BookBuilder& builder);
