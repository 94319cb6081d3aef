// The runtime heap, inside the simulated address space between heap_org
// and heap_end; its size comes from the machine profile. heap_ptr is the
// top of the used heap: blocks given back at the top lower it again.
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"
#include "platform/types.h"

extern FarPointer heap_org;
extern FarPointer heap_ptr;
extern FarPointer heap_end;

// A block of size bytes; ends the program with runtime error 203 when the
// heap cannot supply it.
FarPointer heap_allocate(Word size);
// Gives back a block with the size it was allocated with.
void heap_release(FarPointer block, Word size);
// Total free bytes (free list and the space above heap_ptr).
LongInt heap_free_bytes();

void reset_heap(std::uint32_t heap_bytes);
