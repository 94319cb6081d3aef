// The swap medium and its release. The driver and DOS are called through
// their interrupts with the order and arguments the medium's life needs:
// EMS first when allowed, then a file only where the drive has more room
// than the swap takes.
#include "launcher/swap.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "launcher/dos_calls.h"
#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/numbers.h"

namespace {

constexpr Byte EMS_INTERRUPT = 0x67;
constexpr Word NO_EMS_HANDLE = 0xFFFF;
constexpr Word INVALID_DRIVE = 0xFFFF;
constexpr Word DOS_OPEN_READ_WRITE = 0x3D02;
// Create a new file: refused when the name exists, so that a file already
// there (another viewer's swap file, for one) is never emptied.
constexpr Byte DOS_CREATE_NEW = 0x5B;
constexpr Word DOS_SET_ATTRIBUTES = 0x4301;
constexpr Byte DOS_DELETE = 0x41;
constexpr Byte DOS_CURRENT_DRIVE = 0x19;
constexpr Byte DOS_FREE_SPACE = 0x36;
constexpr Byte EMS_FRAME = 0x41;
constexpr Byte EMS_ALLOCATE = 0x43;
constexpr Byte EMS_FREE = 0x45;

struct SwapState {
  bool ems_allowed = true;
  LongInt swap_size = 0;
  bool ems_in_use = false;
  bool swap_file_in_use = false;
  Word ems_handle = 0;
  Word ems_frame_segment = 0;
  Word swap_file_handle = 0;
  ShortString<SWAP_FILE_NAME_LENGTH> swap_file_name;
  ExitProc saved_exit_proc = nullptr;
};
SwapState state;

// A DOS call with only AX (and the rest zero).
CpuRegisters dos_registers(Word ax) {
  CpuRegisters regs;
  regs.ax = ax;
  return regs;
}

// DS:DX to a far address.
void point_at(CpuRegisters& regs, FarPointer address) {
  regs.ds = address.segment;
  regs.dx = address.offset;
}

// The name's characters and its zero byte into memory, where DOS reads them.
void store_swap_file_name() {
  const ShortString<SWAP_FILE_NAME_LENGTH>& name = state.swap_file_name;
  copy_to_memory(SWAP_FILE_NAME_ADDRESS, name.data(), name.length());
  write_byte(SWAP_FILE_NAME_ADDRESS + name.length(), 0);
}

}  // namespace

bool& ems_allowed = state.ems_allowed;
LongInt& swap_size = state.swap_size;
bool& ems_in_use = state.ems_in_use;
bool& swap_file_in_use = state.swap_file_in_use;
Word& ems_handle = state.ems_handle;
Word& ems_frame_segment = state.ems_frame_segment;
Word& swap_file_handle = state.swap_file_handle;
ShortString<SWAP_FILE_NAME_LENGTH>& swap_file_name = state.swap_file_name;
ExitProc& saved_exit_proc = state.saved_exit_proc;

// Installed last, so that its procedure runs first at program end. The
// device name is the resident part's one constant the driver test reads.
void init_swap_module() {
  copy_to_memory(EMS_DEVICE_NAME_ADDRESS, EMS_DEVICE_NAME, 9);
  saved_exit_proc = exit_proc;
  exit_proc = exit_swap_module;
}

// Normally nothing is held by now.
void exit_swap_module() {
  exit_proc = saved_exit_proc;
  release_swap_medium();
}

// In 32-bit arithmetic, so that it can be negative.
LongInt compute_pointer_distance(FarPointer p, FarPointer q) {
  return static_cast<LongInt>(p.segment) * 16 + p.offset - (static_cast<LongInt>(q.segment) * 16 + q.offset);
}

