// Key reading, the one-line field editor and the prompt built on it.
#include "console/keyboard.h"

#include <algorithm>

#include "console/video.h"
#include "platform/console_runtime.h"
#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/text_io.h"

namespace {

// The module's state and its start values: insert mode, the characters
// blank through right brace taken as text.
struct KeyboardState {
  Byte extended_key = 0;
  bool edit_mono = false;
  bool insert_mode = true;
  ByteSet edit_char_set = ByteSet::range(32, 125);
};

KeyboardState state;

}  // namespace

Byte& extended_key = state.extended_key;
bool& edit_mono = state.edit_mono;
bool& insert_mode = state.insert_mode;
ByteSet& edit_char_set = state.edit_char_set;

namespace {

constexpr Byte DOS_IDLE_INTERRUPT = 0x28;
constexpr Byte MONO_TEXT_MODE = 7;
constexpr Byte MONO_FIELD_ATTRIBUTE = 0x70;
constexpr Byte COLOUR_FIELD_ATTRIBUTE = 0x1F;
constexpr Byte PROMPT_COLOUR = 15;
// A string holds no more, so neither does a field.
constexpr Integer MAX_FIELD_WIDTH = 255;

// The cursor to a column of its current row.
void move_to_column(int column) { console_goto_xy(static_cast<Byte>(column), console_where_y()); }

// count blanks at the cursor (none for a count below 1).
void write_blanks(int count) {
  if (count <= 0) return;
  text_write_string(console_output, std::string_view{}, static_cast<Integer>(count));
  text_write_end(console_output);
}

// One character at the cursor; the cursor moves one right.
void write_char_at_cursor(Byte character) {
  text_write_char(console_output, character);
  text_write_end(console_output);
}

// A plain key that the editor takes as text.
bool is_text_key(Byte key) { return extended_key == 0 && edit_char_set.contains(key); }

// The typed character replaces the one at the edit position (or is
// appended behind the text); on the field's last cell the cursor stays.
void overwrite_char(LineEdit& edit, Byte character) {
  if (edit.position <= edit.text.length())
    edit.text[static_cast<std::size_t>(edit.position)] = character;
  else
    edit.text.append(character);
  write_char_at_cursor(character);
  if (edit.position == edit.width)
    move_to_column(console_where_x() - 1);
  else
    ++edit.position;
}

// Cursor keys, Ins and Del.
void handle_extended_key(LineEdit& edit, Byte scan) {
  int length = edit.text.length();
  switch (scan) {
    case SCAN_DELETE: edit_delete_char(edit); break;
    case SCAN_INSERT: insert_mode = !insert_mode; break;
    case SCAN_LEFT:
      if (edit.position != 1) {
        move_to_column(console_where_x() - 1);
        --edit.position;
      }
      break;
    case SCAN_RIGHT:
      if (edit.position < edit.width && edit.position <= length) {
        move_to_column(console_where_x() + 1);
        ++edit.position;
      }
      break;
    case SCAN_HOME:
      move_to_column(edit.start_column);
      edit.position = 1;
      break;
    case SCAN_END:
      if (length < edit.width || length == 0) {
        // An empty text in a field of no cells still keeps position 1.
        move_to_column(edit.start_column + length);
        edit.position = static_cast<Integer>(length + 1);
      } else {
        // A full field: on its last character, not behind the field.
        move_to_column(edit.start_column + length - 1);
        edit.position = static_cast<Integer>(length);
      }
      break;
    default: break;
  }
}

// Backspace and Esc.
void handle_plain_key(LineEdit& edit, Byte key) {
  if (key == KEY_BACKSPACE) {
    if (edit.position > 1) {
      --edit.position;
      edit_delete_char(edit);
      move_to_column(console_where_x() - 1);
    }
  } else if (key == KEY_ESCAPE) {
    edit.text = edit.initial;
    write_text_at(edit.x, console_where_y(), edit.text);
    write_blanks(edit.width - edit.initial.length());
  }
}

}  // namespace

// INT 28h before every poll, the first included, lets resident programs
// work while the system waits.
Byte read_key() {
  for (;;) {
    CpuRegisters regs;
    call_interrupt(DOS_IDLE_INTERRUPT, regs);
    if (console_key_pressed()) break;
  }
  Byte character = console_read_key();
  if (character != 0) {
    extended_key = 0;
    return character;
  }
  extended_key = 1;
  return console_read_key();
}

