// The run sequence: find the program, choose the swap file's drive and a
// free name, run swapped out or resident. The probe of drive C leaves the
// current drive and directory as they were.
#include "launcher/run_program.h"

#include "platform/cpu.h"
#include "platform/dos_runtime.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/text_io.h"

namespace {

constexpr Byte DOS_DRIVE_INFORMATION = 0x1B;
constexpr Byte FIXED_DISK_MEDIA = 0xF8;
// Every kind of directory entry counts as a match.
constexpr Byte ANY_ENTRY = 0x3F;
// The digit of the swap file's base name.
constexpr int SWAP_NAME_DIGIT = 7;
// Drive letter, colon and backslash: the root of a drive.
constexpr int ROOT_PREFIX_LENGTH = 3;
constexpr const char* PROGRAM_EXTENSIONS[] = {".com", ".exe"};

struct RunProgramState {
  PrepareSwapProc prepare_swap_proc = nullptr;
  ExecSwapProc exec_swap_proc = nullptr;
  ReleaseSwapProc release_swap_proc = nullptr;
  Word exec_result = EXEC_RAN;
  ShortString<11> swap_file_base_name = "vwswap1.$$$";
};
RunProgramState state;

// Whether any directory entry matches name.
bool entry_exists(const String& name) {
  FileSearchRecord record;
  find_first_file(name, ANY_ENTRY, record);
  return last_system_error == 0;
}

// The program as passed, else on the PATH, else (no dot in it) with each
// extension in turn on the whole PATH. Empty when there is none; a
// candidate that its string could not hold whole is not tried.
String locate_program(const String& program, bool& as_passed) {
  as_passed = entry_exists(program);
  if (as_passed) return program;
  String path_list = get_environment_value("path");
  String found = search_path_list(program, path_list);
  if (!found.empty() || string_pos(".", program) != 0) return found;
  for (const char* extension : PROGRAM_EXTENSIONS) {
    if (program.length() + String(extension).length() > String::capacity) break;
    found = search_path_list(program + extension, path_list);
    if (!found.empty()) break;
  }
  return found;
}

// The directory whose root gets the swap file: the current drive's when it
// is a fixed disk, else drive C's when that is one, else the current drive's.
String swap_directory() {
  if (is_current_drive_fixed()) return get_current_directory(0);
  String remembered = get_current_directory(0);
  change_directory("C:");
  if (io_result() == 0) {
    String drive_c = get_current_directory(0);
    bool fixed = is_current_drive_fixed();
    change_directory(remembered);
    // A failed change back must not hold up the next file operation.
    io_result();
    if (fixed) return drive_c;
  }
  return get_current_directory(0);
}

// Steps the digit past names that exist, from where the last search
// stopped; at 9 the search stops whether or not that name exists.
String free_swap_file_name(const String& prefix) {
  bool matched = false;
  do {
    matched = entry_exists(prefix + state.swap_file_base_name);
    if (matched && state.swap_file_base_name[SWAP_NAME_DIGIT] < '9') ++state.swap_file_base_name[SWAP_NAME_DIGIT];
  } while (matched && state.swap_file_base_name[SWAP_NAME_DIGIT] != '9');
  return prefix + state.swap_file_base_name;
}

// The whole system stays resident; DOS answers whether the program fits.
void exec_without_swap(const String& program, const String& tail) {
  if (program.length() > RESIDENT_PATH_LENGTH || tail.length() > RESIDENT_TAIL_LENGTH) {
    state.exec_result = EXEC_TOO_LONG;
    return;
  }
  swap_vectors();
  exec_program(program, tail);
  swap_vectors();
  state.exec_result = last_system_error;
}

}  // namespace

PrepareSwapProc& prepare_swap_proc = state.prepare_swap_proc;
ExecSwapProc& exec_swap_proc = state.exec_swap_proc;
ReleaseSwapProc& release_swap_proc = state.release_swap_proc;
Word& exec_result = state.exec_result;
ShortString<11>& swap_file_base_name = state.swap_file_base_name;

// Nothing runs and no medium is prepared for a program that is not found.
void run_external_program(const String& program_name, const String& command_tail) {
  String program = program_name;
  String tail = command_tail;
  bool as_passed = false;
  String found = locate_program(program, as_passed);
  if (found.empty()) {
    exec_result = EXEC_NOT_FOUND;
    return;
  }
  if (!as_passed) {
    // The found name's field holds 80 characters; a cut one is never run.
    if (found.length() > FOUND_PATH_LENGTH) {
      exec_result = EXEC_TOO_LONG;
      return;
    }
    program = expand_file_name(found);
  }
  String prefix = string_copy(swap_directory(), 1, ROOT_PREFIX_LENGTH);
  String swap_name = free_swap_file_name(prefix);
  if (prepare_swap_proc(heap_ptr, swap_name)) {
    swap_vectors();
    exec_result = exec_swap_proc(program, tail);
    swap_vectors();
    release_swap_proc();
  } else {
    exec_without_swap(program, tail);
  }
}

// The media descriptor DOS returns at DS:BX for the current drive.
bool is_current_drive_fixed() {
  CpuRegisters regs;
  regs.set_ah(DOS_DRIVE_INFORMATION);
  call_dos(regs);
  return read_byte({regs.ds, regs.bx}) == FIXED_DISK_MEDIA;
}

// No routines wired, the digit back at 1.
void reset_run_program_module() { state = {}; }
