// The expanded-memory driver. Logical pages live in host memory; mapping a
// page into the frame copies it in, and the frame's bytes go back to the
// page they came from whenever that page leaves the frame, so the frame in
// simulated memory always shows the mapped pages as a program wrote them.
#include "platform/ems.h"

#include <array>
#include <memory>

#include "platform/memory.h"

namespace {

constexpr Word NO_PAGE = 0xFFFF;
constexpr int HANDLE_LIMIT = 255;
constexpr Byte EMS_VERSION = 0x40;

// Which logical page of which handle a physical page shows.
struct Mapping {
  int handle = -1;
  Word page = 0;
  constexpr bool operator==(const Mapping&) const = default;
};
using FrameMap = std::array<Mapping, EMS_PHYSICAL_PAGES>;

struct EmsHandle {
  bool open = false;
  std::vector<std::vector<Byte>> pages;
  bool map_saved = false;
  FrameMap saved;
};

struct EmsState {
  Word total_pages = 0;
  std::vector<EmsHandle> handles;  // index = handle number; 0 is the system's
  FrameMap frame;
  EmsFaultHook fault_hook;
};
EmsState state;

// The bytes of a physical page in simulated memory.
Byte* frame_bytes(Byte physical) { return address_space() + EMS_FRAME_SEGMENT * 16u + physical * EMS_PAGE_BYTES; }

// An open handle's entry, or null.
EmsHandle* handle_of(Word handle) {
  if (handle >= state.handles.size() || !state.handles[handle].open) return nullptr;
  return &state.handles[handle];
}

// The frame's bytes back into the page shown there.
void write_back(Byte physical) {
  const Mapping& shown = state.frame[physical];
  if (shown.handle < 0) return;
  std::vector<Byte>& page = state.handles[static_cast<std::size_t>(shown.handle)].pages[shown.page];
  std::copy(frame_bytes(physical), frame_bytes(physical) + EMS_PAGE_BYTES, page.begin());
}

// Shows another page (or none) in a physical page.
void map_page(Byte physical, Mapping mapping) {
  write_back(physical);
  state.frame[physical] = mapping;
  if (mapping.handle < 0) return;
  const std::vector<Byte>& page = state.handles[static_cast<std::size_t>(mapping.handle)].pages[mapping.page];
  std::copy(page.begin(), page.end(), frame_bytes(physical));
}

Word free_pages() { return static_cast<Word>(state.total_pages - ems_allocated_pages()); }

// AH=43h: BX pages for a new handle in DX, the lowest number free.
void allocate(CpuRegisters& regs) {
  Word wanted = regs.bx;
  if (wanted == 0) return regs.set_ah(EMS_ZERO_PAGES);
  if (wanted > state.total_pages) return regs.set_ah(EMS_TOO_FEW_PAGES);
  if (wanted > free_pages()) return regs.set_ah(EMS_TOO_FEW_FREE_PAGES);
  std::size_t number = 1;
  while (number < state.handles.size() && state.handles[number].open) ++number;
  if (number >= HANDLE_LIMIT) return regs.set_ah(EMS_NO_HANDLES);
  if (number >= state.handles.size()) state.handles.resize(number + 1);
  EmsHandle& handle = state.handles[number];
  handle = {};
  handle.open = true;
  handle.pages.assign(wanted, std::vector<Byte>(EMS_PAGE_BYTES, 0));
  regs.dx = static_cast<Word>(number);
  regs.set_ah(EMS_OK);
}

// AH=44h: logical page BX of handle DX into physical page AL; BX FFFFh unmaps.
void map(CpuRegisters& regs) {
  EmsHandle* handle = handle_of(regs.dx);
  if (handle == nullptr) return regs.set_ah(EMS_INVALID_HANDLE);
  if (regs.al() >= EMS_PHYSICAL_PAGES) return regs.set_ah(EMS_PHYSICAL_PAGE_RANGE);
  if (regs.bx == NO_PAGE) {
    map_page(regs.al(), Mapping{});
    return regs.set_ah(EMS_OK);
  }
  if (regs.bx >= handle->pages.size()) return regs.set_ah(EMS_LOGICAL_PAGE_RANGE);
  map_page(regs.al(), Mapping{static_cast<int>(regs.dx), regs.bx});
  regs.set_ah(EMS_OK);
}

// A handle whose page map is still saved cannot go, as on a LIM driver.
void release(CpuRegisters& regs) {
  EmsHandle* handle = handle_of(regs.dx);
  if (handle == nullptr) return regs.set_ah(EMS_INVALID_HANDLE);
  if (handle->map_saved) return regs.set_ah(EMS_MAP_SAVED);
  for (Mapping& shown : state.frame)
    if (shown.handle == regs.dx) shown = Mapping{};
  *handle = {};
  regs.set_ah(EMS_OK);
}

// AH=47h: the frame's mapping kept for handle DX, once.
void save_map(CpuRegisters& regs) {
  EmsHandle* handle = handle_of(regs.dx);
  if (handle == nullptr) return regs.set_ah(EMS_INVALID_HANDLE);
  if (handle->map_saved) return regs.set_ah(EMS_MAP_ALREADY_SAVED);
  handle->map_saved = true;
  handle->saved = state.frame;
  regs.set_ah(EMS_OK);
}

// A saved page of a handle released since shows nothing.
void restore_map(CpuRegisters& regs) {
  EmsHandle* handle = handle_of(regs.dx);
  if (handle == nullptr) return regs.set_ah(EMS_INVALID_HANDLE);
  if (!handle->map_saved) return regs.set_ah(EMS_NO_SAVED_MAP);
  for (Byte physical = 0; physical < EMS_PHYSICAL_PAGES; ++physical) {
    Mapping wanted = handle->saved[physical];
    if (wanted.handle >= 0 && handle_of(static_cast<Word>(wanted.handle)) == nullptr) wanted = Mapping{};
    if (!(state.frame[physical] == wanted)) map_page(physical, wanted);
  }
  handle->map_saved = false;
  regs.set_ah(EMS_OK);
}

}  // namespace

