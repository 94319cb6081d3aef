// The swapped run: the swapped area out on the medium, its memory lent and
// overwritten while the program runs, every byte back afterwards and the
// memory control blocks whole; each failure with its result, or the
// process ended with its exit code and no exit procedure run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/exec_swap.h"
#include "launcher/swap.h"
#include "platform/dos.h"
#include "platform/dos_runtime.h"
#include "platform/ems.h"
#include "platform/exec.h"
#include "platform/heap.h"
#include "platform/image.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/memory_blocks.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

constexpr const char* SWAP_NAME = "C:\\vwswap1.$$$";
constexpr const char* PROGRAM = "C:\\PROG.COM";

enum class Medium { file, ems };

// A machine with drive C: on a directory of the test, a probe program on
// it, and the swapped area of size bytes in the pattern, prepared.
struct SwapRun {
  TempDir c_drive;
  FarPointer end;
  Word block_size = 0;

  SwapRun(Medium medium, std::uint32_t size, std::uint32_t child_memory = 65536) {
    fresh_launcher(c_drive.path(), {.ems_pages = Word(medium == Medium::ems ? 40 : 0), .child_memory = child_memory});
    write_script(c_drive / "PROG.COM", "exit 0");
    end = swap_end(size);
    block_size = memory_block_size(PSP_SEGMENT);
    EXPECT_TRUE(prepare_swap(end, SWAP_NAME));
    // After the prepare, which keeps the swap file's name in the data segment.
    fill_swapped_area(end);
    EXPECT_EQ(ems_in_use, medium == Medium::ems);
    clear_interrupt_log();
  }
  std::string swap_file() const { return c_drive / "vwswap1.$$$"; }
};

// The bytes of the swapped area in the pattern, from a distance on.
std::vector<Byte> pattern_bytes(std::uint32_t from, std::uint32_t count) {
  std::vector<Byte> bytes(count);
  for (std::uint32_t i = 0; i < count; ++i) bytes[i] = swap_pattern(from + i);
  return bytes;
}

struct SizeCase {
  Medium medium;
  std::uint32_t size;
  int chunks;
};

// While the program runs the medium holds the true copy and the lent memory
// holds something else; afterwards every byte is back, twice over.
TEST(ExecWithSwap, TheSwappedAreaGoesOutAndComesBackWhole) {
  const SizeCase cases[] = {
      {Medium::file, 537618, 17}, {Medium::file, 100001, 4}, {Medium::file, 65536, 2},
      {Medium::ems, 537618, 33},  {Medium::ems, 100001, 7},  {Medium::ems, 49152, 3},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.medium == Medium::ems ? "EMS " : "file ") << c.size);
    SwapRun run(c.medium, c.size);
    for (int pass = 1; pass <= 2; ++pass) {
      SCOPED_TRACE(pass);
      bool looked = false;
      set_exec_hook([&](const ExecRequest& request) -> Word {
        looked = true;
        if (c.medium == Medium::file) {
          EXPECT_EQ(read_file_bytes(run.swap_file()), pattern_bytes(0, c.size));
        } else {
          for (int k = 0; k < c.chunks; ++k) {
            auto page = ems_page_contents(ems_handle, static_cast<Word>(k));
            EXPECT_TRUE(page.has_value());
            if (!page) continue;
            std::uint32_t n = std::min<std::uint32_t>(16384, c.size - k * 16384u);
            page->resize(n);
            EXPECT_EQ(*page, pattern_bytes(k * 16384u, n)) << "page " << k;
          }
        }
        EXPECT_GT(pattern_mismatches(run.end), c.size * 9 / 10) << "the lent memory is overwritten";
        EXPECT_EQ(address_space()[request.block * 16u + 100], lent_memory_pattern(100));
        EXPECT_EQ(memory_block_size(PSP_SEGMENT), RESIDENT_PARAGRAPHS);
        return 0;
      });
      clear_interrupt_log();
      EXPECT_EQ(exec_with_swap(PROGRAM, ""), EXEC_RAN);
      EXPECT_TRUE(looked);
      EXPECT_EQ(pattern_mismatches(run.end), 0u);
      EXPECT_TRUE(memory_chain_intact());
      EXPECT_EQ(memory_block_size(PSP_SEGMENT), run.block_size);
      EXPECT_EQ(stack_registers, StackRegisters{}) << "the caller's stack is back";
      if (c.medium == Medium::file) {
        EXPECT_EQ(logged_calls(0x21, 0x40), c.chunks);
        EXPECT_EQ(logged_calls(0x21, 0x3F), c.chunks);
        for (const InterruptCall& call : interrupt_log())
          if (call.number == 0x21 && (call.before.ah() == 0x3F || call.before.ah() == 0x40)) {
            EXPECT_GT(call.before.cx, 0) << "no empty chunk";
            EXPECT_LE(call.before.cx, 32768);
          }
        EXPECT_TRUE(swap_file_in_use) << "the medium stays held";
      } else {
        EXPECT_EQ(logged_calls(0x67, 0x44, 0), 2 * c.chunks);
        EXPECT_EQ(logged_calls(0x67, 0x47), 2);
        EXPECT_EQ(logged_calls(0x67, 0x48), 2);
        EXPECT_TRUE(ems_in_use);
      }
    }
    release_swap_medium();
    EXPECT_EQ(ems_open_handles(), 0) << "the page maps were restored, so the handle could go";
  }
}

