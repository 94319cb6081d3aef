// INT 21h: decodes each function's registers, calls the typed service and
// puts its answer back in the registers; carry and AX carry the errors.
#include "platform/dos.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/exec.h"
#include "platform/memory.h"
#include "platform/memory_blocks.h"
#include "platform/runtime.h"
#include "platform/strings.h"

namespace {

struct DosState {
  DosFaultHook fault_hook;
};
DosState state;

// DOS takes names of at most 128 bytes with their zero.
constexpr Word NAME_LIMIT = 128;

void succeed(CpuRegisters& regs) { regs.flags &= static_cast<Word>(~FLAG_CARRY); }
// Carry set and the error code in AX.
void fail(CpuRegisters& regs, Word code) {
  regs.ax = code;
  regs.flags |= FLAG_CARRY;
}
// Sets carry and AX for a service's error code; 0 leaves AX to the caller.
bool report(CpuRegisters& regs, Word error) {
  if (error != DOS_OK) {
    fail(regs, error);
    return false;
  }
  succeed(regs);
  return true;
}

// The zero-terminated name at a far pointer; false when it has no end.
bool read_name(FarPointer at, std::string& name) {
  name.clear();
  for (Word i = 0; i < NAME_LIMIT; ++i) {
    Byte c = read_byte(at + i);
    if (c == 0) return true;
    name += static_cast<char>(c);
  }
  return false;
}

// Reads the name at DS:DX and runs the service on it; a name without an end is error 3.
template <typename Service>
void with_name(CpuRegisters& regs, Service service) {
  std::string name;
  if (!read_name({regs.ds, regs.dx}, name)) {
    fail(regs, DOS_PATH_NOT_FOUND);
    return;
  }
  service(name);
}

// File name parsing into an FCB (AH=29h), as DOS's command line does.
bool is_blank(Byte c) { return c == ' ' || c == '\t'; }
bool is_parse_separator(Byte c) { return c == ':' || c == '.' || c == ';' || c == ',' || c == '=' || c == '+'; }
// The characters that end a file name in a command line.
bool ends_name(Byte c) {
  static constexpr std::string_view ENDS = ".\"/\\[]:|<>+=;, \t";
  return c < ' ' || ENDS.find(static_cast<char>(c)) != std::string_view::npos;
}

// Reads one field (name or extension) into a blank-filled buffer; '*'
// fills the rest with '?'. Returns the position after it.
Word parse_field(FarPointer text, Word at, Byte* field, Word width, bool& wild, bool& given) {
  Word filled = 0;
  while (!ends_name(read_byte(text + at))) {
    Byte c = read_byte(text + at);
    ++at;
    given = true;
    if (filled >= width) continue;
    if (c == '*') {
      while (filled < width) field[filled++] = '?';
      wild = true;
      continue;
    }
    if (c == '?') wild = true;
    field[filled++] = upper_case_char(c);
  }
  return at;
}

// AL bit 0: skip a leading separator; bits 1 to 3: leave the drive, name or
// extension as they are unless the text gives them.
void parse_file_name(CpuRegisters& regs) {
  FarPointer text{regs.ds, regs.si};
  FarPointer fcb{regs.es, regs.di};
  Byte options = regs.al();
  Word at = 0;
  while (is_blank(read_byte(text + at))) ++at;
  if ((options & 1) && is_parse_separator(read_byte(text + at))) {
    ++at;
    while (is_blank(read_byte(text + at))) ++at;
  }
  Byte result = 0;
  Byte first = upper_case_char(read_byte(text + at));
  if (read_byte(text + at + 1) == ':' && first >= 'A' && first <= 'Z') {
    Byte drive = static_cast<Byte>(first - 'A');
    write_byte(fcb, static_cast<Byte>(drive + 1));
    if (!drive_exists(drive)) result = 0xFF;
    at = static_cast<Word>(at + 2);
  } else if (!(options & 2)) {
    write_byte(fcb, 0);
  }
  bool wild = false;
  bool name_given = false;
  bool extension_given = false;
  Byte name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  Byte extension[3] = {' ', ' ', ' '};
  at = parse_field(text, at, name, 8, wild, name_given);
  if (read_byte(text + at) == '.')
    at = parse_field(text, static_cast<Word>(at + 1), extension, 3, wild, extension_given);
  if (name_given || !(options & 4)) copy_to_memory(fcb + 1, name, sizeof name);
  if (extension_given || !(options & 8)) copy_to_memory(fcb + 9, extension, sizeof extension);
  if (result == 0 && wild) result = 1;
  regs.set_al(result);
  regs.si = static_cast<Word>(regs.si + at);
}

// AH=1Bh: the current drive's cluster figures and DS:BX at its media byte.
void current_drive_information(CpuRegisters& regs) {
  Byte drive = current_drive();
  FarPointer media = MEDIA_BYTE_TABLE + drive;
  write_byte(media, drive_media_byte(drive));
  std::optional<DriveSpace> space = drive_free_space(drive);
  regs.set_al(space ? static_cast<Byte>(space->sectors_per_cluster) : 0xFF);
  regs.cx = space ? space->bytes_per_sector : 0;
  regs.dx = space ? space->total_clusters : 0;
  regs.ds = media.segment;
  regs.bx = media.offset;
}

// AH=36h: DL 0 the current drive, 1 A:, ...; AX FFFFh for one that does not exist.
void free_space(CpuRegisters& regs) {
  Byte drive = regs.dl() == 0 ? current_drive() : static_cast<Byte>(regs.dl() - 1);
  std::optional<DriveSpace> space = drive_free_space(drive);
  if (!space) {
    regs.ax = 0xFFFF;
    return;
  }
  regs.ax = space->sectors_per_cluster;
  regs.bx = space->free_clusters;
  regs.cx = space->bytes_per_sector;
  regs.dx = space->total_clusters;
}

// AH=3Fh into DS:DX; AX the bytes read.
void read_file(CpuRegisters& regs, Word count) {
  std::vector<Byte> buffer(count);
  Word moved = 0;
  if (!report(regs, dos_read_file(regs.bx, buffer.data(), count, moved))) return;
  copy_to_memory({regs.ds, regs.dx}, buffer.data(), moved);
  regs.ax = moved;
}

// AH=40h from DS:DX; AX the bytes written.
void write_file(CpuRegisters& regs, Word count) {
  std::vector<Byte> buffer(count);
  copy_from_memory(buffer.data(), {regs.ds, regs.dx}, count);
  Word moved = 0;
  if (report(regs, dos_write_file(regs.bx, buffer.data(), count, moved))) regs.ax = moved;
}

// AH=42h: CX:DX from where AL says; DX:AX the new position.
void seek_file(CpuRegisters& regs) {
  auto offset = static_cast<std::int32_t>((static_cast<std::uint32_t>(regs.cx) << 16) | regs.dx);
  std::uint32_t position = 0;
  if (!report(regs, dos_seek_file(regs.bx, regs.al(), offset, position))) return;
  regs.ax = static_cast<Word>(position);
  regs.dx = static_cast<Word>(position >> 16);
}

// AX=4300h gets the attributes into CX, AX=4301h sets them from CX.
void file_attributes(CpuRegisters& regs) {
  with_name(regs, [&](const std::string& name) {
    if (regs.al() == 0) {
      Word attributes = 0;
      if (report(regs, dos_get_attributes(name, attributes))) regs.cx = attributes;
    } else if (regs.al() == 1) {
      report(regs, dos_set_attributes(name, regs.cx));
    } else {
      fail(regs, DOS_INVALID_FUNCTION);
    }
  });
}

// AH=3Ch and AH=5Bh with the attributes in CX; AX the handle.
void create_file(CpuRegisters& regs, bool exclusive) {
  with_name(regs, [&](const std::string& name) {
    Word handle = 0;
    if (report(regs, dos_create_file(name, static_cast<Byte>(regs.cx), exclusive, handle))) regs.ax = handle;
  });
}

// AH=4Ah: the block at ES to BX paragraphs; on error 8 BX the most it could have.
void resize_block(CpuRegisters& regs) {
  Word largest = 0;
  Word error = resize_memory_block(regs.es, regs.bx, largest);
  if (!report(regs, error) && error == DOS_NOT_ENOUGH_MEMORY) regs.bx = largest;
}

// One function, the fault hook's answer aside.
void dispatch(CpuRegisters& regs, Word count) {
  switch (regs.ah()) {
    case 0x19: regs.set_al(current_drive()); return;
    case 0x1B: current_drive_information(regs); return;
    case 0x29: parse_file_name(regs); return;
    case 0x36: free_space(regs); return;
    case 0x3C: create_file(regs, false); return;
    case 0x5B: create_file(regs, true); return;
    case 0x3D:
      with_name(regs, [&](const std::string& name) {
        Word handle = 0;
        if (report(regs, dos_open_file(name, regs.al(), handle))) regs.ax = handle;
      });
      return;
    case 0x3E: report(regs, dos_close_file(regs.bx)); return;
    case 0x3F: read_file(regs, count); return;
    case 0x40: write_file(regs, count); return;
    case 0x41: with_name(regs, [&](const std::string& name) { report(regs, dos_delete_file(name)); }); return;
    case 0x42: seek_file(regs); return;
    case 0x43: file_attributes(regs); return;
    case 0x45: {
      Word duplicate = 0;
      if (report(regs, dos_duplicate_handle(regs.bx, duplicate))) regs.ax = duplicate;
      return;
    }
    case 0x4A: resize_block(regs); return;
    case 0x4B:
      if (regs.al() != 0) {
        fail(regs, DOS_INVALID_FUNCTION);
        return;
      }
      report(regs, dos_exec({regs.ds, regs.dx}, {regs.es, regs.bx}));
      return;
    case 0x4C: terminate_process(regs.al());
    default: fail(regs, DOS_INVALID_FUNCTION); return;
  }
}

}  // namespace

