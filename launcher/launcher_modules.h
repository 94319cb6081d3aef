// The launcher's modules as a whole: one reset for tests.
#pragma once

// Every launcher module back to its start values.
void reset_launcher_modules();
