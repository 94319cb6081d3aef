// The drive model: DOS names as host paths, program lookup without regard
// to case, full names, the private drive C: and current directories.
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dos.h"
#include "tests/platform/dos_fixture.h"
#include "tests/support/pc_test.h"

namespace {

// Checks the drive layer by calling its functions directly and comparing the results with real
// temporary directories on the host. Where a DosMachine is built, its a_root and c_root stand
// behind A: and C:, and A: is the current drive at the start. The tests that need C: without a
// usable directory reset the machine with fresh_pc instead. Directories are made on the host
// before a drive is moved into them, because a change of directory is checked against the disk.
TEST(Drives, NamesOnADriveStayBelowItsRootAndOthersAreHostPaths) {
  DosMachine machine;
  const std::string a = machine.a_root.path();
  const std::string c = machine.c_root.path();
  mkdir((c + "/SUB").c_str(), 0755);
  // With C: in \SUB the table can tell C:X, which starts from the current directory, from C:\X,
  // which starts from the root.
  ASSERT_EQ(set_drive_current_directory(DRIVE_C, "\\SUB"), DOS_OK);
  struct Case {
    const char* name;
    std::string host;
  };
  // A ".." at the root is dropped: C:\SUB\..\..\X goes to SUB, to the root, stays there and ends
  // as X. Without a drive letter, a leading slash of either kind means a host path; other names
  // belong to A:. A drive that is absent gives an empty string.
  const Case cases[] = {
      {"C:\\A\\B.TXT", c + "/A/B.TXT"},
      {"c:/a\\b", c + "/a/b"},
      {"C:\\..\\..\\X", c + "/X"},
      {"C:\\SUB\\..\\..\\X", c + "/X"},
      {"C:X", c + "/SUB/X"},
      {"C:.\\X", c + "/SUB/X"},
      {"C:", c + "/SUB"},
      {"A:\\", a},
      {"rel.txt", a + "/rel.txt"},
      {"dir\\rel.txt", a + "/dir/rel.txt"},
      {"/usr/bin\\date", "/usr/bin/date"},
      {"\\tmp\\x", "/tmp/x"},
      {"B:\\X", ""},
      {"Q:\\X", ""},
  };
  for (const Case& c_ : cases) EXPECT_EQ(host_path(c_.name), c_.host) << c_.name;
}

TEST(Drives, ProgramLookupFindsTheRealNameWhateverTheCase) {
  DosMachine machine;
  const std::string c = machine.c_root.path();
  mkdir((c + "/Tools").c_str(), 0755);
  write_file(c + "/Tools/Prog.Com", "");
  write_file(c + "/date", "");
  write_file(c + "/x", "");
  // Both spellings exist, so an exact match has to win over one that differs in case.
  write_file(c + "/X", "");
  struct Case {
    const char* name;
    std::string host;
  };
  const Case cases[] = {
      {"C:\\TOOLS\\PROG.COM", c + "/Tools/Prog.Com"},
      {"C:\\DATE", c + "/date"},
      {"C:\\X", c + "/X"},
      {"C:\\x", c + "/x"},
      {"C:\\MISSING\\PROG", c + "/MISSING/PROG"},
  };
  for (const Case& c_ : cases) EXPECT_EQ(host_path_any_case(c_.name), c_.host) << c_.name;
  EXPECT_EQ(host_path("C:\\DATE"), c + "/DATE") << "text files take their names exactly";
}

TEST(Drives, FullNamesHaveTheirDriveAndDirectories) {
  DosMachine machine;
  struct Case {
    const char* name;
    const char* full;
  };
  // The drive letter becomes a capital and the rest keeps its case; a host path gets no drive
  // letter at all.
  const Case cases[] = {
      {"prog.com", "A:\\prog.com"},        {"sub\\..\\prog.com", "A:\\prog.com"},
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},  {"c:x", "C:\\x"},
      {"/usr/bin\\DATE", "/usr/bin/DATE"},
  };
  for (const Case& c : cases) EXPECT_EQ(full_dos_name(c.name), c.full) << c.name;
}

// Without a directory of its own, C: is a private one, made on first use,
// the owner's only, and gone at the next reset (as at exit).
TEST(Drives, APrivateDriveCIsMadeLazilyOwnerOnlyAndRemoved) {
  TempDir tmp;
  const char* old_tmp = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer from getenv; afterwards old_tmp only tells
  // unset from empty.
  std::string saved = old_tmp ? old_tmp : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  fresh_pc();
  struct stat info {};
  EXPECT_EQ(stat((tmp.path()).c_str(), &info), 0);
  std::string root = drive_root(DRIVE_C);
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.rfind(tmp.path() + "/", 0), 0u) << root;
  ASSERT_EQ(stat(root.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(drive_media_byte(DRIVE_C), MEDIA_FIXED);
  // A file inside means that removing an empty directory would not be enough at the reset.
  write_file(root + "/vwswap1.$$$", "left behind by a fatal end");
  fresh_pc();
  EXPECT_NE(stat(root.c_str(), &info), 0) << "removed with what it held";
  if (old_tmp) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(Drives, AGivenDriveCThatIsNoDirectoryLeavesCAbsent) {
  TempDir tmp;
  MachineProfile profile;
  profile.drive_c = tmp / "missing";
  fresh_pc(profile);
  EXPECT_FALSE(drive_exists(DRIVE_C));
  EXPECT_FALSE(select_drive(DRIVE_C));
  EXPECT_EQ(current_drive(), DRIVE_A);
  struct stat info {};
  EXPECT_NE(stat(profile.drive_c.c_str(), &info), 0) << "a directory it was given is never made";
  EXPECT_FALSE(drive_exists(1)) << "B:";
}

TEST(Drives, CurrentDirectoriesChangeOnlyToDirectoriesThatExist) {
  DosMachine machine;
  mkdir((machine.a_root / "Sub").c_str(), 0755);
  // A refused change must leave the old directory in place, here still the root.
  EXPECT_EQ(set_drive_current_directory(DRIVE_A, "NONE"), DOS_PATH_NOT_FOUND);
  EXPECT_EQ(drive_current_directory(DRIVE_A), "\\");
  EXPECT_EQ(set_drive_current_directory(DRIVE_A, "Sub"), DOS_OK);
  EXPECT_EQ(drive_current_directory(DRIVE_A), "\\Sub");
  EXPECT_EQ(current_host_directory(), machine.a_root / "Sub");
  EXPECT_EQ(set_drive_current_directory(DRIVE_A, ".."), DOS_OK);
  EXPECT_EQ(drive_current_directory(DRIVE_A), "\\");
  // The root would be a valid directory on a present drive, so the error is about drive 1 itself.
  EXPECT_EQ(set_drive_current_directory(1, "\\"), DOS_INVALID_DRIVE);
}

}  // namespace
