// The program's start on the real terminal: the machine profile, the
// simulated PC behind the terminal front end, the command line, and the
// safety nets that put the terminal back however the process ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/terminfo_keys.h"
#include "platform/host/tty.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "platform/runtime.h"
#include "platform/terminal/terminal_front_end.h"

namespace {

// The program's name as the messages below give it.
const char* program_name(const char* program) {
  const char* slash = program != nullptr ? std::strrchr(program, '/') : nullptr;
  return slash != nullptr ? slash + 1 : (program != nullptr ? program : "bookview");
}

// Without any terminal there is no screen to draw on and no keyboard:
// the program ends at once rather than write the screen into a file.
void refuse_to_run_without_a_terminal(const char* program) {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (isatty(fd)) return;
  }
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) {
    close(tty);
    return;
  }
  std::fprintf(stderr, "%s: no terminal to show the book on (none on standard input, output or error, no /dev/tty)\n",
               program_name(program));
  std::exit(1);
}

// A terminal that cannot place the cursor would show a full screen as a
// jumble: the program ends at once, saying why, before it draws anything.
void refuse_a_terminal_without_cursor_moves(const char* program) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || terminal_can_place_cursor(term)) return;
  std::fprintf(stderr,
               "%s: the terminal type \"%s\" cannot place the cursor.\n"
               "Set TERM to the type of your terminal.\n",
               program_name(program), term);
  std::exit(1);
}

}  // namespace

// Safety nets first, so that nothing later can leave the terminal raw.
void runtime_start(int argc, char** argv) {
  refuse_to_run_without_a_terminal(argc > 0 ? argv[0] : nullptr);
  refuse_a_terminal_without_cursor_moves(argc > 0 ? argv[0] : nullptr);
  tty_install_signal_handlers();
  static bool exit_net_installed = false;
  if (!exit_net_installed) {
    // An exit that bypasses the runtime's termination still gives the terminal back.
    std::atexit(tty_restore_now);
    exit_net_installed = true;
  }
  MachineProfile profile = profile_from_environment();
  TerminalOptions options;
  options.fallback_rows = profile.rows;
  pc_reset(profile, std::make_unique<TerminalFrontEnd>(options));
  set_command_line(argc, argv);
}
