// The launcher's modules as a whole.
#include "launcher/launcher_modules.h"

#include "launcher/exec_swap.h"
#include "launcher/run_program.h"
#include "launcher/swap.h"

// The swap medium, the swapped run and the run sequence.
void reset_launcher_modules() {
  reset_swap_module();
  reset_exec_swap_module();
  reset_run_program_module();
}
