// A stand-in for a finished viewer in the tool's tests: it links the
// program's book area as the viewer does and prints the book's title and
// first line, read through the line access after loading the area.
#include <cstdio>

#include "platform/memory.h"
#include "viewer/book/book_data.h"
#include "viewer/book/embedded_book.h"

int main() {
  reset_memory();
  load_book_data(embedded_book_data());
  attach_book();
  String line;
  get_line_text(1, line, false);
  std::printf("%s|%s\n", header_title().str().c_str(), line.str().c_str());
  return 0;
}
