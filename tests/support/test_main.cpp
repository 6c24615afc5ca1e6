// Every test binary starts with QUENDLE_ROOT on a private temporary folder, so that no test
// can reach the machine's own /q7, /ordwynuser or /ordwynsys even if it forgets its fixture.
#include <gtest/gtest.h>

#include "support/testroot.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qtest::TempRoot root;
  return RUN_ALL_TESTS();
}
