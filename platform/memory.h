// The simulated address space: 1 MiB plus the 64 KiB above it that
// segment arithmetic can reach. Text video memory, the program image, the
// heap and the EMS page frame all live in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/far_pointer.h"
#include "platform/types.h"

constexpr std::uint32_t ADDRESS_SPACE_SIZE = 0x110000;

constexpr Word MONO_VIDEO_SEGMENT = 0xB000;
constexpr Word COLOUR_VIDEO_SEGMENT = 0xB800;

Byte read_byte(FarPointer address);
void write_byte(FarPointer address, Byte value);
// Little-endian; the high byte lies at offset + 1, wrapped inside the segment.
Word read_word(FarPointer address);
void write_word(FarPointer address, Word value);

// Byte-wise block transfers between host buffers and the address space;
// the far pointer's offset wraps inside its segment as it advances.
void copy_to_memory(FarPointer dest, const void* source, std::size_t count);
void copy_from_memory(void* dest, FarPointer source, std::size_t count);

// Direct view of the address space for the platform's own devices (the
// renderer reads video memory through it). Index by linear address.
Byte* address_space();

// Number of byte accesses made to video memory (A0000h to BFFFFh) so far,
// through the accessors above.
std::uint64_t video_access_count();

void reset_memory();

// The runtime's block move and fill on the address space. Overlapping
// moves copy as if through a temporary buffer.
void memory_move(FarPointer source, FarPointer dest, Word count);
void memory_fill(FarPointer dest, Word count, Byte value);
