// The runtime's DOS facilities over the drive model and INT 21h.
#include "platform/dos_runtime.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/image.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/memory_blocks.h"
#include "platform/text_io.h"

extern char** environ;

namespace {

// The vectors the runtime takes over at start-up (division, NMI, the
// break and critical-error handlers, the floating-point emulator's).
constexpr Byte TAKEN_VECTORS[] = {0x00, 0x02, 0x1B, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};
constexpr int TAKEN_VECTOR_COUNT = sizeof TAKEN_VECTORS;
// Where the runtime's own handlers and those found at start-up lie (ROM).
constexpr Word RUNTIME_HANDLER_SEGMENT = ENTRY_CODE_SEGMENT;
constexpr Word ROM_HANDLER_SEGMENT = 0xF000;

constexpr std::size_t PATH_FIELD = 79;
constexpr std::size_t TAIL_FIELD = 126;
// exec_program's path, tail, FCBs and parameter block, in its stack frame.
constexpr FarPointer EXEC_FRAME{STACK_SEGMENT, 0x3D00};
constexpr Word FRAME_PATH = 0x00;
constexpr Word FRAME_TAIL = 0x50;
constexpr Word FRAME_FCB1 = 0xD0;
constexpr Word FRAME_FCB2 = 0xE0;
constexpr Word FRAME_BLOCK = 0xF0;
constexpr Word PSP_ENVIRONMENT = 0x2C;
constexpr Word PSP_MEMORY_TOP = 0x02;

struct DosRuntimeState {
  Word last_system_error = 0;
  Word prefix_seg = PSP_SEGMENT;
  bool runtime_vectors = true;
  std::uint32_t other_vectors[TAKEN_VECTOR_COUNT] = {};
};
DosRuntimeState state;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

FarPointer vector_address(Byte number) { return {0, static_cast<Word>(number * 4u)}; }
// A vector of the table at 0000:0000 as offset and segment.
std::uint32_t read_vector(Byte number) {
  return read_word(vector_address(number)) | (static_cast<std::uint32_t>(read_word(vector_address(number) + 2)) << 16);
}
void write_vector(Byte number, std::uint32_t value) {
  write_word(vector_address(number), static_cast<Word>(value));
  write_word(vector_address(number) + 2, static_cast<Word>(value >> 16));
}

// "*" and "?" against a name, without regard to case.
bool matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip)
      if (matches(pattern.substr(1), name.substr(skip))) return true;
    return false;
  }
  if (name.empty()) return false;
  if (pattern.front() != '?' && upper(pattern.front()) != upper(name.front())) return false;
  return matches(pattern.substr(1), name.substr(1));
}

// The date and time of a host time as a directory entry packs them.
LongInt packed_time(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  int year = std::clamp(parts.tm_year - 80, 0, 127);
  std::uint32_t date = static_cast<std::uint32_t>(year << 9 | (parts.tm_mon + 1) << 5 | parts.tm_mday);
  std::uint32_t time = static_cast<std::uint32_t>(parts.tm_hour << 11 | parts.tm_min << 5 | parts.tm_sec / 2);
  return static_cast<LongInt>(date << 16 | time);
}

// The entry's DOS attributes: directory and read-only from the host, the rest as kept.
Byte attributes_of(const std::string& path, const struct stat& info) {
  Byte attributes = kept_attributes(path);
  if (S_ISDIR(info.st_mode)) attributes |= ATTR_DIRECTORY;
  if ((info.st_mode & S_IWUSR) == 0) attributes |= ATTR_READ_ONLY;
  return attributes;
}

// Normal entries always match; hidden, system and directories only when allowed.
bool allowed(Byte attributes, Byte wanted) {
  Byte special = attributes & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY);
  return (special & ~wanted) == 0;
}

