// The run sequence: the program found as named, in the current directory
// or on the PATH with ".com" before ".exe"; the swap file's drive and free
// name; the swap routines reached through their pointers; and names that
// do not fit their fields refused rather than cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "launcher/exec_swap.h"
#include "launcher/run_program.h"
#include "launcher/swap.h"
#include "platform/dos.h"
#include "platform/dos_runtime.h"
#include "platform/drives.h"
#include "platform/exec.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/text_io.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

// The test runs in a directory of its own, which drive A: stands on, with
// PATH set as the test says; both are put back afterwards.
struct RunSetting {
  TempDir start;
  TempDir c_drive;
  std::string old_directory = std::filesystem::current_path().string();
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";

  explicit RunSetting(const std::string& path = "", const LauncherMachine& machine = {}) {
    std::filesystem::current_path(start.path());
    setenv("PATH", path.c_str(), 1);
    fresh_launcher(c_drive.path(), machine);
    set_exec_hook([](const ExecRequest&) -> Word { return 0; });
  }
  ~RunSetting() {
    setenv("PATH", old_path.c_str(), 1);
    std::filesystem::current_path(old_directory);
  }
  std::string in_start(const std::string& name) const { return start / name; }
  std::string in_c(const std::string& name) const { return c_drive / name; }
};

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// The current directory first, by the ".com" attempt, run by its full name.
TEST(RunExternalProgram, FindsANameWithoutExtensionInTheCurrentDirectoryFirst) {
  TempDir on_path;
  RunSetting setting(on_path.path());
  write_script(setting.in_start("prog.com"), "exit 0");
  write_script(on_path / "prog.com", "exit 0");
  run_external_program("PROG", "");
  EXPECT_EQ(exec_result, EXEC_RAN);
  EXPECT_EQ(last_exec_request().host_path, setting.in_start("prog.com"));
  EXPECT_EQ(upper(last_exec_request().dos_path), "A:\\PROG.COM") << "run by its expanded full name";
}

// Every PATH directory is tried for ".com" before any for ".exe".
TEST(RunExternalProgram, TriesComOnTheWholePathBeforeExe) {
  TempDir first, second;
  RunSetting setting(first.path() + ":" + second.path());
  write_script(first / "prog.exe", "exit 0");
  write_script(second / "prog.com", "exit 0");
  run_external_program("PROG", "");
  EXPECT_EQ(exec_result, EXEC_RAN);
  EXPECT_EQ(last_exec_request().host_path, second / "prog.com");
}

// A name found as passed runs by exactly that name; one found on the PATH
// by its expanded full name.
TEST(RunExternalProgram, RunsANameThatMatchesAsPassedByThatName) {
  TempDir on_path;
  RunSetting setting(on_path.path());
  write_script(setting.in_start("tool.com"), "exit 0");
  run_external_program("TOOL.COM", "");
  EXPECT_EQ(last_exec_request().dos_path, "TOOL.COM");
  write_script(on_path / "other", "exit 0");
  run_external_program("OTHER", "");
  EXPECT_EQ(exec_result, EXEC_RAN);
  EXPECT_EQ(last_exec_request().host_path, on_path / "other");
  EXPECT_NE(last_exec_request().dos_path, "OTHER");
}

struct NotFoundCase {
  const char* name;
  const char* present;  // a file in the current directory, or nothing
};

// Nothing runs and no medium is prepared.
TEST(RunExternalProgram, ANameFoundNowhereRunsNothing) {
  const NotFoundCase cases[] = {
      {"PROG.BAT", "prog.bat.com"},  // a name with a dot gets no extension
      {"", nullptr},
      {"MISSING", nullptr},
  };
  for (const NotFoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetting setting;
    if (c.present) write_script(setting.in_start(c.present), "exit 0");
    static int prepared;
    prepared = 0;
    prepare_swap_proc = [](FarPointer, const String&) {
      ++prepared;
      return false;
    };
    run_external_program(c.name, "");
    EXPECT_EQ(exec_result, EXEC_NOT_FOUND);
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(exec_count(), 0);
  }
}

