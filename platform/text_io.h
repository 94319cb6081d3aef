// Text files of the runtime with Pascal-style write operations: the
// console output file here; disk files (text_files.h) and the printer
// device (printer.h) build on it. An I/O error waits in io_result until it is read, and every
// file operation is skipped while one waits.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/strings.h"
#include "platform/types.h"

// Longest file name a text file holds.
constexpr Byte FILE_NAME_LENGTH = 80;
// The buffer a file has until file_set_buffer gives it another.
constexpr Word DEFAULT_TEXT_BUFFER_SIZE = 128;

// I/O results, as the runtime numbers them.
constexpr Word IO_FILE_NOT_FOUND = 2;
constexpr Word IO_PATH_NOT_FOUND = 3;
constexpr Word IO_TOO_MANY_OPEN_FILES = 4;
constexpr Word IO_ACCESS_DENIED = 5;
constexpr Word IO_DISK_WRITE_ERROR = 101;
constexpr Word IO_FILE_NOT_OPEN = 103;
constexpr Word IO_NOT_OPEN_FOR_OUTPUT = 105;
constexpr Word IO_DEVICE_WRITE_FAULT = 160;

enum class FileMode : Byte { closed, input, output };
// Where a file's characters go: a host file, the console, the printer.
enum class TextDevice : Byte { disk, console, printer };

struct TextFile;
// Hands a buffer's characters on to where the file writes them; a failure
// is recorded with set_io_result.
using TextWriteOut = void (*)(TextFile& file, const Byte* bytes, std::size_t count);

// A text file: its name, what it is bound to, and its output buffer. A
// buffered file collects characters and hands them on when the buffer is
// full, at a statement's end (devices) and at its close (disk files).
struct TextFile {
  ShortString<FILE_NAME_LENGTH> name;
  TextDevice device = TextDevice::disk;
  FileMode mode = FileMode::closed;
  TextWriteOut write_out = nullptr;  // set by whatever opens the file
  int handle = -1;                   // host descriptor of an open disk file
  std::array<Byte, DEFAULT_TEXT_BUFFER_SIZE> own_buffer{};
  Byte* buffer = nullptr;  // nullptr: own_buffer
  Word buffer_size = DEFAULT_TEXT_BUFFER_SIZE;
  Word buffer_used = 0;
};

extern TextFile console_output;

// A width above the text's length puts blanks before it.
void text_write_string(TextFile& file, std::string_view text, Integer width = 0);
template <std::size_t N>
void text_write_string(TextFile& file, const ShortString<N>& text, Integer width = 0) {
  text_write_string(file, text.view(), width);
}
void text_write_char(TextFile& file, Byte c, Integer width = 0);
void text_write_integer(TextFile& file, LongInt value, Integer width = 0);
// CR LF, and the end of the write statement.
void text_write_line_end(TextFile& file);
// Ends a write statement: a device gets what the buffer holds.
void text_write_end(TextFile& file);

// The result of the last I/O operation; reading it clears it.
Word io_result();
// Records an error of a service outside the text files: it waits until
// read, and an error already waiting is kept.
void set_io_result(Word code);
// Whether an error waits: every file operation is skipped then.
bool io_error_waiting();

// Hands the buffer's characters on to the file's device or host file.
void text_flush_buffer(TextFile& file);

void reset_text_io();
