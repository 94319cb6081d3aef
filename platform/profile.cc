// The machine profile and its reading from BOOKVIEW_* environment variables.
#include "platform/profile.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Builds a profile by starting from the struct's defaults and replacing a field only when its
// variable parses and lies in range, so a bad value costs that one setting and is not reported.
// Parsing leaves this shared record alone; it changes only through set_machine_profile, and until
// then machine_profile gives the defaults.
MachineProfile current;

struct AdapterName {
  std::string_view name;
  Adapter adapter;
};
constexpr AdapterName ADAPTER_NAMES[] = {
    {"mono", Adapter::mono}, {"cga", Adapter::cga}, {"ega", Adapter::ega}, {"vga", Adapter::vga}};

// The largest value that heap_bytes holds, so the narrowing cast after the range check loses
// nothing.
constexpr std::int64_t MAX_HEAP_BYTES = 0xFFFFFFFF;
constexpr std::int64_t MAX_ROWS = 60;
constexpr std::int64_t MAX_EMS_PAGES = 2048;  // 32 MiB, the most a LIM 4.0 driver manages
constexpr std::int64_t MAX_CHILD_MEMORY = 0xFFFFF;

const char* environment(const char* name) { return std::getenv(name); }

// A whole decimal number in [low, high], nothing else around it.
std::optional<std::int64_t> whole_number(const char* name, std::int64_t low, std::int64_t high) {
  const char* text = environment(name);
  if (!text || !*text) return std::nullopt;
  std::string_view view(text);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  // Comparing end with the text's end rejects trailing characters: "25x" parses as 25 but stops at
  // the x. Overflow arrives as an error.
  if (error != std::errc() || end != view.data() + view.size() || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<Adapter> adapter_named(const char* text) {
  if (!text) return std::nullopt;
  std::string lower;
  // Folds ASCII capitals only, whatever the locale: 'V' (86) becomes 'v' (118), so "VGA" matches
  // "vga".
  for (const char* p = text; *p; ++p) lower += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
  for (const AdapterName& entry : ADAPTER_NAMES)
    if (entry.name == lower) return entry.adapter;
  return std::nullopt;
}

}  // namespace

MachineProfile profile_from_environment() {
  MachineProfile profile;
  if (auto adapter = adapter_named(environment("BOOKVIEW_ADAPTER"))) profile.adapter = *adapter;
  if (auto heap = whole_number("BOOKVIEW_HEAP", 0, MAX_HEAP_BYTES))
    profile.heap_bytes = static_cast<std::uint32_t>(*heap);
  if (auto rows = whole_number("BOOKVIEW_ROWS", 1, MAX_ROWS)) profile.rows = static_cast<Byte>(*rows);
  if (auto pages = whole_number("BOOKVIEW_EMS_PAGES", 0, MAX_EMS_PAGES)) profile.ems_pages = static_cast<Word>(*pages);
  if (const char* printer = environment("BOOKVIEW_PRINTER")) profile.printer = printer;
  if (const char* drive_c = environment("BOOKVIEW_DRIVE_C")) profile.drive_c = drive_c;
  if (auto child = whole_number("BOOKVIEW_CHILD_MEMORY", 0, MAX_CHILD_MEMORY))
    profile.child_memory = static_cast<std::uint32_t>(*child);
  // The lower bound is -1, not 0, so that the host's own figure can be requested explicitly.
  if (auto disk = whole_number("BOOKVIEW_FREE_DISK", -1, INT64_MAX)) profile.free_disk = *disk;
  return profile;
}

// Callers get a reference to the shared record, so a later set_machine_profile shows through it.
const MachineProfile& machine_profile() { return current; }

void set_machine_profile(const MachineProfile& profile) { current = profile; }
