// Making book data and checking it.
#include "viewer/book/book_builder.h"

#include <algorithm>
#include <numeric>

#include "platform/strings.h"
#include "viewer/book/line_expansion.h"
#include "viewer/book/line_walker.h"
#include "viewer/book/word_packer.h"

namespace {

// A header string: length byte, the characters, filler up to capacity.
void put_string(std::vector<Byte>& data, std::uint32_t at, std::string_view text, std::size_t capacity) {
  // The length byte takes the text's real size while the loop stops at capacity, so a longer text
  // would get a length that disagrees with its characters. check_header and check_sections refuse
  // such texts before write_header comes here. "Ab" with capacity 4 becomes 2, 'A', 'b' and two
  // fillers.
  data[at] = static_cast<Byte>(text.size());
  for (std::size_t i = 0; i < capacity; ++i)
    data[at + 1 + i] = i < text.size() ? static_cast<Byte>(text[i]) : HEADER_FILLER;
}

// Low byte first, and bits above the sixteenth are dropped: 16,800 (0x41A0) is stored as A0 41.
void put_word(std::vector<Byte>& data, std::uint32_t at, std::size_t value) {
  data[at] = static_cast<Byte>(value & 0xFF);
  data[at + 1] = static_cast<Byte>((value >> 8) & 0xFF);
}

// The reverse of put_word: A0 41 reads as 0x41A0, 16,800. Both bytes are promoted to int, so the
// shift does not lose the high one.
Word get_word(const Byte* data, std::uint32_t at) { return static_cast<Word>(data[at] | (data[at + 1] << 8)); }

// Checks one entry: a length of 2 to 6 word characters, or unused (0).
bool word_entry_valid(std::string_view entry) {
  // An empty entry fails here. check_book_data therefore looks for length 0 itself before it
  // complains, while check_header refuses an empty entry in a table given through set_word_table.
  return entry.size() >= WordTable::MIN_LENGTH && entry.size() <= WordTable::MAX_LENGTH &&
         std::all_of(entry.begin(), entry.end(), [](char c) { return is_word_character(static_cast<Byte>(c)); });
}

}  // namespace

// The setters only record; limits are tested in build. A second call replaces the first, and the
// source line is kept so that a problem can point to it.
void BookBuilder::set_title(std::string_view title, std::uint32_t source_line) {
  title_ = {std::string(title), source_line};
}
// Kept as an int, because narrowing it to a byte here could bring a value such as 300 back into
// range before check_header sees it.
void BookBuilder::set_margin(int margin, std::uint32_t source_line) { margin_ = {margin, source_line}; }
void BookBuilder::set_colour_scheme(int scheme, std::uint32_t source_line) { colour_scheme_ = {scheme, source_line}; }
void BookBuilder::set_menu_style(int style, std::uint32_t source_line) { menu_style_ = {style, source_line}; }
void BookBuilder::set_output_options(int options, std::uint32_t source_line) {
  output_options_ = {options, source_line};
}
// Call order becomes the order in the header. Extra headings are accepted here and reported by
// check_header.
void BookBuilder::add_menu_heading(std::string_view heading, std::uint32_t source_line) {
  menu_headings_.push_back({std::string(heading), source_line});
}
void BookBuilder::add_info_line(std::string_view text, std::uint32_t source_line) {
  info_lines_.push_back({std::string(text), source_line});
}
void BookBuilder::start_section(std::string_view title, std::uint32_t source_line) {
  sections_.push_back({lines_.size(), true, {std::string(title), source_line}});
}
void BookBuilder::start_untitled_section(std::uint32_t source_line) {
  sections_.push_back({lines_.size(), false, {std::string(), source_line}});
}
void BookBuilder::add_line(std::string_view text, std::uint32_t source_line) {
  lines_.push_back({std::string(text), false, source_line});
}
void BookBuilder::add_stored_line(std::string_view bytes, std::uint32_t source_line) {
  // The true flag makes stored_lines pass these bytes through unchanged: no word packing and no
  // raw mark, even in a packed book.
  lines_.push_back({std::string(bytes), true, source_line});
}
void BookBuilder::set_packing(Packing packing) { packing_ = packing; }
void BookBuilder::set_word_table(std::vector<std::string> entries) {
  word_table_ = std::move(entries);
  // The flag, not the table's size, tells build to use these entries. They are also written when
  // the book ends up unpacked, unlike a table that build chose.
  own_word_table_ = true;
}

