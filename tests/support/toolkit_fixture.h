// A fresh simulated PC with the toolkit started on it as the program
// starts it; halts are caught with the halt catcher.
#pragma once

#include <string>
#include <vector>

#include "platform/front_end.h"
#include "platform/profile.h"
#include "platform/types.h"
#include "tests/support/halt_catcher.h"
#include "tests/support/headless_front_end.h"

// The machine reset, every toolkit module reset, then the start-up order:
// runtime console, video, window (cursor), keyboard. The timer is left to
// the tests that want it.
HeadlessFrontEnd& fresh_toolkit(const MachineProfile& profile);
HeadlessFrontEnd& fresh_toolkit(Adapter adapter = Adapter::vga, Byte rows = 25);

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
