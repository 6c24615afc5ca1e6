// Calls one object word's handler on its argument text, with a result block of a chosen size, a
// parameter block, an owner and a message buffer; and a few object and resource fixtures.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "cmd_fixture.h"
#include "objects/obj.h"

namespace cmdtest {

class WordTest : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    ASSERT_EQ(ObjWorldSetup(), 0);  // the camera, the light groups and the markers
    RespBlockInit(results, 8);
    RespBlockInit(params, 8);
  }

  // The handler's own result (the dispatcher would turn a positive one into 0).
  int Word(int code, const char* args, int resultSize = 8) {
    results[0] = resultSize;
    for (int i = 2; i < 8; i++) results[i] = kUnset;
    memset(msg, 0, sizeof(msg));
    RespCtx ctx{};
    ctx.owner = owner;
    ctx.pos = args;
    ctx.msg = msg;
    ctx.msgSize = sizeof(msg);
    ctx.results = results;
    ctx.params = noParams ? nullptr : params;
    RespHandler h = respGetHandler(code);
    EXPECT_NE(h, nullptr) << code;
    int r = h ? h(&ctx, nullptr) : -1;
    rest = ctx.pos;
    return r;
  }

  // A resource record (in the tree unless a group is given).
  Res* MakeRes(int type, const char* name, void* data = nullptr, Res* group = nullptr,
               int flags = 0) {
    Res* r = nullptr;
    EXPECT_EQ(ResAlloc(&r, type, sizeof(Res), flags | (group ? RESA_NO_LINK : 0), name), 0);
    if (group) NodeListAppend(ResKids(group), &r->lnk);
    r->data = data;
    return r;
  }
  // A top-level object with a child list, at the end of the root list.
  template <typename T>
  T* Make(int kind) {
    T* o = nullptr;
    EXPECT_EQ(ObjAllocT(&o, kind, OBJA_ROOT | OBJA_KIDS), 0);
    return o;
  }
  template <typename T>
  T* Kid(Obj* parent, int kind) {
    T* o = nullptr;
    EXPECT_EQ(ObjAllocT(&o, kind, OBJA_UNLINKED), 0);
    NodeListAppend(ObjKids(parent), reinterpret_cast<N2*>(o));
    return o;
  }
  // A display object shown from a d2 resource of that name.
  ObjDisp* Display(const char* name) {
    Res* r = MakeRes(RES_D2, name, this);
    ObjDisp* d = Make<ObjDisp>(OBJ_DISP);
    d->h.res = r;
    return d;
  }
  static RespCell Cell(const void* p) { return reinterpret_cast<RespCell>(p); }
  std::vector<Obj*> Kids(Obj* o) {
    std::vector<Obj*> v;
    if (!ObjHasKids(&o->lnk)) return v;
    for (N2* n = ObjKids(o)->next; n && n->type != N2_HEAD; n = n->next)
      v.push_back(reinterpret_cast<Obj*>(n));
    return v;
  }

  static constexpr RespCell kUnset = 0x5a5a;
  RespCell results[8];
  RespCell params[8];
  char msg[128] = {};
  Obj* owner = nullptr;
  bool noParams = false;
  const char* rest = nullptr;  // where the handler stopped reading
};

}  // namespace cmdtest
