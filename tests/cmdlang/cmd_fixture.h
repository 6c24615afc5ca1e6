// A fresh command language per test: resource tree, variables, hooks, a temporary root, and a
// reader of the LOCKUP codes the run reported.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmdlang/cmdlang.h"
#include "core/mem.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "support/testroot.h"

namespace cmdtest {

class CmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = new qtest::TempRoot();
    ProcInit();
    ObjSetHooks(nullptr);
    ObjSetIdCounter(0);
    ObjSetCreateLevel(0);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(ResInit(), 0);
    ASSERT_EQ(ResTreeInit(0), 0);
    respVarsReset();
    respWordsReset();
    respSetHooks(nullptr);
  }
  void TearDown() override {
    ResTreeClose();
    ObjClose();
    ObjSetHooks(nullptr);
    ObjSetCreateLevel(0);
    respSetHooks(nullptr);
    delete root_;
  }

  // The codes of every "LOCKUP: n" line logged so far.
  std::vector<int> Lockups() const {
    std::vector<int> codes;
    std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
    for (size_t p = log.find("LOCKUP: "); p != std::string::npos; p = log.find("LOCKUP: ", p + 1))
      codes.push_back(atoi(log.c_str() + p + 8));
    return codes;
  }
  bool Locked(int code) const {
    for (int c : Lockups())
      if (c == code) return true;
    return false;
  }

  qtest::TempRoot* root_ = nullptr;
};

// A run with a message buffer, result and parameter blocks and an optional label table.
struct TextRun {
  Res res{};
  RespRunParams params{};
  char msg[128] = {};
  RespCell results[8];
  RespCell paramBlock[8];
  TextRun() {
    res.lnk.type = N2_RES;
    res.lnk.sub = RES_CMDPROG;
    res.dataFlags = RESD_COMMAND;
    res.data = &params;
    params.msg = msg;
    params.msgSize = sizeof(msg);
    RespBlockInit(results, 8);
    RespBlockInit(paramBlock, 8);
    params.results = results;
    params.params = paramBlock;
  }
  int operator()(const char* text) { return respRunText(&res, text); }
};

}  // namespace cmdtest
