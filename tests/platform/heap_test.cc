// The heap: exact give-back, first fit, the full heap and the program's
// memory control block.
#include <gtest/gtest.h>

#include "platform/heap.h"
#include "platform/image.h"
#include "platform/memory.h"
#include "tests/support/halt_catcher.h"
#include "tests/support/pc_test.h"

namespace {

// Tests the heap through heap_allocate and heap_release and judges it by heap_org, heap_ptr and
// heap_end. Blocks are taken upward from heap_org, and the caller passes the size again on
// release, so that holes can merge and heap_ptr can fall back. Every test resets the machine
// first, some with a heap size of their own. Heap errors end the program, so halt_code_of turns
// that end into a code to compare.
MachineProfile with_heap(std::uint32_t bytes) {
  MachineProfile profile;
  profile.heap_bytes = bytes;
  return profile;
}

// Linear addresses are subtracted because different segment and offset pairs can name the same
// byte.
std::uint32_t offset_in_heap(FarPointer p) { return p.linear().value - heap_org.linear().value; }

TEST(HeapTest, StartsEmptyAtTheHeapSegment) {
  fresh_pc(with_heap(65536));
  EXPECT_EQ(heap_org, (FarPointer{HEAP_SEGMENT, 0}));
  EXPECT_EQ(heap_ptr, heap_org);
  EXPECT_EQ(heap_end.linear().value, HEAP_SEGMENT * 16u + 65536u);
  EXPECT_EQ(heap_free_bytes(), 65536);
}

TEST(HeapTest, ReleasingInEitherOrderGivesBackTheStartState) {
  for (bool reverse : {true, false}) {
    fresh_pc();
    LongInt free_at_start = heap_free_bytes();
    const Word sizes[] = {1950, 13, 8};
    FarPointer blocks[3];
    for (int i = 0; i < 3; ++i) blocks[i] = heap_allocate(sizes[i]);
    EXPECT_EQ(offset_in_heap(heap_ptr), 1952u + 16u + 8u) << "sizes round up to 8";
    for (int k = 0; k < 3; ++k) {
      // Forward order frees the lowest block first, so the holes stay below heap_ptr until the
      // last release joins them all.
      int i = reverse ? 2 - k : k;
      heap_release(blocks[i], sizes[i]);
    }
    EXPECT_EQ(heap_ptr, heap_org) << "reverse " << reverse;
    EXPECT_EQ(heap_free_bytes(), free_at_start);
  }
}

TEST(HeapTest, FirstFitReusesTheLowestHoleThatIsLargeEnough) {
  fresh_pc();
  FarPointer a = heap_allocate(16);
  FarPointer b = heap_allocate(32);
  // This block at offset 48 keeps the hole below it from joining the free space at the top.
  heap_allocate(16);
  heap_release(a, 16);
  heap_release(b, 32);  // merges with a: a hole of 48 bytes at the bottom
  // Taking 40 of the 48 bytes leaves 8 at offset 40; the 16 then go to the top at 64, moving
  // heap_ptr to 80, and the last 8 fill the hole.
  EXPECT_EQ(offset_in_heap(heap_allocate(40)), 0u);
  EXPECT_EQ(offset_in_heap(heap_allocate(16)), 64u) << "the 8 bytes left are too small";
  EXPECT_EQ(offset_in_heap(heap_allocate(8)), 40u);
  EXPECT_EQ(offset_in_heap(heap_ptr), 80u);
}

TEST(HeapTest, AFullHeapIsRuntimeError203AfterTheExitChain) {
  fresh_pc(with_heap(64));
  exit_trace.clear();
  RecordingExitProc<'s'>::install();
  heap_allocate(48);
  // Only 16 of the 64 bytes are left, too few for 24.
  std::optional<Word> code = halt_code_of([] { heap_allocate(24); });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(exit_code, 203);
  EXPECT_EQ(exit_trace, "s");
  EXPECT_TRUE(headless().shut_down);
  EXPECT_EQ(headless().plain_output, "Runtime error 203.\n");
}

TEST(HeapTest, MemoryControlBlockCoversTheProgramUpToTheHeapEnd) {
  struct Case {
    std::uint32_t heap_bytes;
    Word end_segment;
    char kind;
  };
  const Case cases[] = {
      {65536, HEAP_SEGMENT + 0x1000, 'M'}, {0x100000, CONVENTIONAL_MEMORY_END_SEGMENT, 'Z'},  // capped at A000:0000
  };
  for (const Case& c : cases) {
    fresh_pc(with_heap(c.heap_bytes));
    EXPECT_EQ(heap_end, (FarPointer{c.end_segment, 0}));
    // The control block is the one paragraph just before the PSP: a kind byte ('M' if another
    // block follows, 'Z' for the last), the owner at 1 and the size in paragraphs at 3.
    FarPointer block{PSP_SEGMENT - 1, 0};
    EXPECT_EQ(read_byte(block), c.kind);
    EXPECT_EQ(read_word(block + 1), PSP_SEGMENT);
    EXPECT_EQ(read_word(block + 3), c.end_segment - PSP_SEGMENT);
    if (c.kind == 'M') {
      FarPointer free_block{c.end_segment, 0};
      EXPECT_EQ(read_byte(free_block), 'Z');
      EXPECT_EQ(read_word(free_block + 1), 0);
      // One paragraph is taken off for the free block's own header.
      EXPECT_EQ(read_word(free_block + 3), CONVENTIONAL_MEMORY_END_SEGMENT - c.end_segment - 1);
    }
  }
}

TEST(HeapTest, ReleasingWhatWasNeverAllocatedIsRuntimeError204) {
  fresh_pc();
  // Static so that the lambda below, which captures nothing, can use it.
  static FarPointer a;
  a = heap_allocate(16);
  heap_allocate(16);
  heap_release(a, 16);
  EXPECT_EQ(halt_code_of([] { heap_release(a, 16); }), 204) << "released twice";
  EXPECT_EQ(halt_code_of([] { heap_release(heap_ptr, 8); }), 204) << "above the used heap";
}

}  // namespace
