// A whole-book Find for a word the book does not hold, on a book of the
// most lines there can be (16,800), packed and unpacked: every line is
// expanded, upper-cased and searched, every 80th line polls the keyboard
// and writes the progress figure, and the failure message is shown. The
// message's delay passes at once on the scripted front end, so the time
// is the scan's own.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/cursor.h"
#include "console/keyboard.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/console_runtime.h"
#include "platform/headless_front_end.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "viewer/book/book_builder.h"
#include "viewer/book/book_data.h"
#include "viewer/colours.h"
#include "viewer/find.h"
#include "viewer/viewer_state.h"

namespace {

// English prose where the machine has some, else lines of made-up words.
std::vector<std::string> prose() {
  std::vector<std::string> lines;
  std::ifstream in("/usr/share/common-licenses/GPL-3");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty())
    for (int i = 0; i < 600; ++i)
      lines.push_back("line " + std::to_string(i) + ": the reader turns the page and reads on, word by word");
  return lines;
}

// A fresh machine with the toolkit started and a full book loaded; false
// when the book does not fit.
bool set_up(Packing packing) {
  static const std::vector<std::string> text = prose();
  BookBuilder builder;
  builder.set_packing(packing);
  // 26 characters a line fill the seven blocks with 16,800 lines unpacked.
  for (int n = 0; n < MAX_LINES; ++n) builder.add_line(text[static_cast<std::size_t>(n) % text.size()].substr(0, 26));
  std::vector<Byte> data;
  if (!builder.build(data).empty()) return false;
  MachineProfile profile;
  pc_reset(profile, std::make_unique<HeadlessFrontEnd>(profile.rows));
  reset_video_module();
  reset_cursor_module();
  reset_window_module();
  reset_keyboard_module();
  init_console_module();
  init_video_module();
  init_window_module();
  init_keyboard_module();
  reset_book_module();
  reset_viewer_state();
  reset_find_module();
  load_book_data(data.data());
  attach_book();
  set_colour_scheme(0);
  screen_rows = 25;
  return true;
}

// One whole-book Repeat a pass, from line 1 to the last line, in vain.
void find_absent_word(benchmark::State& state, Packing packing) {
  if (!set_up(packing)) {
    state.SkipWithError("the book does not fit");
    return;
  }
  find_text = "zqxjv";
  find_text_upper = "ZQXJV";
  range_first = 1;
  range_last = line_count;
  repeat_search = true;
  for (auto _ : state) {
    next_search_line = 1;
    search_book();
  }
  if (next_search_line != 1) state.SkipWithError("the word was found");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * line_count);
}

void BM_find_whole_book_packed(benchmark::State& state) { find_absent_word(state, Packing::always); }
void BM_find_whole_book_unpacked(benchmark::State& state) { find_absent_word(state, Packing::never); }

BENCHMARK(BM_find_whole_book_packed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_find_whole_book_unpacked)->Unit(benchmark::kMillisecond);

}  // namespace
