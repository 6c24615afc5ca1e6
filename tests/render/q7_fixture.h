// Resource files in tests: a fresh resource tree with the renderer's fix-ups installed, files
// written by the resource tool's writer (from descriptions or built in code), loaded from memory
// or from the temporary data tree, and the LOCKUP codes the load reported.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdlang/cmdlang.h"
#include "core/proc.h"
#include "core/sys.h"
#include "objects/obj.h"
#include "q7write.h"
#include "render/render.h"
#include "render/res_fixup.h"
#include "support/testroot.h"

namespace q7test {

class Q7Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The bytes of a description; fails the test when it does not parse.
  std::vector<uint8_t> Bytes(const std::string& description);
  // Loads bytes as the file `name` through the queue: the load's status (NBLOAD_LOADED or
  // NBLOAD_FAILED), *error the request's error. The bytes are kept for the test's lifetime.
  int LoadBytes(const std::string& name, std::vector<uint8_t> bytes, int* error = nullptr);
  // Loads a description and returns the first group of its name (null when none).
  Res* Load(const std::string& name, const std::string& description);
  // Writes the bytes as hd_pc/<name>.q7 of the temporary data tree (or its language folder).
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes,
                 const std::string& folder = "");

  // The records of a group's child list in order.
  static std::vector<Res*> Kids(Res* group);
  static Res* Kid(Res* group, const char* name);

  std::vector<int> Lockups() const;
  bool Locked(int code) const;

  qtest::TempRoot* root_ = nullptr;
  std::vector<std::vector<uint8_t>> kept_;
  // Set before SetUp by a test that loads into its own GL window. Else a GL window an earlier
  // test of the binary left current is put aside, so that the loads run without GL (images keep
  // their pixels), and is current again after the test.
  bool withGl_ = false;

 private:
  void* glDisplay_ = nullptr;
  unsigned long glDrawable_ = 0;
  void* glContext_ = nullptr;
};

// Buffers without GL for the loads that follow: each upload gets the next name, a delete does
// nothing.
void InstallCountingBuffers();

// A record of the writer.
q7::Record Rec(uint8_t type, const std::string& name, q7::Blob payload);
q7::Record Group(const std::string& name);

}  // namespace q7test
