// The printer device on the machine profile's printer target. The target
// is opened for appending only when the first byte is printed, so paper
// piles up across prints and runs and nothing is created or emptied at
// start. A target that is not a regular file or a device the machine knows
// (a directory, a FIFO that would make the program wait) is never written.
#include "platform/printer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/profile.h"
#include "platform/runtime.h"
#include "platform/text_files.h"

namespace {

constexpr mode_t NEW_FILE_PERMISSIONS = 0666;

struct PrinterState {
  int handle = -1;  // the target, once written
};
PrinterState state;

const std::string& target() { return machine_profile().printer; }

int open_target(int flags) {
  return open(target().c_str(), flags | O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
              NEW_FILE_PERMISSIONS);
}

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
  if (target().empty()) return false;
  if (state.handle >= 0) return host_handle_usable(state.handle);
  int handle = open_target(0);
  if (handle < 0) return errno == ENOENT && target_can_be_made();
  bool usable = host_handle_usable(handle);
  close(handle);
  return usable;
}

}  // namespace

TextFile printer_file{"LPT1", TextDevice::printer, FileMode::closed};

// Opened for writing; the target itself waits for the first byte.
void init_printer_module() { printer_file.mode = FileMode::output; }

Byte printer_status(Word number) {
  if (number != 0 || target().empty()) return PRINTER_STATUS_ABSENT;
  return target_writable() ? PRINTER_STATUS_READY : PRINTER_STATUS_FAULT;
}

bool printer_write(const Byte* bytes, std::size_t count) {
  if (state.handle < 0) {
    if (target().empty()) return false;
    int handle = open_target(O_CREAT);
    if (handle < 0) return false;
    if (!host_handle_usable(handle)) {
      close(handle);
      return false;
    }
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    state.handle = handle;
  }
  return host_file_write(state.handle, bytes, count);
}

void reset_printer() {
  if (state.handle >= 0) close(state.handle);
  state = {};
  printer_file = TextFile{"LPT1", TextDevice::printer, FileMode::closed};
}