// The fault hook first; a short transfer runs the call with fewer bytes.
void handle_dos_interrupt(CpuRegisters& regs) {
  Word count = regs.cx;
  if (state.fault_hook) {
    DosFault fault = state.fault_hook(regs);
    if (fault.kind == DosFault::Kind::error) {
      fail(regs, fault.code);
      return;
    }
    if (fault.kind == DosFault::Kind::short_transfer) count = std::min(count, fault.bytes);
  }
  dispatch(regs, count);
}

void set_dos_fault_hook(DosFaultHook hook) { state.fault_hook = std::move(hook); }

// Counts the matching calls; the nth fails.
DosFaultHook fail_nth_dos_call(Byte ah, int al, int nth, Word code) {
  auto seen = std::make_shared<int>(0);
  return [=](const CpuRegisters& regs) {
    if (regs.ah() != ah || (al >= 0 && regs.al() != al)) return DosFault{};
    if (++*seen != nth) return DosFault{};
    return DosFault{DosFault::Kind::error, code, 0};
  };
}

// Counts the calls of ah; the nth moves only bytes.
DosFaultHook short_nth_transfer(Byte ah, int nth, Word bytes) {
  auto seen = std::make_shared<int>(0);
  return [=](const CpuRegisters& regs) {
    if (regs.ah() != ah || ++*seen != nth) return DosFault{};
    return DosFault{DosFault::Kind::short_transfer, 0, bytes};
  };
}

void reset_dos() { state = {}; }
