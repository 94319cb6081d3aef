// The ways a program ends, caught in a test: a halt hook that throws in
// place of ending the process, a runner that returns the exit code, and
// exit procedures that record that they ran.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime.h"
#include "platform/types.h"

// Thrown by the halt hook in place of ending the process.
struct ProgramHalted {
  Word code;
};

// The halt hook itself.
[[noreturn]] inline void throw_program_halted(Word code) { throw ProgramHalted{code}; }

// Halting throws ProgramHalted from now on.
inline void throw_on_halt() { set_halt_hook(throw_program_halted); }

// Runs body with halts caught; the exit code when it halted the program,
// nothing when it returned.
template <typename Body>
std::optional<Word> halt_code_of(Body body) {
  throw_on_halt();
  try {
    body();
  } catch (const ProgramHalted& halted) {
    return halted.code;
  }
  return std::nullopt;
}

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
