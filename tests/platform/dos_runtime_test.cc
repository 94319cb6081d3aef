// The runtime's DOS facilities: finding files and programs, full names, the
// environment, current directories and drives, the vectors and the I/O result.
#include "platform/dos_runtime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/exec.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/text_io.h"
#include "tests/platform/dos_fixture.h"
#include "tests/support/pc_test.h"

namespace {

// The search reports through last_system_error, which becomes the return value. The record is
// copied out whatever the outcome, so a caller has to check for DOS_OK before using it.
Word find(const std::string& name, Byte attr, FileSearchRecord* out = nullptr) {
  FileSearchRecord record;
  find_first_file(String(name), attr, record);
  if (out) *out = record;
  return last_system_error;
}

TEST(FindFirstFile, MatchesWithoutRegardToCaseAndByAttribute) {
  DosMachine machine;
  write_file(machine.c_root / "prog.com", "12345");
  mkdir((machine.c_root / "Tools").c_str(), 0755);
  CpuRegisters hidden;
  hidden.cx = ATTR_HIDDEN | ATTR_SYSTEM;
  // The file is made through DOS and not with write_file, because the hidden and system attributes
  // are given in CX of the create call.
  CpuRegisters made = dos_call(0x5B00, "C:\\vwswap1.$$$", hidden);
  ASSERT_FALSE(carry(made));
  struct Case {
    const char* name;
    Byte attr;
    Word error;
  };
  // Attribute 0 finds ordinary files, while hidden files and directories have to be asked for. A
  // name missing from an existing directory gives DOS_NO_MORE_FILES, and a missing directory gives
  // DOS_PATH_NOT_FOUND.
  const Case cases[] = {
      {"C:\\PROG.COM", ATTR_ANY, DOS_OK},
      {"C:\\prog.com", 0, DOS_OK},
      {"C:\\P*.C?M", 0, DOS_OK},
      {"C:\\*.*", 0, DOS_OK},
      {"C:\\PROG.EXE", ATTR_ANY, DOS_NO_MORE_FILES},
      {"C:\\vwswap1.$$$", 0, DOS_NO_MORE_FILES},
      {"C:\\VWSWAP1.$$$", ATTR_ANY, DOS_OK},
      {"C:\\TOOLS", ATTR_ANY, DOS_OK},
      {"C:\\TOOLS", 0, DOS_NO_MORE_FILES},
      {"C:\\NODIR\\X", ATTR_ANY, DOS_PATH_NOT_FOUND},
      {"", ATTR_ANY, DOS_NO_MORE_FILES},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.name, c.attr), c.error) << c.name << " " << int(c.attr);
  FileSearchRecord record;
  ASSERT_EQ(find("c:\\PROG.COM", ATTR_ANY, &record), DOS_OK);
  // The record carries the name as the host spells it, not as the caller typed it.
  EXPECT_EQ(record.name, "prog.com");
  EXPECT_EQ(record.size, 5);
  ASSERT_EQ(find("C:\\VWSWAP1.$$$", ATTR_ANY, &record), DOS_OK);
  EXPECT_EQ(record.attr, ATTR_HIDDEN | ATTR_SYSTEM);
  write_file(machine.a_root / "Here.Exe", "");
  EXPECT_EQ(find("HERE.EXE", ATTR_ANY), DOS_OK) << "a name without a path is in the current directory";
}