// EMS when allowed and granted with a frame; else a file on a drive with
// more room than the swap takes.
bool prepare_swap(FarPointer end, const String& name) {
  if (ems_in_use || swap_file_in_use) return false;
  swap_size = compute_pointer_distance(end, SWAP_AREA_START);
  if (swap_size <= 0) return false;
  if (ems_allowed && detect_ems_driver()) {
    Word pages = static_cast<Word>(long_divide(swap_size + EMS_PAGE_SIZE - 1, EMS_PAGE_SIZE));
    ems_handle = allocate_ems_pages(pages);
    if (ems_handle != NO_EMS_HANDLE) {
      ems_in_use = true;
      ems_frame_segment = get_ems_frame_segment();
      if (ems_frame_segment != 0) return true;
      // Pages without a frame to reach them through are of no use.
      free_ems_handle(ems_handle);
      ems_in_use = false;
    }
  }
  if (name.empty()) return false;
  swap_file_name = ShortString<SWAP_FILE_NAME_LENGTH>(name.view());
  swap_file_name.append(Byte{0});
  Byte letter = string_pos(":", name) == 2 ? upper_case_char(name[1]) : get_current_drive_letter();
  LongInt free = get_disk_free_bytes(static_cast<Byte>(letter - 0x40));
  swap_file_in_use = free > swap_size ? create_swap_file() : false;
  return swap_file_in_use;
}

// The flag is cleared whatever the driver or DOS answers.
void release_swap_medium() {
  if (ems_in_use) {
    free_ems_handle(ems_handle);
    ems_in_use = false;
  } else if (swap_file_in_use) {
    delete_swap_file();
    swap_file_in_use = false;
  }
}

// Opening the driver's device by name shows that it is loaded.
bool detect_ems_driver() {
  CpuRegisters regs = dos_registers(DOS_OPEN_READ_WRITE);
  point_at(regs, EMS_DEVICE_NAME_ADDRESS);
  call_dos(regs);
  if (carry(regs)) return false;
  close_handle(regs.ax);
  return true;
}

// 0 when the driver reports no frame.
Word get_ems_frame_segment() {
  CpuRegisters regs;
  regs.set_ah(EMS_FRAME);
  call_interrupt(EMS_INTERRUPT, regs);
  return regs.ah() == 0 ? regs.bx : Word{0};
}

// The handle of the new pages, or FFFFh when the driver refuses.
Word allocate_ems_pages(Word pages) {
  CpuRegisters regs;
  regs.set_ah(EMS_ALLOCATE);
  regs.bx = pages;
  call_interrupt(EMS_INTERRUPT, regs);
  return regs.ah() == 0 ? regs.dx : NO_EMS_HANDLE;
}

// The driver's status is not looked at.
void free_ems_handle(Word handle) {
  CpuRegisters regs;
  regs.set_ah(EMS_FREE);
  regs.dx = handle;
  call_interrupt(EMS_INTERRUPT, regs);
}

// DOS numbers the drives from 0 for A.
Byte get_current_drive_letter() {
  CpuRegisters regs = dos_registers(static_cast<Word>(DOS_CURRENT_DRIVE << 8));
  call_dos(regs);
  return static_cast<Byte>('A' + regs.al());
}

// Sectors per cluster * bytes per sector * free clusters.
LongInt get_disk_free_bytes(Byte drive) {
  CpuRegisters regs = dos_registers(static_cast<Word>(DOS_FREE_SPACE << 8));
  regs.set_dl(drive);
  call_dos(regs);
  if (regs.ax == INVALID_DRIVE) return -1;
  std::uint64_t bytes = static_cast<std::uint64_t>(regs.ax) * regs.cx * regs.bx;
  return static_cast<LongInt>(std::min<std::uint64_t>(bytes, std::numeric_limits<LongInt>::max()));
}

// Empty, hidden and system, open for reading and writing; only under a
// name that is free.
bool create_swap_file() {
  store_swap_file_name();
  CpuRegisters regs = dos_registers(static_cast<Word>(DOS_CREATE_NEW << 8));
  regs.cx = SWAP_FILE_ATTRIBUTES;
  point_at(regs, SWAP_FILE_NAME_ADDRESS);
  call_dos(regs);
  if (carry(regs)) return false;
  swap_file_handle = regs.ax;
  return true;
}

// Closed, made a normal file again and deleted; no answer is looked at.
void delete_swap_file() {
  close_handle(swap_file_handle);
  store_swap_file_name();
  CpuRegisters attributes = dos_registers(DOS_SET_ATTRIBUTES);
  attributes.cx = 0;
  point_at(attributes, SWAP_FILE_NAME_ADDRESS);
  call_dos(attributes);
  CpuRegisters erase = dos_registers(static_cast<Word>(DOS_DELETE << 8));
  point_at(erase, SWAP_FILE_NAME_ADDRESS);
  call_dos(erase);
}

// Nothing held, EMS allowed, no exit procedure kept.
void reset_swap_module() { state = {}; }
