// Packing of line text with the word table: which parts of a line may be
// packed, the choice of up to 128 strings that save the most bytes, and the
// shortest encoding of a line with a given table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A run of a line's bytes that may become word codes.
struct PackableRun {
  std::size_t start = 0;
  std::size_t length = 0;
};

// Whether a line must be stored raw in a packed book: it holds bytes that
// would read as word codes, or begins with the raw mark's byte.
bool line_needs_raw_mark(std::string_view text);

// The runs of word characters of a line outside its prefix: a screen-only
// prefix and a whole program tag stay as they are, since the screen tests
// them on the stored bytes.
std::vector<PackableRun> packable_runs(std::string_view text);

// Up to 128 strings of 2 to 6 characters, chosen greedily by the bytes
// each saves over the runs given.
std::vector<std::string> choose_word_table(const std::vector<std::string_view>& runs);

// Encodes runs with a word table: the fewest bytes, word codes 127 up.
class WordEncoder {
 public:
  explicit WordEncoder(const std::vector<std::string>& table);
  // Appends the shortest encoding of run to out.
  void encode(std::string_view run, std::string& out) const;

 private:
  std::unordered_map<std::uint64_t, unsigned char> codes_;
};
