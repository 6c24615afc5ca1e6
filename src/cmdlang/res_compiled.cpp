// The resource image compiled into the program ("compiled", tag "cm"): drawing routines, a box, a
// node marker, two small images, a 2-D camera, the game's script-function table, a shader
// definition and the renderer's init jump. Its payloads are native already (absolute data); each
// load copies the record headers and top-level payloads into one block that its group owns, so
// that two loads never share a list link or a texture name. Its routines come from a table that
// the renderer and the game fill; each is null until then.
#include <cstring>

#include "cmdlang/res_load.h"
#include "core/mem.h"
#include "core/sys.h"
#include "objects/obj.h"

namespace {

// ---- Routines -----------------------------------------------------------------------------------

ResRoutineFn gAxis, gQuads, gNub, gRcInit, gHudFunc;
// Bytes of the data block an object made from the routine's record carries after its header.
size_t gHudFuncBlock;

// The least script function: the game installs its own (ResSetScriptFunction).
int LeastScript(Obj*, RespCtx*) { return 0; }

constexpr ResFtEntry Sys(const char* name) {
  ResFtEntry e{};
  for (int i = 0; name[i] && i < RES_FT_NAME_SIZE - 1; i++) e.name[i] = name[i];
  e.fn = LeastScript;
  e.word = RES_FT_CONTEXT;
  return e;
}

ResFtEntry gSys[RES_SYS_FUNCTIONS] = {
    Sys("fcAtStart"), Sys("fcCounterSet"), Sys("fcCounterDecr"),
    Sys("fcArray"), Sys("fciMath"), Sys("fcScale"),
    Sys("fcScaleAxis"), Sys("fcRot"), Sys("fcBlend"),
    Sys("fcRandVel"), Sys("fcSmoke"), Sys("fcCredits"),
    Sys("fc3DText"), Sys("fcRandSnd"), Sys("fcRandSndVol"),
    Sys("fcRandNum"), Sys("fcCamShake"), Sys("fcKillSecondaries"),
    Sys("fcAniWait"), Sys("fcAniRand"), Sys("fcTapOutReset"),
    Sys("fcTapOut"), Sys("fcBrTallex"), Sys("fcPlaceObjRelativeToCamera"),
    Sys("fcFcpy"), Sys("fcSigStrength"), Sys("fcCreateLightRes"),
};

// The function tables the program made; "sys" is the first.
struct ProgramTable {
  const ResFtEntry* entries;
  int count;
};
ProgramTable gTables[RES_FT_TABLES_MAX] = {{gSys, RES_SYS_FUNCTIONS}};

struct NamedRoutine {
  const char* name;
  ResRoutineFn* slot;
  size_t* block;  // null: no data block
};
const NamedRoutine kRoutines[] = {{"axis", &gAxis, nullptr},
                                  {"quads", &gQuads, nullptr},
                                  {"nub", &gNub, nullptr},
                                  {"rcInit", &gRcInit, nullptr},
                                  {"HUDFunc", &gHudFunc, &gHudFuncBlock}};

// ---- Payloads -----------------------------------------------------------------------------------

const D1Data kBox = {{0x10000, 0, 0, 0, 0, 0, 0, 0, 0}};

// A small triangle at the origin, one unit across.
const float kNodePositions[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0};
const float kNodeTexCoords[] = {0, 0, 1, 0, 0.5f, 1};
D2Data NodeMesh() {
  D2Data d = {};
  d.triVertexCount = 3;
  d.boundRadius = 0.71f;
  d.place.scale[0] = d.place.scale[1] = d.place.scale[2] = 1;
  d.tri = {kNodePositions, nullptr, kNodeTexCoords, nullptr};
  return d;
}
const D2Data kNode = NodeMesh();

// An 8 x 8 RGB checker of 2-pixel squares, and a 2 x 2 RGBA image.
struct CheckerPixels {
  uint8_t rgb[8 * 8 * 3];
  CheckerPixels() {
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        memset(rgb + 3 * (8 * y + x), ((x / 2 + y / 2) % 2) ? 0xFF : 0x40, 3);
  }
};
const CheckerPixels kChecker;
const uint8_t k2x2[16] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};

