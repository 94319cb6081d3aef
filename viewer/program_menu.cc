// The program menu. The command itself joins with the launcher.
#include "viewer/program_menu.h"

// The X command.
void program_menu() {}
