// The swapped run. The swap-out leaves memory as it was, so any failure up
// to the shrink simply returns; once the block is shrunk the memory must
// come back, or the process ends, since nothing above the resident part can
// be trusted any more. The copies move whole words, then a last odd byte.
#include "launcher/exec_swap.h"

#include <algorithm>

#include "launcher/dos_calls.h"
#include "launcher/swap.h"
#include "platform/cpu.h"
#include "platform/dos_runtime.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/runtime.h"

namespace {

constexpr Byte EMS_INTERRUPT = 0x67;
constexpr Byte EMS_SAVE_PAGE_MAP = 0x47;
constexpr Byte EMS_RESTORE_PAGE_MAP = 0x48;
constexpr Word EMS_MAP_TO_PAGE_0 = 0x4400;
constexpr Byte MEDIUM_FILE = 0;
constexpr Byte MEDIUM_EMS = 1;
// Paragraphs between two chunks of a pass.
constexpr Word EMS_CHUNK_PARAGRAPHS = 0x400;
constexpr Word FILE_CHUNK_PARAGRAPHS = 0x800;
constexpr Word DOS_SEEK_FROM_START = 0x4200;
constexpr Byte DOS_READ = 0x3F;
constexpr Byte DOS_WRITE = 0x40;
constexpr Byte DOS_DUPLICATE = 0x45;
constexpr Byte DOS_RESIZE_BLOCK = 0x4A;
constexpr Word DOS_PARSE_FILE_NAME = 0x2901;  // leading separators skipped
constexpr Word DOS_EXEC = 0x4B00;
constexpr Byte DOS_TERMINATE = 0x4C;
constexpr Word PSP_ENVIRONMENT = 0x2C;
constexpr Word MCB_SIZE = 3;
constexpr Byte CR = 0x0D;

struct ExecSwapState {
  StackRegisters stack_registers;
};
ExecSwapState state;

// Work area fields, read and written in simulated memory.
Word field_word(Word field) { return read_word(swap_work_area(field)); }
// A word field written.
void set_field_word(Word field, Word value) { write_word(swap_work_area(field), value); }
// A 32-bit field: low word first.
LongInt field_long(Word field) {
  return static_cast<LongInt>(static_cast<std::uint32_t>(field_word(field)) |
                              static_cast<std::uint32_t>(field_word(static_cast<Word>(field + 2))) << 16);
}
// A 32-bit field written, low word first.
void set_field_long(Word field, LongInt value) {
  set_field_word(field, static_cast<Word>(value));
  set_field_word(static_cast<Word>(field + 2), static_cast<Word>(static_cast<std::uint32_t>(value) >> 16));
}
// A far pointer field: offset word, then segment word.
void set_field_pointer(Word field, FarPointer pointer) {
  set_field_word(field, pointer.offset);
  set_field_word(static_cast<Word>(field + 2), pointer.segment);
}

// Chunk k of the swapped area: the segment steps, the offset stays, so a
// chunk never crosses its 64 KiB window.
FarPointer chunk_address(LongInt k, Word paragraphs_per_chunk) {
  return {static_cast<Word>(SWAP_AREA_START.segment + k * paragraphs_per_chunk), SWAP_AREA_START.offset};
}

// Whole words first, then a last odd byte.
void copy_words(FarPointer source, FarPointer dest, LongInt count) {
  LongInt i = 0;
  for (; i + 1 < count; i += 2)
    write_word(dest + static_cast<std::uint32_t>(i), read_word(source + static_cast<std::uint32_t>(i)));
  if (i < count) write_byte(dest + static_cast<std::uint32_t>(i), read_byte(source + static_cast<std::uint32_t>(i)));
}

// n := the smaller of the chunk and what is left; what is left shrinks by it.
LongInt take_chunk(LongInt chunk) {
  LongInt remaining = field_long(SwapWorkArea::REMAINING);
  LongInt n = std::min(chunk, remaining);
  set_field_long(SwapWorkArea::REMAINING, remaining - n);
  return n;
}

// The stack registers change with interrupts held off.
void switch_stack(StackRegisters stack) {
  disable_interrupts();
  state.stack_registers = stack;
  enable_interrupts();
}

// The stack in the work area: its pointer starts past the last byte.
StackRegisters private_stack() {
  return {SWAP_WORK_AREA_ADDRESS.segment,
          static_cast<Word>(SWAP_WORK_AREA_ADDRESS.offset + SwapWorkArea::PRIVATE_STACK +
                            SwapWorkArea::PRIVATE_STACK_BYTES)};
}

// An EMS call on a handle.
CpuRegisters ems_registers(Word ax, Word handle) {
  CpuRegisters regs;
  regs.ax = ax;
  regs.dx = handle;
  return regs;
}

// Save or restore the EMS page map; the status is not examined.
void ems_page_map(Byte function, Word handle) {
  CpuRegisters regs = ems_registers(static_cast<Word>(function << 8), handle);
  call_interrupt(EMS_INTERRUPT, regs);
}

// Logical page k of the handle into physical page 0.
bool map_ems_page(LongInt k, Word handle) {
  CpuRegisters regs = ems_registers(EMS_MAP_TO_PAGE_0, handle);
  regs.bx = static_cast<Word>(k);
  call_interrupt(EMS_INTERRUPT, regs);
  return regs.ah() == 0;
}

// The file position back to the start of the file.
bool seek_to_start(Word handle) {
  CpuRegisters regs;
  regs.ax = DOS_SEEK_FROM_START;
  regs.bx = handle;
  call_dos(regs);
  return !carry(regs);
}

// A read or write of n bytes at a chunk; true only when all n moved.
bool transfer_chunk(Byte function, Word handle, FarPointer chunk, LongInt n) {
  CpuRegisters regs;
  regs.set_ah(function);
  regs.bx = handle;
  regs.cx = static_cast<Word>(n);
  regs.ds = chunk.segment;
  regs.dx = chunk.offset;
  call_dos(regs);
  return !carry(regs) && regs.ax >= n;
}

// The file's data goes to the disk: a duplicate handle is closed.
void commit_swap_file(Word handle) {
  CpuRegisters regs;
  regs.set_ah(DOS_DUPLICATE);
  regs.bx = handle;
  call_dos(regs);
  if (!carry(regs)) close_handle(regs.ax);
}

// The memory block to a size in paragraphs; false when DOS refuses.
bool resize_program_block(Word psp, Word paragraphs) {
  CpuRegisters regs;
  regs.set_ah(DOS_RESIZE_BLOCK);
  regs.es = psp;
  regs.bx = paragraphs;
  call_dos(regs);
  return !carry(regs);
}

// Ends the process at once with code: no exit procedure runs.
[[noreturn]] void end_process(Word code) {
  CpuRegisters regs;
  regs.ax = static_cast<Word>(DOS_TERMINATE << 8 | (code & 0xFF));
  call_dos(regs);
  terminate_process(code);
}

// The swapped area into the EMS pages, one page at a time through page 0.
bool swap_out_to_ems() {
  Word handle = field_word(SwapWorkArea::EMS_HANDLE_COPY);
  FarPointer frame{field_word(SwapWorkArea::EMS_FRAME_COPY), 0};
  ems_page_map(EMS_SAVE_PAGE_MAP, handle);
  for (LongInt k = 0;; ++k) {
    if (!map_ems_page(k, handle)) {
      ems_page_map(EMS_RESTORE_PAGE_MAP, handle);
      return false;
    }
    LongInt n = take_chunk(EMS_PAGE_SIZE);
    copy_words(chunk_address(k, EMS_CHUNK_PARAGRAPHS), frame, n);
    if (field_long(SwapWorkArea::REMAINING) == 0) break;
  }
  ems_page_map(EMS_RESTORE_PAGE_MAP, handle);
  write_byte(swap_work_area(SwapWorkArea::MEDIUM), MEDIUM_EMS);
  return true;
}

// The swapped area into the swap file in chunks, then committed.
bool swap_out_to_file() {
  Word handle = field_word(SwapWorkArea::FILE_HANDLE_COPY);
  if (!seek_to_start(handle)) return false;
  for (LongInt k = 0;; ++k) {
    LongInt n = take_chunk(SWAP_FILE_CHUNK);
    if (!transfer_chunk(DOS_WRITE, handle, chunk_address(k, FILE_CHUNK_PARAGRAPHS), n)) return false;
    if (field_long(SwapWorkArea::REMAINING) == 0) break;
  }
  write_byte(swap_work_area(SwapWorkArea::MEDIUM), MEDIUM_FILE);
  commit_swap_file(handle);
  return true;
}

// The path with its zero byte, the tail with its length and CR.
void fill_path_and_tail(const String& path, const String& tail) {
  FarPointer program_path = swap_work_area(SwapWorkArea::PROGRAM_PATH);
  copy_to_memory(program_path, path.data(), path.length());
  write_byte(program_path + path.length(), 0);
  FarPointer command_tail = swap_work_area(SwapWorkArea::COMMAND_TAIL);
  write_byte(command_tail, tail.length());
  copy_to_memory(command_tail + 1, tail.data(), tail.length());
  write_byte(command_tail + 1 + tail.length(), CR);
}

// The parameter block, and the tail's first two names parsed into the FCBs.
void fill_exec_block(Word psp) {
  FarPointer block = swap_work_area(SwapWorkArea::EXEC_BLOCK);
  write_word(block + ExecParamBlock::ENVIRONMENT, read_word({psp, PSP_ENVIRONMENT}));
  auto put_pointer = [&](Word at, Word field) {
    write_word(block + at, swap_work_area(field).offset);
    write_word(block + at + 2, swap_work_area(field).segment);
  };
  put_pointer(ExecParamBlock::COMMAND_TAIL, SwapWorkArea::COMMAND_TAIL);
  put_pointer(ExecParamBlock::FCB1, SwapWorkArea::FCB1);
  put_pointer(ExecParamBlock::FCB2, SwapWorkArea::FCB2);
  CpuRegisters parse;
  parse.ax = DOS_PARSE_FILE_NAME;
  parse.ds = SWAP_WORK_AREA_ADDRESS.segment;
  parse.si = swap_work_area(SwapWorkArea::COMMAND_TAIL + 1).offset;
  parse.es = SWAP_WORK_AREA_ADDRESS.segment;
  parse.di = swap_work_area(SwapWorkArea::FCB1).offset;
  call_dos(parse);
  parse.ax = DOS_PARSE_FILE_NAME;
  parse.ds = SWAP_WORK_AREA_ADDRESS.segment;
  parse.es = SWAP_WORK_AREA_ADDRESS.segment;
  parse.di = swap_work_area(SwapWorkArea::FCB2).offset;
  call_dos(parse);
}

// DOS EXEC on the work area's path and block: 0 or DOS's error code.
Word exec_program_path() {
  CpuRegisters regs;
  regs.ax = DOS_EXEC;
  regs.ds = SWAP_WORK_AREA_ADDRESS.segment;
  regs.dx = swap_work_area(SwapWorkArea::PROGRAM_PATH).offset;
  regs.es = SWAP_WORK_AREA_ADDRESS.segment;
  regs.bx = swap_work_area(SwapWorkArea::EXEC_BLOCK).offset;
  call_dos(regs);
  return carry(regs) ? regs.ax : Word{0};
}

// The swapped area back from the file; the process ends when it cannot be.
void copy_back_from_file() {
  Word handle = field_word(SwapWorkArea::FILE_HANDLE_COPY);
  if (!seek_to_start(handle)) end_process(EXIT_SWAP_FILE_RESTORE_FAILED);
  for (LongInt k = 0;; ++k) {
    LongInt n = take_chunk(SWAP_FILE_CHUNK);
    if (!transfer_chunk(DOS_READ, handle, chunk_address(k, FILE_CHUNK_PARAGRAPHS), n))
      end_process(EXIT_SWAP_FILE_RESTORE_FAILED);
    if (field_long(SwapWorkArea::REMAINING) == 0) break;
  }
}

// The swapped area back from the EMS pages; the process ends when a page
// cannot be mapped.
void copy_back_from_ems() {
  Word handle = field_word(SwapWorkArea::EMS_HANDLE_COPY);
  FarPointer frame{field_word(SwapWorkArea::EMS_FRAME_COPY), 0};
  ems_page_map(EMS_SAVE_PAGE_MAP, handle);
  for (LongInt k = 0;; ++k) {
    if (!map_ems_page(k, handle)) end_process(EXIT_EMS_RESTORE_FAILED);
    LongInt n = take_chunk(EMS_PAGE_SIZE);
    copy_words(frame, chunk_address(k, EMS_CHUNK_PARAGRAPHS), n);
    if (field_long(SwapWorkArea::REMAINING) == 0) break;
  }
  ems_page_map(EMS_RESTORE_PAGE_MAP, handle);
}

// The lent memory back: the block grown again, then the copy-back.
void bring_memory_back() {
  switch_stack(private_stack());
  if (!resize_program_block(field_word(SwapWorkArea::PSP_SEGMENT), field_word(SwapWorkArea::BLOCK_PARAGRAPHS)))
    end_process(EXIT_REGROW_FAILED);
  set_field_long(SwapWorkArea::REMAINING, field_long(SwapWorkArea::TOTAL_BYTES));
  if (read_byte(swap_work_area(SwapWorkArea::MEDIUM)) == MEDIUM_FILE)
    copy_back_from_file();
  else
    copy_back_from_ems();
}

}  // namespace