// The fault hook first, then the function in AH.
void handle_ems_interrupt(CpuRegisters& regs) {
  if (state.fault_hook) {
    if (std::optional<Byte> status = state.fault_hook(regs)) return regs.set_ah(*status);
  }
  switch (regs.ah()) {
    case 0x40: return regs.set_ah(EMS_OK);
    case 0x41: regs.bx = EMS_FRAME_SEGMENT; return regs.set_ah(EMS_OK);
    case 0x42:
      regs.bx = free_pages();
      regs.dx = state.total_pages;
      return regs.set_ah(EMS_OK);
    case 0x43: return allocate(regs);
    case 0x44: return map(regs);
    case 0x45: return release(regs);
    case 0x46: regs.set_al(EMS_VERSION); return regs.set_ah(EMS_OK);
    case 0x47: return save_map(regs);
    case 0x48: return restore_map(regs);
    default: return regs.set_ah(EMS_UNKNOWN_FUNCTION);
  }
}

bool ems_present() { return state.total_pages > 0; }

// The pages of every open handle.
Word ems_allocated_pages() {
  std::size_t pages = 0;
  for (const EmsHandle& handle : state.handles)
    if (handle.open) pages += handle.pages.size();
  return static_cast<Word>(pages);
}

// The handles allocated and not yet released.
int ems_open_handles() {
  int open = 0;
  for (const EmsHandle& handle : state.handles) open += handle.open ? 1 : 0;
  return open;
}

// The frame is written back first, so the bytes are those a program sees.
std::optional<std::vector<Byte>> ems_page_contents(Word handle, Word logical_page) {
  EmsHandle* entry = handle_of(handle);
  if (entry == nullptr || logical_page >= entry->pages.size()) return std::nullopt;
  for (Byte physical = 0; physical < EMS_PHYSICAL_PAGES; ++physical) write_back(physical);
  return entry->pages[logical_page];
}

void set_ems_fault_hook(EmsFaultHook hook) { state.fault_hook = std::move(hook); }

// Counts the calls of ah; the nth gets status.
EmsFaultHook fail_nth_ems_call(Byte ah, int nth, Byte status) {
  auto seen = std::make_shared<int>(0);
  return [=](const CpuRegisters& regs) -> std::optional<Byte> {
    if (regs.ah() != ah || ++*seen != nth) return std::nullopt;
    return status;
  };
}

// The driver with pages, none allocated; pc_reset puts it on INT 67h when it has any.
void reset_ems(Word pages) {
  state = {};
  state.total_pages = pages;
  state.handles.resize(1);
  state.handles[0].open = false;
}
