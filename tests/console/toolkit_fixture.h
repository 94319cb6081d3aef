// A fresh simulated PC with the toolkit started on it as the program
// starts it, and a halt hook that turns the end of the program into an
// exception the test can catch.
#pragma once

#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/headless_front_end.h"
#include "platform/profile.h"
#include "platform/types.h"

// Thrown by the halt hook in place of ending the process.
struct ProgramHalted {
  Word code;
};

// The machine reset, every toolkit module reset, then the start-up order:
// runtime console, video, window (cursor), keyboard. The timer is left to
// the tests that want it.
HeadlessFrontEnd& fresh_toolkit(const MachineProfile& profile);
HeadlessFrontEnd& fresh_toolkit(Adapter adapter = Adapter::vga, Byte rows = 25);

// Halting throws ProgramHalted from now on.
void throw_on_halt();

// Keys of a script: plain characters, or an extended key's scan code.
PcKey plain(Byte character);
PcKey extended(Byte scan);
std::vector<PcKey> typed(const char* text);
void push_keys(const std::vector<PcKey>& keys);

// Every cell of the screen in a pattern of distinct characters and attributes.
void fill_with_pattern();

// count cells of one attribute as screen_attributes shows them.
std::string hex_cells(Byte attribute, int count);
// "mono", "cga", "ega" or "vga", for test names.
std::string adapter_name(Adapter adapter);
