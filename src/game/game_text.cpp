// Texts and display objects of the game screens.
#include "game/game_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/play_objects.h"
#include "objects/dispres.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "render/font.h"

namespace {

enum : uint32_t { kShadow = 0x111111, kYellow = 0xffff00, kWhite = 0xffffff };
// Display options of the screen pieces: blended, no fog, no shadows; the 3-D blocks unblended.
enum : uint32_t { kScreenOptions = 960, kBlockOptions = 896 };
// Without the bonus faces the digits keep a pitch of their own.
constexpr float kDigitPitch = 17.0f, kNarrow = 0.85f, kNarrowAbove = 1.1f, kShadowShift = 0.5f;
constexpr const char* kBonusFaces[] = {"numbonusb96", "numbonusf96"};

GameScreenTrace gTrace;

void Insert(Obj* o, const char* marker) {
  if (Obj* m = marker ? ObjFindMark(marker) : nullptr) {
    NodeListRemove(&o->lnk);
    NodeListInsertAfter(&m->lnk, &o->lnk);
  }
}

int Digits(int n) {
  int d = 1;
  for (unsigned v = unsigned(n < 0 ? -n : n); v >= 10; v /= 10) d++;
  return d;
}

}  // namespace

void GameScreenSetTrace(const GameScreenTrace* t) { gTrace = t ? *t : GameScreenTrace{}; }
const GameScreenTrace* GameScreenGetTrace() { return &gTrace; }

void GameTextTraced(const char* key, const GameTextAt& at) {
  if (gTrace.text) gTrace.text(key, at);
}

void GameTextPlace(ObjStr* s, const GameTextAt& at) {
  if (at.group) snprintf(s->h.name, sizeof s->h.name, "%s", at.group);
  Insert(&s->h.o, at.marker);
  if (at.program) GameRunSecondProgram(&s->h.o, at.program);
}

ObjStr* GameTextMarkup(const GameTextAt& at, float ux, float uy, const char* markup) {
  ObjStr* s = nullptr;
  if (FontCreateTextEx(markup, nullptr, FONT_CREATE | FONT_H_CENTRE, at.sx, at.sy, ux, uy, &s) < 0 || !s)
    return nullptr;
  // The narrow layout reads the place only for its fit: the glyphs are laid out about the
  // origin, so the text is moved to its place (a wide text is laid out there already).
  FontMoveText(&s->h.o, ux, uy);
  GameTextPlace(s, at);
  return s;
}

ObjStr* GameTextMarkupAt(const GameTextAt& at, const char* markup) {
  return GameTextMarkup(at, at.x * GAME_SCREEN_W, at.y * GAME_SCREEN_H, markup);
}

void GameTextKillGroup(const char* group) {
  if (gTrace.kill) gTrace.kill(group);
  ObjKillAllByName(group, OBJ_STR);
}

uint32_t GameDispAt(const char* name, const char* res, const char* program, const char* marker,
                    float ux, float uy, const char* shader, float uz) {
  if (gTrace.object) gTrace.object(name, program, ux, uy);
  ObjDisp* d = nullptr;
  uint32_t id = 0;
  // Linked right after the marker, so that it draws through the camera the marker follows:
  // without an anchor the object would land in the world before "3dz".
  Obj* m = marker ? ObjFindMark(marker) : nullptr;
  if (m) ObjSetMarkObj(m);
  uint32_t options = shader && strcmp(shader, "shader0") == 0 ? kScreenOptions : kBlockOptions;
  ObjVel* vel = nullptr;
  ObjCreateDispRes(DISPRES_GEOMETRY, name, res ? res : name, nullptr, options, 0, m ? &m->lnk : nullptr,
                   1, shader, 0, 0, 0, 0, 0, nullptr, program, nullptr, 1, &d, nullptr, &vel, nullptr, nullptr,
                   &id);
  if (!d) return 0;
  if (vel) {
    vel->translation[0] = ux;
    vel->translation[1] = uy;
    vel->translation[2] = uz;
  }
  return id;
}

void GameDispKill(const char* name) {
  if (gTrace.kill) gTrace.kill(name);
  ObjKillAllByName(name, OBJ_DISP);
}

// The widest digit advance of the bonus faces at scale 1; 0 while neither is loaded.
float BonusDigitAdvance() {
  float widest = 0;
  for (const char* face : kBonusFaces) {
    Res* r = FontFindByName(face, nullptr);
    const auto* f = r ? static_cast<const FontData*>(r->data) : nullptr;
    if (!f || !f->glyphs || !f->glyphCount) continue;
    for (int d = '0'; d <= '9'; d++) widest = std::max(widest, FontAdvance(FontGlyphFor(f, d), 1.0f));
  }
  return widest;
}

float GameBigNumberPitch(int digits, float scale) {
  // The digits stand as the face sets them in a number: spaced wider they read as single digits.
  if (float advance = BonusDigitAdvance(); advance > 0) return advance * scale;
  float pitch = kDigitPitch * scale;
  return digits == 4 && scale > kNarrowAbove ? pitch * kNarrow : pitch;
}

void GameShowBigNumber(int n, float yFrac, float scale, const char* group, const char* program) {
  int count = Digits(n);
  float pitch = GameBigNumberPitch(count, scale);
  float y = yFrac * GAME_SCREEN_H;
  float right = GAME_SCREEN_W * 0.5f + pitch * float(count - 1) * 0.5f;
  GameTextAt at{group, 0, yFrac, scale, scale, program};
  unsigned v = unsigned(n < 0 ? -n : n);
  for (int i = 0; i < count; i++, v /= 10) {
    int d = int(v % 10);
    float x = right - pitch * float(i);
    char text[64];
    snprintf(text, sizeof text, "<f numbonusb96><c %d>%d", int(kShadow), d);
    GameTextMarkup(at, x + kShadowShift, y - kShadowShift, text);
    snprintf(text, sizeof text, "<f numbonusb96><c %d>%d", int(kYellow), d);
    GameTextMarkup(at, x, y, text);
    snprintf(text, sizeof text, "<f numbonusf96><c %d>%d", int(kWhite), d);
    GameTextMarkup(at, x, y, text);
  }
  if (gTrace.text) gTrace.text("BIG_NUMBER", at);
}

void GameShowDigits(int n, float yFrac, float sx, float sy, const char* group,
                    const char* shadowProgram, const char* faceProgram) {
  char text[64];
  GameTextAt at{group, 0.51f, yFrac - 0.005f, sx, sy, shadowProgram};
  snprintf(text, sizeof text, "<f numbonusb96><c 0x%x>%i", kShadow, n);
  GameTextMarkupAt(at, text);
  at.x = 0.5f, at.y = yFrac, at.program = faceProgram;
  snprintf(text, sizeof text, "<f numbonusb96><c 0x%x>%i", kYellow, n);
  GameTextMarkupAt(at, text);
  snprintf(text, sizeof text, "<f numbonusf96><c 0x%x>%i", kWhite, n);
  GameTextMarkupAt(at, text);
  if (gTrace.text) gTrace.text("DIGITS", at);
}
