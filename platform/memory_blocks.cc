// DOS memory control blocks (not filled in yet).
#include "platform/memory_blocks.h"

void reset_memory_blocks(Word) {}
Word resize_memory_block(Word, Word, Word& largest) { largest = 0; return 8; }
Word allocate_largest_block(Word, Word&, Word&) { return 8; }
Word free_memory_block(Word) { return 9; }
Word largest_free_paragraphs() { return 0; }
bool memory_chain_intact() { return true; }
Word memory_block_size(Word) { return 0; }
