// Find and Repeat: the text to find, where the next Repeat starts and
// whether the search covers the whole book.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// Longest text the reader can give to Find.
constexpr Byte FIND_TEXT_LENGTH = 80;

// The text to find as the reader typed it; the default of the next Find.
extern ShortString<FIND_TEXT_LENGTH> find_text;
// The last answer to the global or local question (true: the whole book).
extern bool search_global;
// The line after the last hit: where a Repeat starts.
extern Word next_search_line;
// True only while the search of an R command runs.
extern bool repeat_search;
// Set when Find's text prompt is confirmed; while set a plain Enter acts as R.
extern bool enter_repeats_search;

// The F command (repeat_search false) and the R command (true).
void search_book();

// Every variable above back to its start value.
void reset_find_module();
