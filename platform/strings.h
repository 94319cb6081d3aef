// Length-prefixed strings of fixed capacity and 256-bit byte sets, the
// runtime's string and set types, with the runtime's string operations.
// Positions are 1-based throughout, as the system's code counts them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/types.h"

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a string holds at most 255 characters");

 public:
  static constexpr std::size_t capacity = N;

  constexpr ShortString() = default;
  // Texts longer than the capacity are cut, as a string store cuts them.
  constexpr ShortString(const char* text) { assign(std::string_view(text)); }
  constexpr ShortString(std::string_view text) { assign(text); }
  template <std::size_t M>
  constexpr ShortString(const ShortString<M>& other) {
    assign(other.view());
  }

  constexpr Byte length() const { return bytes_[0]; }
  constexpr bool empty() const { return bytes_[0] == 0; }
  // Sets the length byte; characters past the old length keep what they held.
  constexpr void set_length(std::size_t length) { bytes_[0] = static_cast<Byte>(std::min(length, N)); }
  // 1-based character access; index 0 is the length byte.
  constexpr Byte& operator[](std::size_t index) { return bytes_[index]; }
  constexpr Byte operator[](std::size_t index) const { return bytes_[index]; }

  const Byte* data() const { return bytes_.data() + 1; }
  Byte* data() { return bytes_.data() + 1; }
  // The length byte followed by all N character positions.
  const std::array<Byte, N + 1>& raw() const { return bytes_; }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data() + 1), bytes_[0]}; }
  std::string str() const { return std::string(view()); }

  // Appends what fits; the rest is cut.
  constexpr ShortString& append(std::string_view text) {
    std::size_t room = N - bytes_[0];
    std::size_t n = std::min(room, text.size());
    for (std::size_t i = 0; i < n; ++i) bytes_[bytes_[0] + 1 + i] = static_cast<Byte>(text[i]);
    bytes_[0] = static_cast<Byte>(bytes_[0] + n);
    return *this;
  }
  constexpr ShortString& append(Byte character) {
    if (bytes_[0] < N) bytes_[++bytes_[0]] = character;
    return *this;
  }
  template <std::size_t M>
  constexpr ShortString& append(const ShortString<M>& other) {
    return append(other.view());
  }
  template <typename T>
  ShortString& operator+=(const T& text) {
    return append(text);
  }

  template <std::size_t M>
  constexpr bool operator==(const ShortString<M>& other) const {
    return view() == other.view();
  }
  bool operator==(std::string_view text) const { return view() == text; }
  bool operator==(const char* text) const { return view() == std::string_view(text); }

 private:
  constexpr void assign(std::string_view text) {
    std::size_t n = std::min(text.size(), N);
    bytes_[0] = static_cast<Byte>(n);
    for (std::size_t i = 0; i < n; ++i) bytes_[i + 1] = static_cast<Byte>(text[i]);
  }

  std::array<Byte, N + 1> bytes_{};
};

using String = ShortString<255>;

template <std::size_t N, std::size_t M>
String operator+(const ShortString<N>& a, const ShortString<M>& b) {
  String result(a);
  result.append(b);
  return result;
}
template <std::size_t N>
String operator+(const ShortString<N>& a, std::string_view b) {
  String result(a);
  result.append(b);
  return result;
}
template <std::size_t N>
String operator+(std::string_view a, const ShortString<N>& b) {
  String result(a);
  result.append(b);
  return result;
}

// A set of byte values, 32 bytes of bits.
class ByteSet {
 public:
  constexpr ByteSet() = default;
  constexpr ByteSet(std::initializer_list<Byte> values) {
    for (Byte v : values) add(v);
  }
  static constexpr ByteSet range(Byte first, Byte last) {
    ByteSet set;
    for (unsigned v = first; v <= last; ++v) set.add(static_cast<Byte>(v));
    return set;
  }
  constexpr void add(Byte value) { bits_[value >> 3] = static_cast<Byte>(bits_[value >> 3] | (1u << (value & 7))); }
  constexpr bool contains(Byte value) const { return (bits_[value >> 3] >> (value & 7)) & 1u; }
  constexpr ByteSet operator+(const ByteSet& other) const {
    ByteSet set;
    for (std::size_t i = 0; i < bits_.size(); ++i) set.bits_[i] = static_cast<Byte>(bits_[i] | other.bits_[i]);
    return set;
  }
  constexpr bool operator==(const ByteSet&) const = default;
  constexpr const std::array<Byte, 32>& bits() const { return bits_; }

 private:
  std::array<Byte, 32> bits_{};
};

constexpr bool set_contains(const ByteSet& set, Byte value) { return set.contains(value); }

// a..z become A..Z; every other value is unchanged.
constexpr Byte upper_case_char(Byte c) { return (c >= 'a' && c <= 'z') ? static_cast<Byte>(c - 32) : c; }

template <std::size_t N>
constexpr void string_store(ShortString<N>& dest, std::string_view source) {
  dest = ShortString<N>(source);
}
template <std::size_t N, std::size_t M>
constexpr void string_store(ShortString<N>& dest, const ShortString<M>& source) {
  dest = ShortString<N>(source.view());
}

inline String char_to_string(Byte c) {
  String s;
  s.append(c);
  return s;
}

template <std::size_t N, std::size_t M>
String string_concat(const ShortString<N>& a, const ShortString<M>& b) {
  return a + b;
}

// Count characters from index on; out-of-range parts give less or nothing.
template <std::size_t N>
String string_copy(const ShortString<N>& s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > s.length()) return String();
  int available = s.length() - index + 1;
  return String(
      s.view().substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(std::min(count, available))));
}

// 1-based position of the first occurrence of sub in s, 0 when none (or sub empty).
template <std::size_t N, std::size_t M>
Byte string_pos(const ShortString<N>& sub, const ShortString<M>& s) {
  if (sub.empty()) return 0;
  std::size_t p = s.view().find(sub.view());
  return p == std::string_view::npos ? Byte{0} : static_cast<Byte>(p + 1);
}
template <std::size_t M>
Byte string_pos(std::string_view sub, const ShortString<M>& s) {
  return string_pos(String(sub), s);
}

// Deletes count characters at index; nothing when index is out of range.
template <std::size_t N>
void string_delete(ShortString<N>& s, int index, int count) {
  if (index < 1 || index > s.length() || count <= 0) return;
  std::string text = s.str();
  text.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
  s = ShortString<N>(text);
}

// Inserts source before position index (past the end: appends); the result is cut to N.
template <std::size_t N, std::size_t M>
void string_insert(const ShortString<M>& source, ShortString<N>& dest, int index) {
  if (index < 1) index = 1;
  std::string text = dest.str();
  std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(index - 1), text.size());
  text.insert(at, source.view());
  dest = ShortString<N>(text);
}