enum : uint32_t { COMPILED_IMAGE_IDS = 0x7fff0000 };  // far from the ids content tools give
const ImageData kCheckerImg = {IMG_FORMAT_RGB, IMGF_MIPMAPS, 8, 8, COMPILED_IMAGE_IDS + 1, 0,
                               sizeof(kChecker.rgb), 0, kChecker.rgb};
const ImageData k2x2Img = {IMG_FORMAT_RGBA, 0, 2, 2, COMPILED_IMAGE_IDS + 2, 0, sizeof(k2x2), 0,
                           k2x2};

// The 2-D camera: orthographic over the portrait design screen in tenths (76.8 across, 136.6
// high: the units the 2-D screens place their pieces and texts in), x from the left edge and y
// up from the bottom, centred on the screen's middle. It stands 100 units in front of the screen
// plane and sees 300 deep: pieces raised towards it (up to z 99.9), the screen plane, and the
// glyphs of texts, which lie 100 behind their text's place, all draw. A roll of the display
// turns it with the screen.
const CamData kCam2d = {CAMDATA_ORTHO, {0, 0, 0}, {38.4f, 68.3f, 100.0f}, 0.8f, 76.8f, 0.1f, 300.0f, 0,
                        nullptr, 0};

const D4Data kShdef = {0, 0, {0, 0, 0, 0, 0, 0}, nullptr};

// ---- The image ----------------------------------------------------------------------------------

// One entry: a payload copied into the block (size bytes), or a routine as the data.
struct Entry {
  uint8_t type;
  const char* name;
  const void* payload;
  size_t size;
  ResRoutineFn* routine;
};

FtData SysTable() { return FtData{RES_SYS_FUNCTIONS, gSys}; }

struct Image {
  FtData sys = SysTable();
  Entry entries[13] = {
      {RES_F1, "axis", nullptr, 0, &gAxis},
      {RES_F1, "quads", nullptr, 0, &gQuads},
      {RES_F3, "nub", nullptr, 0, &gNub},
      {RES_F2, "HUDFunc", nullptr, 0, &gHudFunc},
      {RES_D1, "box", &kBox, sizeof(kBox), nullptr},
      {RES_D2, "node", &kNode, sizeof(kNode), nullptr},
      {RES_IMAGE, "checker-img", &kCheckerImg, sizeof(kCheckerImg), nullptr},
      {RES_IMAGE, "2x2-img", &k2x2Img, sizeof(k2x2Img), nullptr},
      {RES_CAMERA, "cam2d", &kCam2d, sizeof(kCam2d), nullptr},
      {RES_FUNCTABLE, "sys", &sys, sizeof(sys), nullptr},
      {RES_D4, "shdef", &kShdef, sizeof(kShdef), nullptr},
      {RES_JMP, "rcInit", nullptr, 0, &gRcInit},
      {0, nullptr, nullptr, 0, nullptr},  // the all-zero end
  };
};
const Image kImage;

constexpr size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }

size_t BlockSize() {
  size_t n = 0;
  for (const Entry* e = kImage.entries; e->type; e++) n += sizeof(Res) + Align8(e->size);
  return n;
}

// The fix-up of a compiled record, and its jump routine when it is one.
int FixupCompiled(Res* r) {
  if (ResFixupFn fn = ResGetFixupHook(r->lnk.sub)) {
    ResFixupCtx fc = {r, nullptr, 0, 0, 1};
    if (fn(&fc) < 0) return -1;
  }
  if (r->lnk.sub == RES_JMP && (r->dataFlags & RESD_ABSOLUTE) && r->data)
    reinterpret_cast<ResJumpFn>(r->data)(r);
  return 0;
}

}  // namespace

