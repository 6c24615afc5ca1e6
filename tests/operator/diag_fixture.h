// The operator menus over the built data tree's texts and a fresh audit store: recording sound
// and text hooks, an injected millisecond clock, the keyboard's keys posted as the window posts
// them and the input poll that calls the menu's switch callbacks.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "operator/diag_local.h"
#include "operator/operator.h"
#include "support/testroot.h"

namespace diagtest {

struct Text {
  std::string text;
  bool key;
  uint32_t colour;
  float x, y;
  int align;
};

struct Rec {
  std::vector<std::string> sounds;  // aliases played, in order
  std::vector<int> volumes;         // levels set
  int stops = 0;
  std::vector<Text> texts;
  int64_t utc = 1767225600;  // the audits' clock: 2026-01-01 00:00:00 UTC
  int64_t us = 1000000;      // the millisecond clock's source, in microseconds
};
Rec& R();

class DiagTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override;
  void TearDown() override;

  DiagMenuPage* Current() const { return DiagGetState()->current; }
  DiagMenuItem* Cursor() const { return &Current()->items[Current()->cursor]; }
  void Enter(int page);
  // The cursor on the item of that label (its index, -1 when the page has none).
  int Point(const char* label);
  // A key tapped: down and up inside one frame, then the frame's input poll.
  void Key(char c);
  void Keys(const char* text);
  void Down(char c);
  void Up(char c);
  void Poll();
  // One page draw with the texts of the frame recorded afresh.
  void Draw();
  // The labels of the shown items, in order (after a draw).
  std::vector<std::string> Shown() const;
  // The text of this frame with that key or text (a marked-up text by what follows its tags).
  const Text* Drawn(const std::string& text) const;
  int Count(const std::string& alias) const;
  // The built data tree is the root's read-only part (its texts and resources).
  void LinkData() const;
  void AdvanceMs(int ms) { R().us += int64_t(ms) * 1000; }
  // The world the menus' four objects run in ("diag" loaded, the mark "cam2"), and the objects;
  // gtest assertions, so a caller checks HasFatalFailure.
  void MakeMenuObjects();
};

}  // namespace diagtest