// The fields of the header other than sections and lines.
void BookBuilder::check_header(std::vector<BookProblem>& problems) const {
  auto check_range = [&](const Setting& s, int low, int high, const char* what) {
    if (s.value < low || s.value > high)
      problems.push_back(
          {s.source_line, std::string(what) + " must be " + std::to_string(low) + " to " + std::to_string(high)});
  };
  auto check_texts = [&](const std::vector<Text>& texts, std::size_t most, std::size_t length, const std::string& what,
                         const std::string& many) {
    // The count is compared with == so that a list far over its limit gives one problem, placed at
    // the first text too many, while the length of each text is still checked.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i == most) problems.push_back({texts[i].source_line, "more than " + std::to_string(most) + " " + many});
      if (texts[i].bytes.size() > length)
        problems.push_back({texts[i].source_line, what + " is longer than " + std::to_string(length) + " characters"});
    }
  };
  if (title_.bytes.size() > TITLE_LENGTH)
    problems.push_back(
        {title_.source_line, "the title is longer than " + std::to_string(TITLE_LENGTH) + " characters"});
  check_range(margin_, 0, MAX_MARGIN, "the margin");
  check_range(colour_scheme_, 0, COLOUR_SCHEME_MAX, "the colour scheme");
  check_range(menu_style_, MENU_STYLE_FIRST, MENU_STYLE_LAST, "the menu style");
  check_range(output_options_, 0, OUTPUT_PRINT_AND_FILE, "the output options");
  check_texts(menu_headings_, MAX_MENU_HEADINGS, MENU_HEADING_LENGTH, "a menu heading", "menu headings");
  check_texts(info_lines_, MAX_INFO_LINES, INFO_LINE_LENGTH, "an info line", "info lines");
  // Entries carry no source line, so these problems use 0, which the tool's report prints without
  // a line number.
  if (own_word_table_) {
    if (word_table_.size() > static_cast<std::size_t>(WordTable::ENTRY_COUNT))
      problems.push_back({0, "more than 128 word-table entries"});
    for (std::size_t e = 0; e < word_table_.size(); ++e)
      if (!word_entry_valid(word_table_[e]))
        problems.push_back({0, "word-table entry " + std::to_string(e) + " must be 2 to 6 word characters"});
  }
}

// Titles first, at most 56 of them, at most 140 sections, none empty.
void BookBuilder::check_sections(std::vector<BookProblem>& problems) const {
  int titled = 0;
  bool untitled_seen = false;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    const std::uint32_t at = s.title.source_line;
    if (i == MAX_SECTION_STARTS)
      problems.push_back({at, "more than " + std::to_string(MAX_SECTION_STARTS) + " sections"});
    if (s.titled) {
      if (untitled_seen) problems.push_back({at, "a section with a title after a section without one"});
      // Equality with one more than the limit reports the excess once, at the first title too
      // many.
      if (++titled == MAX_SECTION_TITLES + 1)
        problems.push_back({at, "more than " + std::to_string(MAX_SECTION_TITLES) + " section titles"});
      if (s.title.bytes.size() > SECTION_TITLE_LENGTH)
        problems.push_back(
            {at, "the section title is longer than " + std::to_string(SECTION_TITLE_LENGTH) + " characters"});
    } else {
      // Titles must come first because write_header numbers them with a count of their own: title
      // k belongs to section k only while no untitled section stands before it.
      untitled_seen = true;
    }
    // A section ends where the next begins, or at the end of the book. With starts 0, 5, 5 and 9
    // lines, the second section runs from 5 to 5 and is reported as empty.
    const std::size_t next = i + 1 < sections_.size() ? sections_[i + 1].first_line : lines_.size();
    if (next <= s.first_line) problems.push_back({at, "the section has no lines"});
  }
}

// One to 16,800 lines, none holding a line end.
void BookBuilder::check_lines(std::vector<BookProblem>& problems) const {
  if (lines_.empty()) problems.push_back({0, "the book has no lines"});
  // Index MAX_LINES is the first line too many, since indexes start at 0.
  if (lines_.size() > MAX_LINES)
    problems.push_back({lines_[MAX_LINES].source_line, "more than " + grouped_number(MAX_LINES) + " lines"});
  // Lines given as stored bytes are tested too: readers find a line's end by its first LINE_END,
  // so one inside the text would cut the line in two.
  for (const Line& line : lines_)
    if (line.bytes.find(static_cast<char>(LINE_END)) != std::string::npos)
      problems.push_back({line.source_line, "a line cannot hold byte 13, the line end"});
}

