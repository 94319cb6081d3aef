// The viewer layer as a whole: one call puts the state of every viewer
// module, the book's line access included, back to its start values, as
// before the program's start-up. Tests and benchmarks call it after the
// machine and the toolkit are fresh.
#pragma once

// Every viewer module's reset, the book module's first.
void reset_viewer_modules();
