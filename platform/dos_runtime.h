// The runtime's DOS facilities: finding files and programs, the PATH and
// other environment values, file names made whole, the current directory,
// the interrupt vectors around a program run, and running a program with
// the whole system resident. Results go into last_system_error as DOS
// error codes (0: it worked); a directory change reports through io_result.
// Program lookup matches names without regard to case, as DOS does.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// The DOS error of the last find_first_file or exec_program.
extern Word& last_system_error;
// The program's PSP segment.
extern Word& prefix_seg;

// What find_first_file finds: the first matching directory entry.
struct FileSearchRecord {
  Byte fill[21] = {};
  Byte attr = 0;
  LongInt time = 0;
  LongInt size = 0;
  ShortString<12> name;
};

// The first entry matching name ("*" and "?" in its last part) with the
// attributes allowed by attr (3Fh: any entry). last_system_error: 0 found,
// 2 or 18 nothing, 3 no such directory.
void find_first_file(const String& name, Byte attr, FileSearchRecord& record);
// The first candidate that exists as a file: name (in the current
// directory unless it holds a path), then name in each directory of the
// list, which is split at the host's separator ':' (empty entries skipped),
// joined by a backslash unless the directory ends in ':' or '\'. Empty when
// none exists; a candidate too long for a string is passed over.
String search_path_list(const String& name, const String& list);
// The name with drive and directories: "A:\DIR\NAME"; a host path stays one.
String expand_file_name(const String& name);
// The environment value whose name equals name in upper case; empty when
// none. One too long for a string is cut after the last whole entry of its
// ':'-separated list that fits.
String get_environment_value(const String& name);
// drive 0: the current drive, 1: A, 3: C. "X:\" or "X:\DIR".
String get_current_directory(Byte drive);
// "X:" selects drive X; a path selects its drive (when it names one) and
// directory. io_result is 0 after a change that worked, else the DOS error.
void change_directory(const String& directory);
// Exchanges the interrupt vectors the runtime took over at start-up with
// those that were there before; a second call exchanges them back.
void swap_vectors();
// Whether the runtime's own vectors are in place (they are at start).
bool runtime_vectors_installed();
// DOS EXEC of path with tail and two FCBs parsed from it, the program's own
// environment, the whole system resident. A path over 79 characters or a
// tail over 126 is refused (3, 11), never cut: a cut path can name another
// program. last_system_error := 0 or the DOS error.
void exec_program(const String& path, const String& tail);

void reset_dos_runtime();
