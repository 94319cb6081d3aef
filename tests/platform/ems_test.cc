// The expanded-memory driver on INT 67h: present by the profile, found as
// its device, pages allocated, mapped through the frame, the page map saved
// and restored, released, and its faults.
#include "platform/ems.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "tests/platform/dos_fixture.h"
#include "tests/support/pc_test.h"

namespace {

// Drives the expanded-memory driver through INT 67h as a program would. The helper ems() loads the
// function into the high byte of ax, a physical page or zero into the low byte, a page number or
// count into bx and a handle into dx; the status comes back in ah and results in bx and dx. Each
// machine is built with its page count, and pages must be allocated before they are mapped. Data
// is written at FRAME and checked there or with ems_page_contents.
CpuRegisters ems(Word ax, Word bx = 0, Word dx = 0) {
  CpuRegisters regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.dx = dx;
  call_interrupt(0x67, regs);
  return regs;
}

MachineProfile with_pages(Word pages) {
  MachineProfile profile;
  profile.ems_pages = pages;
  return profile;
}

constexpr FarPointer FRAME{EMS_FRAME_SEGMENT, 0};

TEST(Ems, NoPagesNoDriver) {
  DosMachine machine(with_pages(0));
  CpuRegisters regs = ems(0x4100);
  // A driver would have put a status into ah, so an unchanged ax shows that no handler ran.
  EXPECT_EQ(regs.ax, 0x4100) << "nothing answers INT 67h";
  EXPECT_EQ(dos_call(0x3D02, "EMMXXXX0").ax, DOS_FILE_NOT_FOUND);
  EXPECT_FALSE(ems_present());
}

TEST(Ems, TheDeviceOpensByItsNameInAnyDirectory) {
  DosMachine machine(with_pages(4));
  // Neither case, directory nor extension matters: C:\DEV is not created here and the name still
  // opens.
  for (const char* name : {"EMMXXXX0", "emmxxxx0", "C:\\DEV\\EMMXXXX0.SYS"}) {
    CpuRegisters opened = dos_call(0x3D02, name);
    ASSERT_FALSE(carry(opened)) << name;
    CpuRegisters close_regs;
    close_regs.bx = opened.ax;
    EXPECT_FALSE(carry(dos_call(0x3E00, "", close_regs))) << name;
  }
  CpuRegisters frame = ems(0x4100);
  EXPECT_EQ(frame.ah(), EMS_OK);
  EXPECT_EQ(frame.bx, EMS_FRAME_SEGMENT);
}

TEST(Ems, AllocationRefusals) {
  DosMachine machine(with_pages(10));
  struct Case {
    Word pages;
    Byte status;
  };
  // The order matters: 0 and 11 are refused without taking anything, 10 takes the whole pool, and
  // then even 1 page is too many. Asking for more than the total has a different status from
  // asking for more than is free.
  const Case cases[] = {{0, EMS_ZERO_PAGES}, {11, EMS_TOO_FEW_PAGES}, {10, EMS_OK}, {1, EMS_TOO_FEW_FREE_PAGES}};
  for (const Case& c : cases) EXPECT_EQ(ems(0x4300, c.pages).ah(), c.status) << c.pages;
  CpuRegisters counts = ems(0x4200);
  EXPECT_EQ(counts.bx, 0);
  EXPECT_EQ(counts.dx, 10);
}

// What is written through the frame stays with its logical page.
TEST(Ems, PagesKeepWhatWasWrittenThroughTheFrame) {
  DosMachine machine(with_pages(8));
  CpuRegisters allocated = ems(0x4300, 3);
  ASSERT_EQ(allocated.ah(), EMS_OK);
  Word handle = allocated.dx;
  for (Word page = 0; page < 3; ++page) {
    // Each turn maps another logical page into the same physical page 0, so the previous page's
    // bytes must be kept before the frame shows the new one.
    ASSERT_EQ(ems(0x4400, page, handle).ah(), EMS_OK);
    memory_fill(FRAME, 16384, static_cast<Byte>(0xA0 + page));
    // The last byte differs from the fill, which shows that all 16384 bytes are kept: page 2 is
    // 0xA2 throughout but ends in 2.
    write_byte(FRAME + 16383u, static_cast<Byte>(page));
  }
  ASSERT_EQ(ems(0x4400, 1, handle).ah(), EMS_OK);
  EXPECT_EQ(read_byte(FRAME), 0xA1);
  EXPECT_EQ(read_byte(FRAME + 16383u), 1);
  // Page 2 is no longer in the frame, so this reads what was stored when page 1 replaced it.
  auto page2 = ems_page_contents(handle, 2);
  ASSERT_TRUE(page2);
  std::vector<Byte> expected(16384, 0xA2);
  expected[16383] = 2;
  EXPECT_EQ(*page2, expected);
  write_byte(FRAME + 5u, 0x55);
  EXPECT_EQ((*ems_page_contents(handle, 1))[5], 0x55) << "the frame is written back before a read";
  // Three pages are numbered 0 to 2, so page 3 has no contents.
  EXPECT_FALSE(ems_page_contents(handle, 3));
  EXPECT_EQ(ems_allocated_pages(), 3);
}

TEST(Ems, MapRefusals) {
  DosMachine machine(with_pages(8));
  Word handle = ems(0x4300, 2).dx;
  EXPECT_EQ(ems(0x4400, 2, handle).ah(), EMS_LOGICAL_PAGE_RANGE);
  // The low byte of ax is the physical page; the frame has four, 0 to 3, so 4 is the first one
  // refused.
  EXPECT_EQ(ems(0x4404, 0, handle).ah(), EMS_PHYSICAL_PAGE_RANGE);
  EXPECT_EQ(ems(0x4400, 0, static_cast<Word>(handle + 1)).ah(), EMS_INVALID_HANDLE);
  EXPECT_EQ(ems(0x4500, 0, static_cast<Word>(handle + 1)).ah(), EMS_INVALID_HANDLE);
}

// The mapping another program left is back after a pass that saved it.
TEST(Ems, ThePageMapIsSavedAndRestored) {
  DosMachine machine(with_pages(8));
  Word theirs = ems(0x4300, 2).dx;
  Word ours = ems(0x4300, 2).dx;
  ASSERT_NE(theirs, ours);
  ems(0x4400, 1, theirs);
  memory_fill(FRAME, 16, 0x77);
  // The map is saved under our handle, which holds one saved map at a time, so a second save is
  // refused.
  EXPECT_EQ(ems(0x4700, 0, ours).ah(), EMS_OK);
  EXPECT_EQ(ems(0x4700, 0, ours).ah(), EMS_MAP_ALREADY_SAVED);
  // Our page takes the place of theirs in the frame, so the 0x11 written next must not reach their
  // 0x77.
  ems(0x4400, 0, ours);
  memory_fill(FRAME, 16, 0x11);
  EXPECT_EQ(ems(0x4500, 0, ours).ah(), EMS_MAP_SAVED) << "not released while its map is saved";
  EXPECT_EQ(ems(0x4800, 0, ours).ah(), EMS_OK);
  EXPECT_EQ(read_byte(FRAME), 0x77) << "their page is shown again";
  EXPECT_EQ((*ems_page_contents(ours, 0))[0], 0x11);
  // Restoring uses up the saved map, which is also why the release that follows now succeeds.
  EXPECT_EQ(ems(0x4800, 0, ours).ah(), EMS_NO_SAVED_MAP);
  EXPECT_EQ(ems(0x4500, 0, ours).ah(), EMS_OK);
  EXPECT_EQ(ems_allocated_pages(), 2);
  EXPECT_EQ(ems_open_handles(), 1);
}

TEST(Ems, FaultHookFailsTheNthCall) {
  DosMachine machine(with_pages(8));
  Word handle = ems(0x4300, 2).dx;
  // Only calls of function 44h count: the first passes, the second fails and the third passes
  // again. The hook is set after the allocation.
  set_ems_fault_hook(fail_nth_ems_call(0x44, 2, EMS_SOFTWARE_FAULT));
  EXPECT_EQ(ems(0x4400, 0, handle).ah(), EMS_OK);
  EXPECT_EQ(ems(0x4400, 1, handle).ah(), EMS_SOFTWARE_FAULT);
  EXPECT_EQ(ems(0x4400, 1, handle).ah(), EMS_OK);
  // A hook that returns a status fails the call with it; nullopt lets the driver answer.
  set_ems_fault_hook([](const CpuRegisters& regs) -> std::optional<Byte> {
    if (regs.ah() == 0x41) return EMS_SOFTWARE_FAULT;
    return std::nullopt;
  });
  EXPECT_EQ(ems(0x4100).ah(), EMS_SOFTWARE_FAULT) << "a driver without a page frame";
}

}  // namespace
