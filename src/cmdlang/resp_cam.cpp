// The cam word: describes the first camera ("cam?"), or sets it (or adds a camera) from a camera
// resource, with its depth mode, placement and path hold.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/text.h"
#include "objects/cam.h"
#include "objects/obj.h"

namespace {

enum {
  CAM_TEXT_SIZE = 256,
  CAM_VALUE_SIZE = 32,  // 31 characters
  CAM_NAME_SIZE = 32,
};
// Camera flags by depth mode, for the camera that is set and for one the word adds (which also
// carries CAM_ADDED).
enum : uint32_t { CAM_ADDED = 0x8 };
constexpr uint32_t kDepthFlags[3] = {0, CAMF_NO_DEPTH, CAMF_CLEAR_DEPTH};
enum { CAM_DEPTH_TEST = 0, CAM_DEPTH_OFF = 1, CAM_DEPTH_CLEAR = 2 };
// Where an added camera goes: before the mark "cam2" (none given), after or before the mark.
enum { CAM_LINK_NONE, CAM_LINK_AFTER, CAM_LINK_BEFORE };
constexpr uint32_t kHeldFind = OBJFIND_FIRST | OBJFIND_KIDS | OBJFIND_KIND | OBJ_ANI;

struct CamArgs {
  bool add = false, hold = false;
  int link = CAM_LINK_NONE;
  int depth = CAM_DEPTH_TEST;
  Res* res = nullptr;
};

ObjCam* FirstCam() { return reinterpret_cast<ObjCam*>(ObjFindFirstCam()); }

// The three values of ".p" and ".r": a word that is no number gives 0. The list's ")" is left to
// end the list.
void ReadVector(RespCtx* ctx, float* out) {
  for (int i = 0; i < 3; i++) {
    const char* at = ctx->pos;
    const char* s;
    const char* e;
    out[i] = 0;
    int code = respNextWord(ctx, &s, &e, nullptr);
    if (code < 0) return;
    if (code == RESP_TOK_WORD && respIsCloseWord(s, e)) {
      ctx->pos = at;
      continue;
    }
    char v[CAM_VALUE_SIZE];
    StrCopyRange(v, s, e, sizeof(v));
    out[i] = float(strtod(v, nullptr));
  }
}

void SetNow(RespCtx* ctx, bool position) {
  float v[3];
  ReadVector(ctx, v);
  if (ObjCam* cam = FirstCam()) memcpy(position ? cam->position : cam->angles, v, sizeof(v));
}

// A word beginning with '.': chosen by its second character (and the third for 'l' and 'z').
void CamOption(RespCtx* ctx, const char* s, const char* e, CamArgs* a) {
  char second = e - s > 1 ? s[1] : 0;
  char third = e - s > 2 ? s[2] : 0;
  switch (second) {
    case 'a': a->add = true; break;
    case 'h': a->hold = true; break;
    case 'l': a->link = third == 'b' ? CAM_LINK_BEFORE : CAM_LINK_AFTER; break;
    case 'p': SetNow(ctx, true); break;
    case 'r': SetNow(ctx, false); break;
    case 'z':
      if (third == '0') a->depth = CAM_DEPTH_OFF;
      else if (third == '1') a->depth = CAM_DEPTH_TEST;
      else if (third == '2') a->depth = CAM_DEPTH_CLEAR;
      break;
    default: break;
  }
}

// A number n chooses the (n+1)-th camera resource of the tree's walk, any other word one by name.
Res* ChooseResource(const char* s, const char* e) {
  if (*s >= '0' && *s <= '9') {
    long n = 0;
    for (const char* p = s; p < e && *p >= '0' && *p <= '9'; p++)
      if (n < 1000000) n = n * 10 + (*p - '0');
    int nth = int(n);
    return ResFind(nullptr, nullptr, RES_CAMERA, &nth);
  }
  char name[CAM_NAME_SIZE];
  StrCopyRange(name, s, e, sizeof(name));
  return ResFind(nullptr, name, RES_CAMERA, nullptr);
}

void Message(RespCtx* ctx, const char* format, const char* text, int n) {
  if (ctx->msg) StrFormat(ctx->msg, ctx->msgSize, format, text, n);
}

// A new camera, placed by the link options. 0 or the allocation's code.
int AddCamera(const CamArgs& a, ObjCam** out) {
  uint32_t where = OBJA_BEFORE_MARK;
  if (a.link == CAM_LINK_AFTER) where = OBJA_AFTER_MARK;
  if (a.link == CAM_LINK_NONE) ObjSetMark("cam2");
  return ObjAllocT(out, OBJ_CAM, OBJA_KIDS | OBJA_KIDS_FIRST | where);
}

int Apply(RespCtx* ctx, const CamArgs& a) {
  uint32_t flags = kDepthFlags[a.depth];
  if (a.res && a.add) {
    ObjCam* cam = nullptr;
    int r = AddCamera(a, &cam);
    if (r < 0) return r;
    ObjCamSet(cam, a.res, flags | CAM_ADDED, 0);
    Message(ctx, "%s %d", a.res->name, r);
    return 0;
  }
  if (a.res) {
    if (ObjCam* cam = FirstCam()) ObjCamSet(cam, a.res, flags, 0);
    Message(ctx, "%s %d", a.res->name, RW_CLOSE);
    return 0;
  }
  if (!a.hold) {
    if (ctx->msg) StrFormat(ctx->msg, ctx->msgSize, "cam not found");
    return 0;
  }
  if (ObjCam* cam = FirstCam()) {
    ObjFindCtx fc = {};
    N2* ani = ObjFind(&fc, kHeldFind, &cam->h.o.lnk);
    if (ani) reinterpret_cast<ObjAniRes*>(ani)->aniFlags ^= ANIF_HELD;
  }
  return 0;
}

// "cam?": the first camera's placement, in the message buffer. 1.
int Query(RespCtx* ctx) {
  ObjCam* cam = FirstCam();
  // Six decimals each, as the C library gives them.
  char text[CAM_TEXT_SIZE] = {};
  const uint16_t fixedView = CAMF_FIXED | CAMF_FROM_VIEW;
  if (cam && (cam->camFlags & fixedView) == fixedView) {
    // The three values right after the position.
    snprintf(text, sizeof(text), "t=%f %f %f", double(cam->view[0]), double(cam->view[1]),
              double(cam->view[2]));
  } else if (cam) {
    snprintf(text, sizeof(text), "r=%f %f %f t=%f %f %f", double(cam->angles[0]),
              double(cam->angles[1]), double(cam->angles[2]), double(cam->position[0]),
              double(cam->position[1]), double(cam->position[2]));
  }
  if (ctx->msg) StrFormat(ctx->msg, ctx->msgSize, "cam:%s %s", cam ? cam->h.name : "<none>", text);
  return 1;
}

}  // namespace

int respCam(RespCtx* ctx, Res*) {
  int code = respNextToken(ctx, nullptr, nullptr, nullptr);
  if (code == RW_QUESTION) return Query(ctx);
  if (code != RW_OPEN) return respFault(Q7_ERR_SYNTAX);
  CamArgs a;
  for (;;) {
    const char* s;
    const char* e;
    code = respNextWord(ctx, &s, &e, nullptr);
    if (code == Q7_END_OF_TEXT) return code;
    if (code == RESP_TOK_WORD && respIsCloseWord(s, e)) break;
    if (*s == '.') CamOption(ctx, s, e, &a);
    else if (s < e) a.res = ChooseResource(s, e);
  }
  return Apply(ctx, a);
}
