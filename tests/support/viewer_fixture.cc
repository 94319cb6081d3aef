// Test support for the viewer.
#include "tests/support/viewer_fixture.h"

#include <memory>

#include "launcher/launcher_modules.h"
#include "platform/memory.h"
#include "platform/printer.h"
#include "platform/runtime.h"
#include "tests/support/pc_test.h"
#include "viewer/book/book_data.h"
#include "viewer/startup.h"
#include "viewer/viewer_modules.h"
#include "viewer/viewer_state.h"

// Every problem fails the test.
std::vector<Byte> build_book(BookBuilder& builder) {
  std::vector<Byte> data;
  for (const BookProblem& p : builder.build(data)) ADD_FAILURE() << p.source_line << ": " << p.message;
  return data;
}

// Lines "line 1" .. "line count".
std::vector<Byte> numbered_book(int count) {
  BookBuilder builder;
  builder.set_title("Numbers");
  for (int n = 1; n <= count; ++n) builder.add_line("line " + std::to_string(n));
  return build_book(builder);
}

// Titled sections every lines_per_section lines, as far as titles go.
std::vector<Byte> sectioned_book(int count, int titles, int lines_per_section) {
  BookBuilder builder;
  builder.set_title("Sections");
  for (int n = 1; n <= count; ++n) {
    int section = (n - 1) / lines_per_section + 1;
    if ((n - 1) % lines_per_section == 0 && section <= titles)
      builder.start_section("Section " + std::to_string(section));
    builder.add_line("line " + std::to_string(n));
  }
  return build_book(builder);
}

// argv is made as a shell would, so parameters are split as on a real command line.
HeadlessFrontEnd& fresh_viewer(const std::vector<Byte>& book, const ViewerMachine& machine) {
  HeadlessFrontEnd& front = fresh_toolkit(machine.adapter, machine.rows);
  throw_on_halt();
  front.on_script_exhausted = [] { throw ScriptExhausted{}; };
  reset_viewer_modules();
  reset_launcher_modules();
  init_printer_module();
  if (!book.empty()) load_book_data(book.data());
  std::vector<std::string> words{"bookview"};
  words.insert(words.end(), machine.parameters.begin(), machine.parameters.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  set_command_line(static_cast<int>(argv.size()), argv.data());
  return front;
}

// The first screen drawn.
HeadlessFrontEnd& started_viewer(const std::vector<Byte>& book, const ViewerMachine& machine) {
  HeadlessFrontEnd& front = fresh_viewer(book, machine);
  init_viewer();
  return front;
}

// Attributes by their role in the colour scheme in force.
std::string attribute_map(Byte row) {
  std::string map;
  for (Byte x = 1; x <= 80; ++x) {
    Byte a = cell_attribute(x, row);
    map += a == text_attr ? '.' : a == highlight_attr ? 'H' : a == bar_attr ? 'B' : '?';
  }
  return map;
}

// As the navigation steps keep them.
void set_view(int top, int offset) {
  set_top_line(static_cast<Word>(top));
  horizontal_offset = static_cast<Byte>(offset);
}

// Looks once; a later wait past the script still throws.
void when_waiting(std::function<void()> look, const std::vector<PcKey>& keys) {
  auto looked = std::make_shared<bool>(false);
  headless().on_script_exhausted = [look, keys, looked] {
    if (*looked) throw ScriptExhausted{};
    *looked = true;
    look();
    push_keys(keys);
  };
}

// Raw bytes, so columns are not shifted by multi-byte glyphs.
std::string cells(Byte row, int first, int count) {
  std::string text;
  for (int x = first; x < first + count; ++x) text += static_cast<char>(cell_character(static_cast<Byte>(x), row));
  return text;
}

// UTF-8, trailing blanks cut.
std::string trimmed_row(Byte row) {
  std::string text = screen_row(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
