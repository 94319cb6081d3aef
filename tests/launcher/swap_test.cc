// The swap medium: EMS when it is allowed, granted and reachable through a
// page frame, else a hidden swap file only where the drive has more room
// than the swap takes and the name is free; the release, and the exit
// procedure that lets no medium outlive the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "launcher/swap.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/image.h"
#include "platform/interrupts.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

constexpr const char* SWAP_NAME = "C:\\vwswap1.$$$";
constexpr LongInt BUILT_IN_SWAP_SIZE = 537618;

TEST(SwapSize, IsTheDistanceFromTheSwapAreaToTheEndPointer) {
  struct Case {
    FarPointer p, q;
    LongInt distance;
  };
  const Case cases[] = {
      {{0x1000, 0x0010}, {0x1001, 0x0000}, 0},
      {{0x2000, 0x0000}, {0x1000, 0xFFFF}, 1},
      {{0x1000, 0x0000}, {0x2000, 0x0000}, -0x10000},
      {{0xFFFF, 0xFFFF}, {0x0000, 0x0000}, 0x10FFEF},
  };
  for (const Case& c : cases) EXPECT_EQ(compute_pointer_distance(c.p, c.q), c.distance);
  TempDir c_drive;
  fresh_launcher(c_drive.path());
  EXPECT_EQ(compute_pointer_distance(heap_ptr, SWAP_AREA_START), BUILT_IN_SWAP_SIZE)
      << "the layout of the built-in program with an empty heap";
}

