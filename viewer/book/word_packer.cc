// Packing of line text with the word table.
#include "viewer/book/word_packer.h"

#include <algorithm>
#include <queue>

#include "platform/types.h"
#include "viewer/book/book_format.h"
#include "viewer/book/line_walker.h"

namespace {

// A string of 2 to 6 bytes as one number; strings of different lengths
// never share a key because the length stands above the bytes.
std::uint64_t key_of(const char* s, std::size_t length) {
  std::uint64_t key = length;
  for (std::size_t i = 0; i < length; ++i) key = (key << 8) | static_cast<Byte>(s[i]);
  return key;
}

constexpr std::size_t MIN_WORD = WordTable::MIN_LENGTH;
constexpr std::size_t MAX_WORD = WordTable::MAX_LENGTH;

// Every run laid end to end, a taken byte between runs, with the count of
// each string that can still be packed: the greedy choice works on it.
class WordCounts {
 public:
  explicit WordCounts(const std::vector<std::string_view>& runs) {
    for (std::string_view run : runs) {
      text_.append(run);
      text_.push_back('\0');
    }
    taken_.assign(text_.size(), false);
    for (std::size_t i = 0; i < text_.size(); ++i) taken_[i] = text_[i] == '\0';
    std::vector<std::uint64_t> all;
    for_each_free_string(0, text_.size(),
                         [&](std::size_t i, std::size_t length) { all.push_back(key_of(&text_[i], length)); });
    std::sort(all.begin(), all.end());
    for (std::size_t i = 0; i < all.size();) {
      std::size_t j = i;
      while (j < all.size() && all[j] == all[i]) ++j;
      keys_.push_back(all[i]);
      counts_.push_back(static_cast<std::uint32_t>(j - i));
      i = j;
    }
  }

  std::size_t candidates() const { return keys_.size(); }
  std::uint32_t count(std::size_t index) const { return counts_[index]; }
  // The bytes that the word would save if every possible use were packed,
  // overlapping uses counted too: never less than the real saving.
  std::uint64_t estimate(std::size_t index) const { return std::uint64_t{counts_[index]} * (length_of(index) - 1); }
  std::string word(std::size_t index) const {
    const std::size_t n = length_of(index);
    std::string w(n, ' ');
    for (std::size_t i = 0; i < n; ++i) w[n - 1 - i] = static_cast<char>((keys_[index] >> (8 * i)) & 0xFF);
    return w;
  }

  // The bytes the word saves packed from left to right over what is free.
  std::uint64_t saving(std::size_t index) const {
    std::uint64_t uses = 0;
    for_each_use(word(index), [&](std::size_t) { ++uses; });
    return uses * (length_of(index) - 1);
  }

  // Packs the word wherever it is free: what it covers is taken, and the
  // counts of every string that loses a byte go down.
  void take(std::size_t index) {
    const std::string w = word(index);
    for_each_use(w, [&](std::size_t p) {
      const std::size_t from = p >= MAX_WORD - 1 ? p - (MAX_WORD - 1) : 0;
      for_each_free_string(from, p + w.size(), [&](std::size_t i, std::size_t length) {
        if (i + length <= p) return;
        auto it = std::lower_bound(keys_.begin(), keys_.end(), key_of(&text_[i], length));
        --counts_[static_cast<std::size_t>(it - keys_.begin())];
      });
      std::fill(taken_.begin() + static_cast<std::ptrdiff_t>(p),
                taken_.begin() + static_cast<std::ptrdiff_t>(p + w.size()), true);
    });
  }

 private:
  std::size_t length_of(std::size_t index) const {
    std::size_t n = MAX_WORD;
    while ((keys_[index] >> (8 * n)) != n) --n;
    return n;
  }

  // Calls f(i, length) for every string of 2 to 6 free bytes that begins at
  // i in [from, to).
  template <typename F>
  void for_each_free_string(std::size_t from, std::size_t to, F f) const {
    for (std::size_t i = from; i < to; ++i) {
      for (std::size_t length = 1; length <= MAX_WORD && i + length <= text_.size(); ++length) {
        if (taken_[i + length - 1]) break;
        if (length >= MIN_WORD) f(i, length);
      }
    }
  }

