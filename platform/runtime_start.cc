// The program's start on the real terminal: the machine profile, the
// simulated PC behind the terminal front end, the command line, and the
// safety nets that put the terminal back however the process ends.
#include <cstdlib>
#include <memory>

#include "platform/host/tty.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "platform/runtime.h"
#include "platform/terminal_front_end.h"

// Safety nets first, so that nothing later can leave the terminal raw.
void runtime_start(int argc, char** argv) {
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
