// The game's text calls over the engine's string groups: each passes its arguments through
// unchanged, so that the screens of the shell name one set of text calls.
#pragma once
#include <cstdint>

#include "objects/strgrp.h"

// The shell's screens place their texts by fractions of the landscape screen their pieces stand
// on (136.6 x 76.8 units of "cam3"); the string groups take fractions of the portrait screen
// (x * kStrGrpScaleX, y * kStrGrpScaleY). These turn the one into the other, so that a text and a
// piece given the same point stand together.
constexpr float kGunScreenW = 136.6f, kGunScreenH = 76.8f;
constexpr float GameTextX(float x) { return x * kGunScreenW / kStrGrpScaleX; }
constexpr float GameTextY(float y) { return y * kGunScreenH / kStrGrpScaleY; }

ObjStr* GameTextAddOnCam(const char* text, float x, float y, uint32_t flags, ObjGrp** group,
                         const char* marker);
ObjStr* GameTextAddTop(const char* text, float x, float y, uint32_t flags, ObjGrp** group);
ObjStr* GameTextAddF(const char* text, float x, float y, uint32_t flags, ObjGrp** group);
ObjStr* GameTextAddNamed(const char* text, float x, float y, uint32_t flags, const char* subName,
                         const char* sequence, ObjGrp* group);
ObjStr* GameTextFindAdd(const char* text, float x, float y, uint32_t flags, const char* subName,
                        const char* sequence, const char* groupName);
ObjStr* GameTextAddScaled(const char* text, float x, float y, float scaleX, float scaleY,
                          uint32_t flags, ObjGrp** group);
ObjStr* GameTextAdd(const char* text, float x, float y, uint32_t flags, ObjGrp** group);
