// Test support for the book.
#include "tests/support/loaded_book.h"

#include <gtest/gtest.h>

#include "tests/support/pc_test.h"
#include "viewer/book/book_data.h"

// A fresh machine each time, so that nothing of an earlier book remains.
std::vector<Byte> load_built_book(BookBuilder& builder) {
  std::vector<Byte> data;
  const std::vector<BookProblem> problems = builder.build(data);
  for (const BookProblem& p : problems) ADD_FAILURE() << p.source_line << ": " << p.message;
  if (!problems.empty()) return data;
  fresh_pc();
  reset_book_module();
  load_book_data(data.data());
  attach_book();
  return data;
}

std::string line_text(Word n, bool keep_controls) {
  String text;
  get_line_text(n, text, keep_controls);
  return text.str();
}