// Whether name (a DOS name) is an existing file, not a directory.
bool names_a_file(std::string_view name) {
  if (name.empty()) return false;
  std::string host = host_path_any_case(name);
  struct stat info {};
  return !host.empty() && stat(host.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The runtime's register call of DOS.
CpuRegisters dos_call(Word ax) {
  CpuRegisters regs;
  regs.ax = ax;
  return regs;
}

}  // namespace

Word& last_system_error = state.last_system_error;
Word& prefix_seg = state.prefix_seg;

// The directory part is found as program lookup finds names, then its entries matched.
void find_first_file(const String& name, Byte attr, FileSearchRecord& record) {
  record = {};
  std::string text = name.str();
  std::size_t cut = text.find_last_of("\\/");
  if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') cut = 1;
  std::string directory = cut == std::string::npos ? "" : text.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
  if (pattern == "*.*") pattern.resize(1);  // "*": as on DOS, names without an extension too
  std::string host_directory = directory.empty() ? current_host_directory() : host_path_any_case(directory);
  if (pattern.empty()) {
    last_system_error = DOS_NO_MORE_FILES;
    return;
  }
  DIR* listing = host_directory.empty() ? nullptr : opendir(host_directory.c_str());
  if (listing == nullptr) {
    last_system_error = DOS_PATH_NOT_FOUND;
    return;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing)) {
    std::string candidate = entry->d_name;
    if ((candidate == "." || candidate == "..") && pattern != candidate) continue;
    if (matches(pattern, candidate)) names.push_back(candidate);
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  for (const std::string& found : names) {
    std::string path = host_directory + (host_directory.back() == '/' ? "" : "/") + found;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) continue;
    Byte attributes = attributes_of(path, info);
    if (!allowed(attributes, attr)) continue;
    record.attr = attributes;
    record.time = packed_time(info.st_mtime);
    record.size = static_cast<LongInt>(std::min<off_t>(info.st_size, 0x7FFFFFFF));
    record.name = ShortString<12>(found);
    last_system_error = DOS_OK;
    return;
  }
  last_system_error = DOS_NO_MORE_FILES;
}

// The name as given first, then each directory of the list in its order.
String search_path_list(const String& name, const String& list) {
  if (name.empty()) return String();
  if (names_a_file(name.view())) return name;
  std::string_view rest = list.view();
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view directory = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (directory.empty()) continue;
    std::string candidate(directory);
    if (candidate.back() != ':' && candidate.back() != '\\') candidate += '\\';
    candidate += name.view();
    if (candidate.size() > String::capacity) continue;
    if (names_a_file(candidate)) return String(candidate);
  }
  return String();
}

String expand_file_name(const String& name) { return String(full_dos_name(name.view())); }

// The host environment, looked up by the upper-cased name. A value too
// long for a string keeps only the whole entries of its list that fit: a
// directory cut short could name another one.
String get_environment_value(const String& name) {
  std::string wanted;
  for (char c : name.view()) wanted += upper(c);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || text.substr(0, equals) != wanted) continue;
    std::string_view value = text.substr(equals + 1);
    if (value.size() > String::capacity) {
      std::size_t last = value.substr(0, String::capacity + 1).find_last_of(':');
      value = value.substr(0, last == std::string_view::npos ? String::capacity : last);
    }
    return String(value);
  }
  return String();
}

// "X:" and the drive's current directory; "X:\" for a drive that does not exist.
String get_current_directory(Byte drive) {
  Byte chosen = drive == 0 ? current_drive() : static_cast<Byte>(drive - 1);
  std::string text = std::string(1, static_cast<char>('A' + chosen)) + ":";
  text += drive_exists(chosen) ? drive_current_directory(chosen) : "\\";
  return String(text);
}

// A drive named alone is selected; a directory is checked before anything changes.
void change_directory(const String& directory) {
  std::string text = directory.str();
  Byte drive = current_drive();
  std::string_view rest = text;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = upper(text[0]);
    if (letter < 'A' || letter > 'Z') {
      set_io_result(DOS_PATH_NOT_FOUND);
      return;
    }
    drive = static_cast<Byte>(letter - 'A');
    rest = rest.substr(2);
  }
  if (!drive_exists(drive)) {
    set_io_result(DOS_INVALID_DRIVE);
    return;
  }
  if (rest.empty() && text.size() != 2) {
    set_io_result(DOS_PATH_NOT_FOUND);
    return;
  }
  if (!rest.empty()) {
    if (Word error = set_drive_current_directory(drive, rest)) {
      set_io_result(error);
      return;
    }
  }
  select_drive(drive);
}

