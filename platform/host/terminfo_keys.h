// The key strings of a terminal type, read from the terminfo database, and
// the decoder's sequence table built from them.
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
