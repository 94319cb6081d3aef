// Test support for the book: builds a book with the builder and puts it
// into a fresh simulated PC's memory, attached as the viewer attaches it.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "viewer/book/book_builder.h"

// Builds the book (the test fails on any problem), loads it into memory
// and attaches the line access to it. Returns the book data.
std::vector<Byte> load_built_book(BookBuilder& builder);

// Line n expanded, as a host string.
std::string line_text(Word n, bool keep_controls = true);
