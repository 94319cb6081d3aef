// Text files with Pascal-style writes. A buffered file collects the
// characters of a write statement and hands them to its device at the
// statement's end; the console is unbuffered, so its characters reach the
// screen as they are written even if a caller forgets the statement's end.
// An I/O error waits in io_result until it is read, and writes are skipped
// while one waits.
#include "platform/text_io.h"

#include <string>

#include "platform/console_runtime.h"
#include "platform/numbers.h"

struct TextFile {
  void (*flush)(TextFile& file);
  bool unbuffered = false;
  std::string buffer;
};

namespace {

Word pending_io_result = 0;

void flush_to_console(TextFile& file) {
  std::string text;
  text.swap(file.buffer);
  for (char c : text) console_write_char(static_cast<Byte>(c));
}

// Appends to the file's buffer unless an error waits.
void put(TextFile& file, std::string_view text) {
  if (pending_io_result != 0) return;
  file.buffer.append(text);
  if (file.unbuffered) file.flush(file);
}

void put_padded(TextFile& file, std::string_view text, Integer width) {
  if (width > static_cast<Integer>(text.size())) put(file, std::string(width - text.size(), ' '));
  put(file, text);
}

}  // namespace

TextFile console_output{flush_to_console, true, {}};

void text_write_string(TextFile& file, std::string_view text, Integer width) { put_padded(file, text, width); }

void text_write_char(TextFile& file, Byte c, Integer width) {
  char character = static_cast<char>(c);
  put_padded(file, std::string_view(&character, 1), width);
}

void text_write_integer(TextFile& file, LongInt value, Integer width) {
  put(file, integer_to_text(value, width).view());
}

void text_write_line_end(TextFile& file) { put(file, "\r\n"); }

void text_write_end(TextFile& file) {
  if (pending_io_result == 0) file.flush(file);
  else file.buffer.clear();
}

// Reading the result clears it.
Word io_result() {
  Word result = pending_io_result;
  pending_io_result = 0;
  return result;
}

// An error waits until it is read; a second one does not replace the first.
void set_io_result(Word code) {
  if (pending_io_result == 0) pending_io_result = code;
}

void reset_text_io() {
  pending_io_result = 0;
  console_output.buffer.clear();
}