// The EXEC block, path, command tail and FCBs as DOS defines them, written
// out here byte by byte.
TEST(ExecWithSwap, HandsDosTheTailAsPassedWithTwoParsedFcbs) {
  SwapRun run(Medium::file, 4096);
  set_exec_hook([](const ExecRequest&) -> Word { return 0; });
  ASSERT_EQ(exec_with_swap(PROGRAM, "first.txt  b:second.dat rest "), EXEC_RAN);
  EXPECT_EQ(last_exec_request().tail, "first.txt  b:second.dat rest ") << "no blank put in front";
  EXPECT_EQ(last_exec_request().dos_path, PROGRAM);

  auto bytes_at = [](Word field, std::size_t count) {
    std::vector<Byte> bytes(count);
    copy_from_memory(bytes.data(), swap_work_area(field), count);
    return bytes;
  };
  const std::string tail_text = "first.txt  b:second.dat rest ";
  std::vector<Byte> tail{static_cast<Byte>(tail_text.size())};
  tail.insert(tail.end(), tail_text.begin(), tail_text.end());
  tail.push_back(0x0D);
  EXPECT_EQ(bytes_at(SwapWorkArea::COMMAND_TAIL, tail.size()), tail);
  std::vector<Byte> path{'C', ':', '\\', 'P', 'R', 'O', 'G', '.', 'C', 'O', 'M', 0};
  EXPECT_EQ(bytes_at(SwapWorkArea::PROGRAM_PATH, path.size()), path);
  std::vector<Byte> fcb1{0, 'F', 'I', 'R', 'S', 'T', ' ', ' ', ' ', 'T', 'X', 'T'};
  std::vector<Byte> fcb2{2, 'S', 'E', 'C', 'O', 'N', 'D', ' ', ' ', 'D', 'A', 'T'};
  EXPECT_EQ(bytes_at(SwapWorkArea::FCB1, 12), fcb1);
  EXPECT_EQ(bytes_at(SwapWorkArea::FCB2, 12), fcb2);

  Word segment = SWAP_WORK_AREA_ADDRESS.segment;
  Word base = SWAP_WORK_AREA_ADDRESS.offset;
  Word environment = read_word({PSP_SEGMENT, 0x2C});
  auto low = [](Word w) { return static_cast<Byte>(w); };
  auto high = [](Word w) { return static_cast<Byte>(w >> 8); };
  std::vector<Byte> block{low(environment), high(environment)};
  for (Word field : {SwapWorkArea::COMMAND_TAIL, SwapWorkArea::FCB1, SwapWorkArea::FCB2}) {
    Word offset = static_cast<Word>(base + field);
    block.insert(block.end(), {low(offset), high(offset), low(segment), high(segment)});
  }
  EXPECT_EQ(bytes_at(SwapWorkArea::EXEC_BLOCK, 14), block);

  ASSERT_EQ(exec_with_swap(PROGRAM, ""), EXEC_RAN);
  EXPECT_EQ(bytes_at(SwapWorkArea::COMMAND_TAIL, 2), (std::vector<Byte>{0, 0x0D}));
  std::vector<Byte> no_file{0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  EXPECT_EQ(bytes_at(SwapWorkArea::FCB1, 12), no_file);
  EXPECT_EQ(bytes_at(SwapWorkArea::FCB2, 12), no_file);
}

struct LengthCase {
  std::size_t path_length;
  std::size_t tail_length;
  Word result;
};

// A path or tail its field cannot hold is refused before anything moves;
// one that just fits runs.
TEST(ExecWithSwap, APathOrTailTooLongForItsFieldIsNeverCut) {
  const LengthCase cases[] = {{63, 0, EXEC_RAN}, {64, 0, EXEC_TOO_LONG}, {11, 126, EXEC_RAN}, {11, 127, EXEC_TOO_LONG}};
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path_length << "/" << c.tail_length);
    SwapRun run(Medium::file, 4096);
    std::string name = std::string(c.path_length - 7, 'P') + ".COM";
    write_script(run.c_drive / name, "exit 0");
    set_exec_hook([](const ExecRequest&) -> Word { return 0; });
    EXPECT_EQ(exec_with_swap(String("C:\\" + name), String(std::string(c.tail_length, 'a'))), c.result);
    if (c.result == EXEC_TOO_LONG) {
      EXPECT_TRUE(interrupt_log().empty()) << "nothing is swapped out";
      EXPECT_EQ(exec_count(), 0);
    }
    EXPECT_EQ(pattern_mismatches(run.end), 0u);
  }
}

