// Reads key strings through ncurses' terminfo layer. setupterm replaces the
// current terminal, so the one in use (if any) is put back afterwards.
#include "platform/host/terminfo_keys.h"

#include <curses.h>
#include <term.h>

// Loads term's entry, reads the key strings, and drops the entry again.
std::optional<std::vector<TerminfoKeyString>> read_terminfo_key_strings(const std::string& term) {
  TERMINAL* previous = cur_term;
  int status = 0;
  // The file descriptor only serves window-size queries, which need no tty.
  if (setupterm(term.c_str(), -1, &status) != OK) {
    set_curterm(previous);
    return std::nullopt;
  }
  std::vector<TerminfoKeyString> strings;
  for (std::string_view name : terminfo_key_capabilities()) {
    std::string capability(name);
    char* value = tigetstr(capability.c_str());
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') continue;
    strings.push_back({capability, value});
  }
  TERMINAL* read = set_curterm(previous);
  del_curterm(read);
  return strings;
}

// Terminfo strings on top of the standard sequences.
KeySequenceTable key_sequences_for_terminal(const std::string& term) {
  KeySequenceTable table = standard_key_sequences();
  if (auto strings = read_terminfo_key_strings(term)) add_terminfo_sequences(table, *strings);
  return table;
}
