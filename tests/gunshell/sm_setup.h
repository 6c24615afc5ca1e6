// The state machines' files on a test root: the type header the engine reads and the folders of
// programs and logs, and programs written into it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/cryptstream.h"
#include "objects/sm.h"
#include "support/testroot.h"

namespace gunsmtest {

inline void WriteSmFiles(qtest::TempRoot& root) {
  root.make("q7/ordwyndata/eheaders/x");
  root.make("q7/ordwyndata/eprograms/x");
  root.make("ordwynuser/log/x");
  std::ifstream in(std::string(QUENDLE_TEST_SOURCE_DIR) + "/data/ordwyndata/eheaders/core_statemachines_datatypes.h");
  std::ostringstream header;
  header << in.rdbuf();
  ASSERT_EQ(FsWriteCipherFile(SM_HEADER_PATH, header.str().data(), int(header.str().size())), 0);
}

inline void WriteProgram(const char* name, const char* text) {
  std::string path = std::string(SM_PROGRAM_DIR) + "/" + name + ".txt";
  ASSERT_EQ(FsWriteCipherFile(path.c_str(), text, int(strlen(text))), 0);
}

}  // namespace gunsmtest
