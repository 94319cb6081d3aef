// The bottom-row prompts and messages: a text prompt with a one-line edit
// field, a message that waits for Esc, and the single-key question that
// shows its default answer under the cursor. Each borrows the last row and
// gives it back as the key-help bar.
#pragma once

#include "platform/strings.h"
#include "platform/types.h"

// The edit field of prompt_for_text, and so the longest text typed into it.
constexpr Byte PROMPT_FIELD_WIDTH = 37;

// What a bottom-row question shows and accepts.
struct BottomRowQuestion {
  String text;             // the question, up to and including the default letter and blank
  String setting;          // a second piece (the current setting's letter and blank), or empty
  ByteSet accepted;        // plain keys that answer: 13, the letters in upper case, 27 if allowed
  Byte enter_means = 0;    // the letter that Enter stands for
  Byte attribute = 0;      // 0: prompt_attr
  Byte cursor_back = 2;    // columns from the text's end back to the default letter
  bool plain_only = true;  // extended keys are dropped; false: their upper-cased scan codes answer too
};

// Asks for a line of text on the last row, starting from initial; sets
// prompt_exit_key (13, 27, or the scan codes of Up and Down). On Esc the
// result is the initial text.
String prompt_for_text(const String& prompt, const String& initial);
// Shows the message on the last row until the reader presses a plain Esc.
void show_message_wait_esc(const String& message);
// Asks the question and waits for an accepted key: the answer letter, 27
// for Esc. The cursor is off again and the last row still shows the
// question; the caller acts, then calls end_bottom_row_question.
Byte ask_bottom_row_question(const BottomRowQuestion& question);
// The last row back to the key-help bar after a question.
void end_bottom_row_question();
