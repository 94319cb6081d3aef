// Host file descriptors as the text files and the printer use them: opened
// without waiting, kept only when they lead to something a program may
// write like a file, and written whole.
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.h"

// Whether an open host descriptor is something a text file may use: a
// regular file, or one of the character devices the machine knows (the
// null, zero and full devices). Waiting devices (FIFOs, terminals, sockets)
// and directories are not.
bool handle_usable(int handle);
// Opens the path with flags (plus non-blocking, no controlling terminal,
// closed on exec) and permissions 0666 less the umask for a new file. A
// descriptor that is not usable is closed again: the result is -1 and
// error EACCES then, else errno of the failed open.
int open_usable(const std::string& path, int flags, int& error);
// Writes all of the bytes; false when the host refused some.
bool write_whole(int handle, const Byte* bytes, std::size_t count);
