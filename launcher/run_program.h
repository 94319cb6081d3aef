// The launcher's one entry for the viewer: a program found in the current
// directory or on the PATH, a drive and a free name chosen for the swap
// file, and the program run with the system swapped out when a swap medium
// can be prepared, or with the whole system resident when none can. The
// swap routines are reached only through the three routine pointers that
// the program's entry code sets.
#pragma once

#include "launcher/exec_result.h"
#include "platform/far_pointer.h"
#include "platform/strings.h"
#include "platform/types.h"

// Longest program name a PATH search gives back, and the longest path and
// command tail DOS takes from a resident run.
constexpr Byte FOUND_PATH_LENGTH = 80;
constexpr Byte RESIDENT_PATH_LENGTH = 79;
constexpr Byte RESIDENT_TAIL_LENGTH = 126;

// The swap routines as the run sequence calls them.
using PrepareSwapProc = bool (*)(FarPointer end, const String& name);
using ExecSwapProc = Word (*)(const String& path, const String& tail);
using ReleaseSwapProc = void (*)();

// Set by the entry code before the viewer starts; called without a test.
extern PrepareSwapProc& prepare_swap_proc;
extern ExecSwapProc& exec_swap_proc;
extern ReleaseSwapProc& release_swap_proc;

// The outcome of the last run_external_program: 0 ran, 2 not found, 8 not
// enough memory, anything else not run.
extern Word& exec_result;
// "vwswap1.$$$"; its seventh character is stepped by the free-name search
// and stays where the last search left it.
extern ShortString<11>& swap_file_base_name;

// Finds and runs program with the command tail; sets exec_result.
void run_external_program(const String& program, const String& tail);
// The current drive's media descriptor is F8h (a fixed disk).
bool is_current_drive_fixed();

void reset_run_program_module();
