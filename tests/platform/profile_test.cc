// Reading the machine profile from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/profile.h"

namespace {

// The fixture clears just these names. A variable the profile reads but this list lacks could
// reach the tests from the caller's shell and upset the expected defaults.
constexpr const char* VARIABLES[] = {"BOOKVIEW_ADAPTER",      "BOOKVIEW_HEAP",     "BOOKVIEW_ROWS",
                                     "BOOKVIEW_EMS_PAGES",    "BOOKVIEW_PRINTER",  "BOOKVIEW_DRIVE_C",
                                     "BOOKVIEW_CHILD_MEMORY", "BOOKVIEW_FREE_DISK"};

// The environment belongs to the whole process, so it is cleared before each test, against values
// inherited from outside, and after it, so that nothing set here reaches later tests.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char* name : VARIABLES) unsetenv(name);
  }
};

TEST_F(ProfileTest, DefaultsMakeAVgaWithoutEms) {
  MachineProfile profile = profile_from_environment();
  EXPECT_EQ(profile.adapter, Adapter::vga);
  EXPECT_EQ(profile.heap_bytes, 65536u);
  EXPECT_EQ(profile.rows, 25);
  EXPECT_EQ(profile.ems_pages, 0);
  // -1 stands for "not set", because 0 is a valid amount of free disk space, as the table below
  // shows.
  EXPECT_EQ(profile.free_disk, -1);
}

TEST_F(ProfileTest, ValuesAreParsedAndMalformedOnesKeepTheDefault) {
  struct Case {
    const char* name;
    const char* value;
    std::function<bool(const MachineProfile&)> holds;
  };
  // A value counts only if the whole text is valid: "12k" is not read as 12, and "-5" does not
  // turn into a huge unsigned heap. Rows must also be in range, so 50 is taken while 0 and 61
  // leave 25. Adapter names are accepted in capitals or small letters, and an unknown one leaves
  // the VGA. The rejected cases repeat the defaults of the test above and must change with them.
  const Case cases[] = {
      {"BOOKVIEW_ADAPTER", "cga", [](const MachineProfile& p) { return p.adapter == Adapter::cga; }},
      {"BOOKVIEW_ADAPTER", "EGA", [](const MachineProfile& p) { return p.adapter == Adapter::ega; }},
      {"BOOKVIEW_ADAPTER", "mono", [](const MachineProfile& p) { return p.adapter == Adapter::mono; }},
      {"BOOKVIEW_ADAPTER", "hercules", [](const MachineProfile& p) { return p.adapter == Adapter::vga; }},
      {"BOOKVIEW_HEAP", "4096", [](const MachineProfile& p) { return p.heap_bytes == 4096; }},
      {"BOOKVIEW_HEAP", "12k", [](const MachineProfile& p) { return p.heap_bytes == 65536; }},
      {"BOOKVIEW_HEAP", "-5", [](const MachineProfile& p) { return p.heap_bytes == 65536; }},
      {"BOOKVIEW_ROWS", "50", [](const MachineProfile& p) { return p.rows == 50; }},
      {"BOOKVIEW_ROWS", "0", [](const MachineProfile& p) { return p.rows == 25; }},
      {"BOOKVIEW_ROWS", "61", [](const MachineProfile& p) { return p.rows == 25; }},
      {"BOOKVIEW_EMS_PAGES", "16", [](const MachineProfile& p) { return p.ems_pages == 16; }},
      {"BOOKVIEW_EMS_PAGES", "", [](const MachineProfile& p) { return p.ems_pages == 0; }},
      {"BOOKVIEW_PRINTER", "/tmp/lpt1", [](const MachineProfile& p) { return p.printer == "/tmp/lpt1"; }},
      {"BOOKVIEW_DRIVE_C", "/tmp/c", [](const MachineProfile& p) { return p.drive_c == "/tmp/c"; }},
      {"BOOKVIEW_CHILD_MEMORY", "200000", [](const MachineProfile& p) { return p.child_memory == 200000; }},
      {"BOOKVIEW_FREE_DISK", "0", [](const MachineProfile& p) { return p.free_disk == 0; }},
      {"BOOKVIEW_FREE_DISK", "lots", [](const MachineProfile& p) { return p.free_disk == -1; }},
  };
  for (const Case& c : cases) {
    // Without this the variables of earlier cases would still be set, and a case could pass or
    // fail because of them.
    clear();
    setenv(c.name, c.value, 1);
    EXPECT_TRUE(c.holds(profile_from_environment())) << c.name << "=" << c.value;
  }
}

}  // namespace
