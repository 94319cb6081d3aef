// DOS memory blocks: the chain of memory control blocks in simulated
// memory. Every operation walks the chain as it stands, so a block that a
// program overwrote is found out (error 7) rather than trusted.
#include "platform/memory_blocks.h"

#include "platform/dos_errors.h"
#include "platform/image.h"
#include "platform/memory.h"

namespace {

constexpr Byte MARK_MORE = 'M';
constexpr Byte MARK_LAST = 'Z';
constexpr Word FREE_OWNER = 0;
// More blocks than conventional memory has paragraphs means a loop.
constexpr int CHAIN_LIMIT = 0xA000;

Byte mark_of(Word mcb) { return read_byte({mcb, 0}); }
Word owner_of(Word mcb) { return read_word({mcb, 1}); }
Word size_of(Word mcb) { return read_word({mcb, 3}); }

// Writes one control block.
void write_block(Word mcb, Byte mark, Word owner, Word size) {
  write_byte({mcb, 0}, mark);
  write_word({mcb, 1}, owner);
  write_word({mcb, 3}, size);
}

bool valid_mark(Byte mark) { return mark == MARK_MORE || mark == MARK_LAST; }

// The control block after this one (only for an 'M' block).
Word next_of(Word mcb) { return static_cast<Word>(mcb + size_of(mcb) + 1); }

// Joins each free block with the free blocks right behind it. False when
// the chain is damaged.
bool join_free_blocks() {
  Word mcb = FIRST_MEMORY_CONTROL_BLOCK;
  for (int steps = 0; steps < CHAIN_LIMIT; ++steps) {
    Byte mark = mark_of(mcb);
    if (!valid_mark(mark)) return false;
    if (mark == MARK_LAST) return true;
    Word next = next_of(mcb);
    if (!valid_mark(mark_of(next))) return false;
    if (owner_of(mcb) == FREE_OWNER && owner_of(next) == FREE_OWNER) {
      write_block(mcb, mark_of(next), FREE_OWNER, static_cast<Word>(size_of(mcb) + size_of(next) + 1));
      continue;
    }
    mcb = next;
  }
  return false;
}

// The control block of the block that starts at block; 0 when it is not
// in the chain, and the chain's state in intact.
Word find_block(Word block, bool& intact) {
  intact = true;
  Word mcb = FIRST_MEMORY_CONTROL_BLOCK;
  for (int steps = 0; steps < CHAIN_LIMIT; ++steps) {
    Byte mark = mark_of(mcb);
    if (!valid_mark(mark)) {
      intact = false;
      return 0;
    }
    if (static_cast<Word>(mcb + 1) == block) return mcb;
    if (mark == MARK_LAST) return 0;
    mcb = next_of(mcb);
  }
  intact = false;
  return 0;
}

// Cuts the block of mcb to paragraphs; the rest becomes a free block.
void split_block(Word mcb, Word paragraphs) {
  Word size = size_of(mcb);
  if (paragraphs >= size) return;
  Byte mark = mark_of(mcb);
  Word rest = static_cast<Word>(mcb + 1 + paragraphs);
  write_block(rest, mark, FREE_OWNER, static_cast<Word>(size - paragraphs - 1));
  write_block(mcb, MARK_MORE, owner_of(mcb), paragraphs);
}

}  // namespace

// Environment, program and the free rest, as a loader leaves them.
void reset_memory_blocks(Word end_segment) {
  bool memory_above = end_segment < CONVENTIONAL_MEMORY_END_SEGMENT;
  write_block(FIRST_MEMORY_CONTROL_BLOCK, MARK_MORE, PSP_SEGMENT, ENVIRONMENT_PARAGRAPHS);
  write_block(static_cast<Word>(PSP_SEGMENT - 1), memory_above ? MARK_MORE : MARK_LAST, PSP_SEGMENT,
              static_cast<Word>(end_segment - PSP_SEGMENT));
  if (!memory_above) return;
  write_block(end_segment, MARK_LAST, FREE_OWNER, static_cast<Word>(CONVENTIONAL_MEMORY_END_SEGMENT - end_segment - 1));
}

