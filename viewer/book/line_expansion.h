// Expansion of one stored line into its text, over any byte source: the
// viewer reads the simulated memory, the authoring tool its own buffers,
// and both read the line through the same walker.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"
#include "viewer/book/book_format.h"
#include "viewer/book/line_walker.h"

// Expands the line that walk stands at the start of (past its raw mark);
// table_byte(i) reads byte i of the word table. Control bytes are kept
// only when keep_controls. The text keeps the first 255 characters of the
// expansion.
template <typename Walk, typename TableByte>
void expand_line(Walk walk, TableByte table_byte, bool keep_controls, String& text) {
  text.set_length(0);
  // Once the text is full nothing more can be appended, so the walk stops.
  for (; !walk.at_end() && text.length() < String::capacity; walk.next()) {
    const Byte b = walk.byte();
    switch (walk.item()) {
      case LineItem::tab:
        for (int i = 0; i < TAB_WIDTH; ++i) text.append(Byte{' '});
        break;
      case LineItem::word_code: {
        const Word entry = WordTable::entry(b - WORD_CODE_FIRST);
        const Byte length = table_byte(entry);
        for (Word i = 1; i <= length; ++i) text.append(table_byte(static_cast<Word>(entry + i)));
        break;
      }
      case LineItem::control:
        if (keep_controls) text.append(b);
        break;
      default: text.append(b); break;
    }
  }
}
