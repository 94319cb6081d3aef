// The drive model: which drives exist, their roots, media bytes, current
// directories and free space, and the mapping of DOS names to host paths.
// A drive's ".." stops at its root, so no DOS name on a drive reaches past it.
#include "platform/drives.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/profile.h"

namespace {

constexpr int DRIVE_COUNT = 3;  // A: to C:; B: never exists
constexpr std::uint64_t LARGEST_REPORTED_SPACE = 64ull * 512u * 0xFFFFu;

struct DrivesState {
  Byte current = DRIVE_A;
  std::string start_directory;  // the host directory behind A:
  std::string private_c;        // the directory made for C:, if any
  bool c_refused = false;       // C:'s directory could not be had
  std::string current_directory[DRIVE_COUNT] = {"\\", "\\", "\\"};
};
DrivesState state;
bool exit_removal_registered = false;

bool is_separator(char c) { return c == '\\' || c == '/'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The name's parts between separators.
std::vector<std::string> split_parts(std::string_view text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (is_separator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Applies a name's parts to a directory's parts: "." stays, ".." goes up
// but never above the root.
void apply_parts(std::vector<std::string>& directory, std::string_view name) {
  for (std::string& part : split_parts(name)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!directory.empty()) directory.pop_back();
      continue;
    }
    directory.push_back(part);
  }
}

// Whether the host path names a directory, links followed.
bool is_directory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The private directory behind C:, owner-only, made once.
std::string make_private_c() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bookview-drive-c.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return "";
  if (!exit_removal_registered) {
    std::atexit(remove_private_drive_c);
    exit_removal_registered = true;
  }
  return buffer.data();
}

// C:'s host directory, made the first time it is asked for.
std::string drive_c_root() {
  if (state.c_refused) return "";
  const std::string& given = machine_profile().drive_c;
  if (!given.empty()) {
    if (is_directory(given)) return given;
    state.c_refused = true;
    return "";
  }
  if (state.private_c.empty()) state.private_c = make_private_c();
  if (state.private_c.empty()) state.c_refused = true;
  return state.private_c;
}

// A DOS name split into its drive (or -1 for a host path) and the rest.
struct ParsedName {
  int drive = -1;
  std::string_view rest;
};
// "X:" at the start names drive X.
ParsedName parse_name(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && upper(name[0]) >= 'A' && upper(name[0]) <= 'Z')
    return {upper(name[0]) - 'A', name.substr(2)};
  return {-1, name};
}

// The drive-relative parts a name comes to on a drive.
std::vector<std::string> parts_on_drive(Byte drive, std::string_view rest) {
  std::vector<std::string> parts;
  if (rest.empty() || !is_separator(rest.front())) parts = split_parts(state.current_directory[drive]);
  apply_parts(parts, rest);
  return parts;
}

// The parts joined to root with "/".
std::string join_host(std::string root, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (root.empty() || root.back() != '/') root += '/';
    root += part;
  }
  return root;
}

// Separators of a host name made "/".
std::string host_separators(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The entry of directory whose name equals part without regard to case:
// the exact name first, else the first such entry in name order.
std::string match_any_case(const std::string& directory, const std::string& part) {
  if (part == "." || part == "..") return part;
  std::string exact = join_host(directory, {part});
  struct stat info {};
  if (lstat(exact.c_str(), &info) == 0) return part;
  DIR* listing = opendir(directory.empty() ? "/" : directory.c_str());
  if (listing == nullptr) return part;
  std::string folded;
  for (char c : part) folded += upper(c);
  std::string best;
  while (dirent* entry = readdir(listing)) {
    std::string candidate = entry->d_name;
    if (candidate.size() != folded.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < candidate.size() && same; ++i) same = upper(candidate[i]) == folded[i];
    if (same && (best.empty() || candidate < best)) best = candidate;
  }
  closedir(listing);
  return best.empty() ? part : best;
}

// Joins parts to base, each matched without regard to case.
std::string join_any_case(std::string base, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) base = join_host(base, {match_any_case(base, part)});
  return base;
}

// Three 16-bit factors whose product is bytes, if there are any (bytes per
// sector and sectors per cluster powers of two as a disk has them).
std::optional<DriveSpace> exact_space(std::uint32_t bytes) {
  if (bytes == 0) return DriveSpace{1, 512, 0, 0};
  for (Word sector = 512;; sector = static_cast<Word>(sector >> 1)) {
    for (Word cluster = 1; cluster <= 64; cluster = static_cast<Word>(cluster << 1)) {
      std::uint32_t unit = static_cast<std::uint32_t>(sector) * cluster;
      if (bytes % unit == 0 && bytes / unit <= 0xFFFF)
        return DriveSpace{cluster, sector, static_cast<Word>(bytes / unit), 0};
    }
    if (sector == 1) return std::nullopt;
  }
}

// The figures for bytes: exact where possible, else whole 512-byte sectors
// in the smallest clusters that can count them, rounded down.
DriveSpace space_of(std::uint64_t bytes) {
  std::uint32_t capped = static_cast<std::uint32_t>(std::min(bytes, LARGEST_REPORTED_SPACE));
  if (auto exact = exact_space(capped)) return *exact;
  Word cluster = 1;
  while (cluster < 64 && capped / (512u * cluster) > 0xFFFF) cluster = static_cast<Word>(cluster << 1);
  return DriveSpace{cluster, 512, static_cast<Word>(std::min<std::uint32_t>(capped / (512u * cluster), 0xFFFF)), 0};
}