// The bytes each line is stored as, packed with the table or not.
std::vector<std::string> BookBuilder::stored_lines(const std::vector<std::string>& table, bool packed) const {
  // Result n belongs to lines_[n]; lay_out and build rely on that match, so no line may be dropped
  // or merged here.
  const WordEncoder encoder(table);
  std::vector<std::string> stored;
  stored.reserve(lines_.size());
  for (const Line& line : lines_) {
    if (line.stored || !packed) {
      stored.push_back(line.bytes);
    } else if (line_needs_raw_mark(line.bytes)) {
      // The mark makes the line one byte longer, so a line that just fits a text block unpacked
      // can be too long in a packed book.
      stored.push_back(static_cast<char>(RAW_LINE_MARK) + line.bytes);
    } else {
      std::string out;
      // copied is the end of what has already gone into out. For a 20-byte line with a run at 5 of
      // length 8, bytes 0 to 4 are copied, 5 to 12 encoded, and 13 to 19 appended after the loop.
      // The runs must come in order without overlap, or the subtraction would wrap.
      std::size_t copied = 0;
      for (const PackableRun& run : packable_runs(line.bytes)) {
        out.append(line.bytes, copied, run.start - copied);
        encoder.encode(std::string_view(line.bytes).substr(run.start, run.length), out);
        copied = run.start + run.length;
      }
      out.append(line.bytes, copied);
      stored.push_back(std::move(out));
    }
  }
  return stored;
}

// Fills the blocks in order; a line goes to the next block when it does
// not fit in the rest of the current one.
bool BookBuilder::lay_out(const std::vector<std::string>& stored, std::vector<std::uint32_t>& offsets,
                          std::vector<int>& blocks, std::vector<BookProblem>& problems) const {
  // Both result vectors are appended to, so they must arrive empty. Blocks are numbered from 1 and
  // their numbers never fall, which write_header relies on.
  int block = 1;
  std::uint32_t used = 0;
  for (std::size_t n = 0; n < stored.size(); ++n) {
    // One more for the line end that build writes after the bytes.
    const std::size_t size = stored[n].size() + 1;
    // This must come before the test for room: a line too long for an empty block would otherwise
    // be placed at offset 0 of the next one and run past its end.
    if (size > TEXT_BLOCK_SIZE) {
      problems.push_back({lines_[n].source_line, "the line is longer than a text block holds (" +
                                                     grouped_number(TEXT_BLOCK_SIZE - 1) + " bytes)"});
      return false;
    }
    // With 10 bytes left, a line of 9 fits with its line end; a line of 10 opens the next block,
    // and the rest of the old one stays unused.
    if (used + size > TEXT_BLOCK_SIZE) {
      if (++block > TEXT_BLOCK_COUNT) {
        problems.push_back({lines_[n].source_line, "the seven text blocks are full"});
        return false;
      }
      used = 0;
    }
    offsets.push_back(used);
    blocks.push_back(block);
    used += static_cast<std::uint32_t>(size);
  }
  return true;
}

// Every field of the header; what no field uses keeps the filler.
void BookBuilder::write_header(std::vector<Byte>& data, const std::vector<std::uint32_t>& offsets,
                               const std::vector<int>& blocks, bool packed) const {
  using namespace BookHeader;
  // The filler goes in first, as each field below overwrites its own part. The casts to Byte hold
  // because build has already refused values and counts beyond their limits.
  std::fill(data.begin(), data.begin() + BookHeader::SIZE, HEADER_FILLER);
  const int used_blocks = blocks.empty() ? 0 : blocks.back();
  data[BLOCK_COUNT] = static_cast<Byte>(used_blocks);
  data[MARGIN] = static_cast<Byte>(margin_.value);
  data[COLOUR_SCHEME] = static_cast<Byte>(colour_scheme_.value);
  put_string(data, TITLE, title_.bytes, TITLE_LENGTH);
  data[MENU_HEADING_COUNT] = static_cast<Byte>(menu_headings_.size());
  for (std::size_t k = 0; k < menu_headings_.size(); ++k)
    put_string(data, menu_heading(static_cast<int>(k + 1)), menu_headings_[k].bytes, MENU_HEADING_LENGTH);
  data[MENU_STYLE] = static_cast<Byte>(menu_style_.value);
  int titled = 0;
  for (const Section& s : sections_)
    if (s.titled) put_string(data, section_title(++titled), s.title.bytes, SECTION_TITLE_LENGTH);
  data[SECTION_TITLE_COUNT] = static_cast<Byte>(titled);
  for (int k = 1; k <= TEXT_BLOCK_COUNT; ++k) {
    std::size_t last = lines_.size();  // unused blocks carry the book's last line
    if (k < used_blocks)
      last = static_cast<std::size_t>(std::find(blocks.begin(), blocks.end(), k + 1) - blocks.begin());
    put_word(data, block_last_line(k), last);
  }
  put_word(data, LINE_COUNT, lines_.size());
  // Offsets count from the start of the line's own block, so a reader also needs the last-line
  // fields above to find the line.
  for (std::size_t n = 0; n < offsets.size(); ++n) put_word(data, line_offset(static_cast<int>(n + 1)), offsets[n]);
  data[SECTION_COUNT] = static_cast<Byte>(sections_.size());
  for (std::size_t i = 0; i < sections_.size(); ++i)
    put_word(data, section_start(static_cast<int>(i + 1)), sections_[i].first_line + 1);
  data[PACKED] = packed ? 1 : 0;
  data[INFO_LINE_COUNT] = static_cast<Byte>(info_lines_.size());
  for (std::size_t i = 0; i < info_lines_.size(); ++i)
    put_string(data, info_line(static_cast<int>(i + 1)), info_lines_[i].bytes, INFO_LINE_LENGTH);
  data[OUTPUT_OPTIONS] = static_cast<Byte>(output_options_.value);
}

