// The seven render lists: set-up, growth, removal, the bounds of the list number, and the object
// layer's use of them through the hooks DrawInit installs.
#include <gtest/gtest.h>

#include <vector>

#include "core/result.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "render/render.h"
#include "render/shader.h"
#include "support/testroot.h"

namespace {

class RenderLists : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    ObjSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(DrawInit(), 0);
    ASSERT_EQ(DrawListsInit(), 0);
  }
  void TearDown() override {
    ObjClose();
    ObjSetHooks(nullptr);
    DrawListsFree();
  }
  static Obj* Make(int kind = OBJ_DISP) {
    Obj* o = nullptr;
    EXPECT_EQ(ObjAlloc(&o, kind, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS), 0);
    return o;
  }
  static std::vector<Obj*> Listed(int n) {
    std::vector<Obj*> v;
    RenderList* l = DrawGetList(n);
    for (int i = 0; i < l->count; i++) v.push_back(l->entries[i].object);
    return v;
  }
};

TEST_F(RenderLists, SevenEmptyListsOf128) {
  for (int n = 0; n < DRAW_LISTS; n++) {
    RenderList* l = DrawGetList(n);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->capacity, DRAW_LIST_CAPACITY);
    EXPECT_EQ(l->count, 0);
    EXPECT_EQ(l->cullEnabled, n <= 1 ? 1 : 0) << n;
    ASSERT_NE(l->entries, nullptr);
    EXPECT_EQ(l->entries[127].object, nullptr);
  }
  EXPECT_EQ(DrawGetList(7), nullptr);
  EXPECT_EQ(DrawGetList(-1), nullptr);
  // A second set-up starts empty again.
  DrawListAdd(3, Make());
  ASSERT_EQ(DrawListsInit(), 0);
  EXPECT_EQ(DrawGetList(3)->count, 0);
}

TEST_F(RenderLists, AFullListDoubles) {
  std::vector<Obj*> objs;
  for (int i = 0; i < DRAW_LIST_CAPACITY + 1; i++) {
    objs.push_back(Make());
    ASSERT_EQ(DrawListAdd(2, objs.back()), 0);
  }
  RenderList* l = DrawGetList(2);
  EXPECT_EQ(l->capacity, 2 * DRAW_LIST_CAPACITY);
  EXPECT_EQ(Listed(2), objs);
  const RenderListEntry& e = l->entries[DRAW_LIST_CAPACITY];
  EXPECT_EQ(e.cullResult, 0);
  EXPECT_EQ(e.reserved, 0);
  EXPECT_EQ(l->entries[DRAW_LIST_CAPACITY + 1].object, nullptr);
  // Before any set-up a list makes its own room.
  DrawListsFree();
  ASSERT_EQ(DrawListAdd(5, objs[0]), 0);
  EXPECT_EQ(DrawGetList(5)->capacity, DRAW_LIST_CAPACITY);
}

TEST_F(RenderLists, RemoveMovesTheLastIntoThePlace) {
  Obj* a = Make();
  Obj* b = Make();
  Obj* c = Make();
  for (Obj* o : {a, b, c, a}) DrawListAdd(4, o);
  EXPECT_EQ(DrawListRemove(4, a), 0);  // the first entry of a only
  EXPECT_EQ(Listed(4), (std::vector<Obj*>{a, b, c}));
  EXPECT_EQ(DrawGetList(4)->entries[3].object, nullptr);  // the vacated slot is zeroed
  EXPECT_EQ(DrawListRemove(4, b), 0);
  EXPECT_EQ(Listed(4), (std::vector<Obj*>{a, c}));
  EXPECT_EQ(DrawListRemove(4, Make()), 0);  // not listed
  EXPECT_EQ(Listed(4), (std::vector<Obj*>{a, c}));
  DrawListRemove(4, a);
  DrawListRemove(4, c);
  EXPECT_EQ(DrawGetList(4)->count, 0);
  EXPECT_EQ(DrawGetList(4)->entries[0].object, nullptr);  // the only entry too
  EXPECT_EQ(DrawListRemove(4, a), 0);                     // an empty list
  ASSERT_EQ(DrawListAdd(4, b), 0);                        // the next add takes the slot
  EXPECT_EQ(Listed(4), (std::vector<Obj*>{b}));
}

