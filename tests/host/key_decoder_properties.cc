// The decoder's properties, run over one input script.
#include "tests/host/key_decoder_properties.h"

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TimePoint = KeyDecoder::TimePoint;

constexpr auto GAP_STEP = 5ms;
constexpr std::uint8_t CTRL_C = 0x03;

struct Chunk {
  std::chrono::milliseconds gap;
  std::string bytes;
};

// The script's records; a record cut short by the end keeps what it has.
std::vector<Chunk> chunks_of(std::string_view script) {
  std::vector<Chunk> chunks;
  std::size_t at = 0;
  while (at < script.size()) {
    auto head = static_cast<std::uint8_t>(script[at++]);
    std::size_t length = std::min<std::size_t>(head & 0x0F, script.size() - at);
    chunks.push_back({GAP_STEP * (head >> 4), std::string(script.substr(at, length))});
    at += length;
  }
  return chunks;
}

struct Run {
  std::vector<DecodedKey> keys;
  std::string broken;  // the first property that did not hold
};

// Asks for keys at now until none comes; a pass that yields more keys than
// bytes were fed means the decoder makes keys out of nothing.
bool drain(KeyDecoder& decoder, TimePoint now, Run& run, std::size_t fed) {
  while (auto key = decoder.next_key(now)) {
    run.keys.push_back(*key);
    if (run.keys.size() > fed) {
      run.broken = "more keys than bytes";
      return false;
    }
  }
  return true;
}

// Decides what is held at its decision time, as the front end does when no
// byte comes before then, and checks that nothing stays held.
bool decide_held_bytes(KeyDecoder& decoder, TimePoint next_arrival, Run& run, std::size_t fed) {
  auto decide = decoder.decision_time();
  if (!decide || *decide > next_arrival) return true;
  if (!drain(decoder, *decide, run, fed)) return false;
  if (decoder.holding_bytes()) {
    run.broken = "bytes held past their decision time";
    return false;
  }
  return true;
}

// Feeds the chunks at their times, each at once or byte by byte, asking
// for keys after every feed.
Run decode(const std::vector<Chunk>& chunks, const KeySequenceTable& table, bool byte_by_byte) {
  KeyDecoder decoder(table, DEFAULT_ESCAPE_WAIT);
  Run run;
  TimePoint now{};
  std::size_t fed = 0;
  for (const Chunk& chunk : chunks) {
    TimePoint arrival = now + chunk.gap;
    if (!decide_held_bytes(decoder, arrival, run, fed)) return run;
    now = arrival;
    if (chunk.bytes.empty()) continue;
    std::size_t pieces = byte_by_byte ? chunk.bytes.size() : 1;
    std::size_t piece_length = byte_by_byte ? 1 : chunk.bytes.size();
    for (std::size_t i = 0; i < pieces; ++i) {
      decoder.feed(std::string_view(chunk.bytes).substr(i * piece_length, piece_length), now);
      fed += piece_length;
      if (!drain(decoder, now, run, fed)) return run;
    }
  }
  if (!decide_held_bytes(decoder, TimePoint::max(), run, fed)) return run;
  if (decoder.holding_bytes()) run.broken = "bytes held after every wait passed";
  return run;
}

}  // namespace

// Both ways of feeding must end well and agree key for key.
std::string check_decoder_properties(std::string_view script, const KeySequenceTable& table) {
  std::vector<Chunk> chunks = chunks_of(script);
  Run at_once = decode(chunks, table, false);
  if (!at_once.broken.empty()) return at_once.broken;
  Run one_by_one = decode(chunks, table, true);
  if (!one_by_one.broken.empty()) return one_by_one.broken + " (byte by byte)";
  if (at_once.keys != one_by_one.keys) return "byte by byte decodes otherwise than at once";

  std::size_t interrupts = 0;
  for (const Chunk& chunk : chunks)
    interrupts += static_cast<std::size_t>(std::count(chunk.bytes.begin(), chunk.bytes.end(), char{CTRL_C}));
  auto breaks =
      static_cast<std::size_t>(std::count(at_once.keys.begin(), at_once.keys.end(), DecodedKey::ctrl_break()));
  if (breaks != interrupts) return "a 03h did not come out as Ctrl-Break";
  return {};
}
