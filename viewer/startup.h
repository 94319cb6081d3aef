// The viewer's frame around the command loop: setting the viewer up and
// showing its first screen, and giving the display back at the end.
#pragma once

// init_viewer, the command loop, then the display given back.
void run_viewer();
// Sets the viewer up and shows its first screen: the section menu in a book
// with two or more section titles, else the first page.
void init_viewer();
// The viewer module's start-up: nothing to do.
void init_viewer_module();
