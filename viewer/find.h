// Find and Repeat: the text to find, where the next Repeat starts and
// whether the search covers the whole book; the scan of a line range for
// the text, the view moved to the hit with the found characters marked,
// and the failure messages.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// Longest text the reader can give to Find.
constexpr Byte FIND_TEXT_LENGTH = 80;
// Lines whose number is a multiple of this show the progress and look for Esc.
constexpr Word SEARCH_POLL_LINES = 80;
// The screen row of the hit line, where the screen has that many rows.
constexpr Byte SEARCH_HIT_ROW = 12;
// How long a failure message stays, in milliseconds.
constexpr Word SEARCH_FAIL_DELAY = 1500;

// The text to find as the reader typed it; the default of the next Find.
extern ShortString<FIND_TEXT_LENGTH>& find_text;
// find_text with a to z as A to Z: the pattern of the scan.
extern ShortString<FIND_TEXT_LENGTH>& find_text_upper;
// The last answer to the global or local question (true: the whole book).
extern bool& search_global;
// The line after the last hit: where a Repeat starts.
extern Word& next_search_line;
// The line being scanned; after a hit, the screen row that shows the hit line.
extern Word& search_line;
// True only while the search of an R command runs.
extern bool& repeat_search;
// Set when Find's text prompt is confirmed; while set a plain Enter acts as R.
extern bool& enter_repeats_search;

// The F command (repeat_search false) and the R command (true).
void search_book();
// The per cent of the range passed at line, in columns 13 to 16 of the
// last row; nothing for a line outside the range.
void show_search_progress(int line);
// The failure message that repeat_search and search_global choose, in
// yellow on black, centred on the last row.
void show_search_failed();

// Every variable above back to its start value.
void reset_find_module();