  // Calls f(p) for every free use of w, from left to right, without overlap.
  template <typename F>
  void for_each_use(const std::string& w, F f) const {
    std::string_view all(text_);
    for (std::size_t p = all.find(w); p != std::string_view::npos;) {
      const bool free =
          std::none_of(taken_.begin() + static_cast<std::ptrdiff_t>(p),
                       taken_.begin() + static_cast<std::ptrdiff_t>(p + w.size()), [](bool t) { return t; });
      if (free) f(p);
      p = all.find(w, free ? p + w.size() : p + 1);
    }
  }

  std::string text_;
  std::vector<bool> taken_;
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> counts_;
};

// A candidate in the queue: its saving as known when it was queued.
struct Candidate {
  std::uint64_t saving;
  std::size_t index;
  std::uint32_t count_when_queued;
  bool exact;  // the saving was measured, not estimated
  bool operator<(const Candidate& other) const { return saving < other.saving; }
};

}  // namespace

// Bytes 127..254 anywhere, or byte 1 first.
bool line_needs_raw_mark(std::string_view text) {
  if (!text.empty() && static_cast<Byte>(text[0]) == RAW_LINE_MARK) return true;
  return std::any_of(text.begin(), text.end(), [](char c) { return is_word_code(static_cast<Byte>(c)); });
}

// The prefix zone first, then runs of word characters.
std::vector<PackableRun> packable_runs(std::string_view text) {
  const std::size_t zone = hidden_prefix_length(text);
  std::vector<PackableRun> runs;
  for (std::size_t i = zone; i < text.size();) {
    if (!is_word_character(static_cast<Byte>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && is_word_character(static_cast<Byte>(text[j]))) ++j;
    if (j - i >= MIN_WORD) runs.push_back({i, j - i});
    i = j;
  }
  return runs;
}

// Greedy: take the string that saves the most now, pack it, and recount.
// Estimates only fall as strings are taken, so a candidate whose measured
// saving still tops every estimate in the queue is the best one.
std::vector<std::string> choose_word_table(const std::vector<std::string_view>& runs) {
  WordCounts counts(runs);
  std::priority_queue<Candidate> queue;
  for (std::size_t i = 0; i < counts.candidates(); ++i) queue.push({counts.estimate(i), i, counts.count(i), false});
  std::vector<std::string> table;
  while (table.size() < static_cast<std::size_t>(WordTable::ENTRY_COUNT) && !queue.empty()) {
    Candidate top = queue.top();
    queue.pop();
    if (counts.count(top.index) != top.count_when_queued) {
      if (counts.estimate(top.index) > 0)
        queue.push({counts.estimate(top.index), top.index, counts.count(top.index), false});
      continue;
    }
    if (!top.exact) {
      top.saving = counts.saving(top.index);
      top.exact = true;
      if (top.saving == 0) continue;
      if (!queue.empty() && top.saving < queue.top().saving) {
        queue.push(top);
        continue;
      }
    }
    table.push_back(counts.word(top.index));
    counts.take(top.index);
  }
  return table;
}

WordEncoder::WordEncoder(const std::vector<std::string>& table) {
  for (std::size_t e = 0; e < table.size(); ++e)
    codes_.emplace(key_of(table[e].data(), table[e].size()), static_cast<unsigned char>(WORD_CODE_FIRST + e));
}

// Shortest encoding by dynamic programming from the run's end.
void WordEncoder::encode(std::string_view run, std::string& out) const {
  const std::size_t n = run.size();
  std::vector<std::size_t> cost(n + 1, 0);
  std::vector<unsigned char> step(n + 1, 0);  // 0: the byte itself, else the word's length
  for (std::size_t i = n; i-- > 0;) {
    cost[i] = cost[i + 1] + 1;
    step[i] = 0;
    for (std::size_t length = MIN_WORD; length <= MAX_WORD && i + length <= n; ++length) {
      if (cost[i + length] + 1 < cost[i] && codes_.count(key_of(run.data() + i, length))) {
        cost[i] = cost[i + length] + 1;
        step[i] = static_cast<unsigned char>(length);
      }
    }
  }
  for (std::size_t i = 0; i < n;) {
    if (step[i] == 0) {
      out.push_back(run[i]);
      ++i;
    } else {
      out.push_back(static_cast<char>(codes_.at(key_of(run.data() + i, step[i]))));
      i += step[i];
    }
  }
}
