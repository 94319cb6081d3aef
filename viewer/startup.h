// The viewer's frame around the command loop: setting the viewer up and
// showing its first screen, preparing the display for the viewer and
// giving it back to DOS.
#pragma once

// init_viewer, the command loop, then the display given back.
void run_viewer();
// Sets the viewer up and shows its first screen: the section menu in a book
// with two or more section titles, else the first page.
void init_viewer();
// Text mode if a program left a graphics mode, the screen's rows, the
// display class, bright backgrounds, the cursor hidden.
void enter_viewer_screen();
// Blinking and the cursor back, the screen blank in the attribute found at
// start-up.
void leave_viewer_screen();
// The viewer module's start-up: nothing to do.
void init_viewer_module();
