// An expanded-memory driver on INT 67h, present when the machine profile
// gives it pages: the device "EMMXXXX0" opens through DOS, the page frame
// of four 16 KiB physical pages lies at D000:0000, and the logical pages
// live in host memory. Functions 40h status, 41h page frame, 42h page
// counts, 43h allocate, 44h map, 45h release, 46h version, 47h save and
// 48h restore the page map; their status comes back in AH.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/cpu.h"
#include "platform/types.h"

constexpr Word EMS_FRAME_SEGMENT = 0xD000;
constexpr std::uint32_t EMS_PAGE_BYTES = 16384;
constexpr Byte EMS_PHYSICAL_PAGES = 4;
constexpr char EMS_DEVICE[] = "EMMXXXX0";

// Status codes in AH.
constexpr Byte EMS_OK = 0x00;
constexpr Byte EMS_SOFTWARE_FAULT = 0x80;
constexpr Byte EMS_INVALID_HANDLE = 0x83;
constexpr Byte EMS_UNKNOWN_FUNCTION = 0x84;
constexpr Byte EMS_NO_HANDLES = 0x85;
constexpr Byte EMS_MAP_SAVED = 0x86;
constexpr Byte EMS_TOO_FEW_PAGES = 0x87;
constexpr Byte EMS_TOO_FEW_FREE_PAGES = 0x88;
constexpr Byte EMS_ZERO_PAGES = 0x89;
constexpr Byte EMS_LOGICAL_PAGE_RANGE = 0x8A;
constexpr Byte EMS_PHYSICAL_PAGE_RANGE = 0x8B;
constexpr Byte EMS_MAP_ALREADY_SAVED = 0x8D;
constexpr Byte EMS_NO_SAVED_MAP = 0x8E;

void handle_ems_interrupt(CpuRegisters& regs);
// Whether the driver is installed.
bool ems_present();

// Tests: the pages allocated to all handles, the handles open, and one
// logical page's bytes as the driver holds them (the frame written back
// first); nothing for a handle or page that does not exist.
Word ems_allocated_pages();
int ems_open_handles();
std::optional<std::vector<Byte>> ems_page_contents(Word handle, Word logical_page);

// Tests: fault injection. The hook sees every INT 67h call first; a status
// it returns goes back in AH and the call does nothing else.
using EmsFaultHook = std::function<std::optional<Byte>(const CpuRegisters& regs)>;
void set_ems_fault_hook(EmsFaultHook hook);
// The nth call (1-based) of function ah, counted from when the hook is set,
// fails with status.
EmsFaultHook fail_nth_ems_call(Byte ah, int nth, Byte status);

// The driver of the profile: ems_pages pages, none allocated, no hook.
// pc_reset installs handle_ems_interrupt on INT 67h when there are pages.
void reset_ems(Word pages);
