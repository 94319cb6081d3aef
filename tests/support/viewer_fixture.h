// Test support for the viewer: books made with the builder, a fresh
// simulated PC with the toolkit and the viewer started on such a book, and
// the screen read back as attribute maps.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/types.h"
#include "tests/support/halt_catcher.h"
#include "tests/support/headless_front_end.h"
#include "tests/support/toolkit_fixture.h"
#include "viewer/book/book_builder.h"

// The book data; the test fails on any problem the builder finds.
std::vector<Byte> build_book(BookBuilder& builder);
// A book of count lines "line 1" .. "line count", in colour scheme 0.
std::vector<Byte> numbered_book(int count);
// The same book with titled sections, the first starting at line 1 and
// each next one every lines_per_section lines.
std::vector<Byte> sectioned_book(int count, int titles, int lines_per_section);

// Thrown when the viewer waits for a key that the script does not hold.
struct ScriptExhausted {};

struct ViewerMachine {
  Adapter adapter = Adapter::vga;
  Byte rows = 25;
  std::vector<std::string> parameters;
};

// The machine reset and the toolkit started on it, every viewer module
// reset, the book loaded, the command line set; halts throw ProgramHalted
// and a wait for a key past the script's end throws ScriptExhausted.
HeadlessFrontEnd& fresh_viewer(const std::vector<Byte>& book, const ViewerMachine& machine = {});
// fresh_viewer, then init_viewer: the first screen is drawn.
HeadlessFrontEnd& started_viewer(const std::vector<Byte>& book, const ViewerMachine& machine = {});

// Runs look when the viewer next waits for a key past the script's end,
// then gives it the keys.
void when_waiting(std::function<void()> look, const std::vector<PcKey>& keys);

// count cells of a row from column first, as code page 437 bytes.
std::string cells(Byte row, int first, int count);

// A row as text with the blanks at its end cut off.
std::string trimmed_row(Byte row);

// One character a cell of the row: '.' text_attr, 'H' highlight_attr,
// 'B' bar_attr, '?' anything else.
std::string attribute_map(Byte row);
// The view and the offset, as the command loop keeps them.
void set_view(int top, int offset = 0);
