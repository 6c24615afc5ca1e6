/*
 * Checks that QUENDLE_ROOT already names a temporary folder when a test starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestRoot, EveryTestRunsUnderATemporaryRoot) {
  const char* root = getenv("QUENDLE_ROOT");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::string(root).rfind("/tmp/quendle-test.", 0), 0u);
}
