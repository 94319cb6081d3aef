// Printing. The page-length command first, then pages of a six-line header
// (the page number, right-aligned, and five empty lines), page_length - 12
// text lines and a page end: six line ends on a laser printer, a form feed
// on an Epson. A page mark or form feed in a line breaks the page there;
// the last page is filled with line ends. Every byte is its own write, so
// Esc stops within a line; failed writes are collected and dropped where
// they happen, so that none is left waiting for a later command.
#include "viewer/print.h"

#include <array>
#include <string_view>
#include <utility>

#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/text_helpers.h"
#include "console/video.h"
#include "platform/console_runtime.h"
#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/numbers.h"
#include "platform/printer.h"
#include "platform/text_io.h"
#include "viewer/book/book_data.h"
#include "viewer/book/book_format.h"
#include "viewer/prompts.h"
#include "viewer/screen.h"
#include "viewer/send_file.h"
#include "viewer/viewer_state.h"

using namespace std::string_view_literals;

const PrinterCodes LASER_PRINTER_CODES{
    "\x1B(s5B"sv, "\x1B(s0B"sv, "\x1B(s1S"sv, "\x1B(s0S"sv, "\x1B&dD"sv, "\x1B&d@"sv, "\x1B&lP"sv,
};
const PrinterCodes EPSON_PRINTER_CODES{
    // clang-format off
    "\x1B" "E"sv, "\x1B" "F"sv, "\x1B" "4"sv, "\x1B" "5"sv, "\x1B-\x01"sv, "\x1B-\x00"sv, "\x1B" "C"sv,
    // clang-format on
};

