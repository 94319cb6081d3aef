// Key sequence tables and the byte-stream decoder of terminal keys.
#include "platform/host/key_decoder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/codepage/cp437.h"

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t CTRL_C = 0x03;
constexpr std::uint8_t DEL_BYTE = 0x7F;
constexpr std::uint8_t BACKSPACE = 8;
constexpr std::uint8_t ENTER = 13;
// An unknown sequence longer than this is garbage: it is dropped in pieces
// rather than held while it grows.
constexpr std::size_t MAX_SEQUENCE_LENGTH = 32;

// Scan codes of a named key: plain, with Shift, with Ctrl, with Alt. Shift
// leaves the cursor keys as they are; Alt with them gives the enhanced
// keyboard's codes, which the system ignores like any unknown key.
struct ModifiedScans {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ModifiedScans, 23> SCANS_OF_KEY = {{
    {0x48, 0x48, 0x8D, 0x98},  // up
    {0x50, 0x50, 0x91, 0xA0},  // down
    {0x4B, 0x4B, 0x73, 0x9B},  // left
    {0x4D, 0x4D, 0x74, 0x9D},  // right
    {0x47, 0x47, 0x77, 0x97},  // home
    {0x4F, 0x4F, 0x75, 0x9F},  // end
    {0x49, 0x49, 0x84, 0x99},  // page up
    {0x51, 0x51, 0x76, 0xA1},  // page down
    {0x52, 0x52, 0x92, 0xA2},  // insert
    {0x53, 0x53, 0x93, 0xA3},  // delete
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},  // F2
    {0x3D, 0x56, 0x60, 0x6A},  // F3
    {0x3E, 0x57, 0x61, 0x6B},  // F4
    {0x3F, 0x58, 0x62, 0x6C},  // F5
    {0x40, 0x59, 0x63, 0x6D},  // F6
    {0x41, 0x5A, 0x64, 0x6E},  // F7
    {0x42, 0x5B, 0x65, 0x6F},  // F8
    {0x43, 0x5C, 0x66, 0x70},  // F9
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
    {0x0F, 0x0F, 0x0F, 0x0F},  // Shift+Tab
}};