// Through console_output; the cursor ends behind the text.
void write_text_at(Byte x, Byte y, const String& text) {
  console_goto_xy(x, y);
  text_write_string(console_output, text, 0);
  text_write_end(console_output);
}

// The two bottom scan lines of the character cell.
void set_underline_cursor() {
  CpuRegisters regs;
  regs.set_ah(0x01);
  regs.set_ch(edit_mono ? 12 : 6);
  regs.set_cl(edit_mono ? 13 : 7);
  call_interrupt(0x10, regs);
}

// Length unchanged; only a to z change.
String upper_case_text(const String& text) {
  String result(text);
  for (unsigned i = 1; i <= result.length(); ++i) result[i] = upper_case_char(result[i]);
  return result;
}

// The very first key, when it is text, replaces the initial text; every
// other first key keeps it for editing.
String edit_line(Byte x, Byte y, Integer width, const String& initial, Byte& key) {
  LineEdit edit;
  edit.x = x;
  edit.width = std::min(width, MAX_FIELD_WIDTH);
  edit.initial = initial;
  edit.text = initial;
  bool first_key = true;

  console_goto_xy(x, y);
  edit.start_column = console_where_x();
  write_text_at(edit.start_column, console_where_y(), edit.text);
  set_underline_cursor();
  edit.position = static_cast<Integer>(edit.text.length() + 1);

  Byte k = 0;
  for (;;) {
    k = read_key();
    if (first_key && is_text_key(k)) {
      edit.text = String();
      edit.position = 1;
      move_to_column(edit.start_column);
      write_blanks(edit.width);
      move_to_column(edit.start_column);
    }
    first_key = false;

    if (is_text_key(k)) {
      // A character behind the field's last cell is dropped.
      if (edit.position <= edit.width) {
        if (insert_mode)
          edit_insert_char(edit, k);
        else
          overwrite_char(edit, k);
      }
    } else if (extended_key == 1) {
      handle_extended_key(edit, k);
    } else {
      handle_plain_key(edit, k);
    }

    if (extended_key == 0 ? EDIT_END_KEYS.contains(k) : EDIT_END_SCANS.contains(k)) break;
  }
  key = k;
  return edit.text;
}

// A full field drops the character. Into the field's last cell the cursor
// stays on that cell.
void edit_insert_char(LineEdit& edit, Byte character) {
  if (edit.text.length() >= edit.width) return;
  int column = console_where_x();
  string_insert(char_to_string(character), edit.text, edit.position);
  write_text_at(edit.start_column, console_where_y(), edit.text);
  if (edit.position == edit.width) {
    move_to_column(column);
  } else {
    ++edit.position;
    move_to_column(column + 1);
  }
}

// The text is rewritten with one blank behind it, so that the cell freed at
// its end is cleared; the cursor stays where it was.
void edit_delete_char(LineEdit& edit) {
  int column = console_where_x();
  string_delete(edit.text, edit.position, 1);
  write_text_at(edit.x, console_where_y(), edit.text + " ");
  move_to_column(column);
}

// While the reader types, the prompt is white on the caller's background
// and the field has its own colour; afterwards the whole line is in the
// caller's attribute and the rest of the field is blank.
void prompt_and_edit(Byte x, Byte y, Byte width, const String& prompt, String& text, Byte& key) {
  console_goto_xy(x, y);
  Byte saved_attribute = console_attr;
  console_text_colour(PROMPT_COLOUR);
  text_write_string(console_output, prompt, 0);
  text_write_end(console_output);
  console_attr = edit_mono ? MONO_FIELD_ATTRIBUTE : COLOUR_FIELD_ATTRIBUTE;
  write_blanks(width);
  text = edit_line(static_cast<Byte>(x + prompt.length()), y, width, text, key);
  console_attr = saved_attribute;
  write_text_at(x, y, prompt + text);
  write_blanks(width - text.length());
}

// Mode 7 is the monochrome text mode.
void detect_edit_mono() {
  edit_mono = get_video_mode() == MONO_TEXT_MODE;
  set_console_snow_check();
}

// The same rule by which direct video sets its own snow_check.
void set_console_snow_check() { console_snow_check = get_video_mode() != MONO_TEXT_MODE && !has_ega_or_vga(); }

// Module start-up.
void init_keyboard_module() { detect_edit_mono(); }

// Back to the start values of the module's variables.
void reset_keyboard_module() { state = {}; }