TEST(SearchPathList, TheCurrentDirectoryFirstThenTheListInOrder) {
  DosMachine machine;
  TempDir first;
  TempDir second;
  write_file(first / "tool", "");
  write_file(second / "TOOL", "");
  write_file(second / "other", "");
  mkdir((first / "adir").c_str(), 0755);
  write_file(second / "adir", "");
  // The list has empty entries at both ends, and its second directory ends in a slash. The search
  // still adds its backslash, hence the "/\\" in the expected names.
  const std::string list = "::" + first.path() + ":" + second.path() + "/:";
  struct Case {
    const char* name;
    std::string found;
  };
  // TOOL is in both directories and the earlier one wins, in the caller's spelling although the
  // host file is "tool". ADIR is a directory in the first and a file in the second, so the search
  // goes on to the second.
  const Case cases[] = {
      {"TOOL", first.path() + "\\TOOL"},
      {"OTHER", second.path() + "/\\OTHER"},
      {"ADIR", second.path() + "/\\ADIR"},  // a directory does not count
      {"NONE", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(search_path_list(String(c.name), String(list)).str(), c.found) << c.name;
  // A hit in the current directory returns the bare name, with no path in front.
  write_file(machine.a_root / "tool", "");
  EXPECT_EQ(search_path_list("TOOL", String(list)), "TOOL") << "the current directory comes first";
  write_file("/tmp/bookview-no-root-lookup", "");
  EXPECT_EQ(search_path_list("bookview-no-root-lookup", ":"), "") << "empty entries are not the root";
  unlink("/tmp/bookview-no-root-lookup");
}

TEST(SearchPathList, ACandidateTooLongForAStringIsPassedOver) {
  DosMachine machine;
  TempDir deep;
  std::string directory = deep.path();
  // The separator and PROG add 5 characters, so a directory of 251 or more makes a name past the
  // 255 a String holds. The result then has to be empty, not a shortened path that names something
  // else.
  while (directory.size() < 250) {
    directory += "/dddddddddddddddddddd";
    mkdir(directory.c_str(), 0755);
  }
  write_file(directory + "/prog", "");
  String found = search_path_list("PROG", String(directory.substr(0, 255)));
  EXPECT_TRUE(found.empty()) << found.str();
}

TEST(ExpandFileName, NamesGetTheirDriveAndDirectories) {
  DosMachine machine;
  mkdir((machine.a_root / "SUB").c_str(), 0755);
  // Drive A: gets a current directory of its own, so the relative names below resolve against
  // A:\SUB and ".." leads to the root.
  ASSERT_EQ(set_drive_current_directory(DRIVE_A, "SUB"), DOS_OK);
  struct Case {
    const char* name;
    const char* full;
  };
  // Dots are folded away and the caller's letter case is kept. A name that begins with a slash is
  // a host path: it gets no drive, and its backslashes become slashes.
  const Case cases[] = {
      {"prog.com", "A:\\SUB\\prog.com"},
      {"..\\x.exe", "A:\\x.exe"},
      {"C:\\a\\..\\b", "C:\\b"},
      {"/usr/bin\\DATE", "/usr/bin/DATE"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_file_name(c.name), c.full) << c.name;
}

TEST(GetEnvironmentValue, NamesAreLookedUpInUpperCase) {
  fresh_pc();
  setenv("BOOKVIEW_RUNTIME_TEST", "/a:/b", 1);
  EXPECT_EQ(get_environment_value("bookview_runtime_test"), "/a:/b");
  EXPECT_EQ(get_environment_value("BOOKVIEW_RUNTIME_TEST"), "/a:/b");
  unsetenv("BOOKVIEW_RUNTIME_TEST");
  EXPECT_EQ(get_environment_value("bookview_runtime_test"), "");
  EXPECT_EQ(get_environment_value("path"), String(std::getenv("PATH") ? std::getenv("PATH") : ""));
}

// A PATH longer than a string keeps its whole directories only.
TEST(GetEnvironmentValue, ALongListKeepsOnlyWholeEntries) {
  fresh_pc();
  std::string list;
  for (int i = 0; i < 30; ++i) list += "/opt/tool" + std::to_string(i) + "/bin:";  // 15 or 16 characters each
  list += "/usr/bin";
  setenv("BOOKVIEW_LONG_LIST", list.c_str(), 1);
  String value = get_environment_value("BOOKVIEW_LONG_LIST");
  std::string expected;
  // The expected value is built by the same rule. Ten entries of 14 characters with their colons
  // make 149, and six more at 16 each make 245. The next would make 261, so tool15 is the last one
  // kept.
  for (int i = 0; i < 30; ++i) {
    std::string entry = "/opt/tool" + std::to_string(i) + "/bin";
    if (expected.size() + (expected.empty() ? 0 : 1) + entry.size() > 255) break;
    expected += (expected.empty() ? "" : ":") + entry;
  }
  EXPECT_EQ(value.str(), expected);
  // With no colon there is no entry boundary to cut at, so the value is cut at 255 characters.
  setenv("BOOKVIEW_LONG_LIST", std::string(300, 'x').c_str(), 1);
  EXPECT_EQ(get_environment_value("BOOKVIEW_LONG_LIST").length(), 255) << "a value that is no list is cut";
  unsetenv("BOOKVIEW_LONG_LIST");
}

// The probe a run makes: to C: and back, reported through io_result.
TEST(ChangeDirectory, DrivesAndDirectoriesThroughIoResult) {
  DosMachine machine;
  // Drive number 0 means the current drive and 1 means A:, as the later calls show.
  EXPECT_EQ(get_current_directory(0), "A:\\");
  // A bare drive is enough to select it. Naming a drive also makes it current, so changing to
  // C:\DIR moves the drive and the directory together.
  change_directory("C:");
  EXPECT_EQ(io_result(), 0);
  EXPECT_EQ(current_drive(), DRIVE_C);
  EXPECT_EQ(get_current_directory(0), "C:\\");
  change_directory("A:\\");
  EXPECT_EQ(io_result(), 0);
  EXPECT_EQ(current_drive(), DRIVE_A);
  mkdir((machine.c_root / "DIR").c_str(), 0755);
  change_directory("C:\\DIR");
  EXPECT_EQ(io_result(), 0);
  EXPECT_EQ(get_current_directory(0), "C:\\DIR");
  // Each drive keeps its own directory: A: is still at its root while C: is in DIR.
  EXPECT_EQ(get_current_directory(1), "A:\\");
  struct Case {
    const char* directory;
    Word error;
  };
  // The refusals cover a missing directory, two absent drives and an empty name. A refused change
  // must leave the drive and directory alone, or a probe could strand the program elsewhere.
  const Case refused[] = {{"C:\\NONE", DOS_PATH_NOT_FOUND},
                          {"Q:", DOS_INVALID_DRIVE},
                          {"B:\\", DOS_INVALID_DRIVE},
                          {"", DOS_PATH_NOT_FOUND}};
  for (const Case& c : refused) {
    change_directory(c.directory);
    EXPECT_EQ(io_result(), c.error) << c.directory;
    EXPECT_EQ(get_current_directory(0), "C:\\DIR") << c.directory << ": nothing changed";
  }
}

TEST(ChangeDirectory, WithoutADriveCTheProbeFails) {
  TempDir tmp;
  MachineProfile profile;
  // The host directory does not exist, so the machine has no drive C: and the change is refused
  // with A: still current.
  profile.drive_c = tmp / "missing";
  fresh_pc(profile);
  change_directory("C:");
  EXPECT_EQ(io_result(), DOS_INVALID_DRIVE);
  EXPECT_EQ(current_drive(), DRIVE_A);
}

TEST(IoResult, AWaitingErrorIsNotReplacedAndReadingClearsIt) {
  fresh_pc();
  set_io_result(3);
  // The earlier error, 3, is the one to report, so 15 is dropped while 3 waits. The first read
  // returns 3 and clears it, and the second finds 0.
  set_io_result(15);
  EXPECT_EQ(io_result(), 3);
  EXPECT_EQ(io_result(), 0);
}

TEST(SwapVectors, TheSecondSwapPutsTheRuntimesVectorsBack) {
  fresh_pc();
  // The interrupt table is 256 vectors of 4 bytes at 0000:0000. Comparing all 1024 bytes also
  // catches a vector that the second swap fails to restore.
  std::vector<Byte> table(1024);
  copy_from_memory(table.data(), {0, 0}, table.size());
  EXPECT_TRUE(runtime_vectors_installed());
  swap_vectors();
  EXPECT_FALSE(runtime_vectors_installed());
  std::vector<Byte> swapped(1024);
  copy_from_memory(swapped.data(), {0, 0}, swapped.size());
  EXPECT_NE(swapped, table);
  swap_vectors();
  std::vector<Byte> back(1024);
  copy_from_memory(back.data(), {0, 0}, back.size());
  EXPECT_EQ(back, table);
}

// A resident run parses two FCBs from the tail and passes the program's
// own environment segment.
TEST(ExecProgram, BuildsTheParameterBlockFromThePspAndTheTail) {
  MachineProfile profile;
  profile.child_memory = 1024;
  DosMachine machine(profile);
  write_script(machine.c_root / "p.sh", "exit 0");
  FarPointer block;
  // The hook sees the request that exec_program built. The word at offset 0x2C of the program's
  // prefix is its environment segment, which the child has to be given.
  set_exec_hook([&](const ExecRequest& request) -> Word {
    EXPECT_EQ(request.environment_segment, read_word({prefix_seg, 0x2C}));
    EXPECT_EQ(request.tail, "one.txt c:two");
    return 0;
  });
  exec_program("C:\\P.SH", "one.txt c:two");
  EXPECT_EQ(last_system_error, DOS_OK);
  // The parameter block is found from the log: the INT 21h call with AX 4B00 had ES:BX pointing at
  // it.
  for (const InterruptCall& call : interrupt_log()) {
    if (call.number != 0x21 || call.before.ax != 0x4B00) continue;
    block = {call.before.es, call.before.bx};
  }
  ASSERT_FALSE(block.is_nil());
  // The block stores each far pointer offset first, and FarPointer takes the segment first, so the
  // higher word is read before the lower one.
  FarPointer fcb1{read_word(block + 8), read_word(block + 6)};
  FarPointer fcb2{read_word(block + 12), read_word(block + 10)};
  char first[12] = {};
  char second[12] = {};
  // Adding 1 skips the FCB's drive byte. Eleven characters go into a zeroed array of 12, which
  // leaves the terminator that EXPECT_STREQ needs.
  copy_from_memory(first, fcb1 + 1, 11);
  copy_from_memory(second, fcb2 + 1, 11);
  EXPECT_STREQ(first, "ONE     TXT");
  // Drive 3 is C:, taken from "c:two". It goes in the drive byte and not in the name.
  EXPECT_EQ(read_byte(fcb2), 3);
  EXPECT_STREQ(second, "TWO        ");
}

}  // namespace
