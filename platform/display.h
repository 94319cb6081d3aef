// The display: what the monitor shows of the simulated PC, the active text
// page and its cursor as the video BIOS left them, handed to the front end.
#pragma once

#include "platform/front_end.h"

// The active text page, its cursor and the display switches as they stand.
ScreenView current_screen_view();

// Renders the active text page and cursor on the front end.
void render_screen();
