// Reads key strings through ncurses' terminfo layer. setupterm replaces the
// current terminal, so the one in use (if any) is put back afterwards.
#include "platform/host/terminfo_keys.h"

#include <curses.h>
#include <term.h>

namespace {

// Loads term's entry for reading, puts the terminal in use back after; false
// when the database does not know term.
template <typename Read>
bool with_terminfo_entry(const std::string& term, Read read) {
  TERMINAL* previous = cur_term;
  int status = 0;
  // The file descriptor only serves window-size queries, which need no tty.
  if (setupterm(term.c_str(), -1, &status) != OK) {
    set_curterm(previous);
    return false;
  }
  read();
  del_curterm(set_curterm(previous));
  return true;
}

// A string capability of the entry loaded; empty when absent.
std::string string_capability(const std::string& name) {
  char* value = tigetstr(name.c_str());
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace

// Loads term's entry, reads the key strings, and drops the entry again.
std::optional<std::vector<TerminfoKeyString>> read_terminfo_key_strings(const std::string& term) {
  std::vector<TerminfoKeyString> strings;
  bool known = with_terminfo_entry(term, [&] {
    for (std::string_view name : terminfo_key_capabilities()) {
      std::string value = string_capability(std::string(name));
      if (!value.empty()) strings.push_back({std::string(name), value});
    }
  });
  if (!known) return std::nullopt;
  return strings;
}

// Terminfo strings on top of the standard sequences.
KeySequenceTable key_sequences_for_terminal(const std::string& term) {
  KeySequenceTable table = standard_key_sequences();
  if (auto strings = read_terminfo_key_strings(term)) add_terminfo_sequences(table, *strings);
  return table;
}

bool terminal_can_place_cursor(const std::string& term) {
  bool can = true;
  with_terminfo_entry(term, [&] { can = !string_capability("cup").empty(); });
  return can;
}
