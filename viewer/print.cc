// Printing. The command itself joins later.
#include "viewer/print.h"

// The P command.
void print_text() {}
