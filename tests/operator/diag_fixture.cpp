/*
 * Builds a fresh operator-menu world for each test and records what the menus do to it. SetUp
 * installs plain functions as hooks; those carry no object, so everything they catch goes into the
 * one static record behind R(). A test drives the menus by posting key events and running the
 * input poll, then reads the record or the current page back. TearDown takes the hooks out and
 * resets the modules, so a later test does not inherit their state.
 */
#include "diag_fixture.h"

#include <filesystem>

#include "audits/audits.h"
#include "cabinet/inp.h"
#include "cmdlang/res_load.h"
#include "core/clock.h"
#include "cmdlang/resp.h"
#include "core/loc.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "render/font.h"
#include "render/res_fixup.h"

namespace diagtest {

namespace fs = std::filesystem;

Rec& R() {
  static Rec r;
  return r;
}

namespace {

int Play(const char* alias) {
  R().sounds.push_back(alias ? alias : "");
  return 0;
}
int Volume(int level) {
  R().volumes.push_back(level);
  return level;
}
void Stop() { R().stops++; }
void Trace(const char* text, int isKey, uint32_t colour, float x, float y, int align) {
  R().texts.push_back({text, isKey != 0, colour, x, y, align});
}
int Clock(int64_t* us) {
  *us = R().us;
  return 0;
}
int64_t Utc() { return R().utc; }

}  // namespace

void DiagTest::LinkData() const {
  fs::create_directories(root.path() + "/q7");
  fs::create_symlink(fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata", root.path() + "/q7/ordwyndata");
}

void DiagTest::SetUp() {
  setenv("TZ", "UTC", 1);
  tzset();
  // Replaced before the clock source is set, so the clock starts from the default time and not
  // from where an earlier test's AdvanceMs left it.
  R() = Rec{};
  LinkData();
  fs::create_directories(root.path() + "/ordwynuser/aud");
  SysClockSetSource(Clock);
  SysClockInit();
  ASSERT_EQ(localizationSelectRegion(0), 0);
  AudResetState();
  AudHooks ah{};
  ah.timeUtc = Utc;
  AudSetHooks(nullptr);
  AudSetHooks(&ah);
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  ASSERT_EQ(ObjWorldReset(0), 0);
  ASSERT_EQ(ResInit(), 0);
  ASSERT_EQ(ResTreeInit(0), 0);  // the tree's close frees what the test loads
  FontInit();  // no font of an earlier test's resources stays the wide-text font
  InpReset(0);
  DiagHooks h{};
  h.sndPlay = Play;
  h.sndSetVolume = Volume;
  h.sndStopAll = Stop;
  // Null clears the table first, because setting a table adds to the hooks already there; the
  // online fixture relies on that to keep these sound hooks.
  DiagSetHooks(nullptr);
  DiagSetHooks(&h);
  DiagSetTextTrace(Trace);
  DiagPagesReset();
  *DiagGetState() = DiagMenuState{};
}

void DiagTest::TearDown() {
  DiagClearInputCallbacks();
  *DiagGetState() = DiagMenuState{};
  DiagTestsReset();
  DiagInfoReset();
  DiagSetTextTrace(nullptr);
  DiagSetHooks(nullptr);
  DiagPagesReset();
  ObjWorldReset(0);
  ResTreeClose();
  AudSetHooks(nullptr);
  AudResetState();
  localizationSelectRegion(0);
  SysClockSetSource(nullptr);
  SysClockInit();
}

void DiagTest::MakeMenuObjects() {
  ResFixupInstall();
  ASSERT_EQ(ObjWorldSetup(), 0);
  ASSERT_EQ(respExecString("load(diag)"), 0);
  ObjSetMark("cam2");
  ASSERT_EQ(DiagMakeMenuObjects(), 0);
}

void DiagTest::Enter(int page) {
  DiagEnterPage(DiagPage(page));
  DiagInstallInputCallbacks();
}

// The first match wins, hidden and disabled items included, and no cue is played. Without a match
// the cursor stays where it was.
int DiagTest::Point(const char* label) {
  DiagMenuPage* p = Current();
  for (int i = 0; i < p->count; i++)
    if (std::string(p->items[i].label) == label) return p->cursor = i;
  return -1;
}

void DiagTest::Down(char c) {
  char text[2] = {c, 0};
  InpPostEvent(INP_EV_KEY_DOWN, text);
}
void DiagTest::Up(char c) {
  char text[2] = {c, 0};
  InpPostEvent(INP_EV_KEY_UP, text);
}
void DiagTest::Poll() { InpLoop(); }

void DiagTest::Key(char c) {
  Down(c);
  Up(c);
  Poll();
}

void DiagTest::Keys(const char* text) {
  for (const char* p = text; *p; p++) Key(*p);
}

// Only the texts start afresh; sounds, volumes and stops add up over the whole test. Clearing also
// ends the life of pointers that Drawn returned earlier.
void DiagTest::Draw() {
  R().texts.clear();
  DiagDrawPage();
}

std::vector<std::string> DiagTest::Shown() const {
  std::vector<std::string> out;
  DiagMenuPage* p = Current();
  for (int i = 0; i < p->count; i++)
    if (DiagItemShown(&p->items[i])) out.push_back(p->items[i].label);
  return out;
}

// The character before a matching end must be '>': "EXIT" finds "<t>EXIT" but neither "NOEXIT" nor
// "<t>EXIT</t>".
const Text* DiagTest::Drawn(const std::string& text) const {
  // A marked-up text matches by what follows its tags.
  for (const Text& t : R().texts)
    if (t.text == text || (t.text.size() > text.size() && t.text.compare(t.text.size() - text.size(), text.size(), text) == 0 &&
                           t.text[t.text.size() - text.size() - 1] == '>'))
      return &t;
  return nullptr;
}

int DiagTest::Count(const std::string& alias) const {
  int n = 0;
  for (const std::string& s : R().sounds) n += s == alias;
  return n;
}

}  // namespace diagtest
