// The toolkit's test fixture.
#include "tests/support/toolkit_fixture.h"

#include <cstdio>

#include "console/console_modules.h"
#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/timer.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "platform/memory.h"
#include "platform/runtime.h"
#include "tests/support/pc_test.h"

// Starts the console toolkit on a newly reset machine and supplies scripted keys and screen
// patterns for its tests. The machine is reset before the modules are initialised, so they start
// on the new profile. push_keys feeds the front end of the latest reset, so keys queued before a
// reset are not in the new script.
HeadlessFrontEnd& fresh_toolkit(const MachineProfile& profile) {
  HeadlessFrontEnd& front = fresh_pc(profile);
  reset_console_modules();
  init_console_module();
  init_video_module();
  init_window_module();
  init_keyboard_module();
  return front;
}

HeadlessFrontEnd& fresh_toolkit(Adapter adapter, Byte rows) {
  MachineProfile profile;
  profile.adapter = adapter;
  profile.rows = rows;
  return fresh_toolkit(profile);
}

PcKey plain(Byte character) { return {character, 0}; }
PcKey extended(Byte scan) { return {0, scan}; }

std::vector<PcKey> typed(const char* text) {
  std::vector<PcKey> keys;
  // Each byte becomes one key, so a multi-byte UTF-8 character would arrive as several keys.
  for (const char* c = text; *c; ++c) keys.push_back(plain(static_cast<Byte>(*c)));
  return keys;
}

void push_keys(const std::vector<PcKey>& keys) {
  for (PcKey key : keys) {
    if (key.is_extended())
      headless().push_extended(key.scan);
    else
      headless().push_key(key.character);
  }
}

void fill_with_pattern() {
  for (unsigned row = 1; row <= 25; ++row)
    for (unsigned column = 1; column <= 80; ++column) {
      // The remainder is 0 to 89, which keeps characters between '!' and 'z' and never blank; row
      // 1, column 1 gives 81, an 'r'.
      Byte character = static_cast<Byte>('!' + (row * 80 + column) % 90);
      // The mask keeps the top bit, blink or bright background, clear.
      Byte attribute = static_cast<Byte>((row * 7 + column) & 0x7F);
      write_word(cell_address(static_cast<Byte>(column), static_cast<Byte>(row)),
                 static_cast<Word>(attribute << 8 | character));
    }
}

std::string hex_cells(Byte attribute, int count) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", attribute);
  std::string text;
  for (int i = 0; i < count; ++i) text += hex;
  return text;
}

std::string adapter_name(Adapter adapter) {
  // The enumerator's value is the index, so the names must stay in the order of Adapter.
  const char* names[] = {"mono", "cga", "ega", "vga"};
  return names[static_cast<int>(adapter)];
}
