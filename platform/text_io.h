// Text files of the runtime with Pascal-style write operations. For now the
// console output file; disk files and the printer device join as the
// system comes to need them.
#pragma once

#include <string_view>

#include "platform/strings.h"
#include "platform/types.h"

struct TextFile;

extern TextFile console_output;

// A width above the text's length puts blanks before it.
void text_write_string(TextFile& file, std::string_view text, Integer width = 0);
template <std::size_t N>
void text_write_string(TextFile& file, const ShortString<N>& text, Integer width = 0) {
  text_write_string(file, text.view(), width);
}
void text_write_char(TextFile& file, Byte c, Integer width = 0);
void text_write_integer(TextFile& file, LongInt value, Integer width = 0);
// CR LF.
void text_write_line_end(TextFile& file);
// Ends a write statement: the file's buffer goes out.
void text_write_end(TextFile& file);

// The result of the last I/O operation; reading it clears it.
Word io_result();
void set_io_result(Word code);

void reset_text_io();
