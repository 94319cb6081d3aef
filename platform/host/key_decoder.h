// Turns the bytes a terminal sends for its keys into PC keys: characters,
// the BIOS scan codes of extended keys, and Ctrl-Break for the terminal's
// interrupt byte. The decoder is pure: it is fed bytes with the time they
// arrived and asked for keys at a given time, so a lone Esc (which is also
// the first byte of every key sequence) is decided only once its wait has
// passed with nothing following.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One key as the PC keyboard would report it.
struct DecodedKey {
  enum class Kind : std::uint8_t { character, scan, ctrl_break };
  Kind kind = Kind::character;
  std::uint8_t code = 0;  // the character, or the scan code of an extended key

  static constexpr DecodedKey character(std::uint8_t c) { return {Kind::character, c}; }
  static constexpr DecodedKey scan(std::uint8_t s) { return {Kind::scan, s}; }
  static constexpr DecodedKey ctrl_break() { return {Kind::ctrl_break, 0}; }
  constexpr bool operator==(const DecodedKey&) const = default;
};

// The terminal's named keys, before modifiers are applied.
enum class TerminalKey : std::uint8_t {
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  back_tab,
};

// Modifier bits as xterm numbers them (its parameter m is these plus 1).
constexpr unsigned KEY_SHIFT = 1;
constexpr unsigned KEY_ALT = 2;
constexpr unsigned KEY_CTRL = 4;
constexpr unsigned KEY_META = 8;  // taken as Alt

// The PC key for a named key with modifiers. One modifier counts, as on
// the PC keyboard: Alt (or Meta) before Ctrl before Shift.
DecodedKey pc_key_for(TerminalKey key, unsigned modifiers);
// The PC key for Alt with a printable character: a letter's or digit's
// Alt scan code, else the character itself.
DecodedKey alt_key_for(std::uint8_t character);

// Key sequences (all starting with Esc) and the keys they stand for.
class KeySequenceTable {
 public:
  // Adds a sequence, replacing what it meant before.
  void add(std::string_view bytes, DecodedKey key);
  // Adds a sequence unless the table has it already.
  void add_if_absent(std::string_view bytes, DecodedKey key);
  const DecodedKey* find(std::string_view bytes) const;
  // Length of the longest sequence that begins bytes (0: none); its key in key.
  std::size_t longest_match(std::string_view bytes, DecodedKey& key) const;
  // Whether bytes is the beginning of a longer sequence.
  bool begins_longer_sequence(std::string_view bytes) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::map<std::string, DecodedKey, std::less<>> entries_;
  std::size_t longest_ = 0;  // length of the longest sequence
};

// What every terminal of today may send whatever TERM says: xterm's
// modifier forms (ESC [ 1 ; m X and ESC [ n ; m ~), the plain CSI and SS3
// forms, the linux console's ESC [ [ A..E, rxvt's modified forms, Shift+Tab
// and the application keypad.
KeySequenceTable standard_key_sequences();

// One terminfo string capability (e.g. "kcuu1") and its value.
struct TerminfoKeyString {
  std::string capability;
  std::string value;
};

// The terminfo capabilities that name keys the decoder knows.
std::vector<std::string_view> terminfo_key_capabilities();
// Adds a terminal's own key strings: they replace the standard meaning,
// except kf13..kf20, which only fill gaps (see the .cc for why).
void add_terminfo_sequences(KeySequenceTable& table, const std::vector<TerminfoKeyString>& strings);

// How long a lone Esc waits for the rest of a sequence.
constexpr std::chrono::milliseconds DEFAULT_ESCAPE_WAIT{25};

class KeyDecoder {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit KeyDecoder(KeySequenceTable table, std::chrono::milliseconds escape_wait = DEFAULT_ESCAPE_WAIT);

  // Takes bytes that arrived at time now.
  void feed(std::string_view bytes, TimePoint now);
  // The next key that the bytes so far decide at time now, if any.
  std::optional<DecodedKey> next_key(TimePoint now);
  // When the bytes held back (an Esc or a partial sequence) will be decided
  // without further input; none when nothing is held.
  std::optional<TimePoint> decision_time() const;
  bool holding_bytes() const { return !pending_.empty(); }
  // Drops every byte held.
  void clear();

 private:
  enum class Step { wait, emit, skip };
  struct Outcome {
    Step step;
    std::size_t length = 0;
    DecodedKey key{};
  };

  Outcome decode_front(std::string_view bytes, bool timed_out) const;
  Outcome decode_escape(std::string_view bytes, bool timed_out) const;
  void consume(std::size_t length);

  KeySequenceTable table_;
  std::chrono::milliseconds escape_wait_;
  std::string pending_;
  TimePoint last_arrival_{};
  // Bytes at the front that arrived before an earlier wait ran out; they
  // are decided alone, whatever followed later.
  std::size_t expired_length_ = 0;
};
