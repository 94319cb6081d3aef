// The output range that Print and Send to file share, the I/O error flag
// both keep, and Send to file: the chosen lines as a plain text file.
#pragma once

#include <array>

#include "platform/strings.h"
#include "platform/types.h"

// Longest file name the reader can give.
constexpr Byte SEND_FILE_NAME_LENGTH = 80;
// The output file's own buffer while a Send runs.
constexpr Word SEND_BUFFER_SIZE = 1024;

// The name given to the last Send; the default of the next one.
extern ShortString<SEND_FILE_NAME_LENGTH>& send_file_name;
// Whether the file or printer operations since the last reading of the I/O
// result failed.
extern bool& io_error;

// The range question: whole book, section or screen into range_first and
// range_last; prompt_exit_key 27 (the range untouched) when cancelled, else 0.
void ask_output_range();
// io_error := the I/O result is not 0; reading it clears it.
void note_io_error();
// The T command.
void send_to_file();

// A byte of an expanded line as the text file holds it: the highlight
// switches as "<" and ">", a form feed as a blank; false for a page mark,
// which leaves nothing.
bool file_byte(Byte b, Byte& written);

void reset_send_file_module();
