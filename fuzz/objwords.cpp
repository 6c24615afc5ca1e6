// Any bytes as the argument text of create, cam, ban or obj (the first byte chooses the word) over
// a small world: the camera, light groups and markers, a display object with an animation, a
// transform and a sequence, and geometry, camera, group and sequence resources. Registers and
// parameters hold the objects, so "$" references reach them, and "0x" literals name live and dead
// addresses alike. No crash, no read past the text, no leak; the world is made afresh each time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cmdlang/cmdlang.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "fuzz_support.h"

namespace {

const int kWords[] = {RW_CREATE, RW_CAM, RW_BAN, RW_OBJ};

D2Data gD2;
D3Data gD3;
CamData gLens;
LightData gLight;

bool Setup() {
  fuzzsup::PrivateRoot("objwords");
  fuzzsup::QuietLog();
  ProcInit();
  ObjWorldReset(0);
  ResInit();
  ResTreeInit(0);
  gD2.optionText = "shader=shader2 uvxv=1 uvrows=2 uvcols=2 uvframes=0-3";
  gD3.optionText = "lgroup=3";
  return true;
}

Res* Make(int type, const char* name, void* data, int flags = 0) {
  Res* r = nullptr;
  if (ResAlloc(&r, type, sizeof(Res), flags, name) < 0) return nullptr;
  r->data = data;
  return r;
}

template <typename T>
T* Kid(Obj* parent, int kind) {
  T* o = nullptr;
  if (ObjAllocT(&o, kind, OBJA_UNLINKED) < 0) return nullptr;
  NodeListAppend(ObjKids(parent), reinterpret_cast<N2*>(o));
  return o;
}

// The world and the tree every input starts from; the cells that reach its objects.
void World(RespCell* params) {
  ObjWorldReset(0);
  ObjWorldSetup();
  ResTreeInit(0);
  Make(RES_SHADERPROGRAM, "shader1", &gLens);
  Make(RES_D2, "hero", &gD2);
  Make(RES_D3, "mesh", &gD3);
  Make(RES_CAMERA, "fly", &gLens);
  Make(RES_LIGHT, "lamp", &gLight);
  Make(RES_GROUP, "walk", nullptr, RESA_KIDS);
  Make(RES_F1, "fn", nullptr);
  respExecString("seq intro( alloc(1) frame(0) hold(1) )");
  ObjDisp* d = nullptr;
  if (ObjAllocT(&d, OBJ_DISP, OBJA_ROOT | OBJA_KIDS) < 0) return;
  d->h.res = ResFind(nullptr, "hero", RES_D2, nullptr);
  ObjAniRes* ani = Kid<ObjAniRes>(&d->h.o, OBJ_ANI);
  ObjVel* vel = Kid<ObjVel>(&d->h.o, OBJ_VEL);
  params[2] = reinterpret_cast<RespCell>(d);
  params[3] = reinterpret_cast<RespCell>(ani);
  params[4] = reinterpret_cast<RespCell>(vel);
  params[5] = reinterpret_cast<RespCell>(ObjFindFirstCam());
  params[6] = RespCell(d->h.o.oid);
  *respRegister(0) = reinterpret_cast<RespCell>(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  if (size < 1 || size > 2000) return 0;
  // The argument text in a block of its own, so that a read past its end is seen.
  auto* text = static_cast<char*>(malloc(size));
  memcpy(text, data + 1, size - 1);
  text[size - 1] = 0;
  RespCell results[8], params[8];
  RespBlockInit(results, 2 + (data[0] >> 2) % 7);
  RespBlockInit(params, 8);
  World(params);
  char msg[64] = {};
  RespCtx ctx{};
  ctx.pos = text;
  ctx.owner = reinterpret_cast<Obj*>(params[2]);
  ctx.msg = msg;
  ctx.msgSize = sizeof(msg);
  ctx.results = results;
  ctx.params = params;
  RespHandler h = respGetHandler(kWords[data[0] % 4]);
  if (h) h(&ctx, nullptr);
  if (ctx.pos < text || ctx.pos > text + size - 1) abort();
  free(text);
  respVarsReset();
  return 0;
}
