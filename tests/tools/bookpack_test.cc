// The authoring tool: what it refuses and how, the book data it writes and
// reads back, and the book area of a finished program rewritten by --into.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bookpack.h"
#include "viewer/book/book_format.h"

namespace {

namespace fs = std::filesystem;

std::string repeat_lines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

std::vector<Byte> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A directory of its own for each test, removed afterwards.
class Bookpack : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bookpack-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool; keeps its messages.
  int run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = run_bookpack(args, out, err);
    out_ = out.str();
    err_ = err.str();
    return code;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string source(const std::string& name, const std::string& text) const {
    write_bytes(dir_ / name, text);
    return path(name);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::string out_, err_;
};

TEST_F(Bookpack, RefusesSourcesThatBreakALimit) {
  struct Case {
    std::string text;
    std::string message;  // after "NAME:"
  };
  const std::string l40(40, 'a');
  std::string titles57, sections141;
  for (int i = 1; i <= 57; ++i) titles57 += "@section T" + std::to_string(i) + "\nx\n";
  for (int i = 1; i <= 141; ++i) sections141 += "@section\nx\n";
  const Case cases[] = {
      {"", " the book has no lines"},
      {"@title " + std::string(31, 't') + "\nx\n", "1: the title is longer than 30 characters"},
      {"@heading a\n@heading b\n@heading c\n@heading d\nx\n", "4: more than 3 menu headings"},
      {"@heading " + l40 + "b\nx\n", "1: a menu heading is longer than 40 characters"},
      {titles57, "113: more than 56 section titles"},
      {"@section " + l40 + "!\nx\n", "1: the section title is longer than 40 characters"},
      {sections141, "281: more than 140 sections"},
      {"@section\nx\n@section Late title\ny\n", "3: a section with a title after a section without one"},
      {"@section A\n@section B\nx\n", "1: the section has no lines"},
      {"x\n@section End\n", "2: the section has no lines"},
      {repeat_lines("@info i", 11) + "x\n", "11: more than 10 info lines"},
      {"@info " + std::string(59, 'i') + "\nx\n", "1: an info line is longer than 58 characters"},
      {repeat_lines("x", MAX_LINES + 1), "16801: more than 16,800 lines"},
      {"@packing off\n" + std::string(TEXT_BLOCK_SIZE, 'x') + "\n",
       "2: the line is longer than a text block holds (64,511 bytes)"},
      {"@packing off\n" + repeat_lines(std::string(40000, 'x'), 8), "9: the seven text blocks are full"},
      {"@margin 81\nx\n", "1: the margin must be 0 to 80"},
      {"@colours 19\nx\n", "1: the colour scheme must be 0 to 18"},
      {"@menu-style 0\nx\n", "1: the menu style must be 1 to 3"},
      {"@margin two\nx\n", "1: @margin needs a whole number"},
      {"@output loudly\nx\n", "1: @output takes print, file, print file, or none"},
      {"@packing maybe\nx\n", "1: @packing takes auto, on or off"},
      {"@frobnicate\nx\n", "1: unknown directive @frobnicate"},
      {"@frob\x1b[2Jnicate\nx\n", "1: unknown directive @frob\\x1B[2Jnicate"},  // no escape reaches the terminal
      {"x\nhome is ~/books\n",
       "2: '~' is byte 126, the page mark, which the viewer never shows; write \\p for a page mark"},
      {"a\\x0Db\n", "1: byte 13 ends a line and cannot stand inside one"},
      {"a\\x4\n", "1: \\x needs two hexadecimal digits"},
      {"a\\q\n", "1: unknown escape \\q"},
      {"ends in \\\n", "1: a backslash at the end of the line (write \\\\ for a backslash)"},
      {"bad \xff byte\n", "1: the line is not valid UTF-8"},
      {"cut \xe2\x94\n", "1: the line is not valid UTF-8"},
      {"price \xe2\x82\xac\n", "1: U+20AC has no code page 437 character"},
      {"love \xe2\x99\xa5\n", "1: U+2665 is byte 3, which a line reads as no character; write \\x03 if that byte is meant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string src = source("bad.book", c.text);
    EXPECT_EQ(run({src, "-o", path("out.bin")}), BOOKPACK_BAD_INPUT);
    EXPECT_EQ(err_, src + ":" + c.message + "\n");
    EXPECT_EQ(files(), std::vector<std::string>{"bad.book"});  // no output, no temporary file
  }
}

TEST_F(Bookpack, UsageErrors) {
  const std::string src = source("ok.book", "x\n");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {src},
      {src, "-o"},
      {"-o", path("out.bin")},
      {src, src, "-o", path("out.bin")},
      {src, "-o", path("a"), "-o", path("b")},
      {src, "--into", "-o", path("out.bin")},
      {src, "--unknown", "-o", path("out.bin")},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(run(args), BOOKPACK_USAGE);
    EXPECT_EQ(err_.rfind("usage: bookpack SOURCE -o BOOK.bin\n", 0), 0u) << err_;
  }
  EXPECT_EQ(run({"--help"}), BOOKPACK_OK);
  EXPECT_NE(out_.find("--into VIEWER"), std::string::npos);
  EXPECT_EQ(files(), std::vector<std::string>{"ok.book"});
}

TEST_F(Bookpack, TheBinaryExitsWithTheCodes) {
  const std::string bad = source("bad.book", "@margin 99\nx\n");
  const std::string tool = BOOKPACK_PATH;
  auto status = [](const std::string& command) {
    const int s = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  };
  EXPECT_EQ(status(tool + " " + bad + " -o " + path("out.bin")), 1);
  EXPECT_EQ(status(tool + " " + bad), 2);
  EXPECT_EQ(status(tool + " " + GUIDE_BOOK_SOURCE + " -o " + path("guide.bin")), 0);
  EXPECT_EQ(fs::file_size(path("guide.bin")), BookData::SIZE);
}

TEST_F(Bookpack, BookDataGoesThroughUnchangedAndIsChecked) {
  const std::string src = source("book.book", "@title Data\n" + repeat_lines("the same words again", 30));
  ASSERT_EQ(run({src, "-o", path("book.bin"), "--stats"}), BOOKPACK_OK) << err_;
  EXPECT_NE(out_.find("30 lines in 1 text block"), std::string::npos) << out_;
  const std::vector<Byte> data = read_bytes(path("book.bin"));
  ASSERT_EQ(data.size(), BookData::SIZE);
  ASSERT_TRUE(is_book_data(data));
  EXPECT_EQ(fs::status(path("book.bin")).permissions() & fs::perms::owner_exec, fs::perms::none);

  ASSERT_EQ(run({path("book.bin"), "-o", path("again.bin"), "--stats"}), BOOKPACK_OK) << err_;
  EXPECT_EQ(read_bytes(path("again.bin")), data);
  EXPECT_EQ(out_, path("book.bin") + ": book data, checked; 30 lines in 1 text block\n");

  // A word code that would turn into a program tag once expanded.
  std::vector<Byte> spoilt = data;
  spoilt[BookData::block(1)] = WORD_CODE_LAST;
  spoilt[BookData::WORD_TABLE + WordTable::entry(WordTable::ENTRY_COUNT - 1)] = 3;
  spoilt[BookData::WORD_TABLE + WordTable::entry(WordTable::ENTRY_COUNT - 1) + 1] = '[';
  spoilt[BookData::WORD_TABLE + WordTable::entry(WordTable::ENTRY_COUNT - 1) + 2] = 'X';
  spoilt[BookData::WORD_TABLE + WordTable::entry(WordTable::ENTRY_COUNT - 1) + 3] = ':';
  write_bytes(path("spoilt.bin"), std::string(spoilt.begin(), spoilt.end()));
  EXPECT_EQ(run({path("spoilt.bin"), "-o", path("never.bin")}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(err_, path("spoilt.bin") + ": line 1: word codes change the line's prefix\n");
  EXPECT_FALSE(fs::exists(path("never.bin")));
}

TEST_F(Bookpack, IntoRewritesTheBookAreaOfAViewer) {
  const std::vector<Byte> viewer = read_bytes(PROBE_PATH);
  const long area = find_book_area(viewer);
  ASSERT_GT(area, 0);

  const std::string src = source("new.book", "@title Replaced Book\nthe new first line\n");
  ASSERT_EQ(run({src, "-o", path("new.bin")}), BOOKPACK_OK) << err_;
  ASSERT_EQ(run({src, "--into", PROBE_PATH, "-o", path("program")}), BOOKPACK_OK) << err_;
  const std::vector<Byte> program = read_bytes(path("program"));
  ASSERT_EQ(program.size(), viewer.size());
  EXPECT_EQ(find_book_area(program), area);
  const std::vector<Byte> book = read_bytes(path("new.bin"));
  EXPECT_TRUE(std::equal(book.begin(), book.end(), program.begin() + area));
  EXPECT_TRUE(std::equal(viewer.begin(), viewer.begin() + area, program.begin()));
  EXPECT_TRUE(std::equal(viewer.begin() + area + BookData::SIZE, viewer.end(),
                         program.begin() + area + BookData::SIZE));
  EXPECT_EQ(fs::status(path("program")).permissions(), fs::status(PROBE_PATH).permissions());

  // The rewritten program reads the new book.
  FILE* pipe = popen(path("program").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[200] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_STREQ(line, "Replaced Book|the new first line\n");

  // Book data packs into a viewer just as a source does.
  ASSERT_EQ(run({path("new.bin"), "--into", path("program"), "-o", path("program2")}), BOOKPACK_OK) << err_;
  EXPECT_EQ(read_bytes(path("program2")), program);
}

TEST_F(Bookpack, IntoRefusesWhatIsNoViewerOfOurs) {
  const std::string src = source("new.book", "x\n");
  const std::string sig(BOOK_AREA_SIGNATURE);
  const std::string end(BOOK_AREA_END_MARKER);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a text file", "just some text\n"},
      {"a signature without its end marker", "head" + sig + std::string(BookData::SIZE, 'b') + "tail"},
      {"an area of the wrong size", sig + std::string(BookData::SIZE - 1, 'b') + end},
      {"two areas", sig + std::string(BookData::SIZE, 'b') + end + sig + std::string(BookData::SIZE, 'b') + end},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string other = source("other", c.bytes);
    EXPECT_EQ(run({src, "--into", other, "-o", path("program")}), BOOKPACK_BAD_INPUT);
    EXPECT_EQ(err_, "bookpack: " + other + ": not a viewer built by this project (no book area found)\n");
    EXPECT_FALSE(fs::exists(path("program")));
  }
  EXPECT_EQ(run({src, "--into", BOOKPACK_PATH, "-o", path("program")}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(run({src, "--into", path("missing"), "-o", path("program")}), BOOKPACK_BAD_INPUT);
  EXPECT_FALSE(fs::exists(path("program")));

  // A viewer, but a bad book: nothing is written.
  const std::string bad = source("bad.book", "@colours 40\nx\n");
  EXPECT_EQ(run({bad, "--into", PROBE_PATH, "-o", path("program")}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(err_, bad + ":1: the colour scheme must be 0 to 18\n");
  EXPECT_FALSE(fs::exists(path("program")));
}

// A copy cut short after its book area still shows both markers; started,
// it would crash.
TEST_F(Bookpack, IntoRefusesAViewerCutShort) {
  const std::string src = source("new.book", "x\n");
  std::vector<Byte> viewer = read_bytes(PROBE_PATH);
  const long area = find_book_area(viewer);
  ASSERT_GT(area, 0);
  viewer.resize(static_cast<std::size_t>(area) + BookData::SIZE + BOOK_AREA_END_MARKER.size());
  write_bytes(path("cut"), std::string(viewer.begin(), viewer.end()));
  EXPECT_EQ(run({src, "--into", path("cut"), "-o", path("program")}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(err_, "bookpack: " + path("cut") + ": the program is cut short (the file ends before its last part)\n");
  EXPECT_FALSE(fs::exists(path("program")));
}

// The source is never written over, by any name; an output replaced keeps
// its permissions, and a link given as the output stays a link.
TEST_F(Bookpack, WhatIsThereAlreadyIsKept) {
  const std::string text = "@title Kept\nx\n";
  const std::string src = source("book.book", text);
  fs::create_symlink(src, path("link.book"));
  for (const std::string& output : {src, path("./book.book"), path("link.book")}) {
    SCOPED_TRACE(output);
    EXPECT_EQ(run({src, "-o", output}), BOOKPACK_BAD_INPUT);
    EXPECT_EQ(err_, "bookpack: " + output + " is the source itself: write the book to another file\n");
    const std::vector<Byte> now = read_bytes(src);
    EXPECT_EQ(std::string(now.begin(), now.end()), text);
  }
  fs::remove(path("link.book"));

  write_bytes(path("private.bin"), "old");
  fs::permissions(path("private.bin"), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(run({src, "-o", path("private.bin")}), BOOKPACK_OK) << err_;
  EXPECT_EQ(fs::file_size(path("private.bin")), BookData::SIZE);
  EXPECT_EQ(fs::status(path("private.bin")).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  fs::create_directory(path("books"));
  fs::create_symlink(path("books/real.bin"), path("alias.bin"));
  write_bytes(path("books/real.bin"), "old");
  ASSERT_EQ(run({src, "-o", path("alias.bin")}), BOOKPACK_OK) << err_;
  EXPECT_TRUE(fs::is_symlink(path("alias.bin")));
  EXPECT_EQ(fs::file_size(path("books/real.bin")), BookData::SIZE);

  EXPECT_EQ(run({src, "-o", path("books")}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(err_, "bookpack: cannot write " + path("books") + ": it is a directory\n");
}

TEST_F(Bookpack, SourcesThatAreNoFileOrNoBook) {
  // A FIFO is refused at once instead of waited on.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(run({path("fifo"), "-o", path("out.bin")}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(err_, "bookpack: cannot read " + path("fifo") + ": not a regular file\n");

  // A file that is no source at all gives a bounded list of problems.
  const std::string binary = source("binary.book", repeat_lines("bad \xff byte", 30));
  EXPECT_EQ(run({binary, "-o", path("out.bin")}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 21);
  EXPECT_NE(err_.find(binary + ": 10 more problems not shown\n"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(path("out.bin")));
}

// Ended by a signal while it writes (here the file size limit), the tool
// leaves no temporary file behind.
TEST_F(Bookpack, ASignalDuringTheWriteLeavesNothing) {
  fs::create_directory(path("out"));
  const std::string command = "ulimit -f 100; exec " + std::string(BOOKPACK_PATH) + " " + GUIDE_BOOK_SOURCE + " -o " +
                              path("out/guide.bin") + " 2>/dev/null";
  const int status = std::system(("sh -c '" + command + "'").c_str());
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::is_empty(path("out")));
}

TEST_F(Bookpack, AnOutputThatCannotBeWrittenLeavesNothing) {
  const std::string src = source("ok.book", "x\n");
  EXPECT_EQ(run({src, "-o", path("no/such/dir/out.bin")}), BOOKPACK_BAD_INPUT);
  EXPECT_NE(err_.find("cannot write"), std::string::npos);
  EXPECT_EQ(run({path("missing.book"), "-o", path("out.bin")}), BOOKPACK_BAD_INPUT);
  EXPECT_NE(err_.find("cannot read"), std::string::npos);
  EXPECT_EQ(files(), std::vector<std::string>{"ok.book"});
}

}  // namespace
