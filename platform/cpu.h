// The processor's interrupt flag and the register record of interrupt
// calls. Disabling interrupts is observable so that tests can prove that
// retrace waits never hold them off across more than one video access.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct CpuRegisters {
  Word ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;

  constexpr Byte ah() const { return static_cast<Byte>(ax >> 8); }
  constexpr Byte al() const { return static_cast<Byte>(ax); }
  constexpr Byte bh() const { return static_cast<Byte>(bx >> 8); }
  constexpr Byte bl() const { return static_cast<Byte>(bx); }
  constexpr Byte ch() const { return static_cast<Byte>(cx >> 8); }
  constexpr Byte cl() const { return static_cast<Byte>(cx); }
  constexpr Byte dh() const { return static_cast<Byte>(dx >> 8); }
  constexpr Byte dl() const { return static_cast<Byte>(dx); }
  constexpr void set_ah(Byte v) { ax = static_cast<Word>((ax & 0x00FF) | (v << 8)); }
  constexpr void set_al(Byte v) { ax = static_cast<Word>((ax & 0xFF00) | v); }
  constexpr void set_bh(Byte v) { bx = static_cast<Word>((bx & 0x00FF) | (v << 8)); }
  constexpr void set_bl(Byte v) { bx = static_cast<Word>((bx & 0xFF00) | v); }
  constexpr void set_ch(Byte v) { cx = static_cast<Word>((cx & 0x00FF) | (v << 8)); }
  constexpr void set_cl(Byte v) { cx = static_cast<Word>((cx & 0xFF00) | v); }
  constexpr void set_dh(Byte v) { dx = static_cast<Word>((dx & 0x00FF) | (v << 8)); }
  constexpr void set_dl(Byte v) { dx = static_cast<Word>((dx & 0xFF00) | v); }
  constexpr bool operator==(const CpuRegisters&) const = default;
};

constexpr Word FLAG_CARRY = 0x0001;
constexpr Word FLAG_ZERO = 0x0040;

void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

// What the interrupt flag has seen since the last reset.
struct InterruptFlagStats {
  std::uint64_t disable_count = 0;
  // The most video memory accesses made within one stretch of disabled
  // interrupts (a cell write of two bytes counts as one access).
  std::uint64_t max_video_accesses_while_disabled = 0;
};
const InterruptFlagStats& interrupt_flag_stats();

// The memory layer reports each video memory access (a byte or a word).
void note_video_access();

void reset_cpu();