// Removes one entry of the private directory's tree.
int remove_entry(const char* path, const struct stat*, int kind, struct FTW*) {
  if (kind == FTW_DP) {
    rmdir(path);
  } else {
    unlink(path);
  }
  return 0;
}

}  // namespace

Byte current_drive() { return state.current; }

// The drive's root joined with its current directory's parts.
std::string current_host_directory() {
  return join_host(drive_root(state.current), split_parts(state.current_directory[state.current]));
}

// A: always; C: when its directory can be had; no other.
bool drive_exists(Byte drive) {
  if (drive == DRIVE_A) return true;
  if (drive == DRIVE_C) return !drive_c_root().empty();
  return false;
}

// The current drive changes only to one that exists.
bool select_drive(Byte drive) {
  if (!drive_exists(drive)) return false;
  state.current = drive;
  return true;
}

Byte drive_media_byte(Byte drive) { return drive == DRIVE_C ? MEDIA_FIXED : MEDIA_REMOVABLE; }

// The start directory for A:, C:'s directory (made if need be), else nothing.
std::string drive_root(Byte drive) {
  if (drive == DRIVE_A) return state.start_directory;
  if (drive == DRIVE_C) return drive_c_root();
  return "";
}

// "\" for a drive that has none of its own.
std::string drive_current_directory(Byte drive) {
  return drive < DRIVE_COUNT ? state.current_directory[drive] : std::string("\\");
}

// The directory must exist on the host; its DOS form keeps the parts as given.
Word set_drive_current_directory(Byte drive, std::string_view directory) {
  if (!drive_exists(drive)) return DOS_INVALID_DRIVE;
  std::vector<std::string> parts = parts_on_drive(drive, directory);
  if (!is_directory(join_host(drive_root(drive), parts))) return DOS_PATH_NOT_FOUND;
  std::string dos = "\\";
  for (std::size_t i = 0; i < parts.size(); ++i) dos += (i ? "\\" : "") + parts[i];
  state.current_directory[drive] = dos;
  return DOS_OK;
}

// The profile's figure when it gives one, else what the host's file system has free.
std::optional<DriveSpace> drive_free_space(Byte drive) {
  if (!drive_exists(drive)) return std::nullopt;
  std::int64_t wanted = machine_profile().free_disk;
  std::uint64_t free_bytes = 0;
  std::uint64_t total_bytes = 0;
  if (wanted >= 0) {
    free_bytes = total_bytes = static_cast<std::uint64_t>(wanted);
  } else {
    struct statvfs info {};
    if (statvfs(drive_root(drive).c_str(), &info) != 0) return std::nullopt;
    free_bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    total_bytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
  }
  DriveSpace space = space_of(free_bytes);
  std::uint64_t cluster_bytes = static_cast<std::uint64_t>(space.sectors_per_cluster) * space.bytes_per_sector;
  space.total_clusters =
      static_cast<Word>(std::clamp<std::uint64_t>(total_bytes / cluster_bytes, space.free_clusters, 0xFFFF));
  return space;
}

// What a caller gets multiplying the three figures.
std::uint32_t drive_space_bytes(const DriveSpace& space) {
  return static_cast<std::uint32_t>(space.sectors_per_cluster) * space.bytes_per_sector * space.free_clusters;
}

namespace {

// Drive names go through the drive's root; host names stay as spelled,
// relative ones below the current directory. any_case: each part as program
// lookup finds it.
std::string host_path_of(std::string_view dos_name, bool any_case) {
  ParsedName parsed = parse_name(dos_name);
  std::string base;
  std::vector<std::string> parts;
  if (parsed.drive >= 0) {
    Byte drive = static_cast<Byte>(parsed.drive);
    if (!drive_exists(drive)) return "";
    base = drive_root(drive);
    parts = parts_on_drive(drive, parsed.rest);
  } else {
    std::string path = host_separators(dos_name);
    if (path.empty() || (!any_case && path.front() == '/')) return path;
    base = path.front() == '/' ? "/" : current_host_directory();
    parts = any_case ? split_parts(path) : std::vector<std::string>{path};
  }
  return any_case ? join_any_case(base, parts) : join_host(base, parts);
}

}  // namespace

std::string host_path(std::string_view dos_name) { return host_path_of(dos_name, false); }

std::string host_path_any_case(std::string_view dos_name) { return host_path_of(dos_name, true); }

// "X:\PART\PART" for names on a drive or relative ones; host paths made "/".
std::string full_dos_name(std::string_view dos_name) {
  ParsedName parsed = parse_name(dos_name);
  std::string path = host_separators(dos_name);
  if (parsed.drive < 0 && !path.empty() && path.front() == '/') return path;
  Byte drive = parsed.drive >= 0 ? static_cast<Byte>(parsed.drive) : state.current;
  std::string full = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  std::vector<std::string> parts = drive < DRIVE_COUNT ? parts_on_drive(drive, parsed.rest) : split_parts(parsed.rest);
  for (std::size_t i = 0; i < parts.size(); ++i) full += (i ? "\\" : "") + parts[i];
  return full;
}

// The tree is walked without following links, so nothing outside it goes.
void remove_private_drive_c() {
  if (state.private_c.empty()) return;
  nftw(state.private_c.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  state.private_c.clear();
}

// A: on the working directory, C: not made yet (a private one made before goes).
void reset_drives() {
  remove_private_drive_c();
  state = {};
  char buffer[PATH_MAX];
  state.start_directory = getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}
