// The interrupt flag, watched: how often it is cleared and how many video
// memory accesses happen while it stays clear.
#include "platform/cpu.h"

#include <algorithm>

namespace {

// Interrupts enabled, nothing counted.
struct CpuState {
  bool interrupt_flag = true;
  InterruptFlagStats flag_stats;
  std::uint64_t accesses_in_stretch = 0;
};

CpuState state;
bool& interrupt_flag = state.interrupt_flag;
InterruptFlagStats& flag_stats = state.flag_stats;
std::uint64_t& accesses_in_stretch = state.accesses_in_stretch;

}  // namespace

// Clears the interrupt flag; a new stretch of disabled interrupts begins.
void disable_interrupts() {
  ++flag_stats.disable_count;
  if (interrupt_flag) accesses_in_stretch = 0;
  interrupt_flag = false;
}

// Sets the interrupt flag; the stretch ends.
void enable_interrupts() { interrupt_flag = true; }

bool interrupts_enabled() { return interrupt_flag; }

const InterruptFlagStats& interrupt_flag_stats() { return flag_stats; }

// Counts the access against the current stretch of disabled interrupts.
void note_video_access() {
  if (interrupt_flag) return;
  ++accesses_in_stretch;
  flag_stats.max_video_accesses_while_disabled =
      std::max(flag_stats.max_video_accesses_while_disabled, accesses_in_stretch);
}

// A fresh record.
void reset_cpu() { state = {}; }
