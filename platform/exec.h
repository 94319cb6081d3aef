// DOS EXEC on the host: a program runs as a host process (fork and exec,
// no shell), its command tail split at blanks into arguments, with the
// host's environment, in the host directory of the current DOS directory,
// on the terminal in its normal mode. Before it starts, the memory it gets
// (the largest free block, as DOS gives it) is overwritten with a pattern,
// so that only a true copy-back brings a swapped-out program back. A
// program needs the profile's child_memory bytes: with less free, EXEC
// fails with error 8. An exec that fails in the new process comes back as
// the DOS error for its cause. Ctrl+C while it runs reaches it alone;
// SIGTERM and SIGHUP are passed on to it, and the system ends only after
// the call has returned.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/far_pointer.h"
#include "platform/types.h"

// What an EXEC asked for, after its checks.
struct ExecRequest {
  std::string dos_path;                // the name DS:DX gave
  std::string tail;                    // the command tail's characters, as passed
  std::string host_path;               // the file that runs, by its real name
  std::vector<std::string> arguments;  // the command tail split at blanks
  std::string directory;               // host directory it runs in
  Word environment_segment = 0;
  Word block = 0;                // first paragraph of the memory it got
  std::uint32_t lent_bytes = 0;  // bytes of that memory
};

// The EXEC of INT 21h AX=4B00h: a zero-terminated path and a 14-byte
// parameter block (environment segment, command tail, two FCBs) in
// simulated memory. A DOS error code, 0 when the program ran (whatever its
// own exit code).
Word dos_exec(FarPointer path, FarPointer parameter_block);

// Tests: runs in place of the host process, after the checks and with the
// memory lent and overwritten; its result is EXEC's.
using ExecHook = std::function<Word(const ExecRequest& request)>;
void set_exec_hook(ExecHook hook);
// The request of the last EXEC that got past its checks.
const ExecRequest& last_exec_request();
// How many EXECs got past their checks (a program was started or the hook ran).
int exec_count();

// The pattern byte at a distance from the start of lent memory; it does not
// repeat within a megabyte, so a copy shifted by a page or chunk shows.
Byte lent_memory_pattern(std::uint32_t distance);

void reset_exec();
