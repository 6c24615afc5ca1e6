// The gun shell's script table "gun": ObjBelowGround, which tells a program whether its object
// has come down to the ground, the 3-D letters' mover and circle flight, the HUD's lock bar and
// tug-of-war step, and the join prompts' refresh.
#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "game/game_script.h"
#include "gunshell/hitfx.h"
#include "gunshell/join_prompt.h"
#include "gunshell/letters.h"
#include "gunshell/hud.h"
#include "objects/util.h"

namespace {

enum { BELOW_TOKEN = GAME_SC_TOKEN, BELOW_ARG_ERROR = -1 };

ResFtEntry kGunTable[] = {
    {"ObjBelowGround", ObjBelowGround, RES_FT_CONTEXT, nullptr, nullptr},
    {"Letter3DMoveToSlot", Letter3DMoveToSlot, RES_FT_CONTEXT, nullptr, nullptr},
    {"Letter3DCircleInit", Letter3DCircleInit, RES_FT_CONTEXT, nullptr, nullptr},
    {"Letter3DCircleStep", Letter3DCircleStep, RES_FT_CONTEXT, nullptr, nullptr},
    {"HUDLockBar", HUDLockBar, RES_FT_CONTEXT, nullptr, nullptr},
    {"HUDTugUpdate", HUDTugUpdate, RES_FT_CONTEXT, nullptr, nullptr},
    {"HUDJoinCommand", HUDJoinCommand, RES_FT_CONTEXT, nullptr, nullptr},
};
FtData gGunTable = {uint16_t(sizeof kGunTable / sizeof kGunTable[0]), kGunTable};

}  // namespace

int ObjBelowGround(Obj* object, RespCtx* ctx) {
  char token[BELOW_TOKEN + 1] = {};
  if (!ctx || GameScArg(ctx, 's', BELOW_TOKEN + 1, token) < 0 || !token[0]) return BELOW_ARG_ERROR;
  RespCell* cells = nullptr;
  int count = GameScParams(ctx, &cells);
  if (token[0] != '$' || count <= 0 || !cells) return 0;
  int index = GameScIndex(token, false);
  if (index < 0 || index >= count) return 0;
  Obj* seq = object ? ObjFindKid(object, OBJ_SEQ) : nullptr;
  auto* vel = seq ? reinterpret_cast<ObjVel*>(ObjSeqGetOwnerVel(seq)) : nullptr;
  if (!vel && object) vel = reinterpret_cast<ObjVel*>(ObjFindVel(object));
  cells[index] = !vel || vel->translation[1] <= 0 ? 1 : 0;
  return 0;
}

int GunRegisterScriptTable() {
  if (ResRegisterFuncTable(kGunTable, gGunTable.count) < 0) return -1;
  if (ResFind(nullptr, "gun", RES_FUNCTABLE, nullptr)) return 0;
  Res* r = nullptr;
  if (ResAlloc(&r, RES_FUNCTABLE, sizeof(Res), 0, "gun") < 0 || !r) return -1;
  r->data = &gGunTable;
  return 0;
}