// The executor passes its camera count: a seventh camera would ask for list 7.
TEST_F(RenderLists, ListNumbersOutsideTheSevenAreRefused) {
  Obj* o = Make();
  for (int n : {7, 8, -1}) {
    EXPECT_EQ(DrawListAdd(n, o), DRAW_ERR_ARG) << n;
    EXPECT_EQ(DrawListRemove(n, o), DRAW_ERR_ARG) << n;
    EXPECT_EQ(ObjDrawListAdd(o, n), CTL_ERR_BAD_LIST) << n;
    EXPECT_EQ(ObjDrawListRemove(o, n), CTL_ERR_BAD_LIST) << n;
  }
  EXPECT_EQ(DrawListAdd(0, nullptr), DRAW_ERR_ARG);
  EXPECT_EQ(DrawListRemove(0, nullptr), DRAW_ERR_ARG);
  for (int n = 0; n < DRAW_LISTS; n++) EXPECT_EQ(DrawGetList(n)->count, 0);
  EXPECT_FALSE(o->flags & OBJO_LISTED);
}

TEST_F(RenderLists, TheObjectLayerEntersThroughTheHooks) {
  Obj* d = Make();
  Obj* emitter = Make(OBJ_PARTEMITTER);
  Obj* overlay = Make();
  ASSERT_EQ(ObjDrawListAdd(d, 1), 0);
  ASSERT_EQ(ObjDrawListAdd(emitter, 1), 0);
  ASSERT_EQ(ObjDrawListAdd(overlay, 6), 0);
  EXPECT_EQ(Listed(0), std::vector<Obj*>{d});
  EXPECT_EQ(Listed(1), std::vector<Obj*>{emitter});
  EXPECT_EQ(Listed(6), std::vector<Obj*>{overlay});
  ASSERT_EQ(ObjDrawListRemove(d, 1), 0);
  EXPECT_TRUE(Listed(0).empty());
  EXPECT_FALSE(d->flags & OBJO_LISTED);
}

// Above slot 1 a display object with the standard program "shader1" is drawn with "shader0";
// slot 1 and other programs keep theirs.
TEST_F(RenderLists, OverlaySlotsTradeTheStandardProgramForTheOverlayOne) {
  Res standard{}, overlay{}, other{};
  ShaderLoadSlot* slots = ShaderLoadSlots();
  Res* const kept[2] = {slots[SHADER_ROW_1].program, slots[SHADER_ROW_0].program};
  slots[SHADER_ROW_1].program = &standard;
  slots[SHADER_ROW_0].program = &overlay;
  struct Case {
    int slot;
    Res* program;
    Res* drawnWith;
  } cases[] = {{2, &standard, &overlay}, {6, &standard, &overlay}, {1, &standard, &standard},
               {0, &standard, &standard}, {2, &other, &other}, {2, nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    auto* d = reinterpret_cast<ObjDisp*>(Make());
    d->shader = c.program;
    ASSERT_EQ(ObjDrawListAdd(&d->h.o, c.slot), 0);
    EXPECT_EQ(d->shader, c.drawnWith);
    ObjDrawListRemove(&d->h.o, c.slot);
  }
  slots[SHADER_ROW_1].program = kept[0];
  slots[SHADER_ROW_0].program = kept[1];
}

// An object freed by the sweep is in no list, whichever lists it was in.
TEST_F(RenderLists, TheSweepTakesFreedObjectsOutOfEveryList) {
  Obj* keep = Make();
  Obj* gone = Make();
  Obj* child = nullptr;
  ASSERT_EQ(ObjAlloc(&child, OBJ_DISP, sizeof(ObjDisp), OBJA_UNLINKED), 0);
  NodeListAppend(ObjKids(gone), &child->lnk);
  for (int n = 0; n < DRAW_LISTS; n++) {
    DrawListAdd(n, gone);
    DrawListAdd(n, keep);
    DrawListAdd(n, child);
  }
  DrawListAdd(3, gone);  // listed twice in one list by mistake
  ObjKill(gone);
  ObjSweep();
  for (int n = 0; n < DRAW_LISTS; n++) EXPECT_EQ(Listed(n), std::vector<Obj*>{keep}) << n;
}

// World set-up makes the lists through the hook.
TEST_F(RenderLists, WorldSetUpMakesTheLists) {
  DrawListsFree();
  ASSERT_EQ(ObjWorldSetup(), 0);
  EXPECT_EQ(DrawGetList(6)->capacity, DRAW_LIST_CAPACITY);
}

}  // namespace