// Checks, chooses the packing, lays out, writes, and checks the result.
std::vector<BookProblem> BookBuilder::build(std::vector<Byte>& data) {
  // Cleared first, so that a caller who gets problems back finds no book data.
  data.clear();
  std::vector<BookProblem> problems;
  check_header(problems);
  check_sections(problems);
  check_lines(problems);
  // The three checks run together so that the author sees their problems at once. The steps below
  // depend on them: at least one line, and counts that fit their fields.
  if (!problems.empty()) return problems;

  std::vector<std::string> table = word_table_;
  if (!own_word_table_ && packing_ != Packing::never) {
    // The views point into lines_, which must not change until the table is chosen.
    std::vector<std::string_view> runs;
    for (const Line& line : lines_) {
      // These lines are stored without word codes, so counting their words would favour entries
      // that save nothing.
      if (line.stored || line_needs_raw_mark(line.bytes)) continue;
      for (const PackableRun& run : packable_runs(line.bytes))
        runs.push_back(std::string_view(line.bytes).substr(run.start, run.length));
    }
    table = choose_word_table(runs);
  }
  auto total = [](const std::vector<std::string>& lines) {
    return std::accumulate(lines.begin(), lines.end(), std::size_t{0},
                           [](std::size_t sum, const std::string& s) { return sum + s.size(); });
  };
  std::vector<std::string> stored = stored_lines(table, false);
  const std::size_t text_bytes = total(stored);
  bool packed = false;
  if (packing_ != Packing::never) {
    std::vector<std::string> packed_lines = stored_lines(table, true);
    // Packing must save at least one byte: 1,000 bytes against 1,000 stays unpacked. The packed
    // total includes raw marks. The word table is left out, as its area has the same size either
    // way.
    if (packing_ == Packing::always || total(packed_lines) < text_bytes) {
      stored = std::move(packed_lines);
      packed = true;
    }
  }
  if (!packed && !own_word_table_) table.clear();

  std::vector<std::uint32_t> offsets;
  std::vector<int> blocks;
  if (!lay_out(stored, offsets, blocks, problems)) return problems;

  // Zero matters here: a word-table entry left untouched reads as length 0, which means unused.
  std::vector<Byte> image(BookData::SIZE, 0);
  write_header(image, offsets, blocks, packed);
  for (std::size_t n = 0; n < stored.size(); ++n) {
    const std::uint32_t at = BookData::block(blocks[n]) + offsets[n];
    std::copy(stored[n].begin(), stored[n].end(), image.begin() + at);
    image[at + stored[n].size()] = LINE_END;
  }
  for (std::size_t e = 0; e < table.size(); ++e) {
    const std::uint32_t at = BookData::WORD_TABLE + WordTable::entry(static_cast<int>(e));
    image[at] = static_cast<Byte>(table[e].size());
    std::copy(table[e].begin(), table[e].end(), image.begin() + at + 1);
  }

  // The finished image passes the same checks as book data from a file, which catches what the
  // earlier checks cannot, such as word codes that change how a line's prefix reads. On a problem,
  // data stays empty and figures_ keeps its old value.
  problems = check_book_data(image.data(), image.size());
  if (!problems.empty()) return problems;
  figures_ = {text_bytes, total(stored), packed, static_cast<int>(table.size()), blocks.back()};
  data = std::move(image);
  return problems;
}

