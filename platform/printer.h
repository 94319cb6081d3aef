// The runtime's printer text device "LPT1": every byte written to
// printer_file reaches the printer on the first parallel port unchanged,
// handed on at the end of each write statement.
#pragma once

#include "platform/text_io.h"

extern TextFile printer_file;

// The device closed again and nothing printed (init_printer_module opens it).
void reset_printer();