int ResSetCompiledRoutine(const char* name, ResRoutineFn fn) {
  if (!name) return -1;
  for (const NamedRoutine& r : kRoutines)
    if (strcmp(r.name, name) == 0) {
      *r.slot = fn;
      return 0;
    }
  return ResSetScriptFunction(name, reinterpret_cast<ResScriptFn>(fn));
}

int ResSetCompiledBlock(const char* name, size_t bytes) {
  if (!name) return -1;
  for (const NamedRoutine& r : kRoutines)
    if (r.block && strcmp(r.name, name) == 0) {
      *r.block = bytes;
      return 0;
    }
  return -1;
}

size_t ResCompiledBlockSize(const Res* record) {
  if (!record || !record->data) return 0;
  for (const NamedRoutine& r : kRoutines)
    if (r.block && record->data == reinterpret_cast<void*>(*r.slot) &&
        strncmp(record->name, r.name, sizeof record->name) == 0)
      return *r.block;
  return 0;
}

int ResSetScriptFunction(const char* name, ResScriptFn fn) {
  if (!name) return -1;
  for (ResFtEntry& e : gSys)
    if (strcmp(e.name, name) == 0) {
      e.fn = fn ? fn : LeastScript;
      return 0;
    }
  return -1;
}

int ResRegisterFuncTable(const ResFtEntry* entries, int count) {
  if (!entries || count < 0) return -1;
  for (ProgramTable& t : gTables)
    if (!t.entries || t.entries == entries) {
      t = {entries, count};
      return 0;
    }
  return -1;
}

void ResUnregisterFuncTable(const ResFtEntry* entries) {
  if (!entries || entries == gSys) return;
  for (ProgramTable& t : gTables)
    if (t.entries == entries) t = {nullptr, 0};
}

bool ResIsProgramFuncTable(const FtData* table) {
  if (!table || !table->entries) return false;
  for (const ProgramTable& t : gTables)
    if (t.entries && table->entries >= t.entries && table->count <= t.count &&
        table->entries + table->count <= t.entries + t.count)
      return true;
  return false;
}

int ResLoadCompiled(Res** out, const char* name) {
  if (out) *out = nullptr;
  ResTagState saved;
  ResGetTagState(&saved);
  ResTagState cm = {{'c', 'm'}, {saved.saved[0], saved.saved[1]}};
  ResSetTagState(&cm);
  Res* group = nullptr;
  int rc = ResAlloc(&group, RES_GROUP, sizeof(Res), RESA_KIDS, name);
  uint8_t* block = rc == 0 ? static_cast<uint8_t*>(MemAllocZero(BlockSize())) : nullptr;
  if (rc == 0 && !block) rc = Q7_ERR_NO_MEMORY;
  if (rc == 0) {
    group->data = block;
    group->dataFlags |= RESD_OWN_DATA;
    for (const Entry* e = kImage.entries; e->type; e++) {
      Res* r = reinterpret_cast<Res*>(block);
      block += sizeof(Res) + Align8(e->size);
      r->lnk.type = N2_RES;
      r->lnk.sub = e->type;
      r->lnk.flags = ObjGetNewFlags();
      r->dataFlags = RESD_ABSOLUTE | RESD_IN_BLOCK;
      memcpy(r->tag, "cm", 2);
      strncpy(r->name, e->name, sizeof(r->name) - 1);
      if (e->routine) {
        r->data = reinterpret_cast<void*>(*e->routine);
      } else {
        r->data = r + 1;
        memcpy(r->data, e->payload, e->size);
      }
      if (FixupCompiled(r) < 0) continue;  // not linked; its memory is the block's
      NodeListAppend(ResKids(group), &r->lnk);
    }
    ResRegister(group, 1);
    if (out) *out = group;
  }
  ResSetTagState(&saved);
  return rc;
}