struct FailureCase {
  const char* name;
  Medium medium;
  Byte ah;  // the DOS or EMS function that fails
  int al;
  int nth;
  bool short_transfer;
  Word result;
};

// Up to the shrink nothing is lent, so the run just does not happen; a
// refused EXEC comes back with DOS's code after the copy-back.
TEST(ExecWithSwap, FailuresBeforeTheProgramRunsLeaveMemoryAsItWas) {
  const FailureCase cases[] = {
      {"EMS page not mapped on the way out", Medium::ems, 0x44, 0, 3, false, EXEC_NOT_SWAPPED},
      {"swap file not positioned", Medium::file, 0x42, 0, 1, false, EXEC_NOT_SWAPPED},
      {"a write fails", Medium::file, 0x40, -1, 2, false, EXEC_NOT_SWAPPED},
      {"a write writes less", Medium::file, 0x40, -1, 1, true, EXEC_NOT_SWAPPED},
      {"shrink refused", Medium::file, 0x4A, -1, 1, false, EXEC_NOT_SWAPPED},
      {"EXEC refused", Medium::file, 0x4B, 0, 1, false, DOS_ACCESS_DENIED},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    SwapRun run(c.medium, 100001);
    set_exec_hook([](const ExecRequest&) -> Word { return 0; });
    if (c.medium == Medium::ems)
      set_ems_fault_hook(fail_nth_ems_call(c.ah, c.nth, EMS_LOGICAL_PAGE_RANGE));
    else if (c.short_transfer)
      set_dos_fault_hook(short_nth_transfer(c.ah, c.nth, 100));
    else
      set_dos_fault_hook(
          fail_nth_dos_call(c.ah, c.al, c.nth, c.result == EXEC_NOT_SWAPPED ? DOS_ACCESS_DENIED : c.result));
    EXPECT_EQ(exec_with_swap(PROGRAM, ""), c.result);
    EXPECT_EQ(exec_count(), 0);
    EXPECT_EQ(pattern_mismatches(run.end), 0u);
    EXPECT_TRUE(memory_chain_intact());
    EXPECT_EQ(memory_block_size(PSP_SEGMENT), run.block_size);
    EXPECT_EQ(stack_registers, StackRegisters{});
    set_dos_fault_hook({});
    set_ems_fault_hook({});
    release_swap_medium();
    EXPECT_EQ(ems_open_handles(), 0);
    EXPECT_FALSE(file_exists(run.swap_file()));
  }
}

