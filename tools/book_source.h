// The book source: UTF-8 text whose lines are directives ("@title ...",
// "@section ...") or lines of the book with inline marks ("<b>", "\t",
// "\xHH", ...), read into a BookBuilder. docs/book-format.md describes it.
#pragma once

#include <string_view>
#include <vector>

#include "viewer/book/book_builder.h"

// Reads a whole source into the builder; the problems name source lines.
std::vector<BookProblem> read_book_source(std::string_view source, BookBuilder& builder);
