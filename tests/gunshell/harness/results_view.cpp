// The harness's "results" and "scores" views: the results screen's test pieces, fonts and
// sequences (tests/gunshell/data, written by results_gen.py) beside the HUD's, shown by the HUD's
// camera; the screens run as the game runs them, as processes of the scheduler on a fixed step.
//   results: player 1 plays a mission of fixed figures; player 2's side shows the join prompt,
//     which the coins of the simulated JAMMA board turn from INSERT to PRESS START; then the
//     results screen (shutters, panels, the count-up, stars and rank word, the join panel), the
//     ranking that enters player 1 into the lists, and the score table.
//   scores: the score table of the stored list (ten entries put in first when it is empty).
// What the screens drew is read back from the text objects themselves: each glyph's atlas
// rectangle looked up in the fonts, printed as "results: ..." and "scores: ..." lines.
#include "gunshell/harness/results_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "cabinet/cab.h"
#include "cabinet/inp.h"
#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "game/game.h"
#include "game/game_slots.h"
#include "gunshell/harness/shots_view.h"
#include "gunshell/hiscore.h"
#include "gunshell/hitfx.h"
#include "gunshell/hud.h"
#include "gunshell/join_prompt.h"
#include "gunshell/rackup.h"
#include "gunshell/weapons.h"
#include "jamma_sim.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "objects/util.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/render.h"

