// The display: what the monitor shows of the simulated PC, the active text
// page and its cursor as the video BIOS left them, handed to the front end.
#pragma once

// Renders the active text page and cursor on the front end.
void render_screen();
