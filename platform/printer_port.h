// The first parallel port and the printer on it: the machine profile's
// printer target, a host file that printed bytes are appended to, and the
// status the printer BIOS reports for it. With no target no printer is
// attached.
#pragma once

#include <cstddef>

#include "platform/types.h"

// Status bits of the printer BIOS.
constexpr Byte PRINTER_NOT_BUSY = 0x80;
constexpr Byte PRINTER_OUT_OF_PAPER = 0x20;
constexpr Byte PRINTER_SELECTED = 0x10;
constexpr Byte PRINTER_IO_ERROR = 0x08;
// A printer that takes bytes: not busy and selected.
constexpr Byte PRINTER_STATUS_READY = PRINTER_NOT_BUSY | PRINTER_SELECTED;
// Nothing attached to the port.
constexpr Byte PRINTER_STATUS_ABSENT = PRINTER_OUT_OF_PAPER | PRINTER_SELECTED;
// A target that cannot be written.
constexpr Byte PRINTER_STATUS_FAULT = PRINTER_SELECTED | PRINTER_IO_ERROR;

// The printer BIOS's status of printer number (0: the first); ready only
// when a target is set and can be written now.
Byte printer_status(Word number);
// Appends the bytes to the target, opening it for appending the first time.
bool printer_write(const Byte* bytes, std::size_t count);

// Nothing printed yet: the target is not opened until it is written.
void reset_printer_port();
