// EXEC as a host process: the tail's words as literal arguments, the
// environment and directory it runs with, no inherited handles, the errors
// of a program that cannot run, the memory it is lent, the terminal handed
// over, and a request to end passed on to it.
#include "platform/exec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "platform/dos.h"
#include "platform/dos_runtime.h"
#include "platform/front_end.h"
#include "platform/image.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/memory_blocks.h"
#include "tests/platform/dos_fixture.h"
#include "tests/support/headless_front_end.h"
#include "tests/support/pc_test.h"

namespace {

// A machine where a program fits beside the resident system.
MachineProfile small_child() {
  MachineProfile profile;
  profile.child_memory = 4096;
  return profile;
}

// The program's lines of output, from the file it wrote.
std::string output_of(const DosMachine& machine) { return read_file(machine.c_root / "out"); }

TEST(Exec, TheTailsWordsArriveLiterallyWithNoShellBetween) {
  DosMachine machine(small_child());
  write_script(machine.c_root / "args.sh",
               "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " + (machine.c_root / "out"));
  exec_program("C:\\ARGS.SH", "a  $HOME ; $(id) `id` \"q\" *");
  EXPECT_EQ(last_system_error, DOS_OK);
  EXPECT_EQ(output_of(machine), "[a]\n[$HOME]\n[;]\n[$(id)]\n[`id`]\n[\"q\"]\n[*]\n");
  EXPECT_EQ(last_exec_request().host_path, machine.c_root / "args.sh") << "run by its real name";
}

TEST(Exec, ItRunsInTheCurrentDirectoryWithTheHostEnvironment) {
  DosMachine machine(small_child());
  setenv("BOOKVIEW_EXEC_TEST", "one two", 1);
  write_script(machine.c_root / "env.sh",
               "pwd > " + (machine.c_root / "out") + "; echo \"$BOOKVIEW_EXEC_TEST\" >> " + (machine.c_root / "out"));
  exec_program("C:\\env.sh", "");
  EXPECT_EQ(last_system_error, DOS_OK);
  char real[PATH_MAX];
  ASSERT_NE(realpath(machine.a_root.path().c_str(), real), nullptr);
  EXPECT_EQ(output_of(machine), std::string(real) + "\none two\n");
  unsetenv("BOOKVIEW_EXEC_TEST");
}

TEST(Exec, NoOpenFileOfTheSystemReachesTheProgram) {
  DosMachine machine(small_child());
  write_file(machine.c_root / "held", "x");
  CpuRegisters opened = dos_call(0x3D02, "C:\\held");
  ASSERT_FALSE(carry(opened));
  write_script(machine.c_root / "fds.sh",
               "for f in /proc/$$/fd/*; do readlink \"$f\"; done > " + (machine.c_root / "out"));
  exec_program("C:\\FDS.SH", "");
  EXPECT_EQ(last_system_error, DOS_OK);
  std::string listing = output_of(machine);
  EXPECT_EQ(listing.find(machine.c_root / "held"), std::string::npos) << listing;
  EXPECT_FALSE(listing.empty());
}

// Each way a program cannot run is its DOS error, and nothing ran.
TEST(Exec, AProgramThatCannotRunIsItsDosError) {
  DosMachine machine(small_child());
  mkdir((machine.c_root / "DIR").c_str(), 0755);
  write_file(machine.c_root / "plain", "echo never\n");
  chmod((machine.c_root / "plain").c_str(), 0644);
  write_file(machine.c_root / "junk", std::string("\x7f\x01\x02garbage", 10));
  chmod((machine.c_root / "junk").c_str(), 0755);
  ASSERT_EQ(mkfifo((machine.c_root / "fifo").c_str(), 0700), 0);
  struct Case {
    std::string path;
    std::string tail;
    Word error;
    int started;  // processes started (an exec that fails in the process counts)
  };
  const Case cases[] = {
      {"C:\\NONE.COM", "", DOS_FILE_NOT_FOUND, 0},
      {"C:\\NODIR\\NONE.COM", "", DOS_PATH_NOT_FOUND, 0},
      {"Q:\\NONE.COM", "", DOS_PATH_NOT_FOUND, 0},
      {"C:\\DIR", "", DOS_ACCESS_DENIED, 0},
      {"C:\\FIFO", "", DOS_ACCESS_DENIED, 0},
      {"C:\\PLAIN", "", DOS_ACCESS_DENIED, 1},
      {"C:\\JUNK", "", DOS_BAD_FORMAT, 1},
      {"C:\\" + std::string(77, 'P'), "", DOS_PATH_NOT_FOUND, 0},  // 80 characters: never cut
      {"C:\\PLAIN", std::string(127, 'x'), DOS_BAD_FORMAT, 0},     // 127 characters: never cut
  };
  for (const Case& c : cases) {
    int before = exec_count();
    exec_program(String(c.path), String(c.tail));
    EXPECT_EQ(last_system_error, c.error) << c.path;
    EXPECT_EQ(exec_count() - before, c.started) << c.path;
    EXPECT_TRUE(memory_chain_intact()) << c.path;
  }
  EXPECT_EQ(headless().release_count, 2) << "the terminal is handed over only for a process";
  EXPECT_FALSE(headless().released);
}

// INT 21h itself: a path without its zero within 128 bytes, and
// subfunctions other than load and run.
TEST(Exec, TheDosCallRefusesAnEndlessPathAndOtherSubfunctions) {
  DosMachine machine(small_child());
  memory_fill(NAME_AREA, 200, 'A');
  CpuRegisters regs;
  regs.ax = 0x4B00;
  regs.ds = NAME_AREA.segment;
  regs.dx = NAME_AREA.offset;
  regs.es = BUFFER_AREA.segment;
  regs.bx = BUFFER_AREA.offset;
  call_dos(regs);
  EXPECT_TRUE(carry(regs));
  EXPECT_EQ(regs.ax, DOS_PATH_NOT_FOUND);
  write_script(machine.c_root / "p.sh", "exit 0");
  CpuRegisters overlay = dos_call(0x4B03, "C:\\P.SH");
  EXPECT_TRUE(carry(overlay));
  EXPECT_EQ(overlay.ax, DOS_INVALID_FUNCTION);
  EXPECT_EQ(exec_count(), 0);
}

TEST(Exec, AProgramThatNeedsMoreThanIsFreeIsError8) {
  MachineProfile profile;
  profile.child_memory = 65536;  // the 64 KiB heap leaves about 17 KiB free
  DosMachine machine(profile);
  write_script(machine.c_root / "p.sh", "touch " + (machine.c_root / "out"));
  exec_program("C:\\P.SH", "");
  EXPECT_EQ(last_system_error, DOS_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(exec_count(), 0);
  EXPECT_FALSE(std::ifstream(machine.c_root / "out").good());
  EXPECT_EQ(headless().release_count, 0);
}

// What the program gets is overwritten while it runs and is free again after.
TEST(Exec, TheLentMemoryHoldsThePatternWhileTheProgramRuns) {
  DosMachine machine(small_child());
  write_script(machine.c_root / "p.sh", "exit 3");
  Word free_before = largest_free_paragraphs();
  bool ran = false;
  set_exec_hook([&](const ExecRequest& request) -> Word {
    ran = true;
    EXPECT_EQ(request.lent_bytes, free_before * 16u);
    const Byte* lent = address_space() + request.block * 16u;
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < request.lent_bytes; ++i) wrong += lent[i] != lent_memory_pattern(i);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(largest_free_paragraphs(), 0);
    EXPECT_EQ(request.arguments, (std::vector<std::string>{"-x", "y"}));
    EXPECT_EQ(request.tail, " -x  y");
    return 0;
  });
  exec_program("C:\\P.SH", " -x  y");
  EXPECT_TRUE(ran);
  EXPECT_EQ(last_system_error, DOS_OK);
  EXPECT_EQ(largest_free_paragraphs(), free_before);
  EXPECT_TRUE(memory_chain_intact());
}

// The pattern has no period that a 16 KiB page or 32 KiB chunk could hide.
TEST(Exec, TheLentPatternDoesNotRepeatByPageOrChunk) {
  for (std::uint32_t period : {16384u, 32768u, 65536u}) {
    std::uint32_t same = 0;
    for (std::uint32_t i = 0; i < 4096; ++i) same += lent_memory_pattern(i) == lent_memory_pattern(i + period);
    EXPECT_LT(same, 64u) << period;
  }
}

// A program's own exit code is not looked at; the terminal comes back.
TEST(Exec, AProgramThatFailsStillRanAndTheTerminalComesBack) {
  DosMachine machine(small_child());
  write_script(machine.c_root / "fail.sh", "exit 7");
  exec_program("C:\\FAIL.SH", "");
  EXPECT_EQ(last_system_error, DOS_OK);
  EXPECT_EQ(headless().release_count, 1);
  EXPECT_FALSE(headless().released);
}

// A front end on which SIGTERM has come once a file exists.
class TerminatedWhenReady : public HeadlessFrontEnd {
 public:
  explicit TerminatedWhenReady(std::string ready) : ready_(std::move(ready)) {}
  int pending_terminate_signal() override { return access(ready_.c_str(), F_OK) == 0 ? SIGTERM : 0; }

 private:
  std::string ready_;
};

// SIGTERM for the system while the program runs goes on to the program;
// the call returns once it has ended.
TEST(Exec, ARequestToEndIsPassedOnToTheProgram) {
  DosMachine machine(small_child());
  install_front_end(std::make_unique<TerminatedWhenReady>(machine.c_root / "ready"));
  write_script(machine.c_root / "wait.sh", "trap 'kill $!; echo ended > " + (machine.c_root / "out") +
                                               "; exit 0' TERM; sleep 100 & touch " + (machine.c_root / "ready") +
                                               "; wait");
  exec_program("C:\\WAIT.SH", "");
  EXPECT_EQ(last_system_error, DOS_OK);
  EXPECT_EQ(output_of(machine), "ended\n");
}

}  // namespace
