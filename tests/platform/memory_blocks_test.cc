// The memory control block chain: the loader's chain, resizing as the
// swapped run does it, the largest block for a program, and damage found.
#include "platform/memory_blocks.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/heap.h"
#include "platform/image.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "tests/support/pc_test.h"

namespace {

struct Block {
  Byte mark;
  Word owner;
  Word size;
  constexpr bool operator==(const Block&) const = default;
};

Block block_at(Word mcb) { return {read_byte({mcb, 0}), read_word({mcb, 1}), read_word({mcb, 3})}; }

// The 64 KiB heap's machine: the program ends at 9BC8h.
constexpr Word PROGRAM_END = HEAP_SEGMENT + 0x1000;

CpuRegisters resize(Word paragraphs) {
  CpuRegisters regs;
  regs.ax = 0x4A00;
  regs.es = PSP_SEGMENT;
  regs.bx = paragraphs;
  call_dos(regs);
  return regs;
}

TEST(MemoryBlocks, TheLoadersChainRunsFromTheEnvironmentToA000) {
  fresh_pc();
  EXPECT_EQ(block_at(0x077E), (Block{'M', PSP_SEGMENT, 0x80}));
  EXPECT_EQ(block_at(0x07FF), (Block{'M', PSP_SEGMENT, PROGRAM_END - PSP_SEGMENT}));
  EXPECT_EQ(block_at(PROGRAM_END), (Block{'Z', 0, 0xA000 - PROGRAM_END - 1}));
  EXPECT_TRUE(memory_chain_intact());
  EXPECT_EQ(largest_free_paragraphs(), 0xA000 - PROGRAM_END - 1);
}

// Shrunk to the resident part, the rest is one free block; grown back, the
// chain is what it was, for a second run as for the first.
TEST(MemoryBlocks, ShrinkAndGrowBackAsASwappedRunDoes) {
  fresh_pc();
  const Word whole = PROGRAM_END - PSP_SEGMENT;
  for (int run = 1; run <= 2; ++run) {
    CpuRegisters shrunk = resize(RESIDENT_PARAGRAPHS);
    EXPECT_FALSE(shrunk.flags & FLAG_CARRY) << run;
    EXPECT_EQ(block_at(0x07FF), (Block{'M', PSP_SEGMENT, RESIDENT_PARAGRAPHS}));
    EXPECT_EQ(block_at(PSP_SEGMENT + RESIDENT_PARAGRAPHS), (Block{'Z', 0, 0xA000 - 0x0887 - 1}));
    EXPECT_EQ(largest_free_paragraphs(), 0xA000 - 0x0887 - 1);
    CpuRegisters grown = resize(whole);
    EXPECT_FALSE(grown.flags & FLAG_CARRY) << run;
    EXPECT_EQ(block_at(0x07FF), (Block{'M', PSP_SEGMENT, whole}));
    EXPECT_EQ(block_at(PROGRAM_END), (Block{'Z', 0, 0xA000 - PROGRAM_END - 1}));
    EXPECT_TRUE(memory_chain_intact());
  }
}

TEST(MemoryBlocks, ResizeRefusals) {
  fresh_pc();
  CpuRegisters too_big = resize(0xA000 - PSP_SEGMENT + 1);
  EXPECT_TRUE(too_big.flags & FLAG_CARRY);
  EXPECT_EQ(too_big.ax, DOS_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(too_big.bx, 0xA000 - PSP_SEGMENT) << "the most it could have: up to A000 with the free block's header";
  EXPECT_EQ(block_at(0x07FF).size, PROGRAM_END - PSP_SEGMENT) << "unchanged";

  CpuRegisters not_a_block;
  not_a_block.ax = 0x4A00;
  not_a_block.es = 0x1234;
  not_a_block.bx = 1;
  call_dos(not_a_block);
  EXPECT_EQ(not_a_block.ax, DOS_INVALID_BLOCK);

  write_byte({PROGRAM_END, 0}, 0x00);  // a program wrote over the free block's header
  EXPECT_FALSE(memory_chain_intact());
  EXPECT_EQ(resize(RESIDENT_PARAGRAPHS).ax, DOS_ARENA_TRASHED);
  EXPECT_EQ(largest_free_paragraphs(), 0);
}

// A program gets the largest free block; given back, it joins its free neighbours.
TEST(MemoryBlocks, TheLargestBlockGoesToAProgramAndComesBack) {
  fresh_pc();
  resize(RESIDENT_PARAGRAPHS);
  Word block = 0;
  Word paragraphs = 0;
  EXPECT_EQ(allocate_largest_block(block, paragraphs), DOS_OK);
  EXPECT_EQ(block, PSP_SEGMENT + RESIDENT_PARAGRAPHS + 1);
  EXPECT_EQ(paragraphs, 0xA000 - 0x0887 - 1);
  EXPECT_EQ(block_at(block - 1).owner, block) << "the program's PSP owns it";
  EXPECT_EQ(largest_free_paragraphs(), 0);
  EXPECT_EQ(allocate_largest_block(block, paragraphs), DOS_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(free_memory_block(PSP_SEGMENT + RESIDENT_PARAGRAPHS + 1), DOS_OK);
  EXPECT_EQ(largest_free_paragraphs(), 0xA000 - 0x0887 - 1);
  EXPECT_TRUE(memory_chain_intact());
}

TEST(MemoryBlocks, AHeapUpToA000LeavesNoFreeBlock) {
  MachineProfile profile;
  profile.heap_bytes = 0x100000;
  fresh_pc(profile);
  EXPECT_EQ(block_at(0x07FF), (Block{'Z', PSP_SEGMENT, 0xA000 - PSP_SEGMENT}));
  EXPECT_EQ(largest_free_paragraphs(), 0);
  EXPECT_TRUE(memory_chain_intact());
}

}  // namespace