// The taken-over vectors in the table at 0000:0000 trade places with those kept.
void swap_vectors() {
  for (int i = 0; i < TAKEN_VECTOR_COUNT; ++i) {
    std::uint32_t shown = read_vector(TAKEN_VECTORS[i]);
    write_vector(TAKEN_VECTORS[i], state.other_vectors[i]);
    state.other_vectors[i] = shown;
  }
  state.runtime_vectors = !state.runtime_vectors;
}

bool runtime_vectors_installed() { return state.runtime_vectors; }

// Refuses what its fields cannot hold rather than cutting it.
void exec_program(const String& path, const String& tail) {
  if (path.length() > PATH_FIELD) {
    last_system_error = DOS_PATH_NOT_FOUND;
    return;
  }
  if (tail.length() > TAIL_FIELD) {
    last_system_error = DOS_BAD_FORMAT;
    return;
  }
  FarPointer frame = EXEC_FRAME;
  copy_to_memory(frame + FRAME_PATH, path.data(), path.length());
  write_byte(frame + FRAME_PATH + path.length(), 0);
  write_byte(frame + FRAME_TAIL, tail.length());
  copy_to_memory(frame + FRAME_TAIL + 1, tail.data(), tail.length());
  write_byte(frame + FRAME_TAIL + 1 + tail.length(), '\r');
  FarPointer fcbs[2] = {frame + FRAME_FCB1, frame + FRAME_FCB2};
  Word text_offset = static_cast<Word>(frame.offset + FRAME_TAIL + 1);
  for (FarPointer fcb : fcbs) {
    CpuRegisters parse = dos_call(0x2901);
    parse.ds = frame.segment;
    parse.si = text_offset;
    parse.es = fcb.segment;
    parse.di = fcb.offset;
    call_dos(parse);
    text_offset = parse.si;
  }
  FarPointer block = frame + FRAME_BLOCK;
  write_word(block, read_word({prefix_seg, PSP_ENVIRONMENT}));
  const FarPointer pointers[3] = {frame + FRAME_TAIL, fcbs[0], fcbs[1]};
  for (int i = 0; i < 3; ++i) {
    write_word(block + 2u + 4u * i, pointers[i].offset);
    write_word(block + 4u + 4u * i, pointers[i].segment);
  }
  CpuRegisters exec = dos_call(0x4B00);
  exec.ds = frame.segment;
  exec.dx = static_cast<Word>(frame.offset + FRAME_PATH);
  exec.es = block.segment;
  exec.bx = block.offset;
  call_dos(exec);
  last_system_error = (exec.flags & FLAG_CARRY) ? exec.ax : DOS_OK;
}

// The PSP's own fields, the environment block with as much of the host's
// environment as it holds, and the vector table as the runtime leaves it.
void reset_dos_runtime() {
  state = {};
  write_word({PSP_SEGMENT, 0}, 0x20CD);
  write_word({PSP_SEGMENT, PSP_MEMORY_TOP}, CONVENTIONAL_MEMORY_END_SEGMENT);
  write_word({PSP_SEGMENT, PSP_ENVIRONMENT}, ENVIRONMENT_SEGMENT);
  std::uint32_t room = ENVIRONMENT_PARAGRAPHS * 16u - 2;
  Word at = 0;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    if (at + text.size() + 1 > room) break;
    copy_to_memory({ENVIRONMENT_SEGMENT, at}, text.data(), text.size());
    at = static_cast<Word>(at + text.size());
    write_byte({ENVIRONMENT_SEGMENT, at++}, 0);
  }
  write_byte({ENVIRONMENT_SEGMENT, at}, 0);
  for (int i = 0; i < TAKEN_VECTOR_COUNT; ++i) {
    state.other_vectors[i] = static_cast<std::uint32_t>(ROM_HANDLER_SEGMENT) << 16 | (0xFF00u + TAKEN_VECTORS[i]);
    write_vector(TAKEN_VECTORS[i], static_cast<std::uint32_t>(RUNTIME_HANDLER_SEGMENT) << 16 | (TAKEN_VECTORS[i] * 4u));
  }
}
