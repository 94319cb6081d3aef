// Tests of the ways the program ends: a halt hook that turns the end of
// the process into an exception the test catches, and an exit procedure
// that records that it ran.
#pragma once

#include <string>

#include "platform/runtime.h"
#include "platform/types.h"

struct ProgramHalted {
  Word code;
};

inline void throw_on_halt(Word code) { throw ProgramHalted{code}; }

// The names of the exit procedures in the order they ran.
inline std::string exit_trace;

// Links a recording exit procedure into the chain, as a module would.
template <char NAME>
struct RecordingExitProc {
  static inline ExitProc saved = nullptr;
  static void run() {
    exit_proc = saved;
    exit_trace += NAME;
  }
  static void install() {
    saved = exit_proc;
    exit_proc = run;
  }
};

// Runs body, which must halt the program; returns the exit code.
template <typename Body>
Word halt_code_of(Body body) {
  set_halt_hook(throw_on_halt);
  try {
    body();
  } catch (const ProgramHalted& halted) {
    return halted.code;
  }
  return 0xFFFF;
}
