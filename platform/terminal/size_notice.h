// The notice that stands in for the screen on a terminal too small to show
// a page of the viewer: fewer than 80 columns, or fewer rows than the two
// bars and one text row. The picture comes back as soon as the terminal is
// large enough again; keys go on working meanwhile.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/front_end.h"
#include "platform/types.h"

constexpr int NOTICE_MIN_COLUMNS = 80;
constexpr int NOTICE_MIN_ROWS = 3;

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// The size of the terminal on fd; none where fd is no terminal.
std::optional<TerminalSize> terminal_size_of(int fd);

// The one line that says what the terminal lacks: "Terminal too small
// (60x24): needs 80x3", columns first.
std::string size_notice_text(TerminalSize size);

class SizeNotice {
 public:
  // The view itself, or on a terminal too small for it a picture of one
  // row holding the notice; an unknown size shows the view.
  ScreenView fit(const ScreenView& view, std::optional<TerminalSize> size);

 private:
  std::array<Byte, 160> cells_{};  // one row of 80 cells
};
