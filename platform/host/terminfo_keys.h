// What the terminfo database says of a terminal type: its key strings, the
// decoder's sequence table built from them, and whether it can be drawn on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host/key_decoder.h"

// The key strings that terminal type term defines (empty strings left
// out); none when the database does not know term. Touches no terminal.
std::optional<std::vector<TerminfoKeyString>> read_terminfo_key_strings(const std::string& term);
// The standard sequences plus those of terminal type term, when known.
KeySequenceTable key_sequences_for_terminal(const std::string& term);
// False for a known terminal type that cannot move the cursor (such as
// "dumb"), where no full screen can be drawn; true for a type the database
// does not know, which is drawn as the fallback type. Touches no terminal.
bool terminal_can_place_cursor(const std::string& term);
