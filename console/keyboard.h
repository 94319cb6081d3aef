// Key reading and the one-line field editor: a blocking key reader that
// lets DOS idle while it waits and reports extended keys by scan code, an
// editor with insert and overwrite modes, a prompt in front of a field, a
// text writer at a console position and an upper-case copy of a string.
// All output goes through the runtime console in console_attr.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// Scan codes of the extended keys the editor acts on.
constexpr Byte SCAN_HOME = 0x47;
constexpr Byte SCAN_UP = 0x48;
constexpr Byte SCAN_LEFT = 0x4B;
constexpr Byte SCAN_RIGHT = 0x4D;
constexpr Byte SCAN_END = 0x4F;
constexpr Byte SCAN_DOWN = 0x50;
constexpr Byte SCAN_INSERT = 0x52;
constexpr Byte SCAN_DELETE = 0x53;
// Plain keys the editor acts on.
constexpr Byte KEY_BACKSPACE = 8;
constexpr Byte KEY_ENTER = 13;
constexpr Byte KEY_ESCAPE = 27;

// Plain keys that end an edit: Enter, Esc.
constexpr ByteSet EDIT_END_KEYS{KEY_ENTER, KEY_ESCAPE};
// Extended keys that end an edit: Up, Down.
constexpr ByteSet EDIT_END_SCANS{SCAN_UP, SCAN_DOWN};

// 1 when the last key read_key returned was an extended key's scan code.
extern Byte& extended_key;
// The edit field's monochrome look: attribute 70h, cursor lines 12 to 13.
extern bool& edit_mono;
// Typed characters are inserted (true) or overwrite (false); kept between edits.
extern bool& insert_mode;
// The characters the editor takes as text: blank through right brace.
extern ByteSet& edit_char_set;

// The state of one running edit, shared by edit_line and its inner steps.
struct LineEdit {
  Byte x = 0;             // column the caller gave
  Integer width = 0;      // cells of the field
  Byte start_column = 0;  // console column of the field's first cell
  String initial;         // kept for Esc
  String text;            // the working text, the result
  Integer position = 1;   // where the next typed character goes, 1-based
};

// Waits for a key, raising the DOS idle interrupt before every poll: a
// character with extended_key 0, or a scan code with extended_key 1.
Byte read_key();
// The text at console position (x, y) in console_attr; the cursor ends behind it.
void write_text_at(Byte x, Byte y, const String& text);
// The edit field's cursor shape.
void set_underline_cursor();
// Each character through upper_case_char.
String upper_case_text(const String& text);
// Edits one line in a field of width cells at (x, y); key gets the key that
// ended the edit (Enter or Esc, or the scan code of Up or Down).
String edit_line(Byte x, Byte y, Integer width, const String& initial, Byte& key);
// Inner steps of edit_line: a typed character inserted at the edit
// position, and the character at it deleted.
void edit_insert_char(LineEdit& edit, Byte character);
void edit_delete_char(LineEdit& edit);
// The prompt at (x, y), then a field of width cells behind it holding text;
// at the end prompt and answer stand in the caller's attribute.
void prompt_and_edit(Byte x, Byte y, Byte width, const String& prompt, String& text, Byte& key);
// Start-up: the field's look from the video mode, then set_console_snow_check.
void detect_edit_mono();
// The console waits for retraces on exactly the adapters direct video does.
void set_console_snow_check();
// Module start-up, after the runtime console and the video module.
void init_keyboard_module();

// Back to the start values of the module's variables.
void reset_keyboard_module();