// DOS's own refusals after the shrink: a program it cannot find, one that
// needs more memory than is free.
TEST(ExecWithSwap, ARefusedExecComesBackWithDosErrorAfterTheCopyBack) {
  struct Case {
    const char* path;
    std::uint32_t child_memory;
    Word result;
  };
  const Case cases[] = {{"C:\\NONE.COM", 65536, DOS_FILE_NOT_FOUND}, {PROGRAM, 0xFFFFF, DOS_NOT_ENOUGH_MEMORY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SwapRun run(Medium::file, 537618, c.child_memory);
    EXPECT_EQ(exec_with_swap(c.path, ""), c.result);
    EXPECT_EQ(exec_count(), 0);
    EXPECT_EQ(logged_calls(0x21, 0x3F), 17) << "the whole area is read back";
    EXPECT_EQ(pattern_mismatches(run.end), 0u);
    EXPECT_EQ(memory_block_size(PSP_SEGMENT), run.block_size);
  }
}

// A program that ends with an error code of its own still ran.
TEST(ExecWithSwap, AProgramsOwnExitCodeIsNotLookedAt) {
  SwapRun run(Medium::file, 4096);
  write_script(run.c_drive / "FAIL.COM", "exit 3");
  EXPECT_EQ(exec_with_swap("C:\\FAIL.COM", ""), EXEC_RAN);
  EXPECT_EQ(exec_count(), 1);
  EXPECT_EQ(pattern_mismatches(run.end), 0u);
}

// Memory that cannot be brought back ends the process at once: no exit
// procedure runs, so the medium stays as it is.
TEST(ExecWithSwap, MemoryThatCannotComeBackEndsTheProcess) {
  const FailureCase cases[] = {
      {"the block cannot grow back", Medium::file, 0x4A, -1, 2, false, EXIT_REGROW_FAILED},
      {"swap file not positioned for the copy-back", Medium::file, 0x42, 0, 2, false, EXIT_SWAP_FILE_RESTORE_FAILED},
      {"a read fails", Medium::file, 0x3F, -1, 3, false, EXIT_SWAP_FILE_RESTORE_FAILED},
      {"a read reads less", Medium::file, 0x3F, -1, 1, true, EXIT_SWAP_FILE_RESTORE_FAILED},
      {"an EMS page not mapped on the way back", Medium::ems, 0x44, 0, 33 + 2, false, EXIT_EMS_RESTORE_FAILED},
      {"the EMS block cannot grow back", Medium::ems, 0x4A, -1, 2, false, EXIT_REGROW_FAILED},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    SwapRun run(c.medium, 537618);
    exit_trace.clear();
    RecordingExitProc<'t'>::install();
    set_exec_hook([](const ExecRequest&) -> Word { return 0; });
    if (c.medium == Medium::ems && c.ah == 0x44)
      set_ems_fault_hook(fail_nth_ems_call(c.ah, c.nth, EMS_LOGICAL_PAGE_RANGE));
    else if (c.short_transfer)
      set_dos_fault_hook(short_nth_transfer(c.ah, c.nth, 10));
    else
      set_dos_fault_hook(fail_nth_dos_call(c.ah, c.al, c.nth, DOS_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(halt_code_of([] { exec_with_swap(PROGRAM, ""); }), c.result);
    EXPECT_EQ(exit_trace, "") << "the exit chain does not run";
    EXPECT_EQ(exec_count(), 1);
    if (c.medium == Medium::file) {
      EXPECT_TRUE(swap_file_in_use);
      EXPECT_TRUE(file_exists(run.swap_file())) << "the swap file stays on its drive";
    } else {
      EXPECT_EQ(ems_allocated_pages(), 33) << "the pages stay allocated";
    }
  }
}

// Without a medium nothing is touched at all.
TEST(ExecWithSwap, WithoutAMediumNothingRuns) {
  TempDir c_drive;
  fresh_launcher(c_drive.path());
  FarPointer end = swap_end(4096);
  fill_swapped_area(end);
  EXPECT_EQ(exec_with_swap(PROGRAM, ""), EXEC_NOT_SWAPPED);
  EXPECT_TRUE(interrupt_log().empty());
  EXPECT_EQ(pattern_mismatches(end), 0u);
}

}  // namespace
