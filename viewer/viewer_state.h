// The viewer's state that several of its modules share: the screen's
// shape, the view position, the colours in force, the answers of the last
// prompt or menu, the shared line buffer and output range. Each variable is
// written by the module named beside it and read by the others.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// Longest left margin that is put on the screen, in files and in print.
constexpr Byte MARGIN_TEXT_LENGTH = 80;

// Number of screen rows; text rows are 2 .. screen_rows - 1 (start-up).
extern Byte& screen_rows;
// What kind of display the viewer runs on, a DISPLAY_CLASS_ value (start-up).
extern Byte& display_class;
// Lines above the screen, always top_line - 1 (set_top_line keeps it so).
extern Word& lines_above;
// Columns by which the text is shifted to the left, 0..193 (command loop).
extern Byte& horizontal_offset;
// The header's margin as that many blanks, at most 80 (start-up).
extern ShortString<MARGIN_TEXT_LENGTH>& margin_text;

// The colour scheme in force: book text, highlighted text, both bars.
extern Byte& text_attr;
extern Byte& highlight_attr;
extern Byte& bar_attr;
// The attribute in force while a line is drawn.
extern Byte& draw_attr;
// Bottom-row prompts and messages; a search hit; the console's attribute
// as found at start-up, given back at the end.
extern Byte& prompt_attr;
extern Byte& hit_attr;
extern Byte& start_attr;

// 27 when the reader cancelled the last prompt, question or menu with Esc.
extern Byte& prompt_exit_key;
// The key that answered the last question or was read last by the menu.
extern Byte& answer_key;
// The selected section title of the menu, 1-based; kept from one menu to
// the next.
extern Byte& menu_selection;
// The common length of the section titles after start-up.
extern Byte& menu_entry_width;

// The expanded line being searched, sent, printed or tested for a tag.
extern String& line_buffer;
// The line range of the last Find or output-range question.
extern Word& range_first;
extern Word& range_last;

// Every variable above back to its start value.
void reset_viewer_state();

// Moves the view: top_line := line, and lines_above with it.
void set_top_line(Word line);
