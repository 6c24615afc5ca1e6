// The game screens' texts and display objects: localized keys in named text groups at screen
// fractions under a standing marker, display objects in screen units, and the big number.
#pragma once
#include <cstdint>

#include "render/font.h"

struct Obj;
struct ObjStr;

constexpr float GAME_SCREEN_W = 76.8f;   // the portrait screen in tenths
constexpr float GAME_SCREEN_H = 136.6f;
enum : uint32_t { GAME_TEXT_WHITE = 0xFFFFFFFF, GAME_TEXT_SIZE = 8 };

struct GameTextAt {
  const char* group;
  float x, y;            // screen fractions
  float sx = 1.0f, sy = 1.0f;
  const char* program = nullptr;
  const char* marker = "camf2";
};

// What the screens made, for whoever watches (the tests): a text by key, a display object by
// name, a group killed. Null: nobody.
struct GameScreenTrace {
  void (*text)(const char* key, const GameTextAt& at);
  void (*object)(const char* name, const char* program, float x, float y);
  void (*kill)(const char* group);
};
void GameScreenSetTrace(const GameScreenTrace* trace);
const GameScreenTrace* GameScreenGetTrace();

// Names the text by the group, puts it after the marker and starts the program on it.
void GameTextPlace(ObjStr* s, const GameTextAt& at);
void GameTextTraced(const char* key, const GameTextAt& at);

template <class... A>
ObjStr* GameTextKey(const GameTextAt& at, const char* key, A... args) {
  GameTextTraced(key, at);
  ObjStr* s = nullptr;
  if (FontPrintLocalized(GAME_TEXT_WHITE, key, FONT_CREATE | FONT_H_CENTRE, at.sx, at.sy,
                         at.x * GAME_SCREEN_W, at.y * GAME_SCREEN_H, &s, args...) < 0 || !s)
    return nullptr;
  GameTextPlace(s, at);
  return s;
}
// A marked-up text (no translation) in screen units.
ObjStr* GameTextMarkup(const GameTextAt& at, float ux, float uy, const char* markup);
// The same at the place's own screen fractions (at.x, at.y).
ObjStr* GameTextMarkupAt(const GameTextAt& at, const char* markup);
void GameTextKillGroup(const char* group);

// A display object from the resource of its name (or res), shader "shader0", at (ux, uy, uz) in
// screen units, linked right after the marker (so drawn through the camera before it); its id,
// or 0.
uint32_t GameDispAt(const char* name, const char* res, const char* program, const char* marker,
                    float ux, float uy, const char* shader = "shader0", float uz = 0.0f);
void GameDispKill(const char* name);

// The big number: digits from the right, three layers each, centred on the screen; the pitch in
// screen units: the bonus faces' digit advance at the scale (17 units, 0.85 of it for four digits
// above scale 1.1, while the faces are not loaded).
float GameBigNumberPitch(int digits, float scale);
void GameShowBigNumber(int n, float yFrac, float scale, const char* group, const char* program);
// Simple digits of n: a shadow and two faces at y.
void GameShowDigits(int n, float yFrac, float sx, float sy, const char* group,
                    const char* shadowProgram, const char* faceProgram);
