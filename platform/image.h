// Where the program lies in the simulated memory, as a DOS loader would
// have put it. From low to high: the PSP, the resident part (entry code and
// the swap module up to SWAP_AREA_START), then the swapped area: the rest
// of the code, text blocks 7 down to 1, the book header, the data segment
// (word table first), the stack and the heap. The figures are fixed so that
// the resident part is 135 paragraphs and, with an empty heap, the swapped
// area is 537,618 bytes.
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"
#include "platform/types.h"

constexpr Word PSP_SEGMENT = 0x0800;
constexpr Word ENTRY_CODE_SEGMENT = 0x0810;
constexpr Word SWAP_MODULE_SEGMENT = 0x0817;
// The first byte after the resident part of the swap module.
constexpr FarPointer SWAP_AREA_START{SWAP_MODULE_SEGMENT, 0x06FE};
// The launcher's work area (state, EXEC block, command tail, FCBs, private
// stack) and the EMS device name lie below SWAP_AREA_START.
constexpr FarPointer EMS_DEVICE_NAME_ADDRESS{SWAP_MODULE_SEGMENT, 0x03F0};
constexpr FarPointer SWAP_WORK_AREA_ADDRESS{SWAP_MODULE_SEGMENT, 0x0400};
constexpr Word SWAP_WORK_AREA_LIMIT = 0x06FE - 0x0400;
constexpr Word RESIDENT_PARAGRAPHS = 0x87;

constexpr std::uint32_t TEXT_BLOCK_BYTES = 64512;
constexpr int TEXT_BLOCK_AREAS = 7;
constexpr Word TEXT_BLOCK_7_SEGMENT = 0x0F82;
// Text block k (1..7) at offset 0 of its segment; block 7 lies lowest.
constexpr Word text_block_segment(int k) {
  return static_cast<Word>(TEXT_BLOCK_7_SEGMENT + (7 - k) * (TEXT_BLOCK_BYTES / 16));
}
constexpr Word BOOK_HEADER_SEGMENT = 0x7DC2;
constexpr std::uint32_t BOOK_HEADER_BYTES = 36946;
constexpr Word DATA_SEGMENT = 0x86C8;
constexpr std::uint32_t DATA_SEGMENT_BYTES = 4096;
constexpr FarPointer WORD_TABLE_ADDRESS{DATA_SEGMENT, 0};
constexpr Word STACK_SEGMENT = 0x87C8;
constexpr std::uint32_t STACK_BYTES = 16384;
constexpr Word HEAP_SEGMENT = 0x8BC8;
// Conventional memory ends here; what lies between the heap's end and it is
// free for a program started without swapping.
constexpr Word CONVENTIONAL_MEMORY_END_SEGMENT = 0xA000;

static_assert(text_block_segment(1) + TEXT_BLOCK_BYTES / 16 == BOOK_HEADER_SEGMENT);
static_assert(BOOK_HEADER_SEGMENT * 16u + BOOK_HEADER_BYTES <= DATA_SEGMENT * 16u);
static_assert(DATA_SEGMENT * 16u + DATA_SEGMENT_BYTES == STACK_SEGMENT * 16u);
static_assert(STACK_SEGMENT * 16u + STACK_BYTES == HEAP_SEGMENT * 16u);
static_assert(HEAP_SEGMENT * 16u - SWAP_AREA_START.linear().value == 537618);
static_assert(SWAP_MODULE_SEGMENT - PSP_SEGMENT + (SWAP_AREA_START.offset + 15) / 16 == RESIDENT_PARAGRAPHS);
