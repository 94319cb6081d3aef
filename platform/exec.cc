// DOS EXEC as a host process. The checks come first (the file, then the
// memory, as DOS loads); then the memory the program gets is overwritten,
// the terminal handed over in its normal mode, the process started with
// fork and exec (no shell, so no character of the tail has a meaning of its
// own), waited for, and the terminal taken back. An exec that fails in the
// new process reports its errno through a close-on-exec pipe.
#include "platform/exec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/display.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/front_end.h"
#include "platform/memory.h"
#include "platform/memory_blocks.h"
#include "platform/profile.h"

extern char** environ;

namespace {

struct ExecState {
  ExecHook hook;
  ExecRequest last_request;
  int count = 0;
};
ExecState state;

constexpr Word PATH_LIMIT = 128;
constexpr Byte TAIL_LIMIT = 126;
constexpr int CHILD_WAIT_MS = 10;
constexpr int NO_EXEC_EXIT = 127;

// The DOS error for the errno of a failed exec.
Word error_of_errno(int error) {
  switch (error) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return DOS_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return DOS_ACCESS_DENIED;
    case ENOEXEC: return DOS_BAD_FORMAT;
    case E2BIG: return DOS_BAD_ENVIRONMENT;
    case ENOMEM:
    case EAGAIN: return DOS_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_OPEN_FILES;
    default: return DOS_GENERAL_FAILURE;
  }
}

// The file must be there and be a file: a directory or device is refused.
Word check_program_file(const std::string& host) {
  if (host.empty()) return DOS_PATH_NOT_FOUND;
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) return errno == ENOENT ? missing_file_error(host) : error_of_errno(errno);
  if (!S_ISREG(info.st_mode)) return DOS_ACCESS_DENIED;
  return DOS_OK;
}

// The tail's characters split at blanks.
std::vector<std::string> split_tail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Every descriptor above the standard three closes at exec, whoever opened it.
void close_inherited_descriptors() {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) == 0) return;
#endif
  long limit = sysconf(_SC_OPEN_MAX);
  if (limit < 0 || limit > 65536) limit = 65536;
  for (int fd = 3; fd < limit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// In the new process: the system's own signal handlers back to the
// defaults (ignored signals stay ignored, as exec keeps them), the
// directory, the program. Only calls that are safe after fork.
[[noreturn]] void become_program(const ExecRequest& request, char** argv, int report_fd) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL) signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  close_inherited_descriptors();
  if (chdir(request.directory.c_str()) == 0) execve(request.host_path.c_str(), argv, environ);
  int error = errno;
  [[maybe_unused]] ssize_t ignored = write(report_fd, &error, sizeof error);
  _exit(NO_EXEC_EXIT);
}

// Waits for the program; a request to end is passed on to it once.
void wait_for_program(pid_t pid) {
  bool passed_on = false;
  for (;;) {
    int status = 0;
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return;
    int signal_number = front_end().pending_terminate_signal();
    if (signal_number != 0 && !passed_on) {
      kill(pid, signal_number);
      passed_on = true;
    }
    poll(nullptr, 0, CHILD_WAIT_MS);
  }
}

// Waits without watching anything else (a process that could not exec).
void reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The program on the terminal; 0 when it ran, else the DOS error of its exec.
Word run_host_process(const ExecRequest& request) {
  std::vector<std::string> words{request.host_path};
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return DOS_TOO_MANY_OPEN_FILES;
  render_screen();
  front_end().release_terminal();
  pid_t pid = fork();
  if (pid == 0) become_program(request, argv.data(), report[1]);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    front_end().reclaim_terminal();
    return DOS_NOT_ENOUGH_MEMORY;
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  Word result = DOS_OK;
  if (got == static_cast<ssize_t>(sizeof error)) {
    reap(pid);
    result = error_of_errno(error);
  } else {
    wait_for_program(pid);
  }
  front_end().reclaim_terminal();
  return result;
}

// Overwrites the memory a program gets, as its own use of it would.
void lend_memory(Word block, std::uint32_t bytes) {
  Byte* memory = address_space() + block * 16u;
  for (std::uint32_t i = 0; i < bytes; ++i) memory[i] = lent_memory_pattern(i);
}

}  // namespace

// The file, then the memory, then the lending and the run; the memory is free again after.
Word dos_exec(FarPointer path, FarPointer parameter_block) {
  ExecRequest request;
  bool ended = false;
  for (Word i = 0; i < PATH_LIMIT && !ended; ++i) {
    Byte c = read_byte(path + i);
    if (c == 0)
      ended = true;
    else
      request.dos_path += static_cast<char>(c);
  }
  if (!ended) return DOS_PATH_NOT_FOUND;
  if (request.dos_path.empty()) return DOS_FILE_NOT_FOUND;
  request.environment_segment = read_word(parameter_block);
  FarPointer tail{read_word(parameter_block + 4), read_word(parameter_block + 2)};
  Byte length = std::min(read_byte(tail), TAIL_LIMIT);
  for (Byte i = 0; i < length; ++i) {
    Byte c = read_byte(tail + 1u + i);
    if (c == '\r') break;
    request.tail += static_cast<char>(c);
  }
  request.host_path = host_path_any_case(request.dos_path);
  if (Word error = check_program_file(request.host_path)) return error;
  std::uint32_t need = (machine_profile().child_memory + 15u) / 16u;
  if (largest_free_paragraphs() < need) return DOS_NOT_ENOUGH_MEMORY;
  Word paragraphs = 0;
  if (Word error = allocate_largest_block(request.block, paragraphs)) return error;
  request.lent_bytes = paragraphs * 16u;
  request.arguments = split_tail(request.tail);
  request.directory = current_host_directory();
  lend_memory(request.block, request.lent_bytes);
  state.last_request = request;
  ++state.count;
  Word result = state.hook ? state.hook(request) : run_host_process(request);
  free_memory_block(request.block);
  return result;
}

void set_exec_hook(ExecHook hook) { state.hook = std::move(hook); }

const ExecRequest& last_exec_request() { return state.last_request; }

int exec_count() { return state.count; }

// A mixing function of the distance: no period a page or chunk could hide.
Byte lent_memory_pattern(std::uint32_t distance) {
  std::uint32_t x = distance * 0x9E3779B1u + 0x7F4A7C15u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return static_cast<Byte>(x >> 8);
}

void reset_exec() { state = {}; }
