// Sending the book, a section or the screen to a text file.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// Longest file name the reader can give.
constexpr Byte SEND_FILE_NAME_LENGTH = 80;

// The name given to the last Send; the default of the next one.
extern ShortString<SEND_FILE_NAME_LENGTH> send_file_name;

// The T command.
void send_to_file();

void reset_send_file_module();