namespace {

// Book data read at its offsets, for the checks.
class BookDataView {
 public:
  // Neither copies the data nor checks offsets: the bytes must outlive the view, and
  // check_book_data tests the size before making one.
  explicit BookDataView(const Byte* data) : data_(data) {}
  Byte byte(std::uint32_t at) const { return data_[at]; }
  Word word(std::uint32_t at) const { return get_word(data_, at); }
  std::size_t string_length(std::uint32_t at) const { return data_[at]; }
  const Byte* block(int k) const { return data_ + BookData::block(k); }
  const Byte* word_table() const { return data_ + BookData::WORD_TABLE; }

 private:
  const Byte* data_;
};

// Every line of the book: its block, its place in it, and how it reads.
void check_book_lines(const BookDataView& book, Word lines, std::vector<BookProblem>& problems) {
  using namespace BookHeader;
  const bool packed = book.byte(PACKED) != 0;
  int block = 0;
  std::uint32_t expected = 0;
  for (Word n = 1; n <= lines; ++n) {
    const std::string at = "line " + std::to_string(n) + ": ";
    int k = 1;
    while (k < TEXT_BLOCK_COUNT && n > book.word(block_last_line(k))) ++k;
    if (k != block) {
      block = k;
      expected = 0;
    }
    const std::uint32_t offset = book.word(line_offset(n));
    // Testing the offset before using it also keeps start inside the block. The return is needed
    // because the next line's expected place is worked out from this one.
    if (offset != expected) {
      problems.push_back({0, at + "does not follow the line before it in its text block"});
      return;
    }
    const Byte* start = book.block(k) + offset;
    const Byte* end = std::find(start, book.block(k) + TEXT_BLOCK_SIZE, LINE_END);
    // This also catches a line expected just after a full block: start then equals the block's end
    // and the search finds nothing.
    if (end == book.block(k) + TEXT_BLOCK_SIZE) {
      problems.push_back({0, at + "has no line end inside its text block"});
      return;
    }
    // One past the line end: a 12-byte line at offset 0 ends at 12, and the next must start at 13.
    expected = static_cast<std::uint32_t>(end - book.block(k)) + 1;
    if (!packed) continue;
    const auto stored_byte = [start](std::uint32_t i) { return start[i]; };
    const auto length = static_cast<std::uint32_t>(end - start);
    const auto line = walk_stored_line(stored_byte, length, true);
    if (line.raw_line()) continue;
    // A copy is walked so that line stays at its beginning for expand_line below.
    auto walk = line;

    // A packed line: its word codes must stand for entries, and its prefix
    // must read the same raw (as the screen reads it) and expanded.
    const LinePrefix stored_prefix = walk.prefix();
    // It stays 0 without a program tag, so no position can then count as inside one.
    std::uint32_t tag_end = 0;  // the bytes the screen skips as the program tag
    if (stored_prefix == LinePrefix::program_tag) {
      auto tag = walk;
      tag.skip_program_tag();
      tag_end = tag.position();
    }
    bool code_in_tag = false;
    for (; !walk.at_end(); walk.next()) {
      if (walk.item() != LineItem::word_code) continue;
      // Remembered rather than reported here, so a line with several codes in its tag gives one
      // problem; each code for an empty entry gives its own.
      code_in_tag = code_in_tag || walk.position() < tag_end;
      if (book.word_table()[WordTable::entry(walk.byte() - WORD_CODE_FIRST)] == 0)
        problems.push_back({0, at + "a word code stands for an empty word-table entry"});
    }
    String text;
    expand_line(
        line, [&book](Word i) { return book.word_table()[i]; }, true, text);
    if (stored_prefix != text_prefix(text.view())) problems.push_back({0, at + "word codes change the line's prefix"});
    if (code_in_tag) problems.push_back({0, at + "a word code inside the program tag"});
  }
}

}  // namespace

