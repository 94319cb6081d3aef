// The runtime's text files on host files: buffering, I/O results that wait
// until read, failures when the buffer goes out (also at the close), names
// that are not files, and erasing.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include <fcntl.h>

#include "platform/text_files.h"
#include "platform/text_io.h"
#include "tests/support/pc_test.h"
#include "tests/support/temp_dir.h"

namespace {

// The file bound to name and made empty for writing.
void rewrite(TextFile& file, const std::string& name) {
  file_assign(file, name);
  file_rewrite(file);
  // Reading the result also clears it; an error left waiting would make the operations that follow
  // do nothing.
  EXPECT_EQ(io_result(), 0);
}

void write_text(TextFile& file, std::string_view text) {
  // A statement ends after every character, which shows that it is the full buffer, not the
  // statement's end, that sends a disk file's text out.
  for (char c : text) {
    text_write_char(file, static_cast<Byte>(c));
    text_write_end(file);
  }
}

TEST(TextFiles, ABufferedFileWritesWhenTheBufferIsFullAndAtClose) {
  fresh_pc();
  TempDir temp;
  std::string name = temp.path("out.txt");
  TextFile file;
  rewrite(file, name);
  // The file writes through this array, so it has to live until the close. It is handed over after
  // the rewrite and before the first character.
  std::array<Byte, 4> buffer{};
  file_set_buffer(file, buffer.data(), buffer.size());
  write_text(file, "abc");
  EXPECT_EQ(read_file(name), "") << "three characters wait in a buffer of four";
  // The fourth character fills the buffer, which goes out at once and does not wait for a fifth.
  write_text(file, "d");
  EXPECT_EQ(read_file(name), "abcd") << "the full buffer goes out";
  // CR and LF take two of the four places, so they stay in the buffer until the close writes them.
  text_write_line_end(file);
  EXPECT_EQ(read_file(name), "abcd") << "a statement's end does not write a disk file";
  file_close(file);
  EXPECT_EQ(io_result(), 0);
  EXPECT_EQ(read_file(name), "abcd\r\n");
}

TEST(TextFiles, WithoutABufferOfItsOwnAFileHasOneOf128Bytes) {
  fresh_pc();
  TempDir temp;
  std::string name = temp.path("out.txt");
  TextFile file;
  rewrite(file, name);
  text_write_string(file, std::string(127, 'x'));
  EXPECT_EQ(read_file(name).size(), 0u);
  // Character 128 fills the default buffer and sends out all of it, the 127 waiting ones included.
  text_write_char(file, 'y');
  EXPECT_EQ(read_file(name), std::string(127, 'x') + "y");
  file_close(file);
  EXPECT_EQ(io_result(), 0);
}

TEST(TextFiles, RewriteEmptiesAnExistingFile) {
  fresh_pc();
  TempDir temp;
  std::string name = temp.path("old.txt");
  write_file(name, "old content");
  TextFile file;
  rewrite(file, name);
  EXPECT_EQ(read_file(name), "");
  file_close(file);
  EXPECT_EQ(io_result(), 0);
}

TEST(TextFiles, AnErrorWaitsUntilReadAndEveryOperationIsSkippedMeanwhile) {
  fresh_pc();
  TempDir temp;
  std::string name = temp.path("out.txt");
  TextFile file;
  rewrite(file, name);
  set_io_result(IO_ACCESS_DENIED);
  // A second error does not replace the one already waiting.
  set_io_result(IO_DISK_WRITE_ERROR);
  // These 200 characters would overflow the default buffer of 128, so the file would have grown if
  // the write had not been skipped.
  text_write_string(file, std::string(200, 'x'));
  file_close(file);
  TextFile other;
  file_assign(other, temp.path("other.txt"));
  file_rewrite(other);
  EXPECT_FALSE(path_exists(temp.path("other.txt"))) << "no file is made while an error waits";
  EXPECT_EQ(io_result(), IO_ACCESS_DENIED) << "the first error is kept";
  EXPECT_EQ(io_result(), 0) << "reading the result cleared it";
  EXPECT_EQ(file.mode, FileMode::output) << "the close was skipped";
  // With the error read, the same close now works. The file is still empty afterwards, so the
  // skipped characters were not kept in the buffer either.
  file_close(file);
  EXPECT_EQ(io_result(), 0);
  EXPECT_EQ(read_file(name), "") << "nothing was written while the error waited";
}

TEST(TextFiles, WritesToAFileThatIsNotOpenForOutputFail) {
  fresh_pc();
  TempDir temp;
  std::string name = temp.path("in.txt");
  write_file(name, "text");
  TextFile file;
  file_assign(file, name);
  // The file has a name but was not opened, which is a different error from writing to one that is
  // open for reading, as after the reset below.
  text_write_char(file, 'x');
  EXPECT_EQ(io_result(), IO_FILE_NOT_OPEN);
  file_reset(file);
  ASSERT_EQ(io_result(), 0);
  text_write_char(file, 'x');
  EXPECT_EQ(io_result(), IO_NOT_OPEN_FOR_OUTPUT);
  file_close(file);
  EXPECT_EQ(io_result(), 0);
  file_close(file);
  EXPECT_EQ(io_result(), IO_FILE_NOT_OPEN) << "a closed file cannot be closed again";
  EXPECT_EQ(read_file(name), "text");
}

TEST(TextFiles, AFullDeviceFailsWhenTheBufferGoesOutAndTheFailureWaits) {
  fresh_pc();
  TempDir temp;
  std::string name = temp.path("full");
  if (!make_full_device(name)) GTEST_SKIP() << "no device nodes may be made here";
  TextFile file;
  rewrite(file, name);  // the full device is one the machine knows
  std::array<Byte, 4> buffer{};
  file_set_buffer(file, buffer.data(), buffer.size());
  // Three characters fit in the buffer of four, so the device has not been written to and no error
  // can show yet.
  write_text(file, "abc");
  EXPECT_EQ(io_result(), 0);
  write_text(file, "d");
  EXPECT_EQ(io_result(), IO_DISK_WRITE_ERROR);
  // The close succeeds although the device is still full: characters whose write has failed are
  // not tried again.
  file_close(file);
  EXPECT_EQ(io_result(), 0);
  EXPECT_EQ(file.mode, FileMode::closed);
}

TEST(TextFiles, AFailureAtTheCloseIsItsResultAndTheFileIsClosed) {
  fresh_pc();
  TempDir temp;
  std::string name = temp.path("full");
  if (!make_full_device(name)) GTEST_SKIP() << "no device nodes may be made here";
  TextFile file;
  rewrite(file, name);
  // Five characters and CR LF make 7 of the default 128 bytes, so the close makes the first write
  // to the device.
  text_write_string(file, "short");
  text_write_line_end(file);
  EXPECT_EQ(io_result(), 0) << "the characters still wait in the buffer";
  file_close(file);
  EXPECT_EQ(io_result(), IO_DISK_WRITE_ERROR);
  EXPECT_EQ(file.mode, FileMode::closed);
  // The failed close still counted as a close, so a second one finds no open file.
  file_close(file);
  EXPECT_EQ(io_result(), IO_FILE_NOT_OPEN);
}

// The two results are the I/O results of opening the same name for reading and then for writing,
// where 0 means that the file opened.
struct OpenCase {
  const char* name;
  std::string (*make)(const TempDir& temp);  // the name to open, after making what it needs
  Word reset_result;
  Word rewrite_result;
};

TEST(TextFiles, WhatANameLeadsToDecidesTheResultsAtOnce) {
  // Reading and writing differ for one case, a missing file in an existing directory, which a
  // rewrite creates. A missing directory gives "file not found", but a regular file in the middle
  // of the path gives "path not found". A FIFO is refused at once, since opening one can block
  // until its other end is opened.
  const OpenCase cases[] = {
      {"a regular file",
       [](const TempDir& t) {
         write_file(t.path("f"), "x");
         return t.path("f");
       },
       0, 0},
      {"a name that does not exist", [](const TempDir& t) { return t.path("none"); }, IO_FILE_NOT_FOUND, 0},
      {"a directory that does not exist", [](const TempDir& t) { return t.path("none/f"); }, IO_FILE_NOT_FOUND,
       IO_FILE_NOT_FOUND},
      {"a file used as a directory",
       [](const TempDir& t) {
         write_file(t.path("f"), "x");
         return t.path("f/g");
       },
       IO_PATH_NOT_FOUND, IO_PATH_NOT_FOUND},
      {"a directory", [](const TempDir& t) { return t.dir(); }, IO_ACCESS_DENIED, IO_ACCESS_DENIED},
      {"a FIFO, which would make the program wait",
       [](const TempDir& t) {
         make_fifo(t.path("fifo"));
         return t.path("fifo");
       },
       IO_ACCESS_DENIED, IO_ACCESS_DENIED},
      {"an empty name", [](const TempDir&) { return std::string(); }, IO_FILE_NOT_FOUND, IO_FILE_NOT_FOUND},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_pc();
    TempDir temp;
    std::string name = c.make(temp);
    TextFile file;
    file_assign(file, name);
    // The reset has to come first: the rewrite creates the missing file, and a reset after it
    // would find one.
    file_reset(file);
    EXPECT_EQ(io_result(), c.reset_result);
    file_close(file);
    // If the reset failed, the close has just left a "file not open" error. It is thrown away here
    // because a waiting error would make the rewrite do nothing.
    io_result();
    file_rewrite(file);
    EXPECT_EQ(io_result(), c.rewrite_result);
    // A failed rewrite must leave the file closed, not half open.
    EXPECT_EQ(file.mode, c.rewrite_result == 0 ? FileMode::output : FileMode::closed);
    file_close(file);
    io_result();
  }
}

TEST(TextFiles, EraseDeletesTheFileAndReportsWhatCannotBeDeleted) {
  fresh_pc();
  TempDir temp;
  std::string name = temp.path("f");
  write_file(name, "x");
  TextFile file;
  file_assign(file, name);
  file_erase(file);
  EXPECT_EQ(io_result(), 0);
  EXPECT_FALSE(path_exists(name));
  // The variable keeps its name after the erase, so a second erase looks for the same file and
  // does not find it.
  file_erase(file);
  EXPECT_EQ(io_result(), IO_FILE_NOT_FOUND);
  file_assign(file, temp.dir());
  file_erase(file);
  EXPECT_EQ(io_result(), IO_ACCESS_DENIED);
  EXPECT_TRUE(path_exists(temp.dir()));
  // The device case stands last because the skip leaves the test at this point; the checks above
  // have run by then.
  if (!make_full_device(temp.path("full"))) GTEST_SKIP() << "no device nodes may be made here";
  file_assign(file, temp.path("full"));
  file_erase(file);
  EXPECT_EQ(io_result(), IO_ACCESS_DENIED);
  EXPECT_TRUE(path_exists(temp.path("full"))) << "a device is never deleted";
}

TEST(TextFiles, AResetMachineClosesWhatWasLeftOpen) {
  fresh_pc();
  TempDir temp;
  TextFile file;
  file_assign(file, temp.path("f"));
  file_rewrite(file);
  // The descriptor number is copied before the reset so that the host can be asked about it
  // afterwards, whatever the reset does to the file variable.
  int handle = file.handle;
  ASSERT_GE(handle, 0);
  fresh_pc();
  // fcntl returns -1 for a descriptor that is not open. Nothing else may open a file between the
  // reset and this check, or the number could be in use again.
  EXPECT_EQ(fcntl(handle, F_GETFD), -1) << "the host descriptor is closed";
}

}  // namespace