StackRegisters& stack_registers = state.stack_registers;

// Entry, swap-out, shrink, EXEC, copy-back, leave.
Word exec_with_swap(const String& path, const String& tail) {
  // A cut path can name another program and a cut tail ask it for
  // something else: neither is run.
  if (path.length() > SWAPPED_PATH_LENGTH || tail.length() > COMMAND_TAIL_LENGTH) return EXEC_TOO_LONG;
  const StackRegisters caller = state.stack_registers;
  set_field_word(SwapWorkArea::RESULT, EXEC_NOT_SWAPPED);
  set_field_word(SwapWorkArea::CALLER_SS, caller.ss);
  set_field_word(SwapWorkArea::CALLER_SP, caller.sp);
  // The strings are the caller's, in host memory: no address to keep.
  set_field_pointer(SwapWorkArea::PATH_SOURCE, NIL_POINTER);
  set_field_pointer(SwapWorkArea::TAIL_SOURCE, NIL_POINTER);
  set_field_long(SwapWorkArea::TOTAL_BYTES, swap_size);
  set_field_word(SwapWorkArea::EMS_HANDLE_COPY, ems_handle);
  set_field_word(SwapWorkArea::EMS_FRAME_COPY, ems_frame_segment);
  set_field_word(SwapWorkArea::FILE_HANDLE_COPY, swap_file_handle);
  set_field_word(SwapWorkArea::PSP_SEGMENT, prefix_seg);
  set_field_long(SwapWorkArea::REMAINING, swap_size);
  bool swapped_out = ems_in_use ? swap_out_to_ems() : swap_file_in_use ? swap_out_to_file() : false;
  if (swapped_out) {
    fill_path_and_tail(path, tail);
    Word psp = field_word(SwapWorkArea::PSP_SEGMENT);
    set_field_word(SwapWorkArea::BLOCK_PARAGRAPHS, read_word({static_cast<Word>(psp - 1), MCB_SIZE}));
    switch_stack(private_stack());
    Word resident = static_cast<Word>(SWAP_AREA_START.segment - psp + (SWAP_AREA_START.offset + 15) / 16);
    if (resize_program_block(psp, resident)) {
      fill_exec_block(psp);
      set_field_word(SwapWorkArea::RESULT, exec_program_path());
      bring_memory_back();
    }
  }
  switch_stack({field_word(SwapWorkArea::CALLER_SS), field_word(SwapWorkArea::CALLER_SP)});
  return field_word(SwapWorkArea::RESULT);
}

// The program's own stack in the stack registers.
void reset_exec_swap_module() { state = {}; }
