// The runtime's disk text files on host files: binding a file to a name,
// opening it for reading or for writing, giving it a buffer, closing and
// erasing it. Names are host paths, relative to the directory the program
// was started in. Failures are I/O results (text_io.h), never exceptions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text_io.h"
#include "platform/types.h"

// Binds the file to the name; the file is a closed disk file afterwards.
// Binding and giving a buffer are no I/O; every other operation is skipped
// while an I/O error waits.
void file_assign(TextFile& file, std::string_view name);
template <std::size_t N>
void file_assign(TextFile& file, const ShortString<N>& name) {
  file_assign(file, name.view());
}
// Opens the existing file for reading. A name that does not exist gives
// IO_FILE_NOT_FOUND or IO_PATH_NOT_FOUND; anything there that is not a
// file gives IO_ACCESS_DENIED.
void file_reset(TextFile& file);
// Creates the file, or empties an existing one, for writing.
void file_rewrite(TextFile& file);
// The open file collects its characters in buffer (size bytes) from now on.
void file_set_buffer(TextFile& file, Byte* buffer, Word size);
// Writes out what the buffer holds and closes the file.
void file_close(TextFile& file);
// Deletes the closed file; anything there that is not a file (a
// directory, a device) is left and gives IO_ACCESS_DENIED.
void file_erase(TextFile& file);

// The host path a file name stands for.
std::string host_file_name(std::string_view name);

// Closes every host file still open.
void reset_text_files();
