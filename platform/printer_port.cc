// The printer on the machine profile's printer target. The target is
// opened for appending only when the first byte is printed, so paper piles
// up across prints and runs and nothing is created or emptied at start. A
// target that is not a regular file or a device the machine knows (a
// directory, a FIFO that would make the program wait) is never written.
#include "platform/printer_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <string>

#include "platform/file_handles.h"
#include "platform/profile.h"

namespace {

struct PrinterPortState {
  int handle = -1;  // the target, once written
};
PrinterPortState state;

constexpr int APPEND_FLAGS = O_WRONLY | O_APPEND;

const std::string& target() { return machine_profile().printer; }

// The directory a target that does not exist yet would be made in.
bool target_can_be_made() {
  std::string directory = target();
  std::size_t slash = directory.find_last_of('/');
  directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
  struct stat status {};
  return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         access(directory.c_str(), W_OK | X_OK) == 0;
}

// Whether the target takes bytes now, without creating it.
bool target_writable() {
  if (state.handle >= 0) return handle_usable(state.handle);
  int error = 0;
  int handle = open_usable(target(), APPEND_FLAGS, error);
  if (handle < 0) return error == ENOENT && target_can_be_made();
  close(handle);
  return true;
}

}  // namespace

Byte printer_status(Word number) {
  if (number != 0 || target().empty()) return PRINTER_STATUS_ABSENT;
  return target_writable() ? PRINTER_STATUS_READY : PRINTER_STATUS_FAULT;
}

bool printer_write(const Byte* bytes, std::size_t count) {
  if (state.handle < 0) {
    if (target().empty()) return false;
    int error = 0;
    state.handle = open_usable(target(), APPEND_FLAGS | O_CREAT, error);
    if (state.handle < 0) return false;
  }
  return write_whole(state.handle, bytes, count);
}

void reset_printer_port() {
  if (state.handle >= 0) close(state.handle);
  state = {};
}
