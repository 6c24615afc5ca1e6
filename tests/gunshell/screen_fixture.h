// The shell's screens' tests: the shell fixture with a text layer that records every text laid
// out (and where), a fresh audit store, and a scheduler on the test's own clocks.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "core/clock.h"
#include "core/proc.h"
#include "core/sys.h"
#include "gunshell/hiscore.h"
#include "gunshell/hud.h"
#include "gunshell/letters_text.h"
#include "objects/strgrp.h"
#include "render/font.h"
#include "hud_object.h"
#include "shell_fixture.h"

namespace shelltest {

// Where a text stands as a fraction of the shell's landscape screen, the units its pieces use
// (136.6 x 76.8 of "cam3"), and the alignment bits of its flags.
struct Text {
  std::string text;
  float x, y;
  uint32_t align;
  float scale;
};
inline std::vector<Text> gTexts;

inline int RecordText(const char* text, const char*, uint32_t flags, float scale, float, float x, float y,
                      ObjStr** out) {
  *out = nullptr;
  if (!text) return -4;
  gTexts.push_back({text, x / kGunScreenW, y / kGunScreenH, flags & FONT_H_MASK, scale});
  ObjStr* s = nullptr;
  if (ObjAllocT(&s, OBJ_STR, OBJA_KIDS) < 0) return -1;
  *out = s;
  return 0;
}

class ScreenTest : public ShellTest {
 protected:
  uint32_t time_ = 0;
  HUDData* hud = nullptr;
  static HUDData* MakeHud() { return MakeHudObject(); }
  void SetUp() override {
    ShellTest::SetUp();
    ObjHooks h = *ObjGetHooks();
    h.fontCreateTextEx = RecordText;
    ObjSetHooks(&h);
    gTexts.clear();
    std::filesystem::create_directories(root.path() + "/ordwynuser/aud");
    SysGetState()->audDir[0] = 0;
    AudSetDirList(nullptr);
    AudResetState();
    AudInit();
    AudLoadAllData();  // a first start: no files yet
    for (int l = 0; l < HS_LISTS; l++) ASSERT_EQ(HSClearList(l), 0);
    for (int p = 0; p < 2; p++) *GunPlayerRecord(p) = GunPlayerRec{};
    ProcInit();
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, reinterpret_cast<intptr_t>(&time_));
    SysSetFixedStep(16);
    hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    HudSetHold(0);
    HUDClearStats(-1);
  }
  void TearDown() override {
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, 0);
    ProcInit();
    SysSetFixedStep(0);
    AudResetState();
    ShellTest::TearDown();
  }
  static bool Shown(const std::string& text) {
    for (const Text& t : gTexts)
      if (t.text == text) return true;
    return false;
  }
  static const Text* Find(const std::string& text) {
    for (const Text& t : gTexts)
      if (t.text == text) return &t;
    return nullptr;
  }
  // Runs a process to its end in 16 ms steps (game and synthetic clock); the steps taken.
  int Run(const char* name, ProcEntryFn fn, int id, int limit = 100000,
          const std::function<void(int)>& each = nullptr) {
    Proc* p = nullptr;
    EXPECT_EQ(ProcCreate(&p, name, HS_PROC_STACK, HS_PROC_DATA, id, fn), 0);
    int k = 0;
    for (; k < limit && ProcFindById(id); k++) {
      if (each) each(k);
      time_ += 16;
      SysFrameTick();
      ProcSchedule();
      ProcFreeDead();
    }
    return k;
  }
};


}  // namespace shelltest