namespace {

struct PrintState {
  PrinterCodes printer_codes;
  bool laser_printer = false;
  Integer page_length = PAGE_LENGTH_DEFAULT;
  Word page_number = 1;
  bool alternative_line_chars = false;
  bool continue_printing = true;
};
PrintState state;

// What lives for one Print only.
struct PrintRun {
  bool pause_after_page = false;
  Word lines_on_page = 0;
};

constexpr Byte PRINTER_INTERRUPT = 0x17;
constexpr Byte READ_PRINTER_STATUS = 0x02;
constexpr Byte PRINTER_READY_MASK = 0xB8;  // not busy, out of paper, selected, I/O error
constexpr Byte PRINTER_READY_BITS = 0x90;  // not busy and selected only
constexpr Byte BELL = 7;
constexpr Byte BANNER_FOREGROUND = 14;  // yellow
constexpr Byte BANNER_BACKGROUND = 1;   // blue

// Box-drawing bytes and the plain characters they print as on request:
// straight lines, corners, crossings and the T-pieces that open sideways.
constexpr std::array<std::pair<Byte, Byte>, 18> PLAIN_LINE_CHARS{{
    {0xC4, '-'},
    {0xCD, '-'},
    {0xB3, '|'},
    {0xBA, '|'},
    {0xBF, '+'},
    {0xBB, '+'},
    {0xDA, '+'},
    {0xC9, '+'},
    {0xC0, '+'},
    {0xC8, '+'},
    {0xD9, '+'},
    {0xBC, '+'},
    {0xC5, '+'},
    {0xCE, '+'},
    {0xCC, '+'},
    {0xB9, '+'},
    {0xC3, '+'},
    {0xB4, '+'},
}};

// The byte as printed with alternative_line_chars.
Byte plain_line_char(Byte b) {
  for (const auto& [box, plain] : PLAIN_LINE_CHARS)
    if (box == b) return plain;
  return b;
}

// The printer code that stands for a highlight switch.
const PrinterCode& code_for(Byte control) {
  switch (control) {
    case CTRL_BOLD_ON: return state.printer_codes.bold_on;
    case CTRL_BOLD_OFF: return state.printer_codes.bold_off;
    case CTRL_ITALIC_ON: return state.printer_codes.italic_on;
    case CTRL_ITALIC_OFF: return state.printer_codes.italic_off;
    case CTRL_UNDERLINE_ON: return state.printer_codes.underline_on;
    default: return state.printer_codes.underline_off;
  }
}

void print_code_string(const PrinterCode& code) {
  text_write_string(printer_file, code);
  text_write_end(printer_file);
  note_io_error();
}

void print_char(Byte c) {
  text_write_char(printer_file, c);
  text_write_end(printer_file);
}

// The page number right-aligned with its full stop, then five empty lines.
void print_page_header() {
  text_write_integer(printer_file, state.page_number, PAGE_NUMBER_WIDTH);
  text_write_char(printer_file, '.');
  text_write_line_end(printer_file);
  note_io_error();
  for (Word i = 1; i < PAGE_HEADER_LINES; ++i) {
    text_write_line_end(printer_file);
    note_io_error();
  }
}

// The next page after a page end or break: the pause, then its header.
// False when the reader stopped the print at the pause.
bool start_next_page(PrintRun& run) {
  ++state.page_number;
  if (run.pause_after_page) {
    ask_yes_no("Continue with next page", state.continue_printing);
    if (!state.continue_printing) return false;
    show_printing_banner();
  }
  print_page_header();
  run.lines_on_page = 0;
  return true;
}

// A full page ends before the next line of the range.
bool end_page(PrintRun& run) {
  if (state.laser_printer) {
    for (Word i = 0; i < PAGE_FOOTER_LINES; ++i) text_write_line_end(printer_file);
  } else {
    print_char(FORM_FEED);
  }
  io_result();
  return start_next_page(run);
}

// A page mark or form feed inside a line.
bool break_page(PrintRun& run) {
  print_char(FORM_FEED);
  return start_next_page(run);
}

// Whether a page mark breaks the page: not before any line of the page is
// finished, and not in the line just before the first section.
bool page_mark_counts(const PrintRun& run, Word n) {
  return run.lines_on_page != 0 && n + 1u != header_section_start(1);
}

// One byte of a line as printer bytes; false when the print stops here.
bool print_line_byte(PrintRun& run, Byte b, Word n) {
  bool going_on = true;
  if (control_byte_set.contains(b)) {
    print_code_string(code_for(b));
  } else if (b == LINE_END) {
    text_write_line_end(printer_file);
  } else if (b == TAB_CHAR) {
    text_write_string(printer_file, fill_text(' ', TAB_WIDTH));
    text_write_end(printer_file);
  } else if (b == PAGE_MARK) {
    if (page_mark_counts(run, n)) going_on = break_page(run);
  } else if (b == FORM_FEED) {
    going_on = break_page(run);
  } else {
    print_char(state.alternative_line_chars ? plain_line_char(b) : b);
  }
  io_result();
  return going_on;
}

// The printer type question; false on Esc.
bool ask_printer_type() {
  BottomRowQuestion question;
  question.text = " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
  question.accepted = {KEY_ENTER, KEY_ESCAPE, 'E', 'H'};
  question.enter_means = 'E';
  Byte key = ask_bottom_row_question(question);
  draw_status_bars();
  if (key == KEY_ESCAPE) return false;
  state.laser_printer = key == 'H';
  return true;
}

// The range and the page length, asked again until the length is one the
// printer takes. The number is checked before it is narrowed, and a
// refused number is offered again as it was typed.
bool ask_range_and_page_length() {
  ShortString<PAGE_LENGTH_ANSWER_LENGTH> offered = number_to_text(static_cast<Word>(state.page_length), 1);
  for (;;) {
    ask_output_range();
    if (prompt_exit_key == KEY_ESCAPE) return false;
    ShortString<PAGE_LENGTH_ANSWER_LENGTH> answer = prompt_for_text("Printing page length: ", offered);
    if (prompt_exit_key == KEY_ESCAPE) return false;
    Integer error_position = 0;
    LongInt number = text_to_integer(answer, error_position);
    if (error_position != 0) {
      state.page_length = PAGE_LENGTH_DEFAULT;
      offered = number_to_text(static_cast<Word>(state.page_length), 1);
    } else if (number >= PAGE_LENGTH_MIN && number <= PAGE_LENGTH_MAX) {
      state.page_length = static_cast<Integer>(number);
      return true;
    } else {
      offered = answer;
    }
  }
}

// The lines of the range in pages; false when the reader stopped it.
bool print_range(PrintRun& run) {
  for (int n = range_first; n <= range_last; ++n) {
    Word line = static_cast<Word>(n);
    // The flag is not looked at: any key whose code is 27 stops the print.
    if (console_key_pressed() && read_key() == KEY_ESCAPE) {
      draw_status_bars();
      return false;
    }
    if (run.lines_on_page == state.page_length - (PAGE_HEADER_LINES + PAGE_FOOTER_LINES) && !end_page(run))
      return false;
    get_line_text(line, line_buffer, true);
    if (text_prefix(line_buffer.view()) == LinePrefix::screen_only) continue;
    line_buffer = margin_text + line_buffer;
    for (int i = 1; i <= line_buffer.length(); ++i)
      if (!print_line_byte(run, line_buffer[i], line)) return false;
    if (!print_line_byte(run, LINE_END, line)) return false;
    ++run.lines_on_page;
  }
  return true;
}

}  // namespace

