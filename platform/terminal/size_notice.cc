// The too-small notice: a picture of its own, so that the renderer draws
// and diffs it like any other and repaints the screen when it goes.
#include "platform/terminal/size_notice.h"

#include <sys/ioctl.h>

namespace {

constexpr Byte NOTICE_ATTRIBUTE = 0x07;

}  // namespace

// TIOCGWINSZ; a terminal that reports no size counts as none.
std::optional<TerminalSize> terminal_size_of(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

// Short enough for a terminal of 40 columns.
std::string size_notice_text(TerminalSize size) {
  return "Terminal too small (" + std::to_string(size.columns) + "x" + std::to_string(size.rows) + "): needs " +
         std::to_string(NOTICE_MIN_COLUMNS) + "x" + std::to_string(NOTICE_MIN_ROWS);
}

// The notice from column 1 of its row, the cursor hidden.
ScreenView SizeNotice::fit(const ScreenView& view, std::optional<TerminalSize> size) {
  if (!size || (size->columns >= NOTICE_MIN_COLUMNS && size->rows >= NOTICE_MIN_ROWS)) return view;
  std::string text = size_notice_text(*size);
  for (std::size_t column = 0; column < 80; ++column) {
    cells_[column * 2] = column < text.size() ? static_cast<Byte>(text[column]) : Byte{' '};
    cells_[column * 2 + 1] = NOTICE_ATTRIBUTE;
  }
  ScreenView notice;
  notice.cells = cells_.data();
  notice.rows = 1;
  notice.cursor_visible = false;
  return notice;
}