// A directory counts as found; DOS then refuses to run it.
TEST(RunExternalProgram, ADirectoryIsFoundAndDosRefusesIt) {
  RunSetting setting;
  std::filesystem::create_directory(setting.in_start("subdir"));
  run_external_program("SUBDIR", "");
  EXPECT_NE(exec_result, EXEC_RAN);
  EXPECT_NE(exec_result, EXEC_NOT_FOUND);
  EXPECT_NE(exec_result, EXEC_NO_MEMORY);
  EXPECT_EQ(exec_count(), 0);
}

// The routine pointers are called without a test, the run between two
// vector exchanges, the release after it.
TEST(RunExternalProgram, RunsThroughTheThreeRoutinePointers) {
  RunSetting setting("", {.child_memory = 4096});
  write_script(setting.in_start("prog.com"), "exit 0");
  static std::string trace;
  trace.clear();
  prepare_swap_proc = [](FarPointer end, const String& name) {
    EXPECT_EQ(end, heap_ptr);
    EXPECT_EQ(name, "C:\\vwswap1.$$$");
    trace += "p";
    return true;
  };
  exec_swap_proc = [](const String& path, const String& tail) -> Word {
    EXPECT_EQ(path, "PROG.COM");
    EXPECT_EQ(tail, "a  b ");
    EXPECT_FALSE(runtime_vectors_installed());
    trace += "e";
    return 42;
  };
  release_swap_proc = [] { trace += "r"; };
  run_external_program("PROG.COM", "a  b ");
  EXPECT_EQ(trace, "per");
  EXPECT_EQ(exec_result, 42);
  EXPECT_TRUE(runtime_vectors_installed());
  EXPECT_EQ(exec_count(), 0);

  // Without a medium the program runs resident and nothing is released.
  trace.clear();
  prepare_swap_proc = [](FarPointer, const String&) {
    trace += "p";
    return false;
  };
  run_external_program("PROG.COM", "a  b ");
  EXPECT_EQ(trace, "p");
  EXPECT_EQ(exec_result, EXEC_RAN);
  EXPECT_EQ(exec_count(), 1);
  EXPECT_EQ(last_exec_request().tail, "a  b ");
  EXPECT_TRUE(runtime_vectors_installed());
}

// A swapped run with the real routines: the tail reaches the program as
// passed and the memory is back.
TEST(RunExternalProgram, ASwappedRunBringsTheMemoryBack) {
  RunSetting setting;
  write_script(setting.in_start("prog.com"), "exit 0");
  fill_swapped_area(heap_ptr);
  bool swapped = false;
  set_exec_hook([&](const ExecRequest& request) -> Word {
    swapped = file_exists(setting.in_c("vwswap1.$$$"));
    EXPECT_EQ(request.tail, "/a b ");
    return 0;
  });
  run_external_program("PROG", "/a b ");
  EXPECT_EQ(exec_result, EXEC_RAN);
  EXPECT_TRUE(swapped) << "the swap file is on drive C: while the program runs";
  EXPECT_FALSE(file_exists(setting.in_c("vwswap1.$$$")));
  EXPECT_EQ(pattern_mismatches(heap_ptr, SWAP_FILE_NAME_ADDRESS, SWAP_FILE_NAME_LENGTH + 1), 0u)
      << "all but the swap file's name, which the prepare wrote, is as it was";
  EXPECT_FALSE(swap_file_in_use);
}

struct FreeNameCase {
  const char* name;
  std::vector<char> present;  // digits of swap files already in C:
  char used;                  // the digit of the file made, or 0 for none
};

