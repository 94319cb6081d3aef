// The toolkit as a whole: one call puts the state of every toolkit module
// back to its start values, as before the program's start-up. Tests and
// benchmarks call it after the machine is fresh.
#pragma once

// Every toolkit module's reset.
void reset_console_modules();
