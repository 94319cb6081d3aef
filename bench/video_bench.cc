// Writing a full 80 x 25 page of cells with write_cells: on a VGA, where
// the writes are plain stores, and on a CGA, where each cell waits for a
// retrace.
#include <benchmark/benchmark.h>

#include <memory>

#include "console/console_modules.h"
#include "console/video.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "tests/support/headless_front_end.h"

namespace {

// A fresh machine of this adapter with the video module started on it.
void start_machine(Adapter adapter) {
  MachineProfile profile;
  profile.adapter = adapter;
  pc_reset(profile, std::make_unique<HeadlessFrontEnd>(profile.rows));
  reset_console_modules();
  init_video_module();
}

// 25 rows of 80 cells, the row text changing each page so no page repeats.
void write_page(benchmark::State& state, Adapter adapter) {
  start_machine(adapter);
  String row;
  for (int i = 0; i < 80; ++i) row.append(static_cast<Byte>('A' + i % 26));
  Byte attribute = 0x1F;
  for (auto _ : state) {
    for (Byte y = 1; y <= 25; ++y) write_cells(1, y, attribute, row);
    row[1] = static_cast<Byte>(row[1] + 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 80 * 25);
}

void BM_write_page_vga(benchmark::State& state) { write_page(state, Adapter::vga); }
void BM_write_page_cga_retrace(benchmark::State& state) { write_page(state, Adapter::cga); }

BENCHMARK(BM_write_page_vga);
BENCHMARK(BM_write_page_cga_retrace);

}  // namespace
