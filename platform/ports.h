// The I/O port bus. The devices the system programs directly sit on it:
// the colour adapter's status (3DAh) and mode-control (3D8h) ports and the
// interval timer's control (43h) and channel 0 data (40h) ports.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/types.h"

constexpr Word PORT_CGA_STATUS = 0x3DA;
constexpr Word PORT_CGA_MODE_CONTROL = 0x3D8;
constexpr Word PORT_PIT_CONTROL = 0x43;
constexpr Word PORT_PIT_CHANNEL0 = 0x40;

// Status bits of port 3DAh.
constexpr Byte CGA_STATUS_RETRACE = 0x01;           // horizontal or vertical retrace
constexpr Byte CGA_STATUS_VERTICAL_RETRACE = 0x08;  // vertical retrace

Byte port_in(Word port);
void port_out(Word port, Byte value);

// Observations for tests.
std::uint64_t port_read_count(Word port);
const std::vector<std::pair<Word, Byte>>& port_write_log();
// Phases of the retrace model seen by reads of 3DAh so far.
struct RetraceStats {
  std::uint64_t display_reads = 0;
  std::uint64_t horizontal_reads = 0;
  std::uint64_t vertical_reads = 0;
};
const RetraceStats& retrace_stats();

// The last value written to the CGA mode-control register (29h after reset).
Byte cga_mode_control();

// Channel 0 of the interval timer, as last programmed.
struct PitChannel0 {
  Byte mode = 3;                 // counting mode 0..5
  std::uint32_t reload = 65536;  // a written 0 counts as 65,536
  Byte access = 3;               // 3: low byte then high byte
  bool bcd = false;              // counts in binary-coded decimal
};
PitChannel0 pit_channel0();

void reset_ports();
