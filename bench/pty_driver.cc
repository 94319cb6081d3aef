// pty_driver: runs a program on a pseudo-terminal of a chosen size, types
// keys into it from a small script read on stdin, and counts the bytes the
// program writes to its terminal. The terminal byte-count script drives
// the viewer with it.
//
// Usage: pty_driver [--rows N] [--cols N] [--] PROGRAM [ARGUMENTS...]
// Script commands, one a line:
//   settle                      wait until the program has drawn and gone quiet
//   start LABEL                 settle; print "LABEL BYTES" (the bytes so far)
//   idle LABEL SECONDS          read for SECONDS without typing; print
//                               "LABEL TICKS", the processor time (user and
//                               system, in clock ticks) the program used
//   send TEXT                   type TEXT, then wait until the output settles
//   measure LABEL COUNT TEXT    type TEXT COUNT times, each after the output
//                               has settled; print "LABEL COUNT BYTES"
//   time LABEL TEXT UNTIL       type TEXT, then wait until the output holds
//                               UNTIL; print "LABEL MILLISECONDS" (or
//                               "LABEL none" after 10 seconds)
//   expect-exit                 wait for the program to end; print "exit CODE"
// TEXT takes the escapes \e \r \n \t \\ and \xHH.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long the output must stay quiet to count as settled, and how long a
// key may take to draw anything at all.
constexpr int QUIET_MS = 60;
constexpr int FIRST_OUTPUT_MS = 2000;
constexpr int START_QUIET_MS = 300;

struct Child {
  int master = -1;
  pid_t pid = -1;
  bool ended = false;
  int status = 0;
  long written = 0;  // every byte read from the program so far
};

