// The display as the viewer needs it while it runs, and as it is given
// back to DOS when it ends.
#pragma once

// Text mode if a program left a graphics mode, the screen's rows, the
// display class, bright backgrounds, the cursor hidden.
void enter_viewer_screen();
// Blinking and the cursor back, the screen blank in the attribute found at
// start-up.
void leave_viewer_screen();
