// get_line_text over every line of a full book (16,800 lines), packed and
// unpacked: the cost of a find over the whole book, without the search.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_books.h"
#include "platform/memory.h"
#include "viewer/book/book_data.h"

namespace {

// Loads a book of MAX_LINES lines; false when it does not fit.
bool load_full_book(Packing packing) {
  std::vector<Byte> data;
  if (!build_full_book(packing, data)) return false;
  reset_memory();
  reset_book_module();
  load_book_data(data.data());
  attach_book();
  return true;
}

void expand_whole_book(benchmark::State& state, Packing packing, bool keep_controls) {
  if (!load_full_book(packing)) {
    state.SkipWithError("the book does not fit");
    return;
  }
  String text;
  std::size_t characters = 0;
  for (auto _ : state) {
    for (Word n = 1; n <= line_count; ++n) {
      get_line_text(n, text, keep_controls);
      characters += text.length();
    }
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * line_count);
  state.SetBytesProcessed(static_cast<std::int64_t>(characters));
}

void BM_whole_book_packed(benchmark::State& state) { expand_whole_book(state, Packing::always, false); }
void BM_whole_book_unpacked(benchmark::State& state) { expand_whole_book(state, Packing::never, false); }
void BM_whole_book_packed_with_controls(benchmark::State& state) { expand_whole_book(state, Packing::always, true); }

BENCHMARK(BM_whole_book_packed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whole_book_unpacked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whole_book_packed_with_controls)->Unit(benchmark::kMillisecond);

}  // namespace