// Shrinks in place; grows into the free blocks right behind.
Word resize_memory_block(Word block, Word paragraphs, Word& largest) {
  largest = 0;
  if (!join_free_blocks()) return DOS_ARENA_TRASHED;
  bool intact = true;
  Word mcb = find_block(block, intact);
  if (!intact) return DOS_ARENA_TRASHED;
  if (mcb == 0) return DOS_INVALID_BLOCK;
  Word size = size_of(mcb);
  if (paragraphs <= size) {
    split_block(mcb, paragraphs);
    join_free_blocks();
    return 0;
  }
  Word available = size;
  if (mark_of(mcb) == MARK_MORE && owner_of(next_of(mcb)) == FREE_OWNER)
    available = static_cast<Word>(size + size_of(next_of(mcb)) + 1);
  if (paragraphs > available) {
    largest = available;
    return DOS_NOT_ENOUGH_MEMORY;
  }
  Word next = next_of(mcb);
  write_block(mcb, mark_of(next), owner_of(mcb), available);
  split_block(mcb, paragraphs);
  return 0;
}

// The largest free block goes whole to the program that will start in it.
Word allocate_largest_block(Word& block, Word& paragraphs) {
  block = 0;
  paragraphs = 0;
  if (!join_free_blocks()) return DOS_ARENA_TRASHED;
  Word best = 0;
  Word mcb = FIRST_MEMORY_CONTROL_BLOCK;
  for (;;) {
    if (owner_of(mcb) == FREE_OWNER && (best == 0 || size_of(mcb) > size_of(best))) best = mcb;
    if (mark_of(mcb) == MARK_LAST) break;
    mcb = next_of(mcb);
  }
  if (best == 0 || size_of(best) == 0) return DOS_NOT_ENOUGH_MEMORY;
  block = static_cast<Word>(best + 1);
  write_block(best, mark_of(best), block, size_of(best));
  paragraphs = size_of(best);
  return 0;
}

// Free again, joined with free neighbours.
Word free_memory_block(Word block) {
  bool intact = true;
  Word mcb = find_block(block, intact);
  if (!intact) return DOS_ARENA_TRASHED;
  if (mcb == 0) return DOS_INVALID_BLOCK;
  write_block(mcb, mark_of(mcb), FREE_OWNER, size_of(mcb));
  join_free_blocks();
  return 0;
}

// Adjacent free blocks count as one, as the next allocation would join them.
Word largest_free_paragraphs() {
  Word largest = 0;
  std::uint32_t run = 0;
  bool in_run = false;
  Word mcb = FIRST_MEMORY_CONTROL_BLOCK;
  for (int steps = 0; steps < CHAIN_LIMIT; ++steps) {
    Byte mark = mark_of(mcb);
    if (!valid_mark(mark)) return 0;
    if (owner_of(mcb) == FREE_OWNER) {
      run = in_run ? run + size_of(mcb) + 1 : size_of(mcb);
      in_run = true;
      if (run > largest) largest = static_cast<Word>(run);
    } else {
      in_run = false;
    }
    if (mark == MARK_LAST) return largest;
    mcb = next_of(mcb);
  }
  return 0;
}

// Walks the chain to its 'Z' block, which must end at A000:0000.
bool memory_chain_intact() {
  Word mcb = FIRST_MEMORY_CONTROL_BLOCK;
  for (int steps = 0; steps < CHAIN_LIMIT; ++steps) {
    Byte mark = mark_of(mcb);
    if (!valid_mark(mark)) return false;
    if (mark == MARK_LAST) return static_cast<std::uint32_t>(mcb) + size_of(mcb) + 1 == CONVENTIONAL_MEMORY_END_SEGMENT;
    mcb = next_of(mcb);
  }
  return false;
}

// The size word of the block's control block, read as it stands.
Word memory_block_size(Word block) { return size_of(static_cast<Word>(block - 1)); }
