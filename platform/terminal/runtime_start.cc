// The program's start on the real terminal: the machine profile, the
// simulated PC behind the terminal front end, the command line, and the
// safety nets that put the terminal back however the process ends.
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

// A terminal that cannot place the cursor would show a full screen as a
// jumble: the program ends at once, saying why, before it draws anything.
void refuse_a_terminal_without_cursor_moves(const char* program) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || terminal_can_place_cursor(term)) return;
  const char* slash = program != nullptr ? std::strrchr(program, '/') : nullptr;
  const char* name = slash != nullptr ? slash + 1 : (program != nullptr ? program : "bookview");
  std::fprintf(stderr, "%s: the terminal type \"%s\" cannot place the cursor.\n"
               "Set TERM to the type of your terminal.\n",
               name, term);
  std::exit(1);
}

}  // namespace

// Safety nets first, so that nothing later can leave the terminal raw.
void runtime_start(int argc, char** argv) {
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