// With EMS granted the name is not used and no file is made.
TEST(PrepareSwap, TakesEmsPagesRoundedUpWhenTheDriverGrantsThem) {
  struct Case {
    std::uint32_t size;
    Word pages;
  };
  const Case cases[] = {{16384, 1}, {16385, 2}, {1, 1}, {537618, 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir c_drive;
    fresh_launcher(c_drive.path(), {.ems_pages = 40});
    ASSERT_TRUE(prepare_swap(swap_end(c.size), SWAP_NAME));
    EXPECT_TRUE(ems_in_use);
    EXPECT_FALSE(swap_file_in_use);
    EXPECT_EQ(swap_size, static_cast<LongInt>(c.size));
    EXPECT_EQ(ems_allocated_pages(), c.pages);
    EXPECT_EQ(ems_frame_segment, EMS_FRAME_SEGMENT);
    EXPECT_FALSE(file_exists(c_drive / "vwswap1.$$$"));
    release_swap_medium();
    EXPECT_FALSE(ems_in_use);
    EXPECT_EQ(ems_allocated_pages(), 0);
    EXPECT_EQ(ems_open_handles(), 0);
  }
}

struct FallbackCase {
  const char* name;
  Word ems_pages;
  bool allowed;
  bool no_frame;
};

// Every way EMS is not had ends with the swap file, and no pages held.
TEST(PrepareSwap, FallsBackToTheSwapFileWithoutUsableEms) {
  const FallbackCase cases[] = {
      {"no driver", 0, true, false},
      {"too few pages", 32, true, false},
      {"EMS not allowed", 40, false, false},
      {"pages but no page frame", 40, true, true},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir c_drive;
    fresh_launcher(c_drive.path(), {.ems_pages = c.ems_pages});
    ems_allowed = c.allowed;
    if (c.no_frame) set_ems_fault_hook(fail_nth_ems_call(0x41, 1, EMS_SOFTWARE_FAULT));
    ASSERT_TRUE(prepare_swap(heap_ptr, SWAP_NAME));
    EXPECT_FALSE(ems_in_use);
    EXPECT_TRUE(swap_file_in_use);
    EXPECT_EQ(ems_allocated_pages(), 0);
    EXPECT_EQ(ems_open_handles(), 0);
    std::string host = c_drive / "vwswap1.$$$";
    ASSERT_TRUE(file_exists(host));
    EXPECT_TRUE(read_file_bytes(host).empty());
    struct stat info {};
    ASSERT_EQ(stat(host.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u) << "the swap file is the owner's only";
    EXPECT_EQ(swap_file_name, String(SWAP_NAME) + char_to_string(0));
    if (!c.allowed) {
      EXPECT_EQ(logged_calls(0x67, 0x43), 0) << "EMS is not even tried";
    }
    release_swap_medium();
    EXPECT_FALSE(swap_file_in_use);
    EXPECT_FALSE(file_exists(host)) << "closed and deleted";
  }
}

struct SpaceCase {
  const char* name;
  std::int64_t free_disk;
  bool taken;
};

// The drive must have strictly more room than the swap takes.
TEST(PrepareSwap, TheSwapFileNeedsMoreFreeSpaceThanTheSwap) {
  constexpr std::uint32_t SIZE = 512 * 1000;
  const SpaceCase cases[] = {
      {"exactly the swap size", SIZE, false},
      {"one sector more", SIZE + 512, true},
      {"less", SIZE - 512, false},
      {"none", 0, false},
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir c_drive;
    fresh_launcher(c_drive.path(), {.free_disk = c.free_disk});
    EXPECT_EQ(prepare_swap(swap_end(SIZE), SWAP_NAME), c.taken);
    EXPECT_EQ(swap_file_in_use, c.taken);
    EXPECT_EQ(file_exists(c_drive / "vwswap1.$$$"), c.taken);
    release_swap_medium();
  }
}

struct NameCase {
  const char* name;
  bool taken;
  int free_space_calls;  // for drive C (3)
};

// The drive letter of the name, upper-cased, or the current drive's.
TEST(PrepareSwap, TestsTheFreeSpaceOfTheNamedDrive) {
  const NameCase cases[] = {
      {"C:\\vwswap1.$$$", true, 1},
      {"c:\\vwswap1.$$$", true, 1},
      {"B:\\vwswap1.$$$", false, 0},  // an invalid drive
      {"", false, 0},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir c_drive;
    fresh_launcher(c_drive.path());
    EXPECT_EQ(prepare_swap(heap_ptr, c.name), c.taken);
    int drive_c_calls = 0;
    for (const InterruptCall& call : interrupt_log())
      if (call.number == 0x21 && call.before.ah() == 0x36 && call.before.dl() == 3) ++drive_c_calls;
    EXPECT_EQ(drive_c_calls, c.free_space_calls);
    EXPECT_EQ(file_exists(c_drive / "vwswap1.$$$"), c.taken);
    release_swap_medium();
  }
}

// A name without a drive tests the current drive, asked from DOS.
TEST(PrepareSwap, ANameWithoutADriveTestsTheCurrentDrive) {
  TempDir c_drive;
  fresh_launcher(c_drive.path(), {.free_disk = 0});
  EXPECT_FALSE(prepare_swap(heap_ptr, "vwswap1.$$$"));
  EXPECT_EQ(logged_calls(0x21, 0x19), 1);
  ASSERT_EQ(logged_calls(0x21, 0x36), 1);
  for (const InterruptCall& call : interrupt_log())
    if (call.number == 0x21 && call.before.ah() == 0x36) {
      EXPECT_EQ(call.before.dl(), current_drive() + 1);
    }
}

// An existing file under the name is never emptied: no medium instead.
TEST(PrepareSwap, CreatesOnlyUnderAFreeName) {
  TempDir c_drive;
  fresh_launcher(c_drive.path());
  write_file(c_drive / "vwswap1.$$$", "another viewer's swap");
  EXPECT_FALSE(prepare_swap(heap_ptr, SWAP_NAME));
  EXPECT_FALSE(swap_file_in_use);
  std::vector<Byte> kept = read_file_bytes(c_drive / "vwswap1.$$$");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "another viewer's swap");
}

TEST(PrepareSwap, RefusedCreateOrNothingToSwapHoldsNothing) {
  TempDir c_drive;
  fresh_launcher(c_drive.path());
  EXPECT_FALSE(prepare_swap(heap_ptr, "C:\\NO\\SUCH\\DIR\\vwswap1.$$$"));
  EXPECT_FALSE(swap_file_in_use);
  set_dos_fault_hook(fail_nth_dos_call(0x5B, -1, 1, DOS_ACCESS_DENIED));
  EXPECT_FALSE(prepare_swap(heap_ptr, SWAP_NAME));
  EXPECT_FALSE(swap_file_in_use);
  set_dos_fault_hook({});
  EXPECT_FALSE(file_exists(c_drive / "vwswap1.$$$"));

  clear_interrupt_log();
  EXPECT_FALSE(prepare_swap(SWAP_AREA_START, SWAP_NAME));
  EXPECT_EQ(swap_size, 0);
  EXPECT_FALSE(prepare_swap({SWAP_AREA_START.segment, 0}, SWAP_NAME));
  EXPECT_LT(swap_size, 0);
  EXPECT_TRUE(interrupt_log().empty()) << "nothing is asked of DOS or the driver";
}

// The second prepare changes nothing, swap_size included.
TEST(PrepareSwap, ASecondPrepareWhileAMediumIsHeldIsRefused) {
  for (Word pages : {Word{40}, Word{0}}) {
    SCOPED_TRACE(pages);
    TempDir c_drive;
    fresh_launcher(c_drive.path(), {.ems_pages = pages});
    ASSERT_TRUE(prepare_swap(heap_ptr, SWAP_NAME));
    Word handle = ems_handle;
    Word file = swap_file_handle;
    clear_interrupt_log();
    EXPECT_FALSE(prepare_swap(swap_end(100), "C:\\vwswap2.$$$"));
    EXPECT_TRUE(interrupt_log().empty());
    EXPECT_EQ(swap_size, BUILT_IN_SWAP_SIZE);
    EXPECT_EQ(ems_in_use, pages != 0);
    EXPECT_EQ(swap_file_in_use, pages == 0);
    EXPECT_EQ(ems_handle, handle);
    EXPECT_EQ(swap_file_handle, file);
    EXPECT_FALSE(file_exists(c_drive / "vwswap2.$$$"));
    release_swap_medium();
  }
}

TEST(ReleaseSwapMedium, WithNothingHeldCallsNeitherDosNorTheDriver) {
  TempDir c_drive;
  fresh_launcher(c_drive.path(), {.ems_pages = 40});
  release_swap_medium();
  EXPECT_TRUE(interrupt_log().empty());
}

// The flag is cleared whatever the driver answers.
TEST(ReleaseSwapMedium, ClearsTheFlagEvenWhenTheDriverRefuses) {
  TempDir c_drive;
  fresh_launcher(c_drive.path(), {.ems_pages = 40});
  ASSERT_TRUE(prepare_swap(heap_ptr, SWAP_NAME));
  set_ems_fault_hook(fail_nth_ems_call(0x45, 1, EMS_INVALID_HANDLE));
  release_swap_medium();
  EXPECT_FALSE(ems_in_use);
}

// The swap module's procedure runs first, releases what is held and hands
// on to the procedure it displaced.
TEST(ExitSwapModule, ReleasesWhatIsStillHeldAtProgramEnd) {
  for (Word pages : {Word{40}, Word{0}}) {
    SCOPED_TRACE(pages);
    TempDir c_drive;
    fresh_launcher(c_drive.path(), {.ems_pages = pages});
    exit_trace.clear();
    exit_proc = nullptr;
    RecordingExitProc<'t'>::install();
    init_swap_module();
    ASSERT_TRUE(prepare_swap(heap_ptr, SWAP_NAME));
    EXPECT_EQ(halt_code_of([] { halt_program(0); }), 0);
    EXPECT_EQ(exit_trace, "t");
    EXPECT_FALSE(ems_in_use);
    EXPECT_FALSE(swap_file_in_use);
    EXPECT_EQ(ems_allocated_pages(), 0);
    EXPECT_FALSE(file_exists(c_drive / "vwswap1.$$$"));
  }
}

// Normally nothing is held at the end: the procedure asks nothing of DOS
// or the driver and hands on.
TEST(ExitSwapModule, WithNothingHeldCallsNeitherDosNorTheDriver) {
  TempDir c_drive;
  fresh_launcher(c_drive.path(), {.ems_pages = 40});
  exit_trace.clear();
  exit_proc = nullptr;
  RecordingExitProc<'t'>::install();
  init_swap_module();
  clear_interrupt_log();
  EXPECT_EQ(halt_code_of([] { halt_program(0); }), 0);
  EXPECT_EQ(exit_trace, "t");
  EXPECT_TRUE(interrupt_log().empty());
}

}  // namespace
