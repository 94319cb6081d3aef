// The key decoder on byte streams: terminfo strings of real terminal types,
// xterm's modifier forms, Alt as Esc prefix, the Esc wait, split reads,
// unknown sequences and UTF-8.
#include "platform/host/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/host/terminfo_keys.h"
#include "tests/host/key_decoder_properties.h"

namespace {

using namespace std::chrono_literals;
using TimePoint = KeyDecoder::TimePoint;

constexpr TimePoint T0{};

DecodedKey ch(int c) { return DecodedKey::character(static_cast<std::uint8_t>(c)); }
DecodedKey sc(int s) { return DecodedKey::scan(static_cast<std::uint8_t>(s)); }

// Every key that the bytes decide at time now.
std::vector<DecodedKey> drain(KeyDecoder& decoder, TimePoint now) {
  std::vector<DecodedKey> keys;
  while (auto key = decoder.next_key(now)) keys.push_back(*key);
  return keys;
}

// The keys of bytes that arrive at once and are asked for at once.
std::vector<DecodedKey> keys_of(const std::string& bytes) {
  KeyDecoder decoder(standard_key_sequences());
  decoder.feed(bytes, T0);
  return drain(decoder, T0);
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
  return out;
}

struct StreamCase {
  std::string bytes;
  std::vector<DecodedKey> keys;
};

// Checks each stream, decoded at once without waiting.
void expect_streams(const std::vector<StreamCase>& cases) {
  for (const StreamCase& c : cases) {
    EXPECT_EQ(keys_of(c.bytes), c.keys) << printable(c.bytes);
  }
}

TEST(KeyDecoderTest, PlainBytes) {
  expect_streams({
      {"a", {ch('a')}},
      {"Q~", {ch('Q'), ch('~')}},
      {"\x7f", {ch(8)}},  // Backspace as most terminals send it
      {"\x08", {ch(8)}},  // and as some others do
      {"\r", {ch(13)}},
      {"\t", {ch(9)}},
      {"\x01\x1a", {ch(1), ch(26)}},
      {"\x03", {DecodedKey::ctrl_break()}},
      {std::string("\0", 1), {sc(0x03)}},
  });
}

TEST(KeyDecoderTest, RawForms) {
  expect_streams({
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {sc(0x48), sc(0x50), sc(0x4D), sc(0x4B)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {sc(0x48), sc(0x50), sc(0x4D), sc(0x4B)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {sc(0x3B), sc(0x3C), sc(0x3D), sc(0x3E)}},
      {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~", {sc(0x47), sc(0x52), sc(0x53), sc(0x4F), sc(0x49), sc(0x51)}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {sc(0x47), sc(0x4F), sc(0x47), sc(0x4F)}},
      {"\x1b[[A\x1b[[E", {sc(0x3B), sc(0x3F)}},
      {"\x1b[Z", {sc(0x0F)}},
      {"\x1b[23~\x1b[24~", {sc(0x85), sc(0x86)}},
      {"\x1bOM\x1bOp\x1bOk", {ch(13), ch('0'), ch('+')}},
  });
}

// xterm's parameter m is 1 + (1 Shift, 2 Alt, 4 Ctrl).
TEST(KeyDecoderTest, XtermModifierForms) {
  expect_streams({
      {"\x1b[1;2A", {sc(0x48)}},  // Shift leaves the cursor keys plain
      {"\x1b[1;2H\x1b[1;2F", {sc(0x47), sc(0x4F)}},
      {"\x1b[5;2~\x1b[6;2~", {sc(0x49), sc(0x51)}},
      {"\x1b[1;5D\x1b[1;5C", {sc(0x73), sc(0x74)}},
      {"\x1b[1;5A\x1b[1;5B", {sc(0x8D), sc(0x91)}},
      {"\x1b[1;5H\x1b[1;5F", {sc(0x77), sc(0x75)}},
      {"\x1b[5;5~\x1b[6;5~", {sc(0x84), sc(0x76)}},
      {"\x1b[7;5~\x1b[8;5~", {sc(0x77), sc(0x75)}},
      {"\x1b[1;3A\x1b[1;3B", {sc(0x98), sc(0xA0)}},  // Alt: the enhanced codes
      {"\x1b[2;2~\x1b[3;2~", {sc(0x52), sc(0x53)}},
      {"\x1b[23;2~\x1b[24;5~\x1b[23;3~", {sc(0x87), sc(0x8A), sc(0x8B)}},
      // Combined modifiers: Alt before Ctrl before Shift.
      {"\x1b[1;7P\x1b[1;6P\x1b[21;8~", {sc(0x68), sc(0x5E), sc(0x71)}},
      {"\x1b[1;7D\x1b[1;6D", {sc(0x9B), sc(0x73)}},
  });
}

TEST(KeyDecoderTest, FunctionKeysWithEveryModifier) {
  // F1..F4 as ESC [ 1 ; m P..S, F5..F10 as ESC [ n ; m ~.
  const std::vector<std::string> forms = {"1;#P",  "1;#Q",  "1;#R",  "1;#S",  "15;#~",
                                          "17;#~", "18;#~", "19;#~", "20;#~", "21;#~"};
  struct Modifier {
    char parameter;
    int first_scan;
  };
  const Modifier modifiers[] = {{'2', 0x54}, {'5', 0x5E}, {'3', 0x68}};
  for (int f = 0; f < 10; ++f) {
    for (const Modifier& m : modifiers) {
      std::string form = forms[static_cast<std::size_t>(f)];
      form.replace(form.find('#'), 1, 1, m.parameter);
      EXPECT_EQ(keys_of("\x1b[" + form), std::vector<DecodedKey>{sc(m.first_scan + f)}) << "F" << f + 1 << " " << form;
    }
  }
}

TEST(KeyDecoderTest, AltAsEscapePrefix) {
  expect_streams({
      // clang-format off
      {"\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", {sc(0x10), sc(0x19), sc(0x1E), sc(0x26), sc(0x2C), sc(0x32)}},
      {"\x1bX\x1b" "C", {sc(0x2D), sc(0x2E)}},  // upper case: the same key
      {"\x1b" "1\x1b" "9\x1b" "0", {sc(0x78), sc(0x80), sc(0x81)}},
      // clang-format on
      {"\x1b,\x1b ", {ch(','), ch(' ')}},
      {"\x1b\r", {ch(13)}},                // Alt dropped from a control key
      {"\x1b\x1b[A", {ch(27), sc(0x48)}},  // Esc, then a sequence
      {"\x1b\xc3\xa9", {ch(0x82)}},        // Alt dropped from a non-ASCII character
  });
}

TEST(KeyDecoderTest, UnknownSequencesAreSwallowedWhole) {
  expect_streams({
      {"\x1b[99~x", {ch('x')}},
      {"\x1b[?1;2cq", {ch('q')}},
      {"\x1b[I\x1b[O", {}},
      {"\x1b[200~hi\x1b[201~", {ch('h'), ch('i')}},
      {"\x1bOzy", {ch('y')}},
      {"\x1bO5Pk", {ch('k')}},
      {"\x1b[[Zw", {ch('w')}},
      {"\x1b[1;5\rv", {ch(13), ch('v')}},  // broken off: the rest decodes afresh
  });
}

// A sequence that is unknown or broken off gives up no byte that starts a
// key of its own: Ctrl+C, Esc, Enter, Backspace, a digit, a UTF-8 character.
TEST(KeyDecoderTest, BrokenSequencesKeepTheKeysThatFollow) {
  const DecodedKey brk = DecodedKey::ctrl_break();
  expect_streams({
      {"\x1b[[\x03", {brk}},
      {"\x1b[[\x1b[B", {sc(0x50)}},
      {"\x1b[[\r", {ch(13)}},
      {"\x1b[[\x7f", {ch(8)}},
      {"\x1b[[1", {ch('1')}},
      {"\x1b[[\xc3\xa9", {ch(0x82)}},
      {"\x1b[[A\x03", {sc(0x3B), brk}},
      {"\x1b[\x03", {brk}},
      {"\x1bO\x03", {brk}},
      {"\x1b[1;\x03", {brk}},
      {"\x1b[15\x03~", {brk, ch('~')}},
      {"\x1b\x03", {brk}},
      {"\xc3\x03", {brk}},
      {"\xe2\x96\x03", {brk}},
      {"\x1b[1;5\x1b[A", {sc(0x48)}},
      {"\x1bO\x1bOP", {sc(0x3B)}},
      {"\x1b[?25\x1b\x1b", {ch(27)}},  // the last Esc waits for its time
  });
}

// Ctrl+C typed late after a cut sequence is still Ctrl-Break.
TEST(KeyDecoderTest, CtrlCAfterACutSequenceIsCtrlBreak) {
  for (const char* start : {"\x1b[[", "\x1b[", "\x1bO", "\x1b[1;", "\xc3"}) {
    KeyDecoder decoder(standard_key_sequences(), 25ms);
    decoder.feed(start, T0);
    decoder.feed("\x03", T0 + 40ms);
    // What came first is decided alone (ESC [ as Alt+[), then the break.
    std::vector<DecodedKey> keys = drain(decoder, T0 + 40ms);
    ASSERT_FALSE(keys.empty()) << printable(start);
    EXPECT_EQ(keys.back(), DecodedKey::ctrl_break()) << printable(start);
    EXPECT_LE(keys.size(), 2u) << printable(start);
  }
}

// A script of random records over the bytes that make or break sequences.
std::string random_script(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "\x1b", "\x1b[",     "\x1b[[",   "\x1bO",   "[",      "O",         "1",         ";",    "5",
      "2",    "~",         "$",        "^",       "A",      "B",         "P",         "x",    "\x03",
      "\x7f", "\r",        "\x00",     "\xc3",    "\xa9",   "\xe2",      "\x96",      "\x91", "\x80",
      "\xff", "\x1b[1;5A", "\x1b[15~", "\x1b[[A", "\x1bOP", "\x1b[200~", "\x1b[?1;2c"};
  std::string script;
  int records = std::uniform_int_distribution<int>(1, 8)(random);
  for (int r = 0; r < records; ++r) {
    std::string data;
    int count = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < count; ++i) {
      data += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    }
    if (data.size() > 15) data.resize(15);
    // Gaps of 0 to 75 ms: most inside the Esc wait, some past it.
    int gap = std::uniform_int_distribution<int>(0, 15)(random);
    script += static_cast<char>(gap << 4 | static_cast<int>(data.size()));
    script += data;
  }
  return script;
}

// The fuzz target's properties over seeded random scripts, for the standard
// table and for two terminals' own.
TEST(KeyDecoderProperties, HoldForRandomScripts) {
  const std::pair<const char*, KeySequenceTable> tables[] = {
      {"standard", standard_key_sequences()},
      {"linux", key_sequences_for_terminal("linux")},
      {"xterm-256color", key_sequences_for_terminal("xterm-256color")},
  };
  for (const auto& [name, table] : tables) {
    std::mt19937 random(12);
    for (int i = 0; i < 4000; ++i) {
      std::string script = random_script(random);
      std::string broken = check_decoder_properties(script, table);
      ASSERT_EQ(broken, "") << name << ": " << printable(script);
    }
  }
}

// The checker itself finds a broken property: the Ctrl+C that ESC [ [ used
// to swallow is one, the same script otherwise holds.
TEST(KeyDecoderProperties, CheckerSeesAControlByteLost) {
  KeySequenceTable table = standard_key_sequences();
  EXPECT_EQ(check_decoder_properties(std::string("\x04\x1b[[\x03", 5), table), "");
  // A table in which 03h ends a sequence loses it, and the checker says so.
  table.add("\x1b[[\x03", DecodedKey::scan(0x3B));
  EXPECT_EQ(check_decoder_properties(std::string("\x04\x1b[[\x03", 5), table), "a 03h did not come out as Ctrl-Break");
}

TEST(KeyDecoderTest, Utf8Characters) {
  expect_streams({
      {"\xc3\xa9", {ch(0x82)}},      // e acute
      {"\xe2\x96\x91", {ch(0xB0)}},  // light shade
      {"\xc3\xa9z", {ch(0x82), ch('z')}},
      // clang-format off
      {"\xe2\x82\xac", {}},              // the euro sign has no byte
      {"\xe2\x98\xba", {}},              // a control byte's glyph types nothing
      {"\x80" "a", {ch('a')}},           // a stray continuation byte
      {"\xc3" "a", {ch('a')}},           // a lead byte broken off
      // clang-format on
  });
}

TEST(KeyDecoderTest, LoneEscapeWaitsForItsTime) {
  KeyDecoder decoder(standard_key_sequences(), 25ms);
  decoder.feed("\x1b", T0);
  EXPECT_EQ(drain(decoder, T0), std::vector<DecodedKey>{});
  EXPECT_EQ(drain(decoder, T0 + 24ms), std::vector<DecodedKey>{});
  ASSERT_TRUE(decoder.decision_time().has_value());
  EXPECT_EQ(*decoder.decision_time(), T0 + 25ms);
  EXPECT_EQ(drain(decoder, T0 + 25ms), std::vector<DecodedKey>{ch(27)});
  EXPECT_FALSE(decoder.holding_bytes());
  EXPECT_FALSE(decoder.decision_time().has_value());
}

TEST(KeyDecoderTest, EscapeTwiceGivesOneNowAndOneAfterTheWait) {
  KeyDecoder decoder(standard_key_sequences(), 25ms);
  decoder.feed("\x1b\x1b", T0);
  EXPECT_EQ(drain(decoder, T0), std::vector<DecodedKey>{ch(27)});
  EXPECT_EQ(drain(decoder, T0 + 25ms), std::vector<DecodedKey>{ch(27)});
}

struct SplitCase {
  const char* name;
  std::string first;
  std::string second;
  std::chrono::milliseconds gap;
  std::vector<DecodedKey> keys;
};

TEST(KeyDecoderTest, ReadsSplitInTime) {
  const SplitCase cases[] = {
      {"Alt+letter", "\x1b", "x", 10ms, {sc(0x2D)}},
      {"sequence after Esc", "\x1b", "[A", 20ms, {sc(0x48)}},
      {"sequence after CSI", "\x1b[", "1;5A", 10ms, {sc(0x8D)}},
      {"inside the parameters", "\x1b[1", ";5C", 24ms, {sc(0x74)}},
      {"SS3", "\x1bO", "P", 5ms, {sc(0x3B)}},
      {"UTF-8", "\xc3", "\xa9", 5ms, {ch(0x82)}},
      // Too late: what came first is decided alone, even when nobody asked in between.
      {"Esc then late letter", "\x1b", "x", 40ms, {ch(27), ch('x')}},
      {"CSI then late final", "\x1b[1;5", "A", 40ms, {ch('A')}},
      {"SS3 then late final", "\x1bO", "P", 30ms, {sc(0x18), ch('P')}},
  };
  for (const SplitCase& c : cases) {
    KeyDecoder decoder(standard_key_sequences(), 25ms);
    decoder.feed(c.first, T0);
    std::vector<DecodedKey> keys;
    if (c.gap < 25ms) keys = drain(decoder, T0 + c.gap);
    decoder.feed(c.second, T0 + c.gap);
    for (const DecodedKey& k : drain(decoder, T0 + c.gap + 100ms)) keys.push_back(k);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(KeyDecoderTest, PartialSequenceTimedOutIsSwallowed) {
  KeyDecoder decoder(standard_key_sequences(), 25ms);
  decoder.feed("\x1b[1;", T0);
  EXPECT_EQ(drain(decoder, T0 + 10ms), std::vector<DecodedKey>{});
  EXPECT_EQ(drain(decoder, T0 + 30ms), std::vector<DecodedKey>{});
  EXPECT_FALSE(decoder.holding_bytes());
  decoder.feed("y", T0 + 40ms);
  EXPECT_EQ(drain(decoder, T0 + 40ms), std::vector<DecodedKey>{ch('y')});
}

// The keys every one of the four terminal types must deliver from its own
// terminfo strings.
struct CapabilityCase {
  const char* capability;
  DecodedKey key;
};
const CapabilityCase COMMON_CAPABILITIES[] = {
    {"kcuu1", sc(0x48)}, {"kcud1", sc(0x50)}, {"kcub1", sc(0x4B)}, {"kcuf1", sc(0x4D)}, {"khome", sc(0x47)},
    {"kend", sc(0x4F)},  {"kpp", sc(0x49)},   {"knp", sc(0x51)},   {"kich1", sc(0x52)}, {"kdch1", sc(0x53)},
    {"kcbt", sc(0x0F)},  {"kf1", sc(0x3B)},   {"kf2", sc(0x3C)},   {"kf3", sc(0x3D)},   {"kf4", sc(0x3E)},
    {"kf5", sc(0x3F)},   {"kf6", sc(0x40)},   {"kf7", sc(0x41)},   {"kf8", sc(0x42)},   {"kf9", sc(0x43)},
    {"kf10", sc(0x44)},  {"kf11", sc(0x85)},  {"kf12", sc(0x86)},
};

// The value of a capability among strings, or empty.
std::string value_of(const std::vector<TerminfoKeyString>& strings, const std::string& capability) {
  for (const TerminfoKeyString& s : strings) {
    if (s.capability == capability) return s.value;
  }
  return {};
}

class TerminfoKeysTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminfoKeysTest, EveryKeyOfTheTerminalDecodes) {
  auto strings = read_terminfo_key_strings(GetParam());
  ASSERT_TRUE(strings.has_value());
  KeyDecoder decoder(key_sequences_for_terminal(GetParam()));
  for (const CapabilityCase& c : COMMON_CAPABILITIES) {
    std::string value = value_of(*strings, c.capability);
    ASSERT_FALSE(value.empty()) << c.capability;
    decoder.feed(value, T0);
    EXPECT_EQ(drain(decoder, T0), std::vector<DecodedKey>{c.key}) << c.capability << " " << printable(value);
  }
  // tmux sends xterm's forms whatever TERM says; and the plain bytes stay.
  decoder.feed("\x1b[1;5D\x1b[6;5~\x1b[1;2Q\x1bk\x7f\r", T0);
  EXPECT_EQ(drain(decoder, T0), (std::vector<DecodedKey>{sc(0x73), sc(0x76), sc(0x55), sc(0x25), ch(8), ch(13)}));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminfoKeysTest,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"));

TEST(TerminfoKeysTest, ShiftedFunctionKeysFollowEachTerminalsConvention) {
  struct ShiftedCase {
    const char* term;
    const char* capability;
    DecodedKey key;
  };
  const ShiftedCase cases[] = {
      {"xterm-256color", "kf13", sc(0x54)},  // Shift+F1
      {"xterm-256color", "kf20", sc(0x5B)},  // Shift+F8
      {"linux", "kf13", sc(0x56)},           // Shift+F3: Shift+F1, F2 send F11, F12
      {"linux", "kf20", sc(0x5D)},           // Shift+F10
  };
  for (const ShiftedCase& c : cases) {
    auto strings = read_terminfo_key_strings(c.term);
    ASSERT_TRUE(strings.has_value());
    std::string value = value_of(*strings, c.capability);
    ASSERT_FALSE(value.empty()) << c.term << " " << c.capability;
    KeyDecoder decoder(key_sequences_for_terminal(c.term));
    decoder.feed(value, T0);
    EXPECT_EQ(drain(decoder, T0), std::vector<DecodedKey>{c.key}) << c.term << " " << c.capability;
  }
}

TEST(TerminfoKeysTest, UnknownTerminalTypeGivesTheStandardTable) {
  EXPECT_FALSE(read_terminfo_key_strings("no-such-terminal-type").has_value());
  EXPECT_EQ(key_sequences_for_terminal("no-such-terminal-type").size(), standard_key_sequences().size());
}

// Only a known type without cursor addressing is refused.
TEST(TerminfoKeysTest, WhichTerminalTypesCanPlaceTheCursor) {
  const struct {
    const char* term;
    bool can;
  } cases[] = {
      {"xterm-256color", true}, {"linux", true}, {"screen", true}, {"dumb", false}, {"no-such-terminal-type", true}};
  for (const auto& c : cases) EXPECT_EQ(terminal_can_place_cursor(c.term), c.can) << c.term;
}

}  // namespace
