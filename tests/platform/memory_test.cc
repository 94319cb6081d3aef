// Far pointers, the address space's accessors and the video access count.
#include <gtest/gtest.h>

#include <array>

#include "platform/far_pointer.h"
#include "platform/memory.h"
#include "tests/support/pc_test.h"

namespace {

// Offset arithmetic is modulo 64 KiB and leaves the segment alone: FFFEh + 3 is 10001h, of which
// 0001h is kept.
TEST(FarPointerTest, OffsetWrapsInsideItsSegment) {
  FarPointer p{0x1234, 0xFFFE};
  EXPECT_EQ(p + 3, (FarPointer{0x1234, 0x0001}));
  // The sum above left p at FFFEh. FFFEh + 10002h is 20000h, so an increment wider than 16 bits
  // has to be reduced as well.
  p += 0x10002;
  EXPECT_EQ(p, (FarPointer{0x1234, 0x0000}));
  // Both sides are 2233Fh: 12340h + FFFFh, written here with the Fh moved from the offset to the
  // base.
  EXPECT_EQ((FarPointer{0x1234, 0xFFFF}).linear().value, 0x1234Fu + 0xFFF0u);
}

TEST(FarPointerTest, NormalisedKeepsTheLinearAddress) {
  struct Case {
    FarPointer pointer;
    FarPointer expected;
  };
  // Whole paragraphs of the offset move into the segment and the remainder, 0 to Fh, stays: 0123h
  // gives 12h paragraphs and 3.
  const Case cases[] = {
      {{0xB800, 0x0123}, {0xB812, 0x0003}},
      {{0x0000, 0xFFFF}, {0x0FFF, 0x000F}},
      {{0x8BC8, 0x0010}, {0x8BC9, 0x0000}},
      {{0x1000, 0x0000}, {0x1000, 0x0000}},
  };
  for (const Case& c : cases) {
    FarPointer n = normalised(c.pointer);
    EXPECT_EQ(n, c.expected);
    EXPECT_EQ(n.linear(), c.pointer.linear());
  }
}

TEST(MemoryTest, WordAtOffsetFFFFWrapsInsideTheSegment) {
  fresh_pc();
  // The low byte lands at linear 2FFFFh and the high byte back at 20000h, so 30000h has to stay
  // untouched.
  write_word({0x2000, 0xFFFF}, 0xABCD);
  EXPECT_EQ(address_space()[0x2FFFF], 0xCD);
  EXPECT_EQ(address_space()[0x20000], 0xAB);
  EXPECT_EQ(address_space()[0x30000], 0x00);
  EXPECT_EQ(read_word({0x2000, 0xFFFF}), 0xABCD);
}

TEST(MemoryTest, TopOfTheAddressSpaceIsReachable) {
  fresh_pc();
  // FFFF0h + FFFFh is 10FFEFh, past 1 MiB, so the array behind the address space must extend that
  // far and the address must not wrap to low memory.
  write_byte({0xFFFF, 0xFFFF}, 0x5A);
  EXPECT_EQ(address_space()[0x10FFEF], 0x5A);
}

TEST(MemoryTest, OverlappingMovesCopyAsThroughABuffer) {
  // Each direction defeats one naive loop: shifted up by one, an ascending copy would overwrite
  // source bytes before reading them; shifted down by one, a descending copy would.
  for (int shift : {1, -1}) {
    fresh_pc();
    const std::array<Byte, 6> pattern{1, 2, 3, 4, 5, 6};
    FarPointer base{0x3000, 0x0010};
    copy_to_memory(base, pattern.data(), pattern.size());
    FarPointer dest{0x3000, static_cast<Word>(0x0010 + shift)};
    memory_move(base, dest, 6);
    std::array<Byte, 6> moved{};
    copy_from_memory(moved.data(), dest, moved.size());
    EXPECT_EQ(moved, pattern) << "shift " << shift;
  }
}

TEST(MemoryTest, FillStopsAtCount) {
  fresh_pc();
  memory_fill({0x3000, 0}, 3, 0xEE);
  EXPECT_EQ(read_byte({0x3000, 2}), 0xEE);
  EXPECT_EQ(read_byte({0x3000, 3}), 0x00);
}

TEST(MemoryTest, VideoAccessesAreCountedOncePerByteOrWord) {
  struct Case {
    const char* what;
    void (*access)();
    std::uint64_t counted;
  };
  // The counted window is A0000h to BFFFFh. The word at 9FFFFh counts once because its second byte
  // falls on A0000h, while a fill counts each byte.
  const Case cases[] = {
      {"word into B800",
       [] {
         write_word({0xB800, 0}, 0x0741);
       },
       1},
      {"byte read at A000",
       [] {
         read_byte({0xA000, 0});
       },
       1},
      {"byte below A000",
       [] {
         write_byte({0x9FFF, 0x000F}, 1);
       },
       0},
      {"word straddling A0000",
       [] {
         write_word({0x9FFF, 0x000F}, 1);
       },
       1},
      {"byte above BFFFF",
       [] {
         write_byte({0xC000, 0}, 1);
       },
       0},
      {"fill of four bytes",
       [] {
         memory_fill({0xB000, 0}, 4, 0);
       },
       4},
  };
  for (const Case& c : cases) {
    // The expected counts are absolute, so every access needs a machine whose count starts at
    // zero.
    fresh_pc();
    c.access();
    EXPECT_EQ(video_access_count(), c.counted) << c.what;
  }
}

}  // namespace
