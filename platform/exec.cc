// DOS EXEC on host processes (not filled in yet).
#include "platform/exec.h"

namespace {
ExecRequest last_request;
}

Word dos_exec(FarPointer, FarPointer) { return 2; }
void set_exec_hook(ExecHook) {}
const ExecRequest& last_exec_request() { return last_request; }
int exec_count() { return 0; }
Byte lent_memory_pattern(std::uint32_t distance) { return static_cast<Byte>(distance); }
void reset_exec() { last_request = {}; }