namespace {

// A name on a drive goes through the drive map; any other is a host path as
// given, backslashes and all.
TEST(TextFiles, NamesOnADriveGoThroughTheDriveMap) {
  TempDir drive_c;
  MachineProfile profile;
  profile.drive_c = drive_c.dir();
  fresh_pc(profile);
  TextFile file;
  // SUB is not created, so "SUB\.." has to be folded away in the name itself; a host path through
  // the missing directory would fail. The file therefore lands in the root of drive C.
  rewrite(file, "C:\\SUB\\..\\OUT.TXT");
  text_write_string(file, "on C");
  file_close(file);
  EXPECT_EQ(io_result(), 0);
  EXPECT_EQ(read_file(drive_c.path("OUT.TXT")), "on C");

  file_assign(file, "B:\\OUT.TXT");
  file_rewrite(file);
  // Reading the result here also clears the error, without which the next rewrite would be
  // skipped.
  EXPECT_NE(io_result(), 0) << "drive B: does not exist";

  TempDir temp;
  // The doubled backslash is one character in the string. Turned into a separator, it would point
  // into a directory "a" that does not exist, and the rewrite would fail.
  std::string plain = temp.path("a\\b.txt");
  rewrite(file, plain);
  file_close(file);
  EXPECT_EQ(io_result(), 0);
  EXPECT_TRUE(path_exists(plain)) << "a backslash in a host name is part of the name";
}

}  // namespace
