// The runtime's start and end: the command line, the exit-procedure chain,
// halting with an exit code, runtime errors and Ctrl-Break.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/strings.h"
#include "platform/types.h"

using ExitProc = void (*)();

// Head of the exit-procedure chain.
extern ExitProc& exit_proc;
extern Word& exit_code;

// Reads the machine profile, sets up the simulated PC with the terminal
// front end and keeps the command line.
void runtime_start(int argc, char** argv);
// Opens the printer text device "LPT1" (printer.h); its target waits for
// the first byte.
void init_printer_module();

Word param_count();
// Parameter index (1-based); index 0 is the program's name; out of range: empty.
String param_string(Word index);
// Keeps the command line: argv[0] is the program's name.
void set_command_line(int argc, char** argv);
// Sets parameters 1 onwards directly (tests); they are joined into a
// command tail and split again at blanks, as from a real command line.
void set_command_line(std::initializer_list<const char*> params);

// Runs the exit chain (while exit_proc is not nil: take it, set exit_proc to
// nil, call it), then the runtime's termination: the terminal is put back,
// a runtime error writes "Runtime error N." and the process ends with code.
[[noreturn]] void halt_program(Word code);
// Text the terminal gets at the next halt, once it is put back: what the
// program last wrote on a screen that leaving it would otherwise hide.
void show_after_halt(std::string_view text);
// A runtime error: exit_code := code, then as halt_program.
[[noreturn]] void run_error(Word code);
// Ends the process at once, without the exit chain (DOS function 4Ch
// called directly); the terminal is still put back.
[[noreturn]] void terminate_process(Word code);

// Tests: called in place of ending the process, after the exit chain and
// termination have run. It must not return (a test throws from it).
using HaltHook = void (*)(Word code);
void set_halt_hook(HaltHook hook);

void reset_runtime();