// The header's limits, then the lines, then the word table.
std::vector<BookProblem> check_book_data(const Byte* data, std::size_t size) {
  using namespace BookHeader;
  std::vector<BookProblem> problems;
  // Everything below reads at fixed offsets, so a wrong size must end the check here.
  if (size != BookData::SIZE) {
    problems.push_back({0, "book data must be " + grouped_number(BookData::SIZE) + " bytes"});
    return problems;
  }
  const BookDataView book(data);
  auto limit = [&](bool bad, const std::string& message) {
    if (bad) problems.push_back({0, message});
  };
  limit(book.byte(BLOCK_COUNT) > TEXT_BLOCK_COUNT, "the block count is above 7");
  limit(book.byte(MARGIN) > MAX_MARGIN, "the margin is above 80");
  limit(book.byte(COLOUR_SCHEME) > COLOUR_SCHEME_MAX, "the colour scheme is above 18");
  limit(book.string_length(TITLE) > TITLE_LENGTH, "the title is longer than 30 characters");
  const Byte headings = book.byte(MENU_HEADING_COUNT);
  limit(headings > MAX_MENU_HEADINGS, "more than 3 menu headings");
  // The loop is held to the real number of fields, because a bad count has only been noted so far:
  // a count of 200 would otherwise read other parts of the book as headings.
  for (int k = 1; k <= std::min<int>(headings, MAX_MENU_HEADINGS); ++k)
    limit(book.string_length(menu_heading(k)) > MENU_HEADING_LENGTH,
          "menu heading " + std::to_string(k) + " is longer than 40 characters");
  limit(book.byte(MENU_STYLE) < MENU_STYLE_FIRST || book.byte(MENU_STYLE) > MENU_STYLE_LAST,
        "the menu style must be 1 to 3");
  const Byte titles = book.byte(SECTION_TITLE_COUNT);
  const Byte sections = book.byte(SECTION_COUNT);
  limit(titles > MAX_SECTION_TITLES, "more than 56 section titles");
  limit(titles > sections, "more section titles than sections");
  for (int i = 1; i <= std::min<int>(titles, MAX_SECTION_TITLES); ++i)
    limit(book.string_length(section_title(i)) > SECTION_TITLE_LENGTH,
          "section title " + std::to_string(i) + " is longer than 40 characters");
  const Byte infos = book.byte(INFO_LINE_COUNT);
  limit(infos > MAX_INFO_LINES, "more than 10 info lines");
  for (int i = 1; i <= std::min<int>(infos, MAX_INFO_LINES); ++i)
    limit(book.string_length(info_line(i)) > INFO_LINE_LENGTH,
          "info line " + std::to_string(i) + " is longer than 58 characters");

  const Word lines = book.word(LINE_COUNT);
  limit(lines == 0 || lines > MAX_LINES, "the line count must be 1 to 16,800");
  Word previous = 0;
  // Equal values are allowed, as unused blocks repeat the book's last line: 3, 5, 5, 5, 5, 5
  // passes for 5 lines, while 3, 2 is reported. The last block's own field is not tested, and
  // check_book_lines does not read it.
  for (int k = 1; k < TEXT_BLOCK_COUNT; ++k) {
    const Word last = book.word(block_last_line(k));
    limit(last < previous || last > lines, "the last line of text block " + std::to_string(k) + " is out of order");
    previous = last;
  }
  limit(sections > MAX_SECTION_STARTS, "more than 140 sections");
  Word start = 0;
  for (int i = 1; i <= std::min<int>(sections, MAX_SECTION_STARTS); ++i) {
    const Word s = book.word(section_start(i));
    // Starts count from 1 and must rise: 0 is refused, and in 1, 6, 6 the third is refused because
    // the second section would be empty.
    limit(s <= start || s > lines, "section " + std::to_string(i) + " starts out of order");
    start = s;
  }
  // check_book_lines needs a line count and block limits that hold, so it must not run on a header
  // with problems.
  if (!problems.empty()) return problems;

  check_book_lines(book, lines, problems);
  if (book.byte(PACKED) != 0) {
    for (int e = 0; e < WordTable::ENTRY_COUNT; ++e) {
      const Byte* entry = book.word_table() + WordTable::entry(e);
      const bool unused = entry[0] == 0;
      // The length is tested before the view is made, so a bad length byte cannot stretch it over
      // the entries that follow.
      const bool valid = entry[0] <= WordTable::MAX_LENGTH &&
                         word_entry_valid(std::string_view(reinterpret_cast<const char*>(entry + 1), entry[0]));
      limit(!unused && !valid, "word-table entry " + std::to_string(e) + " must be 2 to 6 word characters");
    }
  }
  return problems;
}

// Commas whatever the host's locale.
std::string grouped_number(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: 16800 gets one before its third
    // digit. The test on i keeps 800 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}
