// The installed front end: none installed is an error, not a hidden default.
#include <gtest/gtest.h>

#include "platform/front_end.h"
#include "tests/support/pc_test.h"

namespace {

TEST(FrontEndDeathTest, WithoutAnInstalledFrontEndTheProgramStopsWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        install_front_end(nullptr);
        front_end().bell();
      },
      "no front end is installed");
}

TEST(FrontEndTest, TheMachineResetInstallsTheFrontEndItIsGiven) {
  HeadlessFrontEnd& front = fresh_pc();
  EXPECT_EQ(&front_end(), &front);
  front_end().bell();
  EXPECT_EQ(front.bell_count, 1);
  EXPECT_FALSE(screen_has_been_rendered()) << "a fresh front end has shown nothing yet";
}

}  // namespace
