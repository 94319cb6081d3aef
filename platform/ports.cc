// The I/O port bus: a table of the devices on it. The colour adapter's
// status port runs a retrace model that advances with every read, so that
// any retrace wait sees display time, horizontal and vertical retraces and
// always ends; the mode-control port switches blinking; the interval
// timer's channel 0 takes control words and reload bytes.
#include "platform/ports.h"

#include <array>
#include <map>

#include "platform/profile.h"
#include "platform/video_bios.h"

namespace {

// One cycle of the retrace model: reads of display time, then reads of a
// horizontal retrace; every VERTICAL_EVERY-th cycle ends in a vertical
// retrace instead.
constexpr int DISPLAY_READS = 3;
constexpr int HORIZONTAL_READS = 2;
constexpr int VERTICAL_READS = 3;
constexpr int VERTICAL_EVERY = 4;

struct RetraceModel {
  int cycle = 0;     // cycles completed
  int position = 0;  // reads made in this cycle
};

// The devices as the BIOS leaves them: timer in square-wave mode with the
// full count, 80-column colour text with blinking; nothing read or written.
struct PortState {
  RetraceModel retrace;
  RetraceStats stats;
  Byte mode_control = 0x29;
  PitChannel0 pit;
  bool pit_high_byte_next = false;  // the next reload byte is the high one
  Byte pit_low_byte = 0;
  std::map<Word, std::uint64_t> read_counts;
  std::vector<std::pair<Word, Byte>> write_log;
};

PortState state;
RetraceModel& retrace = state.retrace;
RetraceStats& stats = state.stats;
Byte& mode_control = state.mode_control;
PitChannel0& pit = state.pit;
bool& pit_high_byte_next = state.pit_high_byte_next;
Byte& pit_low_byte = state.pit_low_byte;
std::map<Word, std::uint64_t>& read_counts = state.read_counts;
std::vector<std::pair<Word, Byte>>& write_log = state.write_log;

// The status of this read; the model then moves on by one read.
Byte read_cga_status() {
  bool vertical_cycle = retrace.cycle % VERTICAL_EVERY == VERTICAL_EVERY - 1;
  int retrace_reads = vertical_cycle ? VERTICAL_READS : HORIZONTAL_READS;
  Byte status;
  if (retrace.position < DISPLAY_READS) {
    status = 0;
    ++stats.display_reads;
  } else if (vertical_cycle) {
    status = CGA_STATUS_RETRACE | CGA_STATUS_VERTICAL_RETRACE;
    ++stats.vertical_reads;
  } else {
    status = CGA_STATUS_RETRACE;
    ++stats.horizontal_reads;
  }
  if (++retrace.position == DISPLAY_READS + retrace_reads) {
    retrace.position = 0;
    ++retrace.cycle;
  }
  return status;
}

// Bit 5 of the mode-control register is blinking on a CGA.
void write_cga_mode_control(Byte value) {
  mode_control = value;
  if (machine_profile().adapter == Adapter::cga) video_state().blink = (value & 0x20) != 0;
}

// An 8253 reload value: 0 stands for the full count of 65,536.
constexpr std::uint32_t reload_from(Word count) { return count == 0 ? 65536u : count; }

// A control word for channel 0 sets access and mode; others are ignored.
void write_pit_control(Byte value) {
  if ((value >> 6) != 0) return;
  Byte access = static_cast<Byte>((value >> 4) & 3);
  if (access == 0) return;  // counter latch: nothing to program
  pit.access = access;
  Byte mode = static_cast<Byte>((value >> 1) & 7);
  pit.mode = mode > 5 ? static_cast<Byte>(mode - 4) : mode;  // 6 and 7 alias 2 and 3
  pit.bcd = (value & 1) != 0;
  pit_high_byte_next = false;
}

// A reload byte for channel 0, in the order the access mode gives.
void write_pit_channel0(Byte value) {
  switch (pit.access) {
    case 1: pit.reload = reload_from(value); break;
    case 2: pit.reload = reload_from(static_cast<Word>(value << 8)); break;
    default:
      if (!pit_high_byte_next) {
        pit_low_byte = value;
        pit_high_byte_next = true;
      } else {
        pit.reload = reload_from(static_cast<Word>(pit_low_byte | (value << 8)));
        pit_high_byte_next = false;
      }
      break;
  }
}

struct PortDevice {
  Word port;
  Byte (*read)();
  void (*write)(Byte value);
};

constexpr std::array<PortDevice, 4> PORT_DEVICES{{
    {PORT_CGA_STATUS, read_cga_status, nullptr},
    {PORT_CGA_MODE_CONTROL, nullptr, write_cga_mode_control},
    {PORT_PIT_CONTROL, nullptr, write_pit_control},
    {PORT_PIT_CHANNEL0, nullptr, write_pit_channel0},
}};

const PortDevice* device_at(Word port) {
  for (const PortDevice& device : PORT_DEVICES)
    if (device.port == port) return &device;
  return nullptr;
}

}  // namespace

// A read from the bus; a port nothing answers reads FFh.
Byte port_in(Word port) {
  ++read_counts[port];
  const PortDevice* device = device_at(port);
  return device && device->read ? device->read() : Byte{0xFF};
}

// A write to the bus; a port nothing answers drops it.
void port_out(Word port, Byte value) {
  write_log.emplace_back(port, value);
  const PortDevice* device = device_at(port);
  if (device && device->write) device->write(value);
}

std::uint64_t port_read_count(Word port) {
  auto found = read_counts.find(port);
  return found == read_counts.end() ? 0 : found->second;
}

const std::vector<std::pair<Word, Byte>>& port_write_log() { return write_log; }

const RetraceStats& retrace_stats() { return stats; }

Byte cga_mode_control() { return mode_control; }

PitChannel0 pit_channel0() { return pit; }

// A fresh record.
void reset_ports() { state = {}; }
