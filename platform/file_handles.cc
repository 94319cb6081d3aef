// Checked host descriptors. Every open is non-blocking and is checked
// before it is used, so that a name that leads to a FIFO, a terminal or a
// directory fails at once instead of making the program wait or writing
// somewhere it should not.
#include "platform/file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>

namespace {

// The character devices of the memory driver a text file may use.
constexpr unsigned MEMORY_DEVICE_MAJOR = 1;
constexpr unsigned NULL_DEVICE_MINOR = 3;
constexpr unsigned ZERO_DEVICE_MINOR = 5;
constexpr unsigned FULL_DEVICE_MINOR = 7;

constexpr mode_t NEW_FILE_PERMISSIONS = 0666;

}  // namespace

bool handle_usable(int handle) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return false;
  if (S_ISREG(status.st_mode)) return true;
  if (!S_ISCHR(status.st_mode) || major(status.st_rdev) != MEMORY_DEVICE_MAJOR) return false;
  unsigned minor_number = minor(status.st_rdev);
  return minor_number == NULL_DEVICE_MINOR || minor_number == ZERO_DEVICE_MINOR || minor_number == FULL_DEVICE_MINOR;
}

// Blocking again once checked, so that a write is never cut short by it.
int open_usable(const std::string& path, int flags, int& error) {
  int handle = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, NEW_FILE_PERMISSIONS);
  if (handle < 0) {
    error = errno;
    return -1;
  }
  if (!handle_usable(handle)) {
    close(handle);
    error = EACCES;
    return -1;
  }
  fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  error = 0;
  return handle;
}

bool write_whole(int handle, const Byte* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(handle, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}
