// A whole-book Find for a word the book does not hold, on a book of the
// most lines there can be (16,800), packed and unpacked: every line is
// expanded, upper-cased and searched, every 80th line polls the keyboard
// and writes the progress figure, and the failure message is shown. The
// message's delay passes at once on the scripted front end, so the time
// is the scan's own.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_books.h"
#include "viewer/book/book_data.h"
#include "viewer/colours.h"
#include "viewer/find.h"
#include "viewer/viewer_modules.h"
#include "viewer/viewer_state.h"

namespace {

// A fresh machine with the toolkit started and a full book loaded; false
// when the book does not fit.
bool set_up(Packing packing) {
  std::vector<Byte> data;
  if (!build_full_book(packing, data)) return false;
  start_toolkit(Adapter::vga);
  reset_viewer_modules();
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
