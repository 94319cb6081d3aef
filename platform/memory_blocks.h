// DOS memory blocks: the chain of memory control blocks in the simulated
// address space, from the environment block's up to A000:0000. A control
// block is one paragraph: 'M' (another follows) or 'Z' (the last), the
// owner's PSP segment (0: free) and the size in paragraphs. Resizing and
// EXEC work on the chain itself, so a damaged chain is noticed as DOS would.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The program's environment block lies just below its own memory block.
constexpr Word ENVIRONMENT_SEGMENT = 0x077F;
constexpr Word ENVIRONMENT_PARAGRAPHS = 0x80;
constexpr Word FIRST_MEMORY_CONTROL_BLOCK = ENVIRONMENT_SEGMENT - 1;

// Writes the chain of a freshly loaded program: its environment block, its
// own block from the PSP up to end_segment, and the rest of conventional
// memory free.
void reset_memory_blocks(Word end_segment);
// INT 21h AH=4Ah: block (its first paragraph, as ES gives it) to paragraphs.
// On error 8 largest says how many paragraphs it could have.
Word resize_memory_block(Word block, Word paragraphs, Word& largest);
// Takes the largest free block for a program whose PSP will lie at its
// start (the block owns itself). A DOS error code; block is the new
// block's first paragraph, paragraphs its size.
Word allocate_largest_block(Word& block, Word& paragraphs);
// Gives a block back; free neighbours join it.
Word free_memory_block(Word block);
// The largest free block in paragraphs (0 when the chain is damaged).
Word largest_free_paragraphs();
// Whether the chain runs from its first block to a 'Z' at A000:0000 with
// no other mark than 'M' on the way.
bool memory_chain_intact();
// The size word of the block's control block.
Word memory_block_size(Word block);
