// The output range question and Send to file. The file holds two empty
// lines, then every line of the range that is not screen-only with the
// margin before it, the highlight switches as "<" and ">", form feeds as
// blanks and page marks left out, each ended by CR LF. Every failure is
// shown; none is left waiting in the I/O result for a later command.
#include "viewer/send_file.h"

#include <algorithm>

#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/text_helpers.h"
#include "console/video.h"
#include "platform/console_runtime.h"
#include "platform/text_files.h"
#include "platform/text_io.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"
#include "viewer/prompts.h"
#include "viewer/screen.h"
#include "viewer/viewer_state.h"

namespace {

struct SendFileState {
  ShortString<SEND_FILE_NAME_LENGTH> send_file_name;
  bool io_error = false;
  std::array<Byte, SEND_BUFFER_SIZE> send_buffer{};
};
SendFileState state;

constexpr Byte SCREEN_COLUMNS = 80;
constexpr Byte OPENING_LINE_ENDS = 2;

// Closes the file and drops the result, for the ways out whose failure
// says nothing new.
void close_quietly(TextFile& file) {
  file_close(file);
  io_result();
}

// The reader chose to stop: the partial file goes, the page comes back.
void cancel_send(TextFile& file) {
  close_quietly(file);
  file_erase(file);
  io_result();
  draw_status_bars();
  draw_text_page();
}

// A failed write: the file keeps what was written.
void end_with_write_error(TextFile& file) {
  show_message_wait_esc("File write error");
  close_quietly(file);
  draw_status_bars();
}

// Whether a file of that name is there: only a name the host says does
// not exist counts as absent. The file is closed again either way.
bool file_exists(TextFile& file) {
  file_reset(file);
  Word result = io_result();
  if (result == 0) close_quietly(file);
  return result != IO_FILE_NOT_FOUND && result != IO_PATH_NOT_FOUND;
}

// The overwrite question; true for Y or Enter.
bool overwrite_confirmed() {
  cursor_on();
  draw_status_bars();
  BottomRowQuestion question;
  question.text = " File already exists, Overwrite? (Y/N) Y ";
  question.accepted = {KEY_ENTER, KEY_ESCAPE, 'N', 'Y'};
  question.enter_means = 'Y';
  Byte answer = ask_bottom_row_question(question);
  cursor_off();
  draw_status_bars();
  return answer == 'Y';
}

// The line's characters, converted; false when a write failed.
bool write_line_text(TextFile& file, const String& text) {
  io_error = false;
  for (int i = 1; i <= text.length() && !io_error; ++i) {
    Byte written = 0;
    if (file_byte(text[i], written)) {
      text_write_char(file, written);
      text_write_end(file);
    }
    note_io_error();
  }
  text_write_line_end(file);
  if (io_result() != 0) io_error = true;
  return !io_error;
}

// A waiting key is read; true when it was a plain Esc.
bool escape_pressed() {
  if (!console_key_pressed()) return false;
  Byte key = read_key();
  return extended_key == 0 && key == KEY_ESCAPE;
}

}  // namespace

ShortString<SEND_FILE_NAME_LENGTH>& send_file_name = state.send_file_name;
bool& io_error = state.io_error;

// S is the whole book in a book without section starts.
void ask_output_range() {
  write_cells(1, screen_rows, prompt_attr, fill_text(' ', SCREEN_COLUMNS));
  BottomRowQuestion question;
  question.text = " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
  question.accepted = {KEY_ENTER, KEY_ESCAPE, 'C', 'S', 'W'};
  question.enter_means = 'S';
  answer_key = ask_bottom_row_question(question);
  prompt_exit_key = answer_key == KEY_ESCAPE ? KEY_ESCAPE : 0;
  cursor_off();
  if (prompt_exit_key != KEY_ESCAPE) {
    Byte answer = answer_key == 'S' && header_section_count() == 0 ? 'W' : answer_key;
    if (answer == 'W') {
      range_first = 1;
      range_last = line_count;
    } else if (answer == 'S') {
      range_first = section_first_line();
      range_last = section_last_line();
    } else {
      range_first = static_cast<Word>(lines_above + 1);
      range_last = static_cast<Word>(std::min<int>(lines_above + screen_rows - 2, line_count));
    }
  }
  use_text_attr();
  draw_status_bars();
}

void note_io_error() { io_error = io_result() != 0; }

bool file_byte(Byte b, Byte& written) {
  switch (b) {
    case CTRL_UNDERLINE_ON:
    case CTRL_BOLD_ON:
    case CTRL_ITALIC_ON: written = '<'; return true;
    case CTRL_UNDERLINE_OFF:
    case CTRL_BOLD_OFF:
    case CTRL_ITALIC_OFF: written = '>'; return true;
    case FORM_FEED: written = ' '; return true;
    case PAGE_MARK: return false;
    default: written = b; return true;
  }
}

// The range, the name, the overwrite question, then the lines; Esc between
// lines deletes the partial file.
void send_to_file() {
  ask_output_range();
  if (prompt_exit_key == KEY_ESCAPE) return;
  send_file_name = prompt_for_text("Filename to send to: ", send_file_name);
  if (prompt_exit_key == KEY_ESCAPE) return;

  // An error some other service left unread would make the file look
  // absent and the overwrite question be skipped: it is dropped first.
  io_result();
  TextFile output_file;
  file_assign(output_file, send_file_name);
  if (file_exists(output_file) && !overwrite_confirmed()) return;
  file_rewrite(output_file);
  if (io_result() != 0) {
    show_message_wait_esc("Cannot create " + send_file_name);
    return;
  }
  file_set_buffer(output_file, state.send_buffer.data(), SEND_BUFFER_SIZE);

  String banner = " . . . sending text to " + upper_case_text(send_file_name) + " ";
  banner.set_length(std::min<std::size_t>(banner.length(), SCREEN_COLUMNS));
  write_cells(1, screen_rows, prompt_attr, banner);

  for (Byte i = 0; i < OPENING_LINE_ENDS; ++i) {
    text_write_line_end(output_file);
    if (io_result() != 0) {
      end_with_write_error(output_file);
      return;
    }
  }
  for (int n = range_first; n <= range_last; ++n) {
    get_line_text(static_cast<Word>(n), line_buffer, true);
    if (text_prefix(line_buffer.view()) == LinePrefix::screen_only) continue;
    line_buffer = margin_text + line_buffer;
    bool written = write_line_text(output_file, line_buffer);
    if (escape_pressed()) {
      cancel_send(output_file);
      return;
    }
    if (!written) {
      end_with_write_error(output_file);
      return;
    }
  }
  // A Send shorter than the buffer reaches the disk only here.
  file_close(output_file);
  if (io_result() != 0) show_message_wait_esc("File write error");
  draw_status_bars();
}

void reset_send_file_module() { state = {}; }
