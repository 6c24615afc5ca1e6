// String groups: grp objects at a marker of the world that hold text objects, each text placed
// by a velocity object of its own, so that one kill removes a whole screen of text. Four kinds
// by name: "StrGrp" (at "cam3"), "StrGrpF" (at "camf2"), "StrGrpTop" (at "lastMrk" after
// "mark(concam)") and the shared "StringGroup" groups found by name. Beside them: measuring a
// text in a named font and fitting a text to a width.
//
// Positions are in tenths of the 768 x 1366 portrait screen (x * 76.8, y * 136.6), except for
// the StringGroup operations with their scale flag clear. The texts are laid out by the font
// layer through the object hooks (fontCreateTextEx, fontMeasureText).
//
// A group handle is in/out: when given and holding a group, that group is used as it is;
// otherwise a new group is made and, when the handle is given, stored in it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "objects/obj.h"

constexpr float kStrGrpScaleX = 76.8f;
constexpr float kStrGrpScaleY = 136.6f;

enum {
  STRGRP_NAME_SIZE = 32,
  STRGRP_SUBNAME_SIZE = 8,
  STRGRP_MEASURE_BUFFER = 1024,  // "<f font>text" is measured only when it fits in this
  STRFIT_WORDS = 64,
  STRFIT_WORD_SIZE = 64,         // 63 characters and a terminator
};
enum : uint32_t { STRGRP_TEXT_CREATE = 0x1 };  // added to every layout's text flags

// ---- Groups ----------------------------------------------------------------------------------
// A "StrGrp" group (name when given) at "cam3", or at marker; when the sequence resource exists
// it is instantiated in the group. Null when the group cannot be allocated.
ObjGrp* StrGrpCreate(const char* name, const char* sequence);
ObjGrp* StrGrpCreateAt(const char* name, const char* sequence, const char* marker);
// Kills the first live grp object of that name in the world. 0.
int StrGrpKill(const char* name);

// ---- Attaching existing texts ------------------------------------------------------------------
// A text already in a list is unlinked from it first. Null for a null text or a non-object.
Obj* StrGrpAttachText(Obj* text, float x, float y, ObjGrp** group);
Obj* StrGrpFAttachText(Obj* text, float x, float y, ObjGrp** group);
Obj* StrGrpFAttachTextOnCam(Obj* text, float x, float y, ObjGrp** group, const char* marker);
Obj* StrGrpTopAttachText(Obj* text, float x, float y, ObjGrp** group);
Obj* StringGroupAttachText(Obj* text, int scaled, float x, float y, const char* groupName,
                           const char* marker, const char* subName, const char* program);

// ---- Creating texts into groups ----------------------------------------------------------------
// group must be a grp object (else null); the sequence, when found, is instantiated on the text.
ObjStr* StrGrpAddTextTo(const char* text, float x, float y, uint32_t flags, const char* subName,
                        const char* sequence, ObjGrp* group);
// The same laid out at a scale.
ObjStr* StrGrpAddTextScaledTo(const char* text, float x, float y, float scaleX, float scaleY, uint32_t flags,
                              const char* subName, const char* sequence, ObjGrp* group);
// The same into the first grp of that name that is neither inactive nor killed; null when none.
ObjStr* StrGrpFindAddText(const char* text, float x, float y, uint32_t flags, const char* subName,
                          const char* sequence, const char* groupName);
ObjStr* StrGrpAddText(const char* text, float x, float y, uint32_t flags, ObjGrp** group);
ObjStr* StrGrpAddTextScaled(const char* text, float x, float y, float scaleX, float scaleY,
                            uint32_t flags, ObjGrp** group);
ObjStr* StrGrpFAddText(const char* text, float x, float y, uint32_t flags, ObjGrp** group);
ObjStr* StrGrpFAddTextOnCam(const char* text, float x, float y, uint32_t flags, ObjGrp** group,
                            const char* marker);
ObjStr* StrGrpTopAddText(const char* text, float x, float y, uint32_t flags, ObjGrp** group);
// Into the shared group of that name (default "StringGroup", made at marker, default "cam3",
// when the root list has none); the program, when given and not empty, is started on the text
// and a text whose program cannot start is killed.
ObjStr* StringGroupAddText(const char* text, int scaled, float x, float y, float scaleX,
                           float scaleY, uint32_t flags, const char* groupName, const char* marker,
                           const char* subName, const char* program);

// ---- Measuring and fitting -----------------------------------------------------------------------
// Measures text at scale 1 in the font (null: the current one): the font layer's result.
int StrMeasureWithFont(const char* text, const char* font, float* outWidth, float* outHeight);
enum StrFitResult : int {
  STRFIT_UNCHANGED = 0,  // it fitted as it was
  STRFIT_CHANGED = 1,    // broken into lines, shortened or cut
  STRFIT_ERR_ARG = -1,   // a null buffer or a buffer length below 1
};
// Makes the text in buf (bufLen bytes) fit width: broken into at most lineLimit lines, or on one
// line (a limit below 2) its words shortened to initials ("J." or "J.,") one after another, then
// characters cut from the end. measureFlags are the text flags it is measured with.
int StrFitWidth(char* buf, int bufLen, const char* font, float width, int lineLimit,
                uint32_t measureFlags);
