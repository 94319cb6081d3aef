// Real-mode addresses. A far pointer is a segment and an offset whose
// arithmetic wraps at 16 bits inside its segment; a linear address is a
// plain byte index into the address space. They are distinct types so that
// the two can never be mixed up silently.
#pragma once

#include <compare>
#include <cstdint>

#include "platform/types.h"

struct LinearAddress {
  std::uint32_t value = 0;
  constexpr auto operator<=>(const LinearAddress&) const = default;
};

struct FarPointer {
  Word segment = 0;
  Word offset = 0;

  // Stepping a far pointer never leaves its segment: the offset wraps.
  constexpr FarPointer operator+(std::uint32_t bytes) const { return {segment, static_cast<Word>(offset + bytes)}; }
  constexpr FarPointer& operator+=(std::uint32_t bytes) {
    offset = static_cast<Word>(offset + bytes);
    return *this;
  }
  constexpr LinearAddress linear() const { return {static_cast<std::uint32_t>(segment) * 16u + offset}; }
  constexpr bool is_nil() const { return segment == 0 && offset == 0; }
  constexpr bool operator==(const FarPointer&) const = default;
};

constexpr FarPointer NIL_POINTER{0, 0};

// The far pointer with the largest segment and an offset below 16; above
// FFFF0h, where the segment cannot grow, segment FFFFh and a larger offset.
constexpr FarPointer normalised(LinearAddress address) {
  if (address.value >= 0xFFFF0u) return {0xFFFF, static_cast<Word>(address.value - 0xFFFF0u)};
  return {static_cast<Word>(address.value >> 4), static_cast<Word>(address.value & 15u)};
}
constexpr FarPointer normalised(FarPointer pointer) { return normalised(pointer.linear()); }
