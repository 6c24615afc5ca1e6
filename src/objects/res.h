// The resource record header as the object layer reads it: objects name their resources, take
// their find names from them and read a sequence resource's program. The command language owns
// resources and builds on this same header.
#pragma once
#include <cstdint>

#include "core/n2.h"

// Resource types the object layer looks at.
enum : uint8_t {
  RES_GROUP = 1,
  RES_D2 = 4,
  RES_CAMERA = 6,
  RES_KAN = 7,
  RES_SKELETON = 8,
  RES_D3 = 9,
  RES_SEQUENCE = 11,
  RES_LIGHT = 12,
  RES_COL = 14,
  RES_STATEMACHINE = 24,  // a state-machine class
  RES_PROGRAM = 25,       // state-machine program; data begins with the program's name text
  RES_SKW = 26,
  RES_VBO = 27,           // vertex buffers of a mesh of the same name in its group
  RES_SHADERPROGRAM = 22,
  RES_LOOKUP_HASH = 32,   // a group's table from resource type to a mesh's companion of that type
};

// Link flags (Res::lnk.flags).
enum : uint16_t {
  RESF_KIDS = 0x1,
  RESF_UNLOAD = 0x8,
  RESF_LEVEL = 0x30,
  RESF_KEEP = 0x80,  // stays when its level is unloaded
};

// Flags of the record allocation (ResAlloc, and the state machines' hook to it).
enum {
  RESA_KIDS = 0x1,         // child list head in front of the record
  RESA_NO_LINK = 0x2,      // not appended to the root list
  RESA_ZERO_HEADER = 0x4,  // zero only the header (and the child head), not the payload
  RESA_NO_REGISTER = 0x8,  // not entered into the lookup tables
};

struct Res {
  N2 lnk;              // type 2, sub = resource type; flags RESF_*
  uint16_t dataFlags;
  char tag[2];         // load tag
  char name[16];
  void* data;          // the payload
};