// Milliseconds since a point in time.
long elapsed_ms(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Reads what the program wrote within timeout_ms; returns the byte count, or
// -1 once the terminal is closed.
long read_output(Child& child, int timeout_ms) {
  pollfd fd{child.master, POLLIN, 0};
  int ready = poll(&fd, 1, timeout_ms);
  if (ready <= 0) return 0;
  char buffer[65536];
  ssize_t got = read(child.master, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return 0;
  if (got <= 0) return -1;
  child.written += got;
  return static_cast<long>(got);
}

// The processor time the program has used so far, in clock ticks (user
// and system), from /proc: getrusage sees a child only once it has ended.
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses: fields count from the last ')'.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  long utime = 0, stime = 0;
  // Fields 3..13 come before utime (14) and stime (15).
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::atol(field.c_str());
    if (number == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

// Waits for the first output (up to first_ms), then until quiet_ms pass with
// none; returns the bytes read.
long settle(Child& child, int first_ms, int quiet_ms) {
  long total = 0;
  auto start = Clock::now();
  while (total == 0 && elapsed_ms(start) < first_ms) {
    long got = read_output(child, quiet_ms);
    if (got < 0) return total;
    total += got;
  }
  for (;;) {
    long got = read_output(child, quiet_ms);
    if (got <= 0) return total;
    total += got;
  }
}

// Reads the output until it holds text, for up to limit_ms; returns the
// milliseconds that took, or -1. The text may come split between reads.
long wait_for_text(Child& child, const std::string& text, int limit_ms) {
  auto start = Clock::now();
  std::string seen;
  char buffer[65536];
  while (elapsed_ms(start) < limit_ms) {
    pollfd fd{child.master, POLLIN, 0};
    if (poll(&fd, 1, 20) <= 0) continue;
    ssize_t got = read(child.master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    child.written += got;
    seen.append(buffer, static_cast<std::size_t>(got));
    if (seen.find(text) != std::string::npos) return elapsed_ms(start);
    // Keep only what a match split between reads could still need.
    if (seen.size() > text.size()) seen.erase(0, seen.size() - text.size());
  }
  return -1;
}

// The script's TEXT with its escapes turned into bytes.
std::string unescape(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    char next = text[++i];
    switch (next) {
      case 'e': bytes += '\033'; break;
      case 'r': bytes += '\r'; break;
      case 'n': bytes += '\n'; break;
      case 't': bytes += '\t'; break;
      case 'x':
        if (i + 2 < text.size()) {
          bytes += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        }
        break;
      default: bytes += next; break;
    }
  }
  return bytes;
}

// Types bytes into the program's terminal.
bool type_text(Child& child, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(child.master, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Waits up to limit_ms for the program to end, draining its output.
bool wait_for_end(Child& child, int limit_ms) {
  auto start = Clock::now();
  while (!child.ended && elapsed_ms(start) < limit_ms) {
    if (waitpid(child.pid, &child.status, WNOHANG) == child.pid) {
      child.ended = true;
      break;
    }
    read_output(child, 20);
  }
  return child.ended;
}

// The exit code as a shell reports it.
int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Runs one script line; false on a line it cannot read.
bool run_command(Child& child, const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command.empty() || command[0] == '#') return true;
  if (command == "settle") {
    settle(child, FIRST_OUTPUT_MS, START_QUIET_MS);
    return true;
  }
  if (command == "start") {
    std::string label;
    words >> label;
    if (label.empty()) return false;
    settle(child, FIRST_OUTPUT_MS, START_QUIET_MS);
    std::cout << label << ' ' << child.written << std::endl;
    return true;
  }
  if (command == "idle") {
    std::string label;
    int seconds = 0;
    words >> label >> seconds;
    if (label.empty() || seconds <= 0) return false;
    long before = cpu_ticks(child.pid);
    auto start = Clock::now();
    while (elapsed_ms(start) < seconds * 1000L) {
      if (read_output(child, 100) < 0) return false;
    }
    long after = cpu_ticks(child.pid);
    if (before < 0 || after < 0) return false;
    std::cout << label << ' ' << after - before << std::endl;
    return true;
  }
  if (command == "send") {
    std::string text;
    words >> text;
    if (!type_text(child, unescape(text))) return false;
    settle(child, FIRST_OUTPUT_MS, QUIET_MS);
    return true;
  }
  if (command == "measure") {
    std::string label, text;
    int count = 0;
    words >> label >> count >> text;
    if (label.empty() || count <= 0 || text.empty()) return false;
    std::string bytes = unescape(text);
    long total = 0;
    for (int i = 0; i < count; ++i) {
      if (!type_text(child, bytes)) return false;
      total += settle(child, FIRST_OUTPUT_MS, QUIET_MS);
    }
    std::cout << label << ' ' << count << ' ' << total << std::endl;
    return true;
  }
  if (command == "time") {
    std::string label, text, until;
    words >> label >> text >> until;
    if (label.empty() || text.empty() || until.empty()) return false;
    if (!type_text(child, unescape(text))) return false;
    long ms = wait_for_text(child, unescape(until), 10000);
    if (ms < 0)
      std::cout << label << " none" << std::endl;
    else
      std::cout << label << ' ' << ms << std::endl;
    return true;
  }
  if (command == "expect-exit") {
    if (!wait_for_end(child, 5000)) {
      std::cout << "exit none" << std::endl;
      return false;
    }
    std::cout << "exit " << exit_code(child.status) << std::endl;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int first = 1;
  while (first < argc && argv[first][0] == '-') {
    std::string option = argv[first];
    if (option == "--") {
      ++first;
      break;
    }
    if (first + 1 >= argc) break;
    int value = std::atoi(argv[first + 1]);
    if (option == "--rows" && value > 0) {
      size.ws_row = static_cast<unsigned short>(value);
    } else if (option == "--cols" && value > 0) {
      size.ws_col = static_cast<unsigned short>(value);
    } else {
      break;
    }
    first += 2;
  }
  if (first >= argc) {
    std::cerr << "usage: pty_driver [--rows N] [--cols N] PROGRAM [ARGUMENTS...] <SCRIPT\n";
    return 2;
  }
  Child child;
  child.pid = forkpty(&child.master, nullptr, nullptr, &size);
  if (child.pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (child.pid == 0) {
    execvp(argv[first], argv + first);
    std::perror(argv[first]);
    _exit(127);
  }
  std::string line;
  bool ok = true;
  while (ok && std::getline(std::cin, line)) {
    ok = run_command(child, line);
    if (!ok) std::cerr << "pty_driver: cannot run: " << line << '\n';
  }
  if (!wait_for_end(child, 200)) {
    kill(child.pid, SIGTERM);
    wait_for_end(child, 2000);
  }
  if (!child.ended) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &child.status, 0);
  }
  close(child.master);
  return ok ? 0 : 1;
}
