// The installed front end, and whether it has shown a screen yet.
#include "platform/front_end.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::unique_ptr<FrontEnd> installed;
bool rendered = false;

}  // namespace

// Replaces the front end; the new one has not rendered anything yet.
void install_front_end(std::unique_ptr<FrontEnd> front_end) {
  installed = std::move(front_end);
  rendered = false;
}

// The installed front end. Without one the machine was never reset: a
// program or test that forgot to is stopped at once rather than given a
// screen and keyboard nobody sees.
FrontEnd& front_end() {
  if (!installed) {
    std::fputs("bookview: no front end is installed (the simulated PC was not reset)\n", stderr);
    std::abort();
  }
  return *installed;
}

// From now on console output is drawn, not also written as plain text.
void show_screen(const ScreenView& view) {
  rendered = true;
  front_end().render(view);
}

bool screen_has_been_rendered() { return rendered; }
