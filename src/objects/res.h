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
  RES_SKW = 26,
};

struct Res {
  N2 lnk;              // type 2, sub = resource type; flags bit 0x1: child list in front
  uint16_t dataFlags;
  char tag[2];         // load tag
  char name[16];
  void* data;          // the payload
};
