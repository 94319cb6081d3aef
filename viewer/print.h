// Printing the book, a section or the screen.
#pragma once

// The P command.
void print_text();
