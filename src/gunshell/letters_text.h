// The game's text calls over the engine's string groups: each passes its arguments through
// unchanged, so that the screens of the shell name one set of text calls.
#pragma once
#include <cstdint>

#include "objects/strgrp.h"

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