// The digit steps past names that exist and stops at 9; a 9 that exists is
// never emptied: the program then runs with the system resident.
TEST(RunExternalProgram, StepsTheSwapFileDigitPastNamesThatExist) {
  const FreeNameCase cases[] = {
      {"none present", {}, '1'},
      {"1 and 2 present", {'1', '2'}, '3'},
      {"1 to 8 present", {'1', '2', '3', '4', '5', '6', '7', '8'}, '9'},
      {"1 to 9 present", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0},
  };
  for (const FreeNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetting setting("", {.child_memory = 4096});  // room for a resident run
    write_script(setting.in_start("prog.com"), "exit 0");
    for (char digit : c.present)
      write_file(setting.in_c(std::string("vwswap") + digit + ".$$$"), std::string("kept ") + digit);
    std::string made;
    set_exec_hook([&](const ExecRequest&) -> Word {
      for (char digit = '1'; digit <= '9'; ++digit) {
        std::string name = setting.in_c(std::string("vwswap") + digit + ".$$$");
        if (file_exists(name) && read_file_bytes(name).size() > 6) made += digit;
      }
      return 0;
    });
    run_external_program("PROG", "");
    EXPECT_EQ(exec_result, EXEC_RAN);
    EXPECT_EQ(made, c.used ? std::string(1, c.used) : std::string());
    EXPECT_EQ(swap_file_base_name[7], c.used ? c.used : '9');
    for (char digit : c.present) {
      std::vector<Byte> kept = read_file_bytes(setting.in_c(std::string("vwswap") + digit + ".$$$"));
      EXPECT_EQ(std::string(kept.begin(), kept.end()), std::string("kept ") + digit);
    }
  }
}

// The next search starts where the last one stopped.
TEST(RunExternalProgram, KeepsTheDigitBetweenRuns) {
  RunSetting setting;
  write_script(setting.in_start("prog.com"), "exit 0");
  write_file(setting.in_c("vwswap1.$$$"), "one");
  write_file(setting.in_c("vwswap2.$$$"), "two");
  run_external_program("PROG", "");
  EXPECT_EQ(swap_file_base_name, "vwswap3.$$$");
  std::filesystem::remove(setting.in_c("vwswap1.$$$"));
  std::filesystem::remove(setting.in_c("vwswap2.$$$"));
  bool third = false;
  set_exec_hook([&](const ExecRequest&) -> Word {
    third = file_exists(setting.in_c("vwswap3.$$$")) && !file_exists(setting.in_c("vwswap1.$$$"));
    return 0;
  });
  run_external_program("PROG", "");
  EXPECT_TRUE(third);
  EXPECT_EQ(swap_file_base_name, "vwswap3.$$$");
}

// Drive C: is probed from the removable current drive, which is current
// again afterwards, in the directory it had.
TEST(RunExternalProgram, TheDriveCProbeLeavesDriveAndDirectoryAsTheyWere) {
  RunSetting setting;
  std::filesystem::create_directory(setting.in_start("sub"));
  write_script(setting.in_start("sub/prog.com"), "exit 0");
  change_directory("A:\\sub");
  ASSERT_EQ(io_result(), 0);
  bool on_c = false;
  set_exec_hook([&](const ExecRequest&) -> Word {
    on_c = file_exists(setting.in_c("vwswap1.$$$"));
    return 0;
  });
  run_external_program("PROG", "");
  EXPECT_EQ(exec_result, EXEC_RAN);
  EXPECT_TRUE(on_c);
  EXPECT_EQ(current_drive(), DRIVE_A);
  EXPECT_EQ(upper(drive_current_directory(DRIVE_A)), "\\SUB");
  EXPECT_EQ(get_current_directory(0).str().substr(0, 2), "A:");
}

// A current drive that is a fixed disk keeps the swap file in its own
// root; drive C: is not probed.
TEST(RunExternalProgram, AFixedCurrentDriveTakesTheSwapFileWithoutAProbe) {
  RunSetting setting;
  write_script(setting.in_start("prog.com"), "exit 0");
  set_interrupt_handler(0x21, [](CpuRegisters& regs) {
    bool drive_information = regs.ah() == 0x1B;
    handle_dos_interrupt(regs);
    if (drive_information) write_byte({regs.ds, regs.bx}, MEDIA_FIXED);
  });
  bool on_a = false;
  set_exec_hook([&](const ExecRequest&) -> Word {
    on_a = file_exists(setting.in_start("vwswap1.$$$"));
    return 0;
  });
  run_external_program("PROG", "");
  EXPECT_EQ(exec_result, EXEC_RAN);
  EXPECT_TRUE(on_a);
  EXPECT_EQ(logged_calls(0x21, 0x1B), 1) << "no second look, from drive C:";
  EXPECT_EQ(current_drive(), DRIVE_A);
}