PrinterCodes& printer_codes = state.printer_codes;
bool& laser_printer = state.laser_printer;
Integer& page_length = state.page_length;
Word& page_number = state.page_number;
bool& alternative_line_chars = state.alternative_line_chars;
bool& continue_printing = state.continue_printing;

// Status, printer type, range and page length, pause and line drawing, then
// the pages and the fill of the last one.
void print_text() {
  PrintRun run;
  if (!printer_ready()) {
    text_write_char(console_output, BELL);
    text_write_end(console_output);
    show_message_wait_esc("Printer not ready");
    draw_status_bars();
    return;
  }
  if (!ask_printer_type()) return;
  set_printer_codes();
  if (!ask_range_and_page_length()) return;
  draw_status_bars();
  ask_yes_no("Pause after each page", run.pause_after_page);
  ask_yes_no("Use alternative line drawing characters", state.alternative_line_chars);
  show_printing_banner();

  // An error left unread elsewhere would swallow the page-length command.
  io_result();
  text_write_string(printer_file, page_length_command());
  text_write_end(printer_file);
  note_io_error();
  state.page_number = 1;
  print_page_header();
  if (!print_range(run)) return;
  for (int i = run.lines_on_page + 1; i <= state.page_length - static_cast<Integer>(PAGE_FOOTER_LINES); ++i)
    text_write_line_end(printer_file);
  io_result();
  draw_status_bars();
}

// Yellow on blue on every display.
void show_printing_banner() {
  write_cells(1, screen_rows, make_attribute(BANNER_FOREGROUND, BANNER_BACKGROUND),
              "  PRINTING (press Esc to cancel)  ");
}

bool printer_ready() {
  CpuRegisters regs;
  regs.set_ah(READ_PRINTER_STATUS);
  regs.dx = 0;
  call_interrupt(PRINTER_INTERRUPT, regs);
  return (regs.ah() & PRINTER_READY_MASK) == PRINTER_READY_BITS;
}

void set_printer_codes() {
  state.page_length = PAGE_LENGTH_DEFAULT;
  state.printer_codes = state.laser_printer ? LASER_PRINTER_CODES : EPSON_PRINTER_CODES;
}

void ask_yes_no(const String& text, bool& flag) {
  BottomRowQuestion question;
  question.text = " " + text + " ? (Y/N) ";
  question.setting = flag ? "Y " : "N ";
  question.accepted = {KEY_ENTER, 'N', 'Y'};
  question.enter_means = flag ? 'Y' : 'N';
  answer_key = ask_bottom_row_question(question);
  flag = answer_key == 'Y';
  end_bottom_row_question();
}

// Laser: the digits before the code's last character; Epson: one byte.
ShortString<PAGE_LENGTH_ANSWER_LENGTH> page_length_command() {
  ShortString<PAGE_LENGTH_ANSWER_LENGTH> command = state.printer_codes.page_length_code;
  if (state.laser_printer)
    string_insert(number_to_text(static_cast<Word>(state.page_length), 1), command, command.length());
  else
    command.append(static_cast<Byte>(state.page_length));
  return command;
}

void reset_print_module() { state = {}; }
