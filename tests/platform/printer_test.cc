// The printer: INT 17h's status by the printer target, and the device
// "LPT1" that appends raw bytes to the target at each statement's end.
#include <gtest/gtest.h>

#include <string>

#include "platform/cpu.h"
#include "platform/interrupts.h"
#include "platform/printer.h"
#include "platform/printer_port.h"
#include "platform/profile.h"
#include "platform/runtime.h"
#include "platform/text_io.h"
#include "tests/support/pc_test.h"
#include "tests/support/temp_dir.h"

namespace {

// A fresh machine whose printer target is target (empty: none).
void fresh_pc_with_printer(const std::string& target) {
  MachineProfile profile;
  profile.printer = target;
  fresh_pc(profile);
  // Starting the module must leave the target alone: the tests below find an old file unchanged
  // and a new one not yet made.
  init_printer_module();
}

// AH after INT 17h AH=02h for printer number.
Byte status_of(Word number = 0) {
  CpuRegisters regs;
  // AL and BX carry recognisable values into the call, and the checks after it show that the
  // status comes back in AH without disturbing them.
  regs.ax = 0x02AA;
  regs.dx = number;
  regs.bx = 0x1234;
  call_interrupt(0x17, regs);
  EXPECT_EQ(regs.al(), 0xAA);
  EXPECT_EQ(regs.bx, 0x1234);
  return regs.ah();
}

// The target is a function, not a string, because its path depends on the temporary directory made
// for each case. The lambdas capture nothing, which lets them convert to this plain pointer.
struct StatusCase {
  const char* name;
  std::string (*target)(const TempDir& temp);  // after making what it needs
  Word number;
  Byte status;
};

TEST(PrinterBios, StatusIsReadyOnlyWhenATargetIsSetAndCanBeWritten) {
  // A target that is set can still be unusable: a directory, a file whose directory is missing and
  // a FIFO all report a fault, whereas no target, or a printer number other than 0, reports an
  // absent printer.
  const StatusCase cases[] = {
      {"no target", [](const TempDir&) { return std::string(); }, 0, PRINTER_STATUS_ABSENT},
      {"a new file in a directory", [](const TempDir& t) { return t.path("paper"); }, 0, 0x90},
      {"an existing file",
       [](const TempDir& t) {
         write_file(t.path("paper"), "old");
         return t.path("paper");
       },
       0, 0x90},
      {"the second printer", [](const TempDir& t) { return t.path("paper"); }, 1, PRINTER_STATUS_ABSENT},
      {"a directory", [](const TempDir& t) { return t.dir(); }, 0, PRINTER_STATUS_FAULT},
      {"a file in a missing directory", [](const TempDir& t) { return t.path("none/paper"); }, 0, PRINTER_STATUS_FAULT},
      {"a FIFO",
       [](const TempDir& t) {
         make_fifo(t.path("fifo"));
         return t.path("fifo");
       },
       0, PRINTER_STATUS_FAULT},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    std::string target = c.target(temp);
    // Taken after the case has made its files but before the status call, so the last check can
    // tell whether the query itself created the target.
    bool existed = !target.empty() && path_exists(target);
    fresh_pc_with_printer(target);
    Byte status = status_of(c.number);
    EXPECT_EQ(status, c.status);
    // The mask B8h keeps bits 7, 5, 4 and 3, and a ready printer shows 90h under it. Comparing
    // with the expected status makes sure that neither the absent nor the fault value passes as
    // ready.
    EXPECT_EQ((status & 0xB8) == 0x90, c.status == 0x90) << "the ready test of the status bits";
    EXPECT_EQ(!target.empty() && path_exists(target), existed) << "asking creates nothing";
  }
}

TEST(PrinterDevice, BytesGoToTheTargetAtEachStatementEndAndPileUp) {
  TempDir temp;
  std::string target = temp.path("paper");
  // The old content must survive both the start and every write, since the device appends.
  write_file(target, "earlier print\f");
  fresh_pc_with_printer(target);
  EXPECT_EQ(read_file(target), "earlier print\f") << "nothing is emptied at start";
  // clang-format off
  text_write_string(printer_file, "\x1B" "E");
  // clang-format on
  text_write_char(printer_file, 'x');
  EXPECT_EQ(read_file(target), "earlier print\f") << "the statement has not ended";
  text_write_end(printer_file);
  // clang-format off
  EXPECT_EQ(read_file(target), "earlier print\f\x1B" "Ex");
  // clang-format on
  text_write_integer(printer_file, 2, 4);
  // The line end adds CR LF and also ends the statement, so the bytes are in the file without a
  // text_write_end call.
  text_write_line_end(printer_file);
  // clang-format off
  EXPECT_EQ(read_file(target), "earlier print\f\x1B" "Ex   2\r\n");
  // clang-format on
  EXPECT_EQ(io_result(), 0);
  // One statement of 300 bytes has to arrive complete and in order behind what was printed before.
  std::string bytes(300, 'y');
  text_write_string(printer_file, bytes);
  text_write_end(printer_file);
  // clang-format off
  EXPECT_EQ(read_file(target), "earlier print\f\x1B" "Ex   2\r\n" + bytes) << "a long statement is handed on whole";
  // clang-format on
}

TEST(PrinterDevice, NothingIsCreatedUntilTheFirstByte) {
  TempDir temp;
  std::string target = temp.path("paper");
  fresh_pc_with_printer(target);
  // Neither starting the module nor asking for the status may create the file; the first statement
  // end with a byte in it does.
  EXPECT_EQ(status_of(), 0x90);
  EXPECT_FALSE(path_exists(target));
  text_write_char(printer_file, 0);
  text_write_end(printer_file);
  // A zero byte is data like any other. The expected string is built with a length because a plain
  // literal would end at the zero and compare as empty.
  EXPECT_EQ(read_file(target), std::string(1, '\0'));
}

TEST(PrinterDevice, WritingWithoutAUsableTargetIsADeviceFault) {
  TempDir temp;
  // No target and a directory differ in INT 17h's status but give the same I/O result on writing.
  for (const std::string& target : {std::string(), temp.dir()}) {
    SCOPED_TRACE(target);
    fresh_pc_with_printer(target);
    text_write_char(printer_file, 'x');
    text_write_end(printer_file);
    EXPECT_EQ(io_result(), IO_DEVICE_WRITE_FAULT);
    // Reading the result clears it, so the fault is reported once.
    EXPECT_EQ(io_result(), 0);
  }
}

TEST(PrinterDevice, AFullTargetFailsAndTheFailureWaitsUntilRead) {
  TempDir temp;
  std::string target = temp.path("full");
  if (!make_full_device(target)) GTEST_SKIP() << "no device nodes may be made here";
  fresh_pc_with_printer(target);
  EXPECT_EQ(status_of(), 0x90) << "the device takes bytes as far as the port can tell";
  text_write_char(printer_file, 'x');
  // This write fails on the device and leaves its error waiting while the second statement runs.
  // The two statements together leave one error: the first read returns it, the second returns 0.
  text_write_end(printer_file);
  text_write_char(printer_file, 'y');
  text_write_end(printer_file);
  EXPECT_EQ(io_result(), IO_DEVICE_WRITE_FAULT);
  EXPECT_EQ(io_result(), 0);
}

}  // namespace
