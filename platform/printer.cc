// The printer text device: a text file in raw mode whose statements go to
// the printer port.
#include "platform/printer.h"

#include "platform/printer_port.h"
#include "platform/runtime.h"

namespace {

// The statement goes to the printer; a refused byte is a device fault.
void hand_to_printer(TextFile&, const Byte* bytes, std::size_t count) {
  if (!printer_write(bytes, count)) set_io_result(IO_DEVICE_WRITE_FAULT);
}

// "LPT1" before it is opened.
TextFile closed_printer_file() {
  return TextFile{
      .name = "LPT1", .device = TextDevice::printer, .mode = FileMode::closed, .write_out = hand_to_printer};
}

}  // namespace

TextFile printer_file = closed_printer_file();

// Opened for writing; the port's target waits for the first byte.
void init_printer_module() { printer_file.mode = FileMode::output; }

void reset_printer() {
  reset_printer_port();
  printer_file = closed_printer_file();
}
