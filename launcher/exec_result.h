// The outcomes of a program run as the launcher reports them: DOS's error
// codes of EXEC, and the launcher's own for a run it did not try.
#pragma once

#include "platform/types.h"

// DOS loaded the program and it has ended, whatever its own exit code.
constexpr Word EXEC_RAN = 0;
// Nothing ran: no medium, the swap-out failed, or DOS kept the block whole.
constexpr Word EXEC_NOT_SWAPPED = 1;
constexpr Word EXEC_NOT_FOUND = 2;
// A name or a command tail longer than the field DOS is given for it is
// refused, never cut, since a cut name can be another program. DOS's own
// answer to a path it cannot hold is "path not found".
constexpr Word EXEC_TOO_LONG = 3;
constexpr Word EXEC_NO_MEMORY = 8;
