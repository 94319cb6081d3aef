// draw_line on typical and awkward lines, and draw_text_page for a whole
// screen, packed and unpacked, plain and shifted, on a VGA and on a CGA
// whose every video access waits for a retrace.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "viewer/book/book_data.h"
#include "viewer/colours.h"
#include "viewer/screen.h"
#include "viewer/viewer_modules.h"
#include "viewer/viewer_state.h"

namespace {

// A line of prose with a highlight, a tab and enough text to pass column 80.
std::string prose_line(int n) {
  return "\t" + std::to_string(n) + ": the reader turns the \x06page\x05 and reads on, word by word, until the " +
         "line runs past the right edge of the screen";
}

// A fresh machine with the toolkit started and a book of 200 lines loaded;
// false when the book could not be built.
bool set_up(Adapter adapter, Packing packing) {
  BookBuilder builder;
  builder.set_margin(2);
  builder.set_packing(packing);
  for (int n = 1; n <= 200; ++n) builder.add_line(prose_line(n));
  std::vector<Byte> data;
  if (!builder.build(data).empty()) return false;
  start_toolkit(adapter);
  reset_viewer_modules();
  load_book_data(data.data());
  attach_book();
  set_colour_scheme(11);
  screen_rows = 25;
  margin_text = "  ";
  return true;
}

// One line a pass, the lines of the book in turn.
void BM_draw_line(benchmark::State& state) {
  if (!set_up(Adapter::vga, state.range(0) ? Packing::always : Packing::never)) {
    state.SkipWithError("the book could not be built");
    return;
  }
  horizontal_offset = static_cast<Byte>(state.range(1));
  Word n = 1;
  for (auto _ : state) {
    draw_line(n, 5);
    n = static_cast<Word>(n % 200 + 1);
  }
}
BENCHMARK(BM_draw_line)->ArgNames({"packed", "shift"})->Args({0, 0})->Args({1, 0})->Args({1, 40});

// A whole page a pass, from a new top line each time.
void BM_draw_text_page(benchmark::State& state) {
  if (!set_up(state.range(0) ? Adapter::cga : Adapter::vga, Packing::always)) {
    state.SkipWithError("the book could not be built");
    return;
  }
  for (auto _ : state) {
    set_top_line(static_cast<Word>(top_line % 170 + 1));
    draw_text_page();
  }
}
BENCHMARK(BM_draw_text_page)->ArgName("cga")->Arg(0)->Arg(1);

}  // namespace
