// The drive model (not filled in yet).
#include "platform/drives.h"

Byte current_drive() { return DRIVE_A; }
bool drive_exists(Byte drive) { return drive == DRIVE_A; }
bool select_drive(Byte drive) { return drive == DRIVE_A; }
Byte drive_media_byte(Byte) { return MEDIA_REMOVABLE; }
std::string drive_root(Byte) { return "."; }
std::string drive_current_directory(Byte) { return "\\"; }
Word set_drive_current_directory(Byte, std::string_view) { return 3; }
std::optional<DriveSpace> drive_free_space(Byte) { return std::nullopt; }
std::uint32_t drive_space_bytes(const DriveSpace& s) {
  return static_cast<std::uint32_t>(s.sectors_per_cluster) * s.bytes_per_sector * s.free_clusters;
}
std::string host_path(std::string_view name) { return std::string(name); }
std::string host_path_any_case(std::string_view name) { return std::string(name); }
std::string full_dos_name(std::string_view name) { return std::string(name); }
void remove_private_drive_c() {}
void reset_drives() {}
