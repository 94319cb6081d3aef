// INT 21h through call_dos: files on host files, the exclusive create, the
// refusals, file name parsing, the drive calls and the fault hooks.
#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/dos_files.h"
#include "platform/drives.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "tests/platform/dos_fixture.h"
#include "tests/support/halt_catcher.h"
#include "tests/support/pc_test.h"

namespace {

// The bytes 0, 7, 14, ... of a count, as a test writes them out.
std::vector<Byte> stepped_bytes(std::size_t count) {
  std::vector<Byte> bytes(count);
  // Steps of 7 alone would repeat after 256 bytes. The i / 256 term makes neighbouring blocks
  // differ, so a shifted or repeated block is caught: byte 0 is 0, and byte 256 is 1.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<Byte>(i * 7 + i / 256);
  return bytes;
}

// BX, CX and DS:DX serve reads and writes as handle, count and buffer. For a seek CX:DX is the
// distance, and because BUFFER_AREA has offset 0 the defaults ask for a move of 0 bytes.
CpuRegisters on_handle(Word handle, Word cx = 0, FarPointer buffer = BUFFER_AREA) {
  CpuRegisters regs;
  regs.bx = handle;
  regs.cx = cx;
  regs.ds = buffer.segment;
  regs.dx = buffer.offset;
  return regs;
}

// The function defaults to the plain create, and 0x5B00 selects the exclusive one. A failure is
// recorded but does not stop the test, and the value returned is then the error code and no
// handle.
Word created(const std::string& name, Word attributes = 0, Word function = 0x3C00) {
  CpuRegisters regs;
  regs.cx = attributes;
  regs = dos_call(function, name, regs);
  EXPECT_FALSE(carry(regs)) << name << " error " << regs.ax;
  return regs.ax;
}

TEST(DosFiles, WhatIsWrittenIsOnTheHostFileAndReadsBack) {
  DosMachine machine;
  Word handle = created("C:\\DATA.BIN");
  std::vector<Byte> bytes = stepped_bytes(40000);
  copy_to_memory(BUFFER_AREA, bytes.data(), bytes.size());
  // A count of 40000 has its top bit set, so treating it as signed would fail. The second write
  // has to continue where the first ended.
  for (int pass = 0; pass < 2; ++pass) {
    CpuRegisters wrote = dos_call(0x4000, "", on_handle(handle, 40000));
    EXPECT_FALSE(carry(wrote));
    EXPECT_EQ(wrote.ax, 40000);
  }
  std::vector<Byte> twice = bytes;
  twice.insert(twice.end(), bytes.begin(), bytes.end());
  EXPECT_EQ(read_file_bytes(machine.c_root / "DATA.BIN"), twice);

  CpuRegisters end = dos_call(0x4202, "", on_handle(handle));
  // 80000 does not fit in 16 bits: DX is 1 and AX is 0x3880.
  EXPECT_EQ((static_cast<std::uint32_t>(end.dx) << 16) | end.ax, 80000u) << "DX:AX is the position";
  CpuRegisters start = dos_call(0x4200, "", on_handle(handle));
  EXPECT_EQ(start.ax, 0);
  // The buffer still holds the bytes that were written, so it is cleared first. Otherwise a read
  // that moved nothing would pass the comparison.
  memory_fill(BUFFER_AREA, 40000, 0);
  CpuRegisters got = dos_call(0x3F00, "", on_handle(handle, 40000));
  EXPECT_FALSE(carry(got));
  EXPECT_EQ(got.ax, 40000);
  std::vector<Byte> back(40000);
  copy_from_memory(back.data(), BUFFER_AREA, back.size());
  EXPECT_EQ(back, bytes);

  // The read left the position at 40000, so the empty write cuts the file there, from 80000 bytes.
  CpuRegisters cut = dos_call(0x4000, "", on_handle(handle, 0));
  EXPECT_FALSE(carry(cut));
  EXPECT_EQ(read_file_bytes(machine.c_root / "DATA.BIN").size(), 40000u) << "a write of 0 bytes ends the file";
  EXPECT_FALSE(carry(dos_call(0x3E00, "", on_handle(handle))));
  EXPECT_EQ(dos_call(0x3E00, "", on_handle(handle)).ax, DOS_INVALID_HANDLE);
}

TEST(DosFiles, ExclusiveCreateNeverEmptiesAnExistingFile) {
  DosMachine machine;
  write_file(machine.c_root / "vwswap9.$$$", "another viewer's swap file");
  CpuRegisters regs;
  regs.cx = ATTR_HIDDEN | ATTR_SYSTEM;
  CpuRegisters refused = dos_call(0x5B00, "C:\\vwswap9.$$$", regs);
  EXPECT_TRUE(carry(refused));
  EXPECT_EQ(refused.ax, DOS_FILE_EXISTS);
  EXPECT_EQ(read_file(machine.c_root / "vwswap9.$$$"), "another viewer's swap file");

  // The mode and the attributes are checked separately: the host file is closed to other users,
  // and function 0x4300 still reports hidden and system.
  Word handle = created("C:\\vwswap1.$$$", ATTR_HIDDEN | ATTR_SYSTEM, 0x5B00);
  struct stat info {};
  ASSERT_EQ(stat((machine.c_root / "vwswap1.$$$").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "a hidden or system file is the owner's only";
  EXPECT_EQ(dos_call(0x4300, "C:\\vwswap1.$$$").cx, ATTR_HIDDEN | ATTR_SYSTEM);
  dos_call(0x3E00, "", on_handle(handle));

  created("C:\\vwswap9.$$$");
  EXPECT_EQ(read_file(machine.c_root / "vwswap9.$$$"), "") << "the plain create empties, as DOS's does";
}

TEST(DosFiles, ALinkInThePlaceOfANewFileIsNotFollowed) {
  DosMachine machine;
  write_file(machine.a_root / "precious", "keep");
  // The link occupies the swap file's name on C: and points at a file on A:. The create has to
  // count the link itself as an existing file, or it would open the file behind it.
  ASSERT_EQ(symlink((machine.a_root / "precious").c_str(), (machine.c_root / "vwswap1.$$$").c_str()), 0);
  CpuRegisters regs;
  regs.cx = ATTR_HIDDEN | ATTR_SYSTEM;
  EXPECT_EQ(dos_call(0x5B00, "C:\\vwswap1.$$$", regs).ax, DOS_FILE_EXISTS);
  EXPECT_EQ(read_file(machine.a_root / "precious"), "keep");
}

// The swap file's way out: hidden and system files cannot be deleted until
// their attributes are normal again.
TEST(DosFiles, DeleteRefusesProtectedFilesDirectoriesAndMissingOnes) {
  DosMachine machine;
  Word handle = created("C:\\SWAP.$$$", ATTR_HIDDEN | ATTR_SYSTEM, 0x5B00);
  dos_call(0x3E00, "", on_handle(handle));
  EXPECT_EQ(dos_call(0x4100, "C:\\SWAP.$$$").ax, DOS_ACCESS_DENIED);
  EXPECT_TRUE(read_file_bytes(machine.c_root / "SWAP.$$$").empty());
  CpuRegisters normal;
  normal.cx = 0;
  // Function 0x4301 sets the attributes from CX, here 0. The same delete that was refused above
  // then succeeds, and stat confirms that the host file is gone.
  EXPECT_FALSE(carry(dos_call(0x4301, "C:\\SWAP.$$$", normal)));
  EXPECT_FALSE(carry(dos_call(0x4100, "C:\\SWAP.$$$")));
  struct stat info {};
  EXPECT_NE(stat((machine.c_root / "SWAP.$$$").c_str(), &info), 0);

  mkdir((machine.c_root / "DIR").c_str(), 0755);
  write_file(machine.c_root / "RO", "x");
  chmod((machine.c_root / "RO").c_str(), 0444);
  struct Case {
    const char* name;
    Word error;
  };
  // A missing file in an existing directory gives DOS_FILE_NOT_FOUND. A missing directory or an
  // absent drive gives DOS_PATH_NOT_FOUND. A directory and a read-only file exist but are refused.
  const Case cases[] = {
      {"C:\\DIR", DOS_ACCESS_DENIED},          {"C:\\RO", DOS_ACCESS_DENIED},    {"C:\\NONE", DOS_FILE_NOT_FOUND},
      {"C:\\NODIR\\NONE", DOS_PATH_NOT_FOUND}, {"B:\\NONE", DOS_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    CpuRegisters regs = dos_call(0x4100, c.name);
    EXPECT_TRUE(carry(regs)) << c.name;
    EXPECT_EQ(regs.ax, c.error) << c.name;
  }
  EXPECT_EQ(dos_call(0x4300, "C:\\RO").cx & ATTR_READ_ONLY, ATTR_READ_ONLY);
  EXPECT_EQ(dos_call(0x4300, "C:\\DIR").cx & ATTR_DIRECTORY, ATTR_DIRECTORY);
}

// Root ignores file modes: the refusals are made by what a file is.
TEST(DosFiles, OpenAndCreateRefuseWhatIsNoWritableFile) {
  DosMachine machine;
  mkdir((machine.c_root / "DIR").c_str(), 0755);
  write_file(machine.c_root / "RO", "x");
  chmod((machine.c_root / "RO").c_str(), 0444);
  ASSERT_EQ(mkfifo((machine.c_root / "FIFO").c_str(), 0600), 0);
  struct Case {
    Word function;
    const char* name;
    Word error;
  };
  // A host open of a FIFO for reading can wait for a writer, so the refusal also keeps the call
  // from hanging. Access mode 3 is invalid in itself: the error names the mode, not the read-only
  // file.
  const Case cases[] = {
      {0x3C00, "C:\\DIR", DOS_ACCESS_DENIED},       {0x3C00, "C:\\RO", DOS_ACCESS_DENIED},
      {0x3D02, "C:\\RO", DOS_ACCESS_DENIED},        {0x3D02, "C:\\DIR", DOS_ACCESS_DENIED},
      {0x3D00, "C:\\FIFO", DOS_ACCESS_DENIED},      {0x3D00, "C:\\NONE", DOS_FILE_NOT_FOUND},
      {0x3D00, "C:\\NO\\NONE", DOS_PATH_NOT_FOUND}, {0x3C00, "C:\\NO\\NONE", DOS_PATH_NOT_FOUND},
      {0x3D03, "C:\\RO", DOS_INVALID_ACCESS},
  };
  for (const Case& c : cases) {
    CpuRegisters regs = dos_call(c.function, c.name);
    EXPECT_TRUE(carry(regs)) << std::hex << c.function << " " << c.name;
    EXPECT_EQ(regs.ax, c.error) << std::hex << c.function << " " << c.name;
  }
  // The refused create has not emptied the file, and none of the refused calls has left a handle
  // open.
  EXPECT_EQ(read_file(machine.c_root / "RO"), "x");
  EXPECT_EQ(open_file_handles(), 0);
}

// A full disk: the write moves fewer bytes and says so, without an error.
TEST(DosFiles, AFullDiskWritesFewerBytes) {
  DosMachine machine;
  // On Linux device 1, 7 is the full device, where writes fail for lack of space. A caller sees no
  // carry, so it has to compare AX with the count it asked for.
  if (mknod((machine.c_root / "FULL").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
    GTEST_SKIP() << "making a device node needs root";
  Word handle = created("C:\\FULL");
  CpuRegisters wrote = dos_call(0x4000, "", on_handle(handle, 100));
  EXPECT_FALSE(carry(wrote));
  EXPECT_EQ(wrote.ax, 0);
}

TEST(DosFiles, HandlesRunOutAfterTwentyAndDuplicatesShareThePosition) {
  DosMachine machine;
  write_file(machine.c_root / "F", "abcdef");
  std::vector<Word> handles;
  for (int i = 0; i < DOS_HANDLE_LIMIT - FIRST_FILE_HANDLE; ++i) {
    CpuRegisters opened = dos_call(0x3D00, "C:\\F");
    ASSERT_FALSE(carry(opened));
    EXPECT_EQ(opened.ax, FIRST_FILE_HANDLE + i);
    handles.push_back(opened.ax);
  }
  EXPECT_EQ(dos_call(0x3D00, "C:\\F").ax, DOS_TOO_MANY_OPEN_FILES);
  // Closing one handle frees a single slot in the full table, and the duplicate has to take that
  // number.
  dos_call(0x3E00, "", on_handle(handles.back()));
  CpuRegisters two = dos_call(0x3F00, "", on_handle(handles[0], 2));
  EXPECT_EQ(two.ax, 2);
  CpuRegisters duplicate = dos_call(0x4500, "", on_handle(handles[0]));
  ASSERT_FALSE(carry(duplicate));
  EXPECT_EQ(duplicate.ax, handles.back());
  // The first handle has read "ab". The duplicate goes on from the shared position, so a request
  // for 10 bytes gets the 4 that are left, beginning with 'c'.
  CpuRegisters next = dos_call(0x3F00, "", on_handle(duplicate.ax, 10));
  EXPECT_EQ(next.ax, 4);
  EXPECT_EQ(read_byte(BUFFER_AREA), 'c');
  EXPECT_EQ(dos_call(0x4500, "", on_handle(19 + 1)).ax, DOS_INVALID_HANDLE);
}

// The result is what AL returns: in these cases 0 for a plain name, 1 for one with wildcards and
// 0xFF for a bad drive. The drive is the FCB's first byte, 0 when the text names none, and
// consumed is how far SI moved.
struct ParseCase {
  const char* text;
  Byte options;
  Byte result;
  Byte drive;
  const char* fields;  // name and extension, 11 characters
  Word consumed;
};

// The FCBs of a command tail, as a program's start-up finds them.
TEST(DosParse, FileNamesIntoFileControlBlocks) {
  // A star fills the rest of its field with question marks, so x* becomes X and seven of them.
  // Names are cut to 8 and 3 characters, yet SI passes the whole text: " =name.extension" consumes
  // 16. The bad drive q: still has its name parsed.
  const ParseCase cases[] = {
      {"prog.com rest\r", 0x01, 0, 0, "PROG    COM", 8},     {"  /a b\r", 0x01, 0, 0, "           ", 2},
      {"a:x*.t?\r", 0x01, 1, 1, "X???????T? ", 7},           {"c:foo\r", 0x01, 0, 3, "FOO        ", 5},
      {"q:foo\r", 0x01, 0xFF, 17, "FOO        ", 5},         {"\r", 0x01, 0, 0, "           ", 0},
      {" =name.extension\r", 0x01, 0, 0, "NAME    EXT", 16}, {"averylongname.c\r", 0x01, 0, 0, "AVERYLONC  ", 15},
  };
  for (const ParseCase& c : cases) {
    fresh_pc();
    std::string text = c.text;
    copy_to_memory(NAME_AREA, text.data(), text.size());
    FarPointer fcb = BUFFER_AREA;
    // The filler shows how far the parse writes: the drive byte and 11 characters are replaced,
    // and byte 12 must still be 0xEE.
    memory_fill(fcb, 16, 0xEE);
    CpuRegisters regs;
    regs.ax = static_cast<Word>(0x2900 | c.options);
    regs.ds = NAME_AREA.segment;
    regs.si = NAME_AREA.offset;
    regs.es = fcb.segment;
    regs.di = fcb.offset;
    call_dos(regs);
    char fields[12] = {};
    copy_from_memory(fields, fcb + 1, 11);
    EXPECT_EQ(regs.al(), c.result) << c.text;
    EXPECT_EQ(read_byte(fcb), c.drive) << c.text;
    EXPECT_STREQ(fields, c.fields) << c.text;
    EXPECT_EQ(regs.si - NAME_AREA.offset, c.consumed) << c.text;
    EXPECT_EQ(read_byte(fcb + 12), 0xEE) << c.text << ": nothing past the extension";
  }
}

TEST(DosDrives, CurrentDriveMediaBytesAndFreeSpace) {
  DosMachine machine;
  EXPECT_EQ(dos_call(0x1900).al(), 0) << "A:";
  CpuRegisters info = dos_call(0x1B00);
  EXPECT_EQ(read_byte({info.ds, info.bx}), MEDIA_REMOVABLE);
  // Function 0x1B00 describes the current drive, so selecting C: changes the media byte it points
  // to.
  ASSERT_TRUE(select_drive(DRIVE_C));
  EXPECT_EQ(dos_call(0x1900).al(), 2);
  info = dos_call(0x1B00);
  EXPECT_EQ(read_byte({info.ds, info.bx}), MEDIA_FIXED);
  // Function 0x3600 counts drives from 1, so 2 is B:, while 0x1900 counts from 0 and reports C: as
  // 2.
  CpuRegisters absent;
  absent.dx = 2;  // B:
  EXPECT_EQ(dos_call(0x3600, "", absent).ax, 0xFFFF);
  absent.dx = 4;  // D:
  EXPECT_EQ(dos_call(0x3600, "", absent).ax, 0xFFFF);
}

// The three figures multiplied give the free space: exactly where they can,
// else less, and never 2 GiB or more.
TEST(DosDrives, FreeSpaceFiguresMultiplyToTheFreeBytes) {
  struct Case {
    std::int64_t free;
    std::uint32_t reported;
  };
  // The product may fall short of the free space but not exceed it: 537618 is reported as 1050 x
  // 512 = 537600. Large disks stop at 64 x 512 x 65535, which is 32768 bytes below 2 GiB.
  const Case cases[] = {
      {0, 0},
      {512, 512},
      {537618 + 14, 537632},  // 2^5 x 16801
      {537618, 537600},       // no three 16-bit factors: 1050 whole sectors of 512
      {65536, 65536},
      {1, 1},
      {4294967296LL * 2, 64u * 512u * 65535u},
      {2147483648LL, 64u * 512u * 65535u},
  };
  for (const Case& c : cases) {
    MachineProfile profile;
    profile.free_disk = c.free;
    DosMachine machine(profile);
    CpuRegisters regs;
    regs.dx = 3;
    regs = dos_call(0x3600, "", regs);
    // The cast makes the multiplication 64 bits wide from the first factor. Without it the 16-bit
    // values would be multiplied as int and could overflow.
    std::uint64_t product = static_cast<std::uint64_t>(regs.ax) * regs.bx * regs.cx;
    EXPECT_EQ(product, c.reported) << c.free;
    EXPECT_LT(product, 1ull << 31) << c.free;
  }
}

TEST(DosFaults, TheNthCallFailsOrMovesLess) {
  DosMachine machine;
  write_file(machine.c_root / "F", std::string(100, 'x'));
  Word handle = dos_call(0x3D02, "C:\\F").ax;
  // The -1 matches any subfunction. The second read fails, and those before and after it are
  // served normally.
  set_dos_fault_hook(fail_nth_dos_call(0x3F, -1, 2, DOS_READ_FAULT));
  EXPECT_FALSE(carry(dos_call(0x3F00, "", on_handle(handle, 10))));
  CpuRegisters failed = dos_call(0x3F00, "", on_handle(handle, 10));
  EXPECT_TRUE(carry(failed));
  EXPECT_EQ(failed.ax, DOS_READ_FAULT);
  EXPECT_EQ(dos_call(0x3F00, "", on_handle(handle, 10)).ax, 10) << "only the nth";
  // The first write moves 3 of its 50 bytes and reports that in AX with carry clear, as on a full
  // disk.
  set_dos_fault_hook(short_nth_transfer(0x40, 1, 3));
  CpuRegisters wrote = dos_call(0x4000, "", on_handle(handle, 50));
  EXPECT_FALSE(carry(wrote));
  EXPECT_EQ(wrote.ax, 3);
  // This hook counts subfunction 0 alone, so the 0x4201 seek passes and does not use up the first
  // match.
  set_dos_fault_hook(fail_nth_dos_call(0x42, 0, 1, DOS_SEEK_ERROR));
  EXPECT_FALSE(carry(dos_call(0x4201, "", on_handle(handle)))) << "another subfunction";
  EXPECT_EQ(dos_call(0x4200, "", on_handle(handle)).ax, DOS_SEEK_ERROR);
  set_dos_fault_hook({});
  EXPECT_EQ(dos_call(0x3F00, "", on_handle(handle, 10)).ax, 10);
}

TEST(DosCalls, UnknownFunctionsFailAndTerminateEndsWithoutTheExitChain) {
  DosMachine machine;
  CpuRegisters unknown = dos_call(0x6C00);
  EXPECT_TRUE(carry(unknown));
  EXPECT_EQ(unknown.ax, DOS_INVALID_FUNCTION);
  exit_trace.clear();
  RecordingExitProc<'x'>::install();
  // The exit code is taken from AL. The recording exit procedure is installed, so an empty trace
  // shows that this way out does not run the chain.
  EXPECT_EQ(halt_code_of([] { dos_call(0x4CFE); }), Word{0xFE});
  EXPECT_EQ(exit_trace, "");
}

}  // namespace
