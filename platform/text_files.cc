// Disk text files on host files. Every open is non-blocking and is checked
// before it is used, so that a name that leads to a FIFO, a terminal or a
// directory fails at once instead of making the program wait or writing
// somewhere it should not.
#include "platform/text_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

namespace {

// The character devices of the memory driver a text file may use.
constexpr unsigned MEMORY_DEVICE_MAJOR = 1;
constexpr unsigned NULL_DEVICE_MINOR = 3;
constexpr unsigned ZERO_DEVICE_MINOR = 5;
constexpr unsigned FULL_DEVICE_MINOR = 7;

constexpr mode_t NEW_FILE_PERMISSIONS = 0666;  // less the umask, as any editor makes them

struct TextFilesState {
  std::vector<int> open_handles;
};
TextFilesState state;

// The I/O result of a failed open.
Word open_error(int error) {
  switch (error) {
    case ENOENT:
      return IO_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
      return IO_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return IO_TOO_MANY_OPEN_FILES;
    default:
      return IO_ACCESS_DENIED;
  }
}

void forget_handle(int handle) {
  std::erase(state.open_handles, handle);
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
  int handle = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, NEW_FILE_PERMISSIONS);
  if (handle < 0) {
    set_io_result(open_error(errno));
    return;
  }
  if (!host_handle_usable(handle)) {
    close(handle);
    set_io_result(IO_ACCESS_DENIED);
    return;
  }
  fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  state.open_handles.push_back(handle);
  file.handle = handle;
  file.mode = mode;
  file.buffer_used = 0;
}

}  // namespace

// The drive map joins here: for now every name is a host path as given.
std::string host_file_name(std::string_view name) { return std::string(name); }

bool host_handle_usable(int handle) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return false;
  if (S_ISREG(status.st_mode)) return true;
  if (!S_ISCHR(status.st_mode) || major(status.st_rdev) != MEMORY_DEVICE_MAJOR) return false;
  unsigned minor_number = minor(status.st_rdev);
  return minor_number == NULL_DEVICE_MINOR || minor_number == ZERO_DEVICE_MINOR || minor_number == FULL_DEVICE_MINOR;
}

bool host_file_write(int handle, const Byte* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(handle, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

void file_assign(TextFile& file, std::string_view name) {
  if (io_error_waiting()) return;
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
  if (io_error_waiting() || buffer == nullptr || size == 0) return;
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
  forget_handle(file.handle);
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
