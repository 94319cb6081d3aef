// The book data built into the program: BookData::SIZE bytes laid out as the
// loader takes them (header, blocks 1 to 7, word table).
#pragma once

#include "platform/types.h"

// The first byte of the program's book area. The area is defined outside
// the compiler's sight, so a book written into a finished program shows.
const Byte* embedded_book_data();
