// The runtime heap: blocks of 8-byte granules between heap_org and
// heap_end. Freed blocks go on a free list kept in address order and merged
// with their neighbours; a free block that reaches heap_ptr lowers it, so
// that releasing in reverse order gives back exactly the state before.
// The program's DOS memory block, which ends at heap_end, is kept in its
// memory control block.
#include "platform/heap.h"

#include <algorithm>
#include <vector>

#include "platform/image.h"
#include "platform/memory.h"
#include "platform/memory_blocks.h"
#include "platform/runtime.h"

FarPointer heap_org;
FarPointer heap_ptr;
FarPointer heap_end;

namespace {

constexpr std::uint32_t GRANULE = 8;
constexpr Word HEAP_OVERFLOW = 203;
constexpr Word INVALID_POINTER = 204;

// A free block: linear start and size in bytes.
struct FreeBlock {
  std::uint32_t start;
  std::uint32_t size;
};
std::vector<FreeBlock> free_list;

std::uint32_t linear(FarPointer p) { return p.linear().value; }
constexpr std::uint32_t granules(Word size) { return (size + GRANULE - 1) / GRANULE * GRANULE; }

// The program's memory block ends at the heap's end; DOS keeps the
// memory control blocks of it and of the free memory behind it.
void write_memory_control_blocks() { reset_memory_blocks(heap_end.segment); }

// Gives a free block back to the top of the heap when it reaches heap_ptr.
void lower_heap_ptr() {
  if (!free_list.empty() && free_list.back().start + free_list.back().size == linear(heap_ptr)) {
    heap_ptr = normalised(LinearAddress{free_list.back().start});
    free_list.pop_back();
  }
}

}  // namespace

// First fit from the free list, else from the top; 203 when neither has room.
FarPointer heap_allocate(Word size) {
  std::uint32_t bytes = granules(size);
  if (bytes == 0) return heap_ptr;
  for (auto block = free_list.begin(); block != free_list.end(); ++block) {
    if (block->size < bytes) continue;
    FarPointer result = normalised(LinearAddress{block->start});
    block->start += bytes;
    block->size -= bytes;
    if (block->size == 0) free_list.erase(block);
    return result;
  }
  if (linear(heap_end) - linear(heap_ptr) < bytes) run_error(HEAP_OVERFLOW);
  FarPointer result = heap_ptr;
  heap_ptr = normalised(LinearAddress{linear(heap_ptr) + bytes});
  return result;
}

// Merges the block into the free list; a block outside the used heap or
// overlapping a free one is an invalid pointer operation.
void heap_release(FarPointer block, Word size) {
  std::uint32_t bytes = granules(size);
  if (bytes == 0) return;
  std::uint32_t start = linear(block);
  std::uint32_t end = start + bytes;
  if (start < linear(heap_org) || end > linear(heap_ptr) || (start - linear(heap_org)) % GRANULE != 0)
    run_error(INVALID_POINTER);
  auto next = std::lower_bound(free_list.begin(), free_list.end(), start,
                               [](const FreeBlock& b, std::uint32_t s) { return b.start < s; });
  bool overlaps_next = next != free_list.end() && next->start < end;
  bool overlaps_previous = next != free_list.begin() && std::prev(next)->start + std::prev(next)->size > start;
  if (overlaps_next || overlaps_previous) run_error(INVALID_POINTER);
  next = free_list.insert(next, FreeBlock{start, bytes});
  auto after = std::next(next);
  if (after != free_list.end() && next->start + next->size == after->start) {
    next->size += after->size;
    free_list.erase(after);
  }
  if (next != free_list.begin()) {
    auto before = std::prev(next);
    if (before->start + before->size == next->start) {
      before->size += next->size;
      free_list.erase(next);
    }
  }
  lower_heap_ptr();
}

LongInt heap_free_bytes() {
  std::uint32_t total = linear(heap_end) - linear(heap_ptr);
  for (const FreeBlock& block : free_list) total += block.size;
  return static_cast<LongInt>(total);
}

// An empty heap of heap_bytes (whole paragraphs), ending at A000:0000 at most.
void reset_heap(std::uint32_t heap_bytes) {
  heap_org = {HEAP_SEGMENT, 0};
  std::uint32_t room = CONVENTIONAL_MEMORY_END_SEGMENT * 16u - linear(heap_org);
  std::uint32_t bytes = std::min(heap_bytes, room) & ~15u;
  heap_ptr = heap_org;
  heap_end = normalised(LinearAddress{linear(heap_org) + bytes});
  free_list.clear();
  write_memory_control_blocks();
}
