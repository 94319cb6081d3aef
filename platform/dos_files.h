// DOS file handles on host files. Handles 0 to 4 are the standard devices;
// files get 5 and up, at most 20 handles in all. Host descriptors are
// opened close-on-exec, so no program started from the system inherits one.
// The hidden, system and archive attributes are kept here for the files the
// process knows of; read-only is the host's write permission.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

constexpr Word DOS_HANDLE_LIMIT = 20;
constexpr Word FIRST_FILE_HANDLE = 5;

// Each returns a DOS error code, 0 when it worked.
// Creates a file (hidden or system: owner-only permissions) open for reading
// and writing. exclusive: refused with 50h when the name exists; otherwise an
// existing file is emptied.
Word dos_create_file(std::string_view name, Byte attributes, bool exclusive, Word& handle);
// Access mode 0 read, 1 write, 2 both. The name "EMMXXXX0" opens the
// expanded-memory driver's device while one is installed.
Word dos_open_file(std::string_view name, Byte mode, Word& handle);
Word dos_close_file(Word handle);
// Reads up to count bytes into buffer; transferred says how many came (0 at the end).
Word dos_read_file(Word handle, Byte* buffer, Word count, Word& transferred);
// Writes count bytes; a full disk writes fewer and still succeeds. count 0
// cuts or extends the file at the position.
Word dos_write_file(Word handle, const Byte* buffer, Word count, Word& transferred);
// whence 0 start, 1 position, 2 end.
Word dos_seek_file(Word handle, Byte whence, std::int32_t offset, std::uint32_t& position);
Word dos_duplicate_handle(Word handle, Word& duplicate);
Word dos_get_attributes(std::string_view name, Word& attributes);
Word dos_set_attributes(std::string_view name, Word attributes);
// Refused (5) for read-only, hidden or system files and for directories.
Word dos_delete_file(std::string_view name);

// The error for a host file that is not there: 2 when its directory
// exists, else 3.
Word missing_file_error(const std::string& host_path);

// The attributes the process keeps for a host file (0 when none were set).
Byte kept_attributes(const std::string& host_path);

// Tests: how many handles are open (the standard five not counted).
int open_file_handles();
// Closes every file handle; attributes forgotten.
void reset_dos_files();
