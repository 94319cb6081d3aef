// The swap medium: the place that receives a copy of the system's memory
// while another program runs. Expanded memory when a driver grants enough
// pages and a page frame, otherwise a hidden swap file on a drive with room.
// Nothing is shown here; every failure is a false result, and whatever is
// still held at program end is given back by this module's exit procedure.
#pragma once

#include "platform/far_pointer.h"
#include "platform/image.h"
#include "platform/runtime.h"
#include "platform/strings.h"
#include "platform/types.h"

// The EMS logical page.
constexpr LongInt EMS_PAGE_SIZE = 16384;
// The EMS driver's device name, kept in the resident part with a zero byte.
constexpr const char* EMS_DEVICE_NAME = "EMMXXXX0";
// Attributes of the swap file: hidden and system.
constexpr Word SWAP_FILE_ATTRIBUTES = 6;
// The swap file's name as DOS takes it; the zero byte needs one place.
constexpr Byte SWAP_FILE_NAME_LENGTH = 80;
// DOS reads the zero-terminated name from here, at the top of the data
// segment, above the word table.
constexpr FarPointer SWAP_FILE_NAME_ADDRESS{DATA_SEGMENT, 0x0F00};
static_assert(SWAP_FILE_NAME_ADDRESS.offset + SWAP_FILE_NAME_LENGTH + 1 <= DATA_SEGMENT_BYTES);

// EMS may be tried; the entry code sets it before the viewer starts.
extern bool& ems_allowed;
// Bytes from SWAP_AREA_START to the end pointer of the last prepare_swap.
extern LongInt& swap_size;
// EMS pages are held with a known page frame (ems_handle, ems_frame_segment).
extern bool& ems_in_use;
// The swap file exists and is open (swap_file_handle, swap_file_name).
extern bool& swap_file_in_use;
extern Word& ems_handle;
extern Word& ems_frame_segment;
extern Word& swap_file_handle;
extern ShortString<SWAP_FILE_NAME_LENGTH>& swap_file_name;
extern ExitProc& saved_exit_proc;

// Links the exit procedure into the chain; the last module start-up.
void init_swap_module();
// Exit procedure: the chain goes on, whatever is held is given back.
void exit_swap_module();
// Prepares a medium for the memory from SWAP_AREA_START up to end: EMS, or
// the swap file name (at most 79 characters). False when nothing is held.
bool prepare_swap(FarPointer end, const String& name);
// Gives back the medium held; nothing when none is.
void release_swap_medium();
// (p's segment * 16 + offset) - (q's segment * 16 + offset).
LongInt compute_pointer_distance(FarPointer p, FarPointer q);

// The driver and DOS calls of prepare_swap and release_swap_medium.
bool detect_ems_driver();
Word get_ems_frame_segment();
// The new handle, or FFFFh when the driver refuses.
Word allocate_ems_pages(Word pages);
void free_ems_handle(Word handle);
Byte get_current_drive_letter();
// Free bytes of a drive (1 = A); -1 for an invalid drive. A larger free
// space than a LongInt holds is given as its largest value.
LongInt get_disk_free_bytes(Byte drive);
bool create_swap_file();
void delete_swap_file();

void reset_swap_module();
