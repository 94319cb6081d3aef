// The program menu: the program lines on the screen, one of them run.
#pragma once

// The X command.
void program_menu();
