// Cost of rendering a page on which every cell changed, into /dev/null as
// xterm-256color: the grid comparison, the attribute styles, the runs,
// moves and colour sequences, and their output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/host/terminal.h"

namespace {

constexpr int ROWS = 25;

// A page of cells whose characters and attributes depend on seed.
std::vector<std::uint8_t> page(int seed) {
  std::vector<std::uint8_t> cells(ROWS * TerminalRenderer::COLUMNS * 2);
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<std::uint8_t>('A' + (i / 2 + static_cast<std::size_t>(seed)) % 58);
    cells[i + 1] = static_cast<std::uint8_t>(seed % 2 == 0 ? 0x1E : (i / 160 % 2 == 0 ? 0x70 : 0x4F));
  }
  return cells;
}

void render_changed_page(benchmark::State& state) {
  setenv("LC_ALL", "C.UTF-8", 1);
  int null_fd = open("/dev/null", O_RDWR);
  {
    TerminalRenderer renderer(null_fd, null_fd, "xterm-256color");
    const std::vector<std::uint8_t> pages[2] = {page(0), page(1)};
    int which = 0;
    for (auto _ : state) {
      renderer.render({pages[which].data(), ROWS, false, true, 0, ROWS - 1, false});
      which ^= 1;
    }
  }
  close(null_fd);
}
BENCHMARK(render_changed_page);

}  // namespace
