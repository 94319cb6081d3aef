// The book data built into the program.
#include "viewer/book/embedded_book.h"

extern "C" const Byte bookview_book_area[];

// The area that the assembly file lays out.
const Byte* embedded_book_data() { return bookview_book_area; }
