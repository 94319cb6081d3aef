// Text files with Pascal-style writes. A buffered file collects the
// characters of a write statement and hands them on when its buffer is full;
// a device (the printer) also at the statement's end, a disk file also at
// its close. The console is unbuffered, so its characters reach the screen
// as they are written even if a caller forgets the statement's end. An I/O
// error waits in io_result until it is read, and writes are skipped while
// one waits.
#include "platform/text_io.h"

#include <string>

#include "platform/console_runtime.h"
#include "platform/numbers.h"

namespace {

struct TextIoState {
  Word pending_io_result = 0;
};
TextIoState state;

Byte* buffer_of(TextFile& file) { return file.buffer != nullptr ? file.buffer : file.own_buffer.data(); }

// Whether the file takes characters; a file that does not gets an error.
bool ready_for_output(TextFile& file) {
  if (state.pending_io_result != 0) return false;
  if (file.mode == FileMode::output) return true;
  set_io_result(file.mode == FileMode::closed ? IO_FILE_NOT_OPEN : IO_NOT_OPEN_FOR_OUTPUT);
  return false;
}

// Appends to the file's buffer unless an error waits; a full buffer goes out.
void put(TextFile& file, std::string_view text) {
  if (!ready_for_output(file)) return;
  if (file.device == TextDevice::console) {
    for (char c : text) console_write_char(static_cast<Byte>(c));
    return;
  }
  for (char c : text) {
    if (state.pending_io_result != 0) return;
    buffer_of(file)[file.buffer_used++] = static_cast<Byte>(c);
    if (file.buffer_used >= file.buffer_size) text_flush_buffer(file);
  }
}

void put_padded(TextFile& file, std::string_view text, Integer width) {
  if (width > static_cast<Integer>(text.size())) put(file, std::string(width - text.size(), ' '));
  put(file, text);
}

}  // namespace

TextFile console_output{"CON", TextDevice::console, FileMode::output};

void text_write_string(TextFile& file, std::string_view text, Integer width) { put_padded(file, text, width); }

void text_write_char(TextFile& file, Byte c, Integer width) {
  char character = static_cast<char>(c);
  put_padded(file, std::string_view(&character, 1), width);
}

void text_write_integer(TextFile& file, LongInt value, Integer width) {
  put(file, integer_to_text(value, width).view());
}

void text_write_line_end(TextFile& file) {
  put(file, "\r\n");
  text_write_end(file);
}

// A disk file keeps its characters until the buffer is full or it is closed.
void text_write_end(TextFile& file) {
  if (state.pending_io_result != 0) {
    if (file.device != TextDevice::disk) file.buffer_used = 0;
    return;
  }
  if (file.device == TextDevice::printer && file.mode == FileMode::output) text_flush_buffer(file);
}

// The buffer is empty afterwards, whether the characters went out or not.
void text_flush_buffer(TextFile& file) {
  Word used = file.buffer_used;
  file.buffer_used = 0;
  if (used != 0 && file.write_out != nullptr) file.write_out(file, buffer_of(file), used);
}

// Reading the result clears it.
Word io_result() {
  Word result = state.pending_io_result;
  state.pending_io_result = 0;
  return result;
}

// An error waits until it is read; a second one does not replace the first.
void set_io_result(Word code) {
  if (state.pending_io_result == 0) state.pending_io_result = code;
}

bool io_error_waiting() { return state.pending_io_result != 0; }

void reset_text_io() {
  state = {};
  console_output.buffer_used = 0;
  console_output.mode = FileMode::output;
}
