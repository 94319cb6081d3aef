// A test-only program for the end-to-end tests of the toolkit on the real
// terminal: it draws every frame style, a shadowed window, coloured text and
// a few code page 437 glyphs, then echoes every decoded key on the screen
// and, when BOOKVIEW_KEY_LOG names a file, one line a key there
// ("<extended> <code in hex>"). A plain 'Q' ends it with exit code 0.
#include <cstdio>
#include <cstdlib>

#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/timer.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "platform/numbers.h"
#include "platform/runtime.h"
#include "platform/strings.h"

namespace {

constexpr Byte LOG_ROW = 20;
constexpr Byte HISTORY_FIRST_ROW = 21;
constexpr Byte HISTORY_LAST_ROW = 24;

std::FILE* key_log = nullptr;
String history[HISTORY_LAST_ROW - HISTORY_FIRST_ROW + 1];

// Two hex digits of a byte.
String hex_byte(Byte value) {
  static const char DIGITS[] = "0123456789ABCDEF";
  String text;
  text.append(static_cast<Byte>(DIGITS[value >> 4]));
  text.append(static_cast<Byte>(DIGITS[value & 15]));
  return text;
}

// The picture the test compares: frames, a shadowed window, colours, glyphs.
void draw_test_screen() {
  write_coloured(1, 1, 14, 1, "bookview toolkit check                                                          ");
  for (Integer style = 1; style <= 4; ++style) {
    Integer left = static_cast<Integer>(2 + (style - 1) * 19);
    draw_frame(left, 3, static_cast<Integer>(left + 16), 6, 7, 0, style);
    write_coloured(static_cast<Byte>(left + 2), 4, 15, 0, String("style ") + integer_to_text(style));
  }
  String glyphs("shades: ");
  for (Byte g : {Byte{0xB0}, Byte{0xB1}, Byte{0xB2}, Byte{0xDB}}) glyphs.append(g);
  glyphs.append("  arrows: ");
  for (Byte g : {Byte{0x18}, Byte{0x19}, Byte{0x1A}, Byte{0x1B}}) glyphs.append(g);
  glyphs.append("  section: ");
  glyphs.append(Byte{0x15});
  write_coloured(2, 8, 7, 0, glyphs);
  for (Byte colour = 0; colour < 16; ++colour) {
    write_coloured(static_cast<Byte>(2 + colour * 4), 9, colour, static_cast<Byte>(colour == 0 ? 7 : 0),
                   String(" ") + hex_byte(colour) + " ");
  }
  write_coloured(2, 10, 15, 4, " white on red ");
  write_coloured(20, 10, 0, 14, " bright background ");
  open_window(10, 12, 50, 17, 15, 1, 6);
  write_coloured(14, 14, 15, 1, "a shadowed window");
  write_coloured(2, LOG_ROW, 7, 0, "key: (none yet)");
}

// Shows and logs one decoded key.
void echo_key(Byte code, Byte extended) {
  String line("key: ");
  line += extended ? "extended " : "character ";
  line += hex_byte(code);
  line += "h              ";
  write_coloured(2, LOG_ROW, 7, 0, line);
  String entry = String(extended ? "e" : "c") + hex_byte(code) + " ";
  int last = HISTORY_LAST_ROW - HISTORY_FIRST_ROW;
  if (history[last].length() + entry.length() > 78) {
    for (int i = 0; i < last; ++i) history[i] = history[i + 1];
    history[last] = String();
  }
  history[last] += entry;
  for (int i = 0; i <= last; ++i) {
    String row = history[i];
    while (row.length() < 78) row.append(' ');
    write_coloured(2, static_cast<Byte>(HISTORY_FIRST_ROW + i), 10, 0, row);
  }
  if (key_log) {
    std::fprintf(key_log, "%d %02X\n", extended, code);
    std::fflush(key_log);
  }
}

}  // namespace

int main(int argc, char** argv) {
  runtime_start(argc, argv);
  init_console_module();
  init_video_module();
  init_window_module();
  init_keyboard_module();
  init_timer_module();
  if (const char* path = std::getenv("BOOKVIEW_KEY_LOG")) key_log = std::fopen(path, "w");

  cursor_off();
  fill_screen_area(1, 1, 80, 25, 7, 0, ' ');
  draw_test_screen();
  for (;;) {
    Byte code = read_key();
    if (!extended_key && code == 'Q') break;
    echo_key(code, extended_key);
  }
  close_window();
  cursor_on();
  console_clear_screen();
  halt_program(0);
}
