// The simulated address space and its byte, word and block accessors.
// Every access that lands in video memory is reported to the processor
// model, so that tests can see how many accesses a retrace wait covers.
#include "platform/memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/cpu.h"

namespace {

Byte memory[ADDRESS_SPACE_SIZE];
std::uint64_t video_accesses = 0;

constexpr std::uint32_t VIDEO_MEMORY_START = 0xA0000;
constexpr std::uint32_t VIDEO_MEMORY_END = 0xC0000;

constexpr bool is_video_address(std::uint32_t linear) {
  return linear >= VIDEO_MEMORY_START && linear < VIDEO_MEMORY_END;
}

// Counts one access if any of its bytes lies in video memory.
void note_access(std::uint32_t first, std::uint32_t second) {
  if (is_video_address(first) || is_video_address(second)) {
    ++video_accesses;
    note_video_access();
  }
}

}  // namespace

// One byte at a far pointer.
Byte read_byte(FarPointer address) {
  std::uint32_t linear = address.linear().value;
  note_access(linear, linear);
  return memory[linear];
}

// Stores one byte at a far pointer.
void write_byte(FarPointer address, Byte value) {
  std::uint32_t linear = address.linear().value;
  note_access(linear, linear);
  memory[linear] = value;
}

// A little-endian word; its high byte wraps inside the segment.
Word read_word(FarPointer address) {
  std::uint32_t low = address.linear().value;
  std::uint32_t high = (address + 1).linear().value;
  note_access(low, high);
  return static_cast<Word>(memory[low] | (memory[high] << 8));
}

// Stores a little-endian word; its high byte wraps inside the segment.
void write_word(FarPointer address, Word value) {
  std::uint32_t low = address.linear().value;
  std::uint32_t high = (address + 1).linear().value;
  note_access(low, high);
  memory[low] = static_cast<Byte>(value);
  memory[high] = static_cast<Byte>(value >> 8);
}

// Host buffer into the address space, byte by byte.
void copy_to_memory(FarPointer dest, const void* source, std::size_t count) {
  const Byte* bytes = static_cast<const Byte*>(source);
  for (std::size_t i = 0; i < count; ++i) write_byte(dest + static_cast<std::uint32_t>(i), bytes[i]);
}

// The address space into a host buffer, byte by byte.
void copy_from_memory(void* dest, FarPointer source, std::size_t count) {
  Byte* bytes = static_cast<Byte*>(dest);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = read_byte(source + static_cast<std::uint32_t>(i));
}

// The whole address space, indexed by linear address.
Byte* address_space() { return memory; }

// Video memory accesses made through the accessors so far.
std::uint64_t video_access_count() { return video_accesses; }

// All memory zero, no accesses counted.
void reset_memory() {
  std::memset(memory, 0, sizeof memory);
  video_accesses = 0;
}

// Block move; an overlapping move reads all bytes before writing any.
void memory_move(FarPointer source, FarPointer dest, Word count) {
  std::vector<Byte> buffer(count);
  copy_from_memory(buffer.data(), source, count);
  copy_to_memory(dest, buffer.data(), count);
}

// count copies of value from dest on.
void memory_fill(FarPointer dest, Word count, Byte value) {
  for (std::uint32_t i = 0; i < count; ++i) write_byte(dest + i, value);
}
