// The create word's request, as its option words leave it, and its two paths: the display path
// through ObjCreateDispRes and the plain path that builds the object here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cmdlang/resp_local.h"

enum {
  CREATE_NAME_SIZE = 128,
  CREATE_TEXT_SIZE = 64,     // names handed on: 63 characters
  CREATE_OBJ_NAME_SIZE = 32, // 31 characters
  CREATE_PROGRAM_SIZE = 32,
  CREATE_SHORT_NAME_SIZE = 8,  // str, mrk and func objects keep 7 characters
  CREATE_LIGHT_GROUP_MAX = 201,
  CREATE_LIGHT_GROUP_GLOBAL = -1,
};
// Result slots.
enum { CREATE_SLOT_OBJ = 2, CREATE_SLOT_SEQ = 3, CREATE_SLOT_VEL = 4, CREATE_SLOT_COLR = 5,
       CREATE_SLOT_ANI = 6, CREATE_SLOT_ID = 7 };
// .lb and .la: just before or just after the current mark.
enum { CREATE_AT_3DZ, CREATE_BEFORE_MARK, CREATE_AFTER_MARK };
// The last of .pxs, .pxd, .px3.
enum { CREATE_PHYS_NONE, CREATE_PHYS_STATIC, CREATE_PHYS_DYNAMIC, CREATE_PHYS_PARTS };
// The display flags create sets by name (the ".dc(" words), and the shadow geometry's.
enum : uint32_t {
  CREATE_DISPF_NAANI = 0x8,    // no automatic animation
  CREATE_DISPF_NACOL = 0x10,   // no automatic collision
  CREATE_DISPF_SHADOW_GEO = 0x20,
  CREATE_DISPF_BLEND = 0x40,
  CREATE_DISPF_NO_SHADOW_CAST = 0x100,
  CREATE_DISPF_NO_SHADOW_RECEIVE = 0x200,
};
constexpr float kCreateDensity = 100.0f;
enum { CREATE_PARTS_MODE = 3 };
constexpr float kCreatePartsValue = 50.0f;

struct CreateText {
  char text[CREATE_TEXT_SIZE];
  bool given;
};

struct CreateReq {
  char name[CREATE_NAME_SIZE];  // the name word, or the text of its string variable
  int type;                     // .f=: a resource type, 0 none
  bool groupMode;               // .f=dg
  int kind;                     // .t=: an object kind, 0 none
  CreateText objName, kan, seq, sk, shadow, shader, col, program, group, lod1, lod2;
  bool vel, velMs, ownAni, ani, colWanted;
  int atMark;                   // CREATE_AT_3DZ, CREATE_BEFORE_MARK, CREATE_AFTER_MARK
  Obj* regAnchor;               // .l=, .lb=, .la= and their k forms
  bool regAfter, regKids;
  int lightGroup;
  uint32_t dispFlags;           // .blend, .nsc, .nsr
  bool noKidsFirst, pp;
  uint16_t funcNumber;
  int phys;
};

int respCreatePlain(RespCtx* ctx, CreateReq* q);
// The physics the request asks for, on a display object.
void respCreatePhysics(const CreateReq& q, Obj* disp);
// The record size of a bare object of a kind (.t=); 0 for a kind this layer makes no bare record
// of.
size_t respObjKindSize(int kind);