namespace gunharness {
namespace {

constexpr int kFrameMs = 40;
constexpr char kWeaponConf[] = "GUN_REPEAT_RATE_MS=40\nGUN_SHOTS_PER_RELOAD=30\n";
constexpr char kJoinCommand[] = "fc(HUDJoinCommand $1 msg 1 JOIN)";
constexpr int kParams = 4;  // the command's variable $1 and what it remembers
constexpr const char* kGroups[] = {"results", "rackup", "rackuppop", "rackupo", "rackupc", "thanks", "f3d"};
constexpr int kGroupCount = int(sizeof kGroups / sizeof kGroups[0]);
constexpr const char* kFonts[] = {"48grunge", "suig36", "suig72", "suig24", "ordwyn24"};
constexpr char kGameFontFile[] = "fntordwyn";
// The screens' process: room for the input wake callback's marks, as the game gives it.
constexpr int kScreenProcStack = 8192, kScreenProcData = 32, kScreenProcId = 4000;
enum { BYTES_HUD = 0, BYTES_HUD_FONTS, BYTES_FONTS, BYTES_FONTS72, BYTES_GROUPS };

// The script's frames: the prompt shows, the coins go in one at a time, the screen starts once the
// prompt says PRESS START.
enum { AT_PROMPT = 10, AT_COINS = 40, COIN_GAP = 6, AT_SCREEN_AFTER = 25 };

std::vector<uint8_t> gBytes[BYTES_GROUPS + kGroupCount];
RespCell gParams[kParams];
bool gScores;
uint32_t gClock;
int gFrame, gPaidAt = -1;
bool gInsertSeen, gStartSeen, gPanelSeen, gScreenStarted, gScreenDone, gTableDone;
int gTableResult = -1;

// ---- Reading back what was drawn ----------------------------------------------------------------

const FontGlyph* FindGlyph(const ObjGlyph& g, uint32_t texture) {
  for (const char* name : kFonts) {
    Res* r = FontFindByName(name, nullptr);
    const auto* f = r ? static_cast<const FontData*>(r->data) : nullptr;
    if (!f || !f->glyphs || f->texture != texture) continue;
    for (int k = 0; k < f->glyphCount; k++) {
      const FontGlyph& c = f->glyphs[k];
      if (c.texLeft == g.texLeft && c.texTop == g.texTop && c.texRight == g.texRight && c.texBottom == g.texBottom)
        return &c;
    }
  }
  return nullptr;
}

// The characters of a text as drawn; a gap of more than a fifth of the glyphs' height, or a new
// line, reads as one blank; a glyph of no loaded font reads as '?'.
std::string DrawnText(const ObjStr* s) {
  std::string out;
  constexpr float kGapOfHeight = 0.2f, kNewLineOfHeight = 0.5f;
  for (int i = 0; s->glyphs && i < s->used; i++) {
    const ObjGlyph& g = s->glyphs[i];
    const FontGlyph* c = FindGlyph(g, s->texture);
    const char ch = c ? char(c->code) : '?';
    if (i > 0 && !out.empty() && out.back() != ' ' && ch != ' ') {
      const ObjGlyph& p = s->glyphs[i - 1];
      const float h = std::fabs(g.yBottom - g.yTop);
      const bool newLine = std::fabs((g.yTop + g.lineDy) - (p.yTop + p.lineDy)) > kNewLineOfHeight * h;
      if (newLine || (g.x0 + g.lineDx) - (p.x1 + p.lineDx) > kGapOfHeight * h) out += ' ';
    }
    out += ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool Shadow(const ObjStr* s) {
  if (!s->glyphs || s->used == 0) return false;
  const float* c = s->glyphs[0].colour;
  return c[0] > 0.9f && c[1] < 0.2f && c[2] < 0.2f;  // the red shadows under the white texts
}

template <typename Fn>
void Walk(N2* first, const Fn& fn) {
  for (N2* n = first; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || (n->flags & OBJF_KILLED)) continue;
    fn(reinterpret_cast<Obj*>(n));
    if (ObjHasKids(n)) Walk(ObjKids(n)->next, fn);
  }
}

// The texts under an object other than the shadows, in their order, each as drawn.
std::vector<std::string> Texts(Obj* o) {
  std::vector<std::string> out;
  if (!o) return out;
  auto take = [&](Obj* x) {
    if (x->lnk.sub == OBJ_STR && !Shadow(reinterpret_cast<ObjStr*>(x))) {
      std::string t = DrawnText(reinterpret_cast<ObjStr*>(x));
      if (!t.empty()) out.push_back(t);
    }
  };
  take(o);
  if (ObjHasKids(&o->lnk)) Walk(ObjKids(o)->next, take);
  return out;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

std::string SlotText(int player, int slot) {
  uint32_t id = RackUp()->ids[player][slot];
  return Joined(Texts(id ? ObjFindById(id) : nullptr));
}

int CountDisplays(const char* name) {
  int n = 0;
  Walk(ObjGetWorld(), [&](Obj* o) {
    if (o->lnk.sub == OBJ_DISP && strcmp(reinterpret_cast<ObjHead*>(o)->name, name) == 0) n++;
  });
  return n;
}

// The table's rows ("hiscStr" groups), by their place, as "N text...".
std::vector<std::string> TableRows() {
  std::vector<std::pair<int, std::string>> rows;
  Walk(ObjGetWorld(), [&](Obj* o) {
    if (o->lnk.sub != OBJ_GRP || strcmp(reinterpret_cast<ObjHead*>(o)->name, "hiscStr") != 0) return;
    std::vector<std::string> t = Texts(o);
    if (!t.empty()) rows.emplace_back(atoi(t[0].c_str()), Joined(t));
  });
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> out;
  for (auto& r : rows) out.push_back(r.second);
  return out;
}

void Say(const std::string& line) { printf("%s: %s\n", gScores ? "scores" : "results", line.c_str()); }

// ---- The view -----------------------------------------------------------------------------------

bool LoadGroups() {
  static const char* kPaths[kGroupCount] = {QUENDLE_HARNESS_RESULTS_DATA "/results.q7d",
                                            QUENDLE_HARNESS_RESULTS_DATA "/rackup.q7d",
                                            QUENDLE_HARNESS_RESULTS_DATA "/rackuppop.q7d",
                                            QUENDLE_HARNESS_RESULTS_DATA "/rackupo.q7d",
                                            QUENDLE_HARNESS_RESULTS_DATA "/rackupc.q7d",
                                            QUENDLE_HARNESS_RESULTS_DATA "/thanks.q7d",
                                            QUENDLE_HARNESS_RESULTS_DATA "/f3d.q7d"};
  for (int i = 0; i < kGroupCount; i++)
    if (!LoadDescription(kPaths[i], kGroups[i], &gBytes[BYTES_GROUPS + i])) {
      fprintf(stderr, "gunharness: %s\n", kPaths[i]);
      return false;
    }
  return true;
}

// The pieces, fonts and sequences of the HUD and the screens, the world, the HUD's camera and object.
const char* SetUp() {
  // The stored lists, adjustments and credits, as the game's start loads them (a fresh root has
  // no managed adjustments' file yet, which the start lets pass).
  if (!AudIsLoaded()) AudLoadAllData();
  if (ResStartup() < 0) return "the compiled image, the programs and the shaders";
  if (!LoadDescription(QUENDLE_HARNESS_HUD_DATA, "hud", &gBytes[BYTES_HUD])) return "the HUD's pieces";
  if (!LoadGroups()) return "the results screens' pieces";
  if (!HudLoadFonts(QUENDLE_HARNESS_HUD_FONTS, "hudfonts", &gBytes[BYTES_HUD_FONTS]) ||
      !HudLoadFonts(QUENDLE_HARNESS_RESULTS_FONTS "/resultfonts.q7", "resultfonts", &gBytes[BYTES_FONTS]) ||
      !HudLoadFonts(QUENDLE_HARNESS_RESULTS_FONTS "/resultfonts72.q7", "resultfonts72", &gBytes[BYTES_FONTS72]))
    return "the fonts";
  // The money's face is the game's own ("<internal name>24"), from the data tree.
  if (ResLoad(kGameFontFile) != 0) return "the game's face";
  if (!HudLoadSequences(QUENDLE_HARNESS_HUD_SEQS) || !HudLoadSequences(QUENDLE_HARNESS_RESULTS_SEQS))
    return "the sequences";
  if (ObjWorldSetup() < 0) return "the world";
  if (!HudAddCamera()) return "the HUD's camera";
  if (!LoadWeaponSettings(kWeaponConf)) return "the weapons";
  if (!HudMake()) return "the HUD object";
  // The shell's script table into the tree, as the game's weapon settings put it there.
  if (GunRegisterScriptTable() < 0) return "the shell's script table";
  // Every font's texture resolved now, so that a text's glyphs can be told by font.
  for (const char* name : kFonts) {
    Res* r = FontFindByName(name, nullptr);
    if (!r || !r->data || FontResolveTexture(static_cast<FontData*>(r->data)) < 0) return "a font's texture";
  }
  return nullptr;
}

// Player 1's mission: its figures in the game's record, as the mission's end leaves them.
bool JoinPlayer1() {
  if (GamePlayerJoin(0) != 0) return false;
  GamePlayerSlotRec* s = GamePlayerSlot(0);
  if (!s) return false;
  s->score = kResultScore;
  s->kills = kResultKills;
  s->bestStreak = kResultStreak;
  s->streakBonus = kResultStreakBonus;
  s->shotStats[GAME_SHOTS_FIRED] = kResultShots;
  s->hits = kResultHits;
  snprintf(s->name1, sizeof s->name1, "%s", kResultName);
  snprintf(s->name2, sizeof s->name2, "%s", kResultSecond);
  return true;
}

void ScreenEntry(Proc* self) {
  RackUpProc(self);
  gScreenDone = true;
  gTableResult = HSTableProc(self, HS_LIST_SCORES);
  gTableDone = true;
  for (;;) ProcControl(self, PROC_OP_SLEEP, 1);  // the table stays
}

void TableEntry(Proc* self) {
  gTableResult = HSTableProc(self, HS_LIST_SCORES);
  gTableDone = true;
  for (;;) ProcControl(self, PROC_OP_SLEEP, 1);
}

bool StartProc(const char* name, ProcEntryFn fn) {
  Proc* p = nullptr;
  return ProcCreate(&p, name, kScreenProcStack, kScreenProcData, kScreenProcId, fn) == 0 && p;
}

int32_t Credits() { return AudCoinWord(AUD_COIN_COINS_IN); }

void Prompt() {
  respExecStringEx(nullptr, nullptr, gParams, kJoinCommand, nullptr);
  HUDData* d = HUDGetData();
  int32_t id = d ? *HUDFields(d, 1).joinPrompt : 0;
  std::string text = Joined(Texts(id ? ObjFindById(uint32_t(id)) : nullptr));
  if (gFrame >= AT_PROMPT && !gInsertSeen && text.rfind("INSERT", 0) == 0) {
    gInsertSeen = true;
    Say("prompt " + text);
  }
  if (!gStartSeen && text.rfind("PRESS START", 0) == 0) {
    gStartSeen = true;
    gPaidAt = gFrame;
    Say("prompt " + text + " (credits " + std::to_string(Credits()) + ")");
  }
}

// The count-up has begun over the closed shutters: player 1's first label is up.
void CountUp() {
  static bool seen;
  if (seen || !gScreenStarted || !RackUp()->ids[0][RACKUP_SLOT_LABEL] || !ObjFindDispByName("omrR_Shutter01")) return;
  seen = true;
  Say("count-up over the shutters");
}

void Panel() {
  if (gPanelSeen || !gScreenStarted || !ObjFindDispByName("R_Shutter01") || !ObjFindDispByName("l_*")) return;
  gPanelSeen = true;
  std::string line = "panel";
  for (int row = 0; row < 3; row++)
    line += " " + SlotText(0, RACKUP_SLOT_LABEL + row) + " " + SlotText(0, RACKUP_SLOT_VALUE + row);
  line += " TOTAL " + SlotText(0, RACKUP_SLOT_TOTAL);
  Say(line);
  static const char* kRanks[] = {"l_pitiful", "l_decent", "l_fearless", "l_warrior", "l_elite"};
  std::string rank = "none";
  for (const char* r : kRanks)
    if (CountDisplays(r) > 0) rank = r;
  Say("stars " + std::to_string(CountDisplays("s_star1") + CountDisplays("g_star1")) + " rank " + rank);
  Say("join " + SlotText(1, RACKUP_SLOT_JOIN + 1));
}

void Table() {
  if (!gTableDone) return;
  gTableDone = false;
  for (const std::string& row : TableRows()) Say("table " + row);
  Say("table shown (" + std::to_string(gTableResult) + ")");
}

void Script() {
  if (gScores) return Table();
  Prompt();
  if (gFrame >= AT_COINS && gPaidAt < 0 && (gFrame - AT_COINS) % COIN_GAP == 0) JamSimKey(HarnessBoard(), '1');
  if (gPaidAt >= 0 && !gScreenStarted && gFrame >= gPaidAt + AT_SCREEN_AFTER) {
    // The mission's end: the results screen asks for the ranking and the thanks card.
    HudSetHold(int(RACKUP_HOLD_RESULTS | RACKUP_HOLD_THANKS));
    RackUpSetHooks(nullptr);  // no initials entry: the names are the record's
    gScreenStarted = StartProc("RackUpProc", ScreenEntry);
    if (gScreenStarted) Say("screen started");
  }
  CountUp();
  Panel();
  if (gScreenDone) {
    gScreenDone = false;
    HSEntry e{};
    HSGetEntry(HS_LIST_SCORES, 0, &e);
    Say("screen ended, first score " + std::to_string(e.value) + " " + e.name + " " + e.second);
  }
  Table();
}

bool Begin(bool scores) {
  gScores = scores;
  RespBlockInit(gParams, kParams);
  const char* failed = SetUp();
  if (!failed && !scores && !JoinPlayer1()) failed = "player 1's join";
  // The coins and start buttons reach the game's handlers, as at the game's return to its start.
  if (!failed) GameInstallSwitchCallbacks();
  if (failed) {
    fprintf(stderr, "gunharness: could not set up %s\n", failed);
    return false;
  }
  ProcControl(nullptr, PROC_OP_SET_TIMEBASE, intptr_t(&gClock));
  VidSetDisplayFlags(VidGetDisplayFlags() | GAME_DISPLAY_BITS | VID_DISPLAY_OBJECTS);
  return true;
}

// Ten entries, best first, for a list that holds no more than its first (a fresh store's one):
// one name holds markup, which the table shows as plain text.
void FillScores() {
  HSEntry second{};
  if (HSGetEntry(HS_LIST_SCORES, 1, &second) != 0 || second.value != 0) return;
  for (int i = 0; i < HS_ENTRIES; i++) {
    HSEntry e{};
    e.value = kFilledTop - kFilledStep * i;
    snprintf(e.name, sizeof e.name, "%s", i == kWideRow ? kWideName : kFilledNames[i]);
    if (i == kWideRow) snprintf(e.second, sizeof e.second, "%s", kWideSecond);
    else snprintf(e.second, sizeof e.second, "P%d", i + 1);
    e.second_value = kFilledAccuracy - kFilledAccuracyStep * i;
    e.third_value = kFilledKills - kFilledKillsStep * i;
    HSPutEntry(HS_LIST_SCORES, i, e);
  }
  AudSaveBlock(AUD_BLK_HISCORES);
}

}  // namespace

bool ResultsStart() { return Begin(false); }

bool ScoresStart() {
  if (!Begin(true)) return false;
  FillScores();
  return StartProc("HSTableProc", TableEntry);
}

void ResultsFrame() {
  gFrame++;
  gClock += kFrameMs;
  ObjSetFrameClock(kFrameMs, gClock);
  InpLoop();
  GunUpdateFireTimers();
  CabLoop();
  ProcSchedule();
  Script();
  ObjExecAll();
  DrawFrame();
  InpEndFrame();
  ObjPreFrame();
  ObjSweep();
}

}  // namespace gunharness