// Without a fixed drive C: the swap file goes to the current drive's root.
TEST(RunExternalProgram, WithoutAFixedDriveCTheSwapFileGoesToTheCurrentDrive) {
  TempDir start;
  std::string old_directory = std::filesystem::current_path().string();
  std::filesystem::current_path(start.path());
  write_file(start / "not-a-directory", "");
  fresh_launcher(start / "not-a-directory");
  write_script(start / "prog.com", "exit 0");
  bool on_a = false;
  set_exec_hook([&](const ExecRequest&) -> Word {
    on_a = file_exists(start / "vwswap1.$$$");
    return 0;
  });
  run_external_program("PROG", "");
  EXPECT_EQ(exec_result, EXEC_RAN);
  EXPECT_TRUE(on_a);
  EXPECT_EQ(current_drive(), DRIVE_A);
  EXPECT_FALSE(file_exists(start / "vwswap1.$$$"));
  std::filesystem::current_path(old_directory);
}

// Without a medium and without room for the program: DOS's code 8.
TEST(RunExternalProgram, NoMediumAndNoRoomGivesNotEnoughMemory) {
  RunSetting setting("", {.free_disk = 0, .child_memory = 0xFFFFF});
  write_script(setting.in_start("prog.com"), "exit 0");
  run_external_program("PROG", "");
  EXPECT_EQ(exec_result, EXEC_NO_MEMORY);
  EXPECT_EQ(exec_count(), 0);
  EXPECT_FALSE(file_exists(setting.in_c("vwswap1.$$$")));
}

struct TooLongCase {
  const char* name;
  std::size_t directory_length;  // of a PATH directory that holds the program, 0: none
  std::size_t name_length;       // of the program's name in the current directory, 0: none
  std::int64_t free_disk;        // 0: no swap file, the run is resident
  Word result;                   // a name that just fits runs
};

// A found name over 80 characters, a swapped path over 63 and a resident
// one over 79 are refused, never cut; one that just fits its field runs.
TEST(RunExternalProgram, NamesLongerThanTheirFieldsAreRefused) {
  const TooLongCase cases[] = {
      {"found on the PATH, 81 or more", 90, 0, -1, EXEC_TOO_LONG},
      {"found on the PATH, 79, resident", 74, 0, 0, EXEC_RAN},
      {"as passed, swapped, 64", 0, 64, -1, EXEC_TOO_LONG},
      {"as passed, swapped, 63", 0, 63, -1, EXEC_RAN},
      {"as passed, resident, 80", 0, 80, 0, EXEC_TOO_LONG},
      {"as passed, resident, 79", 0, 79, 0, EXEC_RAN},
  };
  for (const TooLongCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir deep;
    std::string directory = deep.path();
    if (c.directory_length) {
      directory += "/" + std::string(c.directory_length - directory.size() - 1, 'd');
      std::filesystem::create_directories(directory);
      write_script(directory + "/tool", "exit 0");
    }
    // A child need small enough for a resident run.
    RunSetting setting(directory, {.free_disk = c.free_disk, .child_memory = 4096});
    std::string name = c.name_length ? std::string(c.name_length - 4, 'T') + ".COM" : "TOOL";
    if (c.name_length) write_script(setting.in_start(name), "exit 0");
    run_external_program(String(name), "");
    EXPECT_EQ(exec_result, c.result);
    EXPECT_EQ(exec_count(), c.result == EXEC_RAN ? 1 : 0);
    // Run whole: the name as passed, or the PATH directory, "\" and TOOL.
    std::size_t whole = c.name_length ? c.name_length : c.directory_length + 5;
    if (c.result == EXEC_RAN) {
      EXPECT_EQ(last_exec_request().dos_path.size(), whole);
    }
    EXPECT_FALSE(swap_file_in_use);
    EXPECT_FALSE(file_exists(setting.in_c("vwswap1.$$$")));
  }
}

}  // namespace
