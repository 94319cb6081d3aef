// Test support for the simulated PC.
#include "tests/support/pc_test.h"

#include <cstdio>
#include <memory>

#include "platform/codepage/cp437.h"
#include "platform/far_pointer.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/video_bios.h"

namespace {

// Puts a scripted front end behind the simulated PC and reads the active text page straight from
// its memory. fresh_pc gives the front end away to pc_reset and keeps only this non-owning
// pointer, which is null until the first reset, so headless() must not be called earlier. The
// readers find their cells through row_address and therefore follow whichever page is active at
// the time.
HeadlessFrontEnd* current_front_end = nullptr;

// Linear address of the first byte of a 1-based row of the active page.
std::uint32_t row_address(Byte row) {
  // A row is 80 cells of two bytes, character first, so row 3 begins 320 bytes into the page.
  return active_text_page().linear().value + static_cast<std::uint32_t>(row - 1) * 160u;
}

Byte resolve_last(Byte last) { return last == 0 ? video_state().rows : last; }

}  // namespace

HeadlessFrontEnd& fresh_pc(const MachineProfile& profile) {
  auto front = std::make_unique<HeadlessFrontEnd>(profile.rows);
  // The pointer has to be taken before the move, which leaves front empty.
  current_front_end = front.get();
  pc_reset(profile, std::move(front));
  return *current_front_end;
}

HeadlessFrontEnd& fresh_pc(Adapter adapter, Byte rows) {
  MachineProfile profile;
  profile.adapter = adapter;
  profile.rows = rows;
  return fresh_pc(profile);
}

HeadlessFrontEnd& headless() { return *current_front_end; }

std::string screen_row(Byte row) {
  const Byte* cells = address_space() + row_address(row);
  Byte characters[80];
  for (int x = 0; x < 80; ++x) characters[x] = cells[2 * x];
  return cp437_to_utf8(characters, 80);
}

std::string screen_text(Byte first, Byte last) {
  std::string text;
  // The counter is wider than Byte, so a last row of 255 still ends the loop instead of wrapping
  // to 0.
  for (unsigned row = first; row <= resolve_last(last); ++row) {
    text += screen_row(static_cast<Byte>(row));
    text += '\n';
  }
  return text;
}

std::string trimmed_screen(Byte first, Byte last) {
  std::string text;
  for (unsigned row = first; row <= resolve_last(last); ++row) {
    std::string line = screen_row(static_cast<Byte>(row));
    // For a blank row the search gives npos, and adding 1 wraps it to 0, so the whole row is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + '\n';
  }
  return text;
}

std::string screen_attributes(Byte first, Byte last) {
  std::string text;
  for (unsigned row = first; row <= resolve_last(last); ++row) {
    const Byte* cells = address_space() + row_address(static_cast<Byte>(row));
    for (int x = 0; x < 80; ++x) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", cells[2 * x + 1]);
      text += hex;
    }
    text += '\n';
  }
  return text;
}

Byte cell_attribute(Byte column, Byte row) { return address_space()[row_address(row) + (column - 1u) * 2u + 1u]; }

Byte cell_character(Byte column, Byte row) { return address_space()[row_address(row) + (column - 1u) * 2u]; }
