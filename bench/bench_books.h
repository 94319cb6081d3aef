// What the benchmarks share: the text of their books, a full book of
// 16,800 lines made of it, and a fresh simulated PC with the toolkit
// started, as the program starts it.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/console_modules.h"
#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "tests/support/headless_front_end.h"
#include "viewer/book/book_builder.h"

// English prose where the machine has some, else lines of made-up words.
inline std::vector<std::string> prose() {
  std::vector<std::string> lines;
  std::ifstream in("/usr/share/common-licenses/GPL-3");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty())
    for (int i = 0; i < 600; ++i)
      lines.push_back("line " + std::to_string(i) + ": the reader turns the page and reads on, word by word");
  return lines;
}

// Book data of MAX_LINES lines of prose, each cut to 26 characters so that
// they fit the text blocks packed or not; false when the builder refuses.
inline bool build_full_book(Packing packing, std::vector<Byte>& data) {
  static const std::vector<std::string> text = prose();
  BookBuilder builder;
  builder.set_packing(packing);
  for (int n = 0; n < MAX_LINES; ++n) builder.add_line(text[static_cast<std::size_t>(n) % text.size()].substr(0, 26));
  return builder.build(data).empty();
}

// A fresh machine of the adapter behind the scripted front end, with the
// runtime console and the toolkit started.
inline void start_toolkit(Adapter adapter) {
  MachineProfile profile;
  profile.adapter = adapter;
  pc_reset(profile, std::make_unique<HeadlessFrontEnd>(profile.rows));
  reset_console_modules();
  init_console_module();
  init_video_module();
  init_window_module();
  init_keyboard_module();
}