// Alt scan codes of the letters a..z, by the PC keyboard's rows.
constexpr std::array<std::uint8_t, 26> ALT_LETTER_SCANS = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Final bytes of ESC [ X, ESC O X and ESC [ 1 ; m X.
struct FinalKey {
  char final_byte;
  TerminalKey key;
};
constexpr std::array<FinalKey, 10> FINAL_KEYS = {{
    {'A', TerminalKey::up},
    {'B', TerminalKey::down},
    {'C', TerminalKey::right},
    {'D', TerminalKey::left},
    {'H', TerminalKey::home},
    {'F', TerminalKey::end},
    {'P', TerminalKey::f1},
    {'Q', TerminalKey::f2},
    {'R', TerminalKey::f3},
    {'S', TerminalKey::f4},
}};

// Numbers of ESC [ n ~ and ESC [ n ; m ~.
struct NumberKey {
  int number;
  TerminalKey key;
};
constexpr std::array<NumberKey, 20> NUMBER_KEYS = {{
    {1, TerminalKey::home},    {2, TerminalKey::insert},    {3, TerminalKey::del},  {4, TerminalKey::end},
    {5, TerminalKey::page_up}, {6, TerminalKey::page_down}, {7, TerminalKey::home}, {8, TerminalKey::end},
    {11, TerminalKey::f1},     {12, TerminalKey::f2},       {13, TerminalKey::f3},  {14, TerminalKey::f4},
    {15, TerminalKey::f5},     {17, TerminalKey::f6},       {18, TerminalKey::f7},  {19, TerminalKey::f8},
    {20, TerminalKey::f9},     {21, TerminalKey::f10},      {23, TerminalKey::f11}, {24, TerminalKey::f12},
}};

// The application keypad's SS3 finals and the characters they type.
constexpr std::string_view KEYPAD_FINALS = "jklmnopqrstuvwxyX";
constexpr std::string_view KEYPAD_CHARACTERS = "*+,-./0123456789=";

// Terminfo's function key capabilities, kf1 first.
constexpr std::array<std::string_view, 20> FUNCTION_KEY_CAPABILITIES = {
    "kf1",  "kf2",  "kf3",  "kf4",  "kf5",  "kf6",  "kf7",  "kf8",  "kf9",  "kf10",
    "kf11", "kf12", "kf13", "kf14", "kf15", "kf16", "kf17", "kf18", "kf19", "kf20",
};

// Terminfo capabilities with one meaning on every terminal.
struct CapabilityKey {
  std::string_view capability;
  TerminalKey key;
  unsigned modifiers;
};
constexpr std::array<CapabilityKey, 19> CAPABILITY_KEYS = {{
    {"kcuu1", TerminalKey::up, 0},
    {"kcud1", TerminalKey::down, 0},
    {"kcub1", TerminalKey::left, 0},
    {"kcuf1", TerminalKey::right, 0},
    {"khome", TerminalKey::home, 0},
    {"kend", TerminalKey::end, 0},
    {"kpp", TerminalKey::page_up, 0},
    {"knp", TerminalKey::page_down, 0},
    {"kich1", TerminalKey::insert, 0},
    {"kdch1", TerminalKey::del, 0},
    {"kcbt", TerminalKey::back_tab, 0},
    {"kLFT", TerminalKey::left, KEY_SHIFT},
    {"kRIT", TerminalKey::right, KEY_SHIFT},
    {"kHOM", TerminalKey::home, KEY_SHIFT},
    {"kEND", TerminalKey::end, KEY_SHIFT},
    {"kPRV", TerminalKey::page_up, KEY_SHIFT},
    {"kNXT", TerminalKey::page_down, KEY_SHIFT},
    {"kIC", TerminalKey::insert, KEY_SHIFT},
    {"kDC", TerminalKey::del, KEY_SHIFT},
}};
constexpr std::string_view KEYPAD_ENTER_CAPABILITY = "kent";

// The function key F1 + index.
constexpr TerminalKey function_key(int index) {
  return static_cast<TerminalKey>(static_cast<int>(TerminalKey::f1) + index);
}

// The key of a byte that is not part of a sequence.
DecodedKey plain_byte_key(std::uint8_t byte) {
  if (byte == CTRL_C) return DecodedKey::ctrl_break();
  if (byte == DEL_BYTE) return DecodedKey::character(BACKSPACE);
  if (byte == 0) return DecodedKey::scan(0x03);  // Ctrl+@ is the PC's NUL key
  return DecodedKey::character(byte);
}

bool is_printable(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

// How many bytes a UTF-8 character with this lead byte has (0: not a lead byte).
std::size_t utf8_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

// One modifier counts, as in the PC keyboard BIOS: Alt, then Ctrl, then Shift.
DecodedKey pc_key_for(TerminalKey key, unsigned modifiers) {
  const ModifiedScans& scans = SCANS_OF_KEY[static_cast<std::size_t>(key)];
  if (modifiers & (KEY_ALT | KEY_META)) return DecodedKey::scan(scans.alt);
  if (modifiers & KEY_CTRL) return DecodedKey::scan(scans.ctrl);
  if (modifiers & KEY_SHIFT) return DecodedKey::scan(scans.shift);
  return DecodedKey::scan(scans.plain);
}

// Alt+letter and Alt+digit have scan codes; Alt with other characters is the character.
DecodedKey alt_key_for(std::uint8_t character) {
  if (character >= 'a' && character <= 'z') return DecodedKey::scan(ALT_LETTER_SCANS[character - 'a']);
  if (character >= 'A' && character <= 'Z') return DecodedKey::scan(ALT_LETTER_SCANS[character - 'A']);
  if (character >= '1' && character <= '9') return DecodedKey::scan(static_cast<std::uint8_t>(0x78 + character - '1'));
  if (character == '0') return DecodedKey::scan(0x81);
  return DecodedKey::character(character);
}

// Adds or replaces one sequence.
void KeySequenceTable::add(std::string_view bytes, DecodedKey key) {
  entries_.insert_or_assign(std::string(bytes), key);
  longest_ = std::max(longest_, bytes.size());
}

// Adds one sequence unless it is known.
void KeySequenceTable::add_if_absent(std::string_view bytes, DecodedKey key) {
  entries_.try_emplace(std::string(bytes), key);
  longest_ = std::max(longest_, bytes.size());
}

// The key of exactly these bytes.
const DecodedKey* KeySequenceTable::find(std::string_view bytes) const {
  auto it = entries_.find(bytes);
  return it == entries_.end() ? nullptr : &it->second;
}

// Tries the longer candidates first; none is longer than the longest sequence.
std::size_t KeySequenceTable::longest_match(std::string_view bytes, DecodedKey& key) const {
  for (std::size_t length = std::min(bytes.size(), longest_); length >= 2; --length) {
    if (const DecodedKey* found = find(bytes.substr(0, length))) {
      key = *found;
      return length;
    }
  }
  return 0;
}

// The first entry after bytes in order is the one that would begin with it.
bool KeySequenceTable::begins_longer_sequence(std::string_view bytes) const {
  if (bytes.size() >= longest_) return false;
  auto it = entries_.upper_bound(bytes);
  return it != entries_.end() && it->first.size() > bytes.size() &&
         std::string_view(it->first).substr(0, bytes.size()) == bytes;
}

// Built from the tables above, for every modifier parameter xterm can send.
KeySequenceTable standard_key_sequences() {
  KeySequenceTable table;
  const std::string csi = "\x1b[";
  const std::string ss3 = "\x1bO";
  for (const FinalKey& f : FINAL_KEYS) {
    bool cursor_key = f.final_byte < 'P';  // ESC [ P..S are not keys
    if (cursor_key) table.add(csi + f.final_byte, pc_key_for(f.key, 0));
    table.add(ss3 + f.final_byte, pc_key_for(f.key, 0));
    for (unsigned m = 2; m <= 16; ++m) {
      table.add(csi + "1;" + std::to_string(m) + f.final_byte, pc_key_for(f.key, m - 1));
    }
  }
  for (const NumberKey& n : NUMBER_KEYS) {
    std::string number = csi + std::to_string(n.number);
    table.add(number + "~", pc_key_for(n.key, 0));
    table.add(number + "$", pc_key_for(n.key, KEY_SHIFT));  // rxvt
    table.add(number + "^", pc_key_for(n.key, KEY_CTRL));   // rxvt
    for (unsigned m = 2; m <= 16; ++m) {
      table.add(number + ";" + std::to_string(m) + "~", pc_key_for(n.key, m - 1));
    }
  }
  for (int i = 0; i < 5; ++i) table.add(csi + "[" + static_cast<char>('A' + i), pc_key_for(function_key(i), 0));
  // rxvt's modified arrows: lower-case finals, CSI with Shift, SS3 with Ctrl.
  for (int i = 0; i < 4; ++i) {
    table.add(csi + static_cast<char>('a' + i), pc_key_for(FINAL_KEYS[i].key, KEY_SHIFT));
    table.add(ss3 + static_cast<char>('a' + i), pc_key_for(FINAL_KEYS[i].key, KEY_CTRL));
  }
  table.add(csi + "Z", pc_key_for(TerminalKey::back_tab, 0));
  table.add(ss3 + "M", DecodedKey::character(ENTER));
  for (std::size_t i = 0; i < KEYPAD_FINALS.size(); ++i) {
    table.add(ss3 + KEYPAD_FINALS[i], DecodedKey::character(static_cast<std::uint8_t>(KEYPAD_CHARACTERS[i])));
  }
  return table;
}

// The fixed-meaning capabilities, kent and kf1..kf20.
std::vector<std::string_view> terminfo_key_capabilities() {
  std::vector<std::string_view> names;
  for (const CapabilityKey& c : CAPABILITY_KEYS) names.push_back(c.capability);
  names.push_back(KEYPAD_ENTER_CAPABILITY);
  names.insert(names.end(), FUNCTION_KEY_CAPABILITIES.begin(), FUNCTION_KEY_CAPABILITIES.end());
  return names;
}

// Each string by its capability's meaning.
void add_terminfo_sequences(KeySequenceTable& table, const std::vector<TerminfoKeyString>& strings) {
  for (const TerminfoKeyString& s : strings) {
    // Only sequences: a single byte (kbs is often ^H or ^?) keeps its plain meaning.
    if (s.value.size() < 2 || static_cast<std::uint8_t>(s.value[0]) != ESC) continue;
    if (s.capability == KEYPAD_ENTER_CAPABILITY) {
      table.add(s.value, DecodedKey::character(ENTER));
      continue;
    }
    for (const CapabilityKey& c : CAPABILITY_KEYS) {
      if (s.capability == c.capability) table.add(s.value, pc_key_for(c.key, c.modifiers));
    }
    for (std::size_t i = 0; i < FUNCTION_KEY_CAPABILITIES.size(); ++i) {
      if (s.capability != FUNCTION_KEY_CAPABILITIES[i]) continue;
      if (i < 12) {
        table.add(s.value, pc_key_for(function_key(static_cast<int>(i)), 0));
      } else {
        // kf13..kf20 mean Shift+F1..F8 on xterm-like terminals, whose strings
        // are xterm's modifier forms and already known; on the VT220-like
        // ones (the linux console, rxvt) they are Shift+F3..F10, since
        // Shift+F1 and Shift+F2 send F11 and F12 there.
        table.add_if_absent(s.value, pc_key_for(function_key(static_cast<int>(i) - 10), KEY_SHIFT));
      }
    }
  }
}

// A decoder over the given sequences.
KeyDecoder::KeyDecoder(KeySequenceTable table, std::chrono::milliseconds escape_wait)
    : table_(std::move(table)), escape_wait_(escape_wait) {}

// Bytes held from before an expired wait are marked to be decided alone.
void KeyDecoder::feed(std::string_view bytes, TimePoint now) {
  if (bytes.empty()) return;
  if (!pending_.empty() && now - last_arrival_ >= escape_wait_) expired_length_ = pending_.size();
  pending_.append(bytes);
  last_arrival_ = now;
}

// Decides the front of the held bytes until a key comes out or more bytes are needed.
std::optional<DecodedKey> KeyDecoder::next_key(TimePoint now) {
  while (!pending_.empty()) {
    std::string_view bytes = pending_;
    bool timed_out = now - last_arrival_ >= escape_wait_;
    if (expired_length_ > 0) {
      bytes = bytes.substr(0, expired_length_);
      timed_out = true;
    }
    Outcome outcome = decode_front(bytes, timed_out);
    if (outcome.step == Step::wait) return std::nullopt;
    consume(outcome.length);
    if (outcome.step == Step::emit) return outcome.key;
  }
  return std::nullopt;
}

// The wait runs from the last byte that arrived.
std::optional<KeyDecoder::TimePoint> KeyDecoder::decision_time() const {
  if (pending_.empty()) return std::nullopt;
  return last_arrival_ + escape_wait_;
}

// Forgets the held bytes.
void KeyDecoder::clear() {
  pending_.clear();
  expired_length_ = 0;
}

// Drops length bytes from the front.
void KeyDecoder::consume(std::size_t length) {
  pending_.erase(0, length);
  expired_length_ = expired_length_ > length ? expired_length_ - length : 0;
}

// A plain byte, a UTF-8 character, or whatever begins with Esc.
KeyDecoder::Outcome KeyDecoder::decode_front(std::string_view bytes, bool timed_out) const {
  auto first = static_cast<std::uint8_t>(bytes[0]);
  if (first == ESC) return decode_escape(bytes, timed_out);
  if (first < 0x80) return {Step::emit, 1, plain_byte_key(first)};

  std::size_t length = utf8_length(first);
  if (length == 0) return {Step::skip, 1};
  char32_t code_point = first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return timed_out ? Outcome{Step::skip, bytes.size()} : Outcome{Step::wait};
    auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return {Step::skip, i};
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // The glyphs of control bytes (a smiley is 01h) are not typed: a symbol
  // must never act as Enter or Esc.
  int byte = unicode_to_cp437(code_point);
  if (byte < 0x80) return {Step::skip, length};
  return {Step::emit, length, DecodedKey::character(static_cast<std::uint8_t>(byte))};
}

// A known sequence, Esc alone, Alt with a character, or an unknown sequence.
KeyDecoder::Outcome KeyDecoder::decode_escape(std::string_view bytes, bool timed_out) const {
  if (!timed_out && table_.begins_longer_sequence(bytes)) return {Step::wait};
  DecodedKey key;
  if (std::size_t length = table_.longest_match(bytes, key)) return {Step::emit, length, key};
  if (bytes.size() == 1) return timed_out ? Outcome{Step::emit, 1, DecodedKey::character(ESC)} : Outcome{Step::wait};

  auto second = static_cast<std::uint8_t>(bytes[1]);
  if (second == '[' || second == 'O') {
    // An unknown CSI or SS3 sequence is swallowed whole: parameter and
    // intermediate bytes up to a final byte.
    if (bytes.size() == 2) {
      return timed_out ? Outcome{Step::emit, 2, alt_key_for(second)} : Outcome{Step::wait};
    }
    if (second == '[' && bytes[2] == '[') {
      // The linux console's F-keys are ESC [ [ and one final byte. Any
      // other byte after ESC [ [ (a control byte, Esc, a digit) is a key of
      // its own: only the three bytes are dropped.
      if (bytes.size() == 3) return timed_out ? Outcome{Step::skip, 3} : Outcome{Step::wait};
      auto fourth = static_cast<std::uint8_t>(bytes[3]);
      return {Step::skip, fourth >= 0x40 && fourth <= 0x7E ? std::size_t{4} : std::size_t{3}};
    }
    for (std::size_t i = 2; i < bytes.size(); ++i) {
      auto c = static_cast<std::uint8_t>(bytes[i]);
      if (c >= 0x40 && c <= 0x7E) return {Step::skip, i + 1};
      if (c < 0x20 || c > 0x3F) return {Step::skip, i};  // broken off: decode c afresh
      if (i + 1 >= MAX_SEQUENCE_LENGTH) return {Step::skip, i + 1};
    }
    return timed_out ? Outcome{Step::skip, bytes.size()} : Outcome{Step::wait};
  }
  if (second == ESC) return {Step::emit, 1, DecodedKey::character(ESC)};
  if (is_printable(second)) return {Step::emit, 2, alt_key_for(second)};
  // Alt with a control byte or a non-ASCII character: the key without Alt.
  return {Step::skip, 1};
}
