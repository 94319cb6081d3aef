// Disk text files on host files, through checked descriptors: a name that
// leads to a FIFO, a terminal or a directory fails at once.
#include "platform/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>

#include <vector>

#include "platform/drives.h"
#include "platform/file_handles.h"

namespace {

struct TextFilesState {
  std::vector<int> open_handles;
};
TextFilesState state;

// The I/O result of a failed open.
Word open_error(int error) {
  switch (error) {
    case ENOENT: return IO_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG: return IO_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return IO_TOO_MANY_OPEN_FILES;
    default: return IO_ACCESS_DENIED;
  }
}

// A disk file's buffer goes to its host file.
void write_to_host_file(TextFile& file, const Byte* bytes, std::size_t count) {
  if (!write_whole(file.handle, bytes, count)) set_io_result(IO_DISK_WRITE_ERROR);
}

// Opens the file's host path with flags; on success the file is in mode.
void open_file(TextFile& file, int flags, FileMode mode) {
  if (io_error_waiting()) return;
  std::string path = host_file_name(file.name.view());
  // An empty path never means the standard input or output here.
  if (path.empty()) {
    set_io_result(IO_FILE_NOT_FOUND);
    return;
  }
  if (file.mode != FileMode::closed) file_close(file);
  int error = 0;
  int handle = open_usable(path, flags, error);
  if (handle < 0) {
    set_io_result(open_error(error));
    return;
  }
  state.open_handles.push_back(handle);
  file.handle = handle;
  file.write_out = write_to_host_file;
  file.mode = mode;
  file.buffer_used = 0;
}

}  // namespace

// A name that begins with a drive letter and a colon lies on that drive
// (none: an empty path, a drive that does not exist); any other name is a
// host path exactly as given, relative to the directory the viewer was
// started in.
std::string host_file_name(std::string_view name) {
  const bool on_a_drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  return on_a_drive ? host_path(name) : std::string(name);
}

// Binding is no I/O: it works also while an error waits.
void file_assign(TextFile& file, std::string_view name) {
  file.name = ShortString<FILE_NAME_LENGTH>(name);
  file.device = TextDevice::disk;
  file.mode = FileMode::closed;
  file.handle = -1;
  file.buffer = nullptr;
  file.buffer_size = DEFAULT_TEXT_BUFFER_SIZE;
  file.buffer_used = 0;
}

void file_reset(TextFile& file) { open_file(file, O_RDONLY, FileMode::input); }

void file_rewrite(TextFile& file) { open_file(file, O_WRONLY | O_CREAT | O_TRUNC, FileMode::output); }

// A buffer of no bytes would never fill: such a call changes nothing.
void file_set_buffer(TextFile& file, Byte* buffer, Word size) {
  if (buffer == nullptr || size == 0) return;
  file.buffer = buffer;
  file.buffer_size = size;
  file.buffer_used = 0;
}

// The host file is closed even when the last characters could not be
// written; the failure is the result.
void file_close(TextFile& file) {
  if (io_error_waiting()) return;
  if (file.device != TextDevice::disk) return;
  if (file.mode == FileMode::closed) {
    set_io_result(IO_FILE_NOT_OPEN);
    return;
  }
  if (file.mode == FileMode::output) text_flush_buffer(file);
  if (close(file.handle) != 0 && file.mode == FileMode::output) set_io_result(IO_DISK_WRITE_ERROR);
  std::erase(state.open_handles, file.handle);
  file.handle = -1;
  file.mode = FileMode::closed;
  file.buffer_used = 0;
}

void file_erase(TextFile& file) {
  if (io_error_waiting()) return;
  std::string path = host_file_name(file.name.view());
  if (path.empty()) {
    set_io_result(IO_FILE_NOT_FOUND);
    return;
  }
  // Only files are erased: a device a file was written to stays, as a
  // device cannot be deleted on the PC either.
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
    set_io_result(IO_ACCESS_DENIED);
    return;
  }
  if (unlink(path.c_str()) != 0) set_io_result(open_error(errno));
}

void reset_text_files() {
  for (int handle : state.open_handles) close(handle);
  state = {};
}
