// The authoring tool: what it refuses and how, the book data it writes and
// reads back, and the book area of a finished program rewritten by --into.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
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

void write_bytes(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A shell command's exit code (-1 when a signal ended it); what it wrote
// to standard output is kept in output.
int shell(const std::string& command, std::vector<Byte>* output = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  Byte buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    if (output != nullptr) output->insert(output->end(), buffer, buffer + n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The source of a small book, and what its book data must hold by the
// format's rules: one unpacked line in block 1, the title in the header.
const std::string SMALL_BOOK = "@packing off\n@title Piped\nthe line\n";

void expect_small_book(const std::vector<Byte>& data) {
  ASSERT_EQ(data.size(), 489426u);
  EXPECT_EQ(data[0x0000], 1);  // one text block
  EXPECT_EQ(std::string(data.begin() + 0x0003, data.begin() + 0x0009), "\x05Piped");
  EXPECT_EQ(data[0x09A6], 1);  // one line ...
  EXPECT_EQ(data[0x09A7], 0);
  EXPECT_EQ(data[0x09A8], 0);  // ... at offset 0 of block 1
  EXPECT_EQ(data[0x09A9], 0);
  EXPECT_EQ(data[0x8E01], 0);  // not packed
  EXPECT_EQ(std::string(data.begin() + 36946, data.begin() + 36946 + 9), "the line\r");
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
  // The names in the test's directory, or in one inside it.
  std::vector<std::string> files(const std::string& inside = "") const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / inside)) names.push_back(entry.path().filename().string());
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
      // Packed, a line with bytes 127 to 254 goes behind a raw mark, which
      // takes a line that fills a block one byte past it.
      {"@packing on\n\xc3\xa9" + std::string(TEXT_BLOCK_SIZE - 2, 'x') + "\n",
       "2: the line is 64,511 bytes, as many as a text block holds, and in a packed book the raw mark that its "
       "bytes 127 to 254 need is the byte too many: shorten the line, or write @packing off"},
      {"@title " + std::string(TEXT_BLOCK_SIZE, ' ') + "x\nx\n", "1: the directive line is longer than 64,511 bytes"},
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
      {"love \xe2\x99\xa5\n",
       "1: U+2665 is byte 3, which a line reads as no character; write \\x03 if that byte is meant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string src = source("bad.book", c.text);
    EXPECT_EQ(run({src, "-o", path("out.bin")}), BOOKPACK_BAD_INPUT);
    EXPECT_EQ(err_, src + ":" + c.message + "\n");
    EXPECT_EQ(files(), std::vector<std::string>{"bad.book"});  // no output, no temporary file
  }
}

// A line may fill a text block to its last byte whenever it needs no raw mark there.
TEST_F(Bookpack, ALineThatFillsABlock) {
  const std::string accented = "\xc3\xa9";  // one byte, 130, once converted
  const struct {
    std::string source;
    const char* what;
  } cases[] = {
      {"@packing off\n" + accented + std::string(TEXT_BLOCK_SIZE - 2, 'x') + "\n", "unpacked, with byte 130"},
      {"@packing on\n" + accented + std::string(TEXT_BLOCK_SIZE - 3, 'x') + "\n", "packed, one byte short"},
      {"@packing on\n" + std::string(TEXT_BLOCK_SIZE - 1, 'x') + "\n", "packed, no raw mark needed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run({source("full.book", c.source), "-o", path("full.bin")}), BOOKPACK_OK) << err_;
  }
}

// Each usage error names the argument and what is wrong with it, then the usage follows.
TEST_F(Bookpack, UsageErrors) {
  const std::string src = source("ok.book", "x\n");
  const std::string out = path("out.bin");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no SOURCE given"},
      {{src}, "no -o FILE given: name the file to write (- for standard output)"},
      {{src, "-o"}, "-o needs a file name after it"},
      {{src, "-o", ""}, "-o needs a file name, not an empty name"},
      {{"-o", out}, "no SOURCE given"},
      {{src, "b.book", "-o", out}, "b.book: a second SOURCE after " + src + ": bookpack packs one source at a time"},
      {{src, "-o", "a", "-o", "b"}, "-o given twice (a, then b): name one"},
      {{src, "--into", "v1", "--into", "v2", "-o", out}, "--into given twice (v1, then v2): name one"},
      {{src, "--into", "-o", out},
       "--into needs a VIEWER file, not the option -o (write ./-o for a file of that name)"},
      {{src, "-o", "--stats"},
       "-o needs a file name, not the option --stats (write ./--stats for a file of that name)"},
      {{src, "--output", "a"}, "unknown option --output"},
      {{src, "-oa.bin"}, "unknown option -oa.bin: write -o and its value apart (-o a.bin)"},
      {{src, "--into=v", "-o", out}, "unknown option --into=v: write --into and its value apart (--into v)"},
      {{src, "--unknown", "-o", out}, "unknown option --unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run(c.args), BOOKPACK_USAGE);
    EXPECT_EQ(err_.rfind("bookpack: " + c.message + "\nusage: bookpack SOURCE -o BOOK.bin\n", 0), 0u) << err_;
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
  EXPECT_TRUE(
      std::equal(viewer.begin() + area + BookData::SIZE, viewer.end(), program.begin() + area + BookData::SIZE));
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

  // Nor is it read to its end for more of them.
  const std::string endless = source("endless.book", repeat_lines("bad \xff byte", 5000));
  EXPECT_EQ(run({endless, "-o", path("out.bin")}), BOOKPACK_BAD_INPUT);
  EXPECT_NE(err_.find(endless + ": 980 more problems not shown (reading stopped at line 1000)\n"), std::string::npos)
      << err_;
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

// A device is written into as it is: the null device takes the book, the
// full one refuses it with its own error, and both stay devices.
TEST_F(Bookpack, DevicesAreWrittenStraightThrough) {
  const std::string src = source("small.book", SMALL_BOOK);
  if (mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "no device nodes can be made here: " << std::strerror(errno);
  fs::create_symlink(path("null"), path("null-link"));
  auto still_device = [&](const std::string& name, unsigned minor_number) {
    struct stat info {};
    ASSERT_EQ(lstat(path(name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << name;
    EXPECT_EQ(info.st_rdev, makedev(1, minor_number)) << name;
  };
  for (const char* name : {"null", "null-link"}) {
    EXPECT_EQ(run({src, "-o", path(name)}), BOOKPACK_OK) << err_;
    EXPECT_EQ(err_, "");
  }
  EXPECT_EQ(run({src, "--into", PROBE_PATH, "-o", path("null")}), BOOKPACK_OK) << err_;
  EXPECT_EQ(run({src, "-o", path("full")}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(err_, "bookpack: cannot write " + path("full") + ": No space left on device\n");
  still_device("null", 3);
  still_device("full", 7);
  EXPECT_TRUE(fs::is_symlink(path("null-link")));
  EXPECT_EQ(files(), (std::vector<std::string>{"full", "null", "null-link", "small.book"}));
}

// A FIFO gets the book through it, and stays a FIFO.
TEST_F(Bookpack, AFifoIsWrittenStraightThrough) {
  const std::string src = source("small.book", SMALL_BOOK);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // Held open for reading before the tool runs, so that no open waits
  // forever whatever the tool does with the name.
  const int fd = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::atomic<bool> done = false;
  std::vector<Byte> got;
  std::thread reader([&] {
    Byte buffer[65536];
    while (true) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0)
        got.insert(got.end(), buffer, buffer + n);
      else if (n == 0 && done)
        break;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const int code = run({src, "-o", path("fifo")});
  done = true;
  reader.join();
  close(fd);
  EXPECT_EQ(code, BOOKPACK_OK) << err_;
  EXPECT_EQ(err_, "");
  expect_small_book(got);
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_EQ(files(), (std::vector<std::string>{"fifo", "small.book"}));
}

// "-" is standard output, into a pipe; so is a link to the process's own
// standard output, which stays a link. A reader gone is a write error.
TEST_F(Bookpack, StandardOutputTakesTheBook) {
  const std::string src = source("small.book", SMALL_BOOK);
  const std::string tool = BOOKPACK_PATH;
  std::vector<Byte> piped;
  EXPECT_EQ(shell(tool + " " + src + " -o - 2>" + path("err"), &piped), 0);
  expect_small_book(piped);
  // The figures go to the error stream, never into the book data.
  piped.clear();
  EXPECT_EQ(shell(tool + " " + src + " --stats -o - 2>" + path("err"), &piped), 0);
  expect_small_book(piped);
  const std::vector<Byte> figures = read_bytes(path("err"));
  EXPECT_EQ(std::string(figures.begin(), figures.end()).rfind(src + ": 1 line in 1 text block;", 0), 0u);

  fs::create_symlink("/proc/self/fd/1", path("stdout-link"));
  piped.clear();
  EXPECT_EQ(shell(tool + " " + src + " -o " + path("stdout-link"), &piped), 0);
  expect_small_book(piped);
  EXPECT_TRUE(fs::is_symlink(path("stdout-link")));
  EXPECT_EQ(fs::read_symlink(path("stdout-link")), "/proc/self/fd/1");

  // The reader closes the pipe at once; the book does not fit in its buffer.
  FILE* pipe = popen((tool + " " + src + " -o - 2>" + path("err")).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::vector<Byte> message = read_bytes(path("err"));
  EXPECT_EQ(std::string(message.begin(), message.end()), "bookpack: cannot write standard output: Broken pipe\n");

  // Standard output appended to the source is the source itself.
  EXPECT_EQ(shell(tool + " " + src + " -o - >>" + src + " 2>" + path("err")), 1);
  EXPECT_EQ(read_bytes(src), std::vector<Byte>(SMALL_BOOK.begin(), SMALL_BOOK.end()));
  EXPECT_EQ(files(), (std::vector<std::string>{"err", "small.book", "stdout-link"}));
}

// Book data is no text for a terminal: it is refused there, and nothing
// reaches the terminal.
TEST_F(Bookpack, ATerminalIsRefused) {
  const std::string src = source("small.book", SMALL_BOOK);
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  EXPECT_EQ(run({src, "-o", terminal}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(err_, "bookpack: cannot write " + terminal + ": it is a terminal, and book data is no text for one\n");
  EXPECT_EQ(shell(std::string(BOOKPACK_PATH) + " " + src + " -o - >" + terminal + " 2>" + path("err")), 1);
  const std::vector<Byte> message = read_bytes(path("err"));
  EXPECT_EQ(std::string(message.begin(), message.end()),
            "bookpack: cannot write standard output: it is a terminal, and book data is no text for one\n");
  char byte = 0;
  EXPECT_EQ(read(master, &byte, 1), -1);
  close(master);
}

// A link given as the output stays a link: its target is written, and
// created when it is missing; a loop of links is an error.
TEST_F(Bookpack, LinksLeadToTheirTargets) {
  const std::string src = source("small.book", SMALL_BOOK);
  fs::create_directory(path("books"));
  fs::create_directory(path("links"));
  const struct {
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    std::string target;                                      // the file written
  } cases[] = {
      {{{"links/relative", "../books/relative.bin"}}, "books/relative.bin"},
      {{{"links/absolute", path("books/absolute.bin")}}, "books/absolute.bin"},
      {{{"links/first", "second"}, {"links/second", "../books/chain.bin"}}, "books/chain.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    for (const auto& [name, target] : c.links) fs::create_symlink(target, path(name));
    EXPECT_EQ(run({src, "-o", path(c.links.front().first)}), BOOKPACK_OK) << err_;
    EXPECT_EQ(err_, "");
    expect_small_book(read_bytes(path(c.target)));
    for (const auto& [name, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(path(name))) << name;
      EXPECT_EQ(fs::read_symlink(path(name)), target);
    }
  }
  fs::create_symlink("loop2", path("links/loop1"));
  fs::create_symlink("loop1", path("links/loop2"));
  fs::create_symlink("self", path("links/self"));
  for (const char* name : {"links/loop1", "links/self"}) {
    EXPECT_EQ(run({src, "-o", path(name)}), BOOKPACK_BAD_INPUT);
    EXPECT_EQ(err_, "bookpack: cannot write " + path(name) + ": Too many levels of symbolic links\n");
    EXPECT_TRUE(fs::is_symlink(path(name)));
  }
  fs::create_symlink("../nowhere/x.bin", path("links/ghost"));
  EXPECT_EQ(run({src, "-o", path("links/ghost")}), BOOKPACK_BAD_INPUT);
  EXPECT_EQ(err_, "bookpack: cannot write " + path("links/ghost") +
                      ": no temporary file can be made in its directory " + path("links/../nowhere/") +
                      " (No such file or directory)\n");
  // Nothing else was made, and no temporary file is left.
  EXPECT_EQ(files("books"), (std::vector<std::string>{"absolute.bin", "chain.bin", "relative.bin"}));
  EXPECT_EQ(files("links"),
            (std::vector<std::string>{"absolute", "first", "ghost", "loop1", "loop2", "relative", "second", "self"}));
  EXPECT_EQ(files(), (std::vector<std::string>{"books", "links", "small.book"}));
}

// Who may not write a file may not have it replaced either, and a
// directory that takes no temporary file is named as the reason. Root may
// write anything, so these run as another user.
TEST_F(Bookpack, AProtectedFileIsKept) {
  std::string as_user;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || access("/usr/bin/setpriv", X_OK) != 0)
      GTEST_SKIP() << "as root, and no other user to run as";
    as_user = "/usr/bin/setpriv --reuid=" + std::to_string(nobody->pw_uid) +
              " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups ";
    auto give = [&](const std::string& name) { ASSERT_EQ(chown(name.c_str(), nobody->pw_uid, nobody->pw_gid), 0); };
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    give(dir_.string());
    write_bytes(path("protected.bin"), "old");
    give(path("protected.bin"));
    fs::create_directory(path("locked"));  // root's: no one else makes files in it
    write_bytes(path("locked/open.bin"), "old");
    give(path("locked/open.bin"));
    write_bytes(path("small.book"), SMALL_BOOK);
    give(path("small.book"));
  } else {
    write_bytes(path("protected.bin"), "old");
    fs::create_directory(path("locked"));
    write_bytes(path("locked/open.bin"), "old");
    write_bytes(path("small.book"), SMALL_BOOK);
  }
  fs::permissions(path("protected.bin"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(path("locked"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  if (geteuid() != 0) fs::permissions(path("locked"), fs::perms::owner_write, fs::perm_options::remove);
  const struct {
    std::string output;
    std::string message;
  } cases[] = {
      {path("protected.bin"), "bookpack: cannot write " + path("protected.bin") + ": Permission denied\n"},
      {path("locked/open.bin"), "bookpack: cannot write " + path("locked/open.bin") +
                                    ": no temporary file can be made in its directory " + path("locked/") +
                                    " (Permission denied)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<Byte> said;
    EXPECT_EQ(shell(as_user + BOOKPACK_PATH + " " + path("small.book") + " -o " + c.output + " 2>&1", &said), 1);
    EXPECT_EQ(std::string(said.begin(), said.end()), c.message);
    EXPECT_EQ(read_bytes(c.output), (std::vector<Byte>{'o', 'l', 'd'}));
  }
  EXPECT_EQ(fs::status(path("protected.bin")).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(files(), (std::vector<std::string>{"locked", "protected.bin", "small.book"}));
  EXPECT_EQ(files("locked"), std::vector<std::string>{"open.bin"});  // no temporary file
  fs::permissions(path("locked"), fs::perms::owner_all, fs::perm_options::add);
}

// Book data one byte short or long is named for what it is.
TEST_F(Bookpack, BookDataOfTheWrongSize) {
  ASSERT_EQ(run({source("small.book", SMALL_BOOK), "-o", path("book.bin")}), BOOKPACK_OK) << err_;
  const std::vector<Byte> data = read_bytes(path("book.bin"));
  for (const int change : {-1, 1}) {
    std::string copy(data.begin(), data.end());
    if (change < 0)
      copy.pop_back();
    else
      copy.push_back('\n');
    write_bytes(path("copy.bin"), copy);
    EXPECT_EQ(run({path("copy.bin"), "-o", path("out.bin")}), BOOKPACK_BAD_INPUT);
    EXPECT_EQ(err_, "bookpack: " + path("copy.bin") + ": looks like book data, but is " +
                        (change < 0 ? "489,425" : "489,427") +
                        " bytes where book data is 489,426: a copy cut short or added to; pack the book again "
                        "from its source\n");
    EXPECT_FALSE(fs::exists(path("out.bin")));
  }
}

// A source of one endless line is refused once the line is past what any
// book can hold, in memory bounded by that, whatever the file's size.
TEST_F(Bookpack, AnEndlessLineIsRefusedInBoundedMemory) {
  {
    std::ofstream out(path("long.book"), std::ios::binary);
    const std::string megabyte(1 << 20, 'x');
    for (int k = 0; k < 60; ++k) out << megabyte;
  }
  constexpr long MOST_RESIDENT_KB = 64 << 10;
  const std::string err_file = path("err"), long_book = path("long.book"), out_file = path("out.bin");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)               // the sanitizer reserves far more address space than it uses
    constexpr rlim_t MEMORY_LIMIT = 256u << 20;  // far below what the whole line would take
    const rlimit limit{MEMORY_LIMIT, MEMORY_LIMIT};
    setrlimit(RLIMIT_AS, &limit);
#endif
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    execl(BOOKPACK_PATH, BOOKPACK_PATH, long_book.c_str(), "-o", out_file.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::vector<Byte> message = read_bytes(path("err"));
  EXPECT_EQ(std::string(message.begin(), message.end()),
            path("long.book") + ":1: the line is longer than a text block holds (64,511 bytes)\n");
  EXPECT_LT(usage.ru_maxrss, MOST_RESIDENT_KB);
  EXPECT_FALSE(fs::exists(path("out.bin")));
}

}  // namespace
