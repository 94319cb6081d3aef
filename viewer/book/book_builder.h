// Making book data: a builder that takes header fields, sections and lines,
// chooses a word table and packs the lines when that pays, lays the lines
// out in the text blocks and writes the BookData::SIZE bytes that the
// loader takes; and the check that book data keeps every limit and reads
// the same on the screen as through the line access. The authoring tool
// and the tests share both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "viewer/book/book_format.h"

// One thing wrong with a book: where it comes from (a source line, or 0
// when it concerns no line of the source) and what is wrong.
struct BookProblem {
  std::uint32_t source_line = 0;
  std::string message;
};

enum class Packing { automatic, always, never };

// What the packing did, in bytes of line text (line ends not counted).
struct PackingFigures {
  std::size_t text_bytes = 0;    // the lines as the reader gets them, unpacked
  std::size_t stored_bytes = 0;  // the lines as stored, raw marks included
  bool packed = false;
  int words = 0;   // word-table entries in use
  int blocks = 0;  // text blocks that hold lines
};

class BookBuilder {
 public:
  // Header fields. Texts are code page 437 bytes; the limits are checked by
  // build(), which names the source line given here.
  void set_title(std::string_view title, std::uint32_t source_line = 0);
  void set_margin(int margin, std::uint32_t source_line = 0);
  void set_colour_scheme(int scheme, std::uint32_t source_line = 0);
  void set_menu_style(int style, std::uint32_t source_line = 0);
  void set_output_options(int options, std::uint32_t source_line = 0);
  void add_menu_heading(std::string_view heading, std::uint32_t source_line = 0);
  void add_info_line(std::string_view text, std::uint32_t source_line = 0);

  // A section that begins at the next line added; sections with titles
  // come before those without.
  void start_section(std::string_view title, std::uint32_t source_line = 0);
  void start_untitled_section(std::uint32_t source_line = 0);

  // A line of the book: the bytes that the line access gives back with
  // keep_controls (no LINE_END). The builder packs it and adds a raw mark
  // where the line needs one.
  void add_line(std::string_view text, std::uint32_t source_line = 0);
  // A line stored exactly as given, raw mark and word codes included.
  void add_stored_line(std::string_view bytes, std::uint32_t source_line = 0);

  // Whether lines are packed; automatic packs when it saves bytes.
  void set_packing(Packing packing);
  // A word table of one's own (entries of 2 to 6 word characters) in place
  // of the one the builder would choose.
  void set_word_table(std::vector<std::string> entries);

  std::size_t line_count() const { return lines_.size(); }

  // Checks every limit, packs and lays out the book. On success data holds
  // BookData::SIZE bytes and the result is empty; otherwise data is left
  // empty and the result lists what is wrong.
  std::vector<BookProblem> build(std::vector<Byte>& data);
  // Figures of the last successful build.
  const PackingFigures& figures() const { return figures_; }

 private:
  struct Text {
    std::string bytes;
    std::uint32_t source_line = 0;
  };
  struct Line {
    std::string bytes;
    bool stored = false;  // kept exactly as given
    std::uint32_t source_line = 0;
  };
  struct Section {
    std::size_t first_line = 0;  // index of its first line
    bool titled = false;
    Text title;
  };
  struct Setting {
    int value = 0;
    std::uint32_t source_line = 0;
  };

  void check_header(std::vector<BookProblem>& problems) const;
  void check_sections(std::vector<BookProblem>& problems) const;
  void check_lines(std::vector<BookProblem>& problems) const;
  std::vector<std::string> stored_lines(const std::vector<std::string>& table, bool packed) const;
  bool lay_out(const std::vector<std::string>& stored, std::vector<std::uint32_t>& offsets, std::vector<int>& blocks,
               std::vector<BookProblem>& problems) const;
  void write_header(std::vector<Byte>& data, const std::vector<std::uint32_t>& offsets, const std::vector<int>& blocks,
                    bool packed) const;

  Text title_;
  Setting margin_{0, 0};
  Setting colour_scheme_{0, 0};
  Setting menu_style_{1, 0};
  Setting output_options_{OUTPUT_PRINT_AND_FILE, 0};
  std::vector<Text> menu_headings_;
  std::vector<Text> info_lines_;
  std::vector<Section> sections_;
  std::vector<Line> lines_;
  Packing packing_ = Packing::automatic;
  bool own_word_table_ = false;
  std::vector<std::string> word_table_;
  PackingFigures figures_;
};

// Checks book data as the builder writes it (BookData::SIZE bytes): the
// limits of the header, the layout of the lines in their blocks, the word
// table, and that no line reads differently on the screen than through
// the line access. The problems name book lines in their messages.
std::vector<BookProblem> check_book_data(const Byte* data, std::size_t size);

// A number with its thousands parted by commas, as the messages write it.
std::string grouped_number(std::size_t n);
