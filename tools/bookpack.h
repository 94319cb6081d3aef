// The authoring tool: packs a book source (or checks book data) and writes
// book data, or a copy of a finished viewer with the book in its book area.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/types.h"

// Exit codes of the tool.
constexpr int BOOKPACK_OK = 0;
constexpr int BOOKPACK_BAD_INPUT = 1;
constexpr int BOOKPACK_USAGE = 2;

// Runs the tool on its arguments (without the program's name); messages go
// to err, figures (--stats) to out. Returns the exit code.
int run_bookpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Whether a file's bytes are book data as -o writes it rather than a source.
bool is_book_data(const std::vector<Byte>& bytes);

// The offset of the book data inside a viewer built by this project: the
// one place where the signature, BookData::SIZE bytes and the end marker
// follow each other. -1 when there is no such place or more than one.
long find_book_area(const std::vector<Byte>& program);
