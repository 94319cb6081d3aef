// The drives as DOS sees them, and DOS names turned into host paths.
// Drive A: is the current drive, a removable disk whose root is the
// directory the program was started in. Drive C: is a fixed disk on the
// profile's drive_c directory, or on a private owner-only directory made
// the first time C: is used and removed when the process ends. Every other
// letter is absent. A name that begins with "X:" lies on drive X; any other
// name is a host path, relative ones taken from the current directory of
// the current drive. "\" and "/" both separate a name's parts. The host
// process never changes its own working directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/far_pointer.h"
#include "platform/types.h"

constexpr Byte DRIVE_A = 0;  // drive numbers as INT 21h AH=19h gives them
constexpr Byte DRIVE_C = 2;
constexpr Byte MEDIA_REMOVABLE = 0xF0;
constexpr Byte MEDIA_FIXED = 0xF8;

// Where DOS keeps each drive's media byte (INT 21h AH=1Bh points DS:BX at it).
constexpr FarPointer MEDIA_BYTE_TABLE{0x0060, 0x0000};

// The current drive (0 = A:).
Byte current_drive();
// Whether a drive (0 = A:) exists; C: is made here the first time (false
// when its directory cannot be made or is not a directory).
bool drive_exists(Byte drive);
// Selects a drive; false (nothing changes) when it does not exist.
bool select_drive(Byte drive);
Byte drive_media_byte(Byte drive);
// The drive's host root directory; empty when the drive does not exist.
std::string drive_root(Byte drive);
// The drive's current directory as DOS shows it: "\" or "\DIR\SUB".
std::string drive_current_directory(Byte drive);
// Changes a drive's current directory to a DOS directory (absolute on the
// drive, or relative to its current one). A DOS error code, 0 when it worked.
Word set_drive_current_directory(Byte drive, std::string_view directory);

// The host directory of the current drive's current directory: where a
// started program runs.
std::string current_host_directory();

// Free space of a drive as INT 21h AH=36h gives it: sectors per cluster,
// bytes per sector, free clusters and all clusters. Reported exactly where
// three 16-bit factors can make it, else rounded down; never 2 GiB or more,
// so that the three multiplied always fit a signed 32-bit number.
struct DriveSpace {
  Word sectors_per_cluster = 0;
  Word bytes_per_sector = 0;
  Word free_clusters = 0;
  Word total_clusters = 0;
};
std::optional<DriveSpace> drive_free_space(Byte drive);
// The byte count behind the figures (what a caller multiplies out).
std::uint32_t drive_space_bytes(const DriveSpace& space);

// A DOS name as a host path, exactly as spelled ("" when it names a drive
// that does not exist).
std::string host_path(std::string_view dos_name);
// As host_path, but each part of the name matched without regard to case
// as program lookup does: the real name of an existing file (or the name
// spelled as given where nothing matches).
std::string host_path_any_case(std::string_view dos_name);
// Drive and parts of a DOS name, with "." and ".." taken out: "A:\DIR\NAME",
// or for a host path outside the drives "/dir/name".
std::string full_dos_name(std::string_view dos_name);

// Tests and the exit: removes the private drive C: directory if one was made.
void remove_private_drive_c();
// Start state: drive A: current, at its root, on the process's working
// directory; drive C: not made yet.
void reset_drives();
