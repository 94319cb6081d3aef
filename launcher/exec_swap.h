// Running one program through DOS EXEC while the swapped area is held on
// the prepared medium and its memory is lent to that program. From the
// shrink of the memory block to the end of the copy-back every value in use
// lies in the resident work area below SWAP_AREA_START, never in the data
// segment or the program's stack, which are lent out with the rest.
#pragma once

#include "launcher/exec_result.h"
#include "platform/far_pointer.h"
#include "platform/image.h"
#include "platform/strings.h"
#include "platform/types.h"

constexpr LongInt SWAP_FILE_CHUNK = 32768;
// Process exit codes when the memory cannot be brought back.
constexpr Word EXIT_EMS_RESTORE_FAILED = 253;
constexpr Word EXIT_SWAP_FILE_RESTORE_FAILED = 254;
constexpr Word EXIT_REGROW_FAILED = 255;
// Longest path and command tail the work area holds.
constexpr Byte SWAPPED_PATH_LENGTH = 63;
constexpr Byte COMMAND_TAIL_LENGTH = 126;

// The work area record: field offsets from SWAP_WORK_AREA_ADDRESS.
namespace SwapWorkArea {
constexpr Word MEDIUM = 0;       // byte: 1 EMS, 0 swap file
constexpr Word TOTAL_BYTES = 1;  // 32-bit: copy of swap_size
constexpr Word EMS_HANDLE_COPY = 5;
constexpr Word EMS_FRAME_COPY = 7;
constexpr Word FILE_HANDLE_COPY = 9;
constexpr Word PSP_SEGMENT = 11;
constexpr Word RESULT = 13;
constexpr Word REMAINING = 15;  // 32-bit: bytes still to copy in this pass
constexpr Word CALLER_SP = 19;
constexpr Word CALLER_SS = 21;
constexpr Word PATH_SOURCE = 23;  // far pointer: offset word, then segment word
constexpr Word TAIL_SOURCE = 27;
constexpr Word BLOCK_PARAGRAPHS = 31;
constexpr Word COMMAND_TAIL = 33;   // length byte, up to 126 characters, CR
constexpr Word PROGRAM_PATH = 161;  // up to 63 characters, then a zero byte
constexpr Word FCB1 = 225;
constexpr Word FCB2 = 241;
constexpr Word EXEC_BLOCK = 257;
constexpr Word PRIVATE_STACK = 271;
constexpr Word PRIVATE_STACK_BYTES = 128;
constexpr Word SIZE = 399;
}  // namespace SwapWorkArea
static_assert(SwapWorkArea::SIZE <= SWAP_WORK_AREA_LIMIT);
static_assert(SwapWorkArea::PRIVATE_STACK + SwapWorkArea::PRIVATE_STACK_BYTES == SwapWorkArea::SIZE);

// DOS EXEC's parameter block: field offsets.
namespace ExecParamBlock {
constexpr Word ENVIRONMENT = 0;   // segment
constexpr Word COMMAND_TAIL = 2;  // far pointers from here on
constexpr Word FCB1 = 6;
constexpr Word FCB2 = 10;
constexpr Word SIZE = 14;
}  // namespace ExecParamBlock
static_assert(SwapWorkArea::EXEC_BLOCK + ExecParamBlock::SIZE == SwapWorkArea::PRIVATE_STACK);

// The address of a work area field.
constexpr FarPointer swap_work_area(Word field) { return SWAP_WORK_AREA_ADDRESS + field; }

// The stack registers as the routine switches them.
struct StackRegisters {
  Word ss = STACK_SEGMENT;
  Word sp = static_cast<Word>(STACK_BYTES - 2);
  constexpr bool operator==(const StackRegisters&) const = default;
};
extern StackRegisters& stack_registers;

// Runs path with the command tail with the swapped area out on the medium
// that prepare_swap left held: 0 when DOS ran the program, EXEC_NOT_SWAPPED
// when nothing ran, EXEC_TOO_LONG for a path or tail its field cannot hold,
// else DOS's error code of the EXEC. Ends the process with 253, 254 or 255
// when the memory cannot be brought back. The medium stays held.
Word exec_with_swap(const String& path, const String& tail);

void reset_exec_swap_module();
