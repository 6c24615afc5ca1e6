// Triggers and listeners: firing, the frame pass, limits, ids, and callbacks that remove records
// or clear everything while the walks run (the sanitizer build catches any use after free).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "scene/scene.h"
#include "support/failalloc.h"

namespace {

std::vector<std::string> gCalls;

int Note(Trigger* t, TriggerEvent* ev) {
  gCalls.push_back(std::string(t->name) + ":" + ev->key);
  return 0;
}

class TrigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    ObjSetHooks(nullptr);
    ObjSetFrameClock(16, 1000);
    ASSERT_EQ(TriggersInit(), 0);
  }
  void TearDown() override {
    TrigClearAll();
    TrigSetAllocator(nullptr, nullptr);
    ObjSetHooks(nullptr);
    ObjSetFrameClock(0, 0);
  }
  static int Listen(const char* name, const char* key, uint32_t flags = 0, int limit = 0,
                    TrigListenerFn fn = Note, void* data = nullptr) {
    return TrigAddListener(nullptr, flags, name, key, fn, limit, data);
  }
  static int Calls(const char* name, const char* key) {
    TriggerEvent* ev = TrigFindListener(name, key);
    return ev ? ev->calls : -1;
  }
  static bool Empty() { return TrigListFirst()->type == N2_HEAD; }
};

TEST_F(TrigTest, FiringANewNameMakesItAndAnUnknownIdMakesNothing) {
  EXPECT_EQ(TrigFire(7, nullptr), TRIG_ERR_NONE);
  EXPECT_TRUE(Empty());
  EXPECT_EQ(TrigFire(0, "SCENE_START"), TRIG_FIRED);
  Trigger* t = TrigFind(0, "SCENE_START");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->id, 1u);
  EXPECT_EQ(t->count, 1);
  EXPECT_EQ(t->flags, TRIGF_FIRED);
  EXPECT_EQ(t->frameStamp, 1000u);
  EXPECT_EQ(t->link.type, N2_TRIGGER);
  EXPECT_EQ(TrigFind(1, nullptr), t);
  EXPECT_EQ(TrigIsFired(1, nullptr), 1);
  EXPECT_EQ(TrigIsFired(0, "SCENE_END"), 0);
  EXPECT_EQ(TrigMarkDone(0, "SCENE_END"), TRIG_ERR_NONE);
  EXPECT_EQ(TrigDestroy(9, nullptr), TRIG_ERR_NONE);
  EXPECT_EQ(TrigFire(1, nullptr), TRIG_FIRED);  // by id: the same one
  EXPECT_EQ(t->count, 2);
  EXPECT_EQ(TrigCreate("made", 5, 0, 0), 2);
  EXPECT_EQ(TrigFind(0, "made")->value, 5);
  EXPECT_EQ(TrigFind(0, "made")->count, 0);
  EXPECT_EQ(TrigListFirst(), &t->link);  // creation order
}

TEST_F(TrigTest, FiredStaysFiredUntilMarkedDoneAndOnePass) {
  Listen("go", "plain");
  Listen("go", "once", TRIGL_ONCE_PER_FIRING);
  TrigFire(0, "go");
  TrigFrameUpdate();
  TrigFrameUpdate();
  EXPECT_EQ(Calls("go", "plain"), 3);  // at the firing and at every pass while fired
  EXPECT_EQ(Calls("go", "once"), 1);
  TrigMarkDone(0, "go");
  EXPECT_EQ(TrigIsFired(0, "go"), 1);  // until the next pass
  TrigFrameUpdate();
  EXPECT_EQ(TrigIsFired(0, "go"), 0);
  EXPECT_EQ(Calls("go", "plain"), 4);  // the pass ran it one last time
  TrigFrameUpdate();
  EXPECT_EQ(Calls("go", "plain"), 4);
  // Marked done in the same frame as the firing: twice in all.
  Listen("b", "plain");
  TrigFire(0, "b");
  TrigMarkDone(0, "b");
  TrigFrameUpdate();
  EXPECT_EQ(Calls("b", "plain"), 2);
  EXPECT_EQ(TrigIsFired(0, "b"), 0);
  // Once per firing, whatever the passes.
  for (int i = 0; i < 2; i++) {
    TrigFire(0, "go");
    TrigFrameUpdate();
    TrigFrameUpdate();
  }
  EXPECT_EQ(Calls("go", "once"), 3);
  EXPECT_EQ(TrigFindListener("go", "once")->lastCount, 3);
  // Marking done before the firing has no lasting effect.
  TrigMarkDone(0, "go");
  TrigFrameUpdate();
  TrigFire(0, "go");
  TrigFrameUpdate();
  EXPECT_EQ(TrigIsFired(0, "go"), 1);
}

TEST_F(TrigTest, ListenersRegisteredLaterAndLimits) {
  TrigFire(0, "go");
  Listen("go", "late");
  EXPECT_EQ(Calls("go", "late"), 0);  // registering never calls
  TrigFrameUpdate();
  EXPECT_EQ(Calls("go", "late"), 1);
  // A limit of one call: run inside the firing, then freed with its data.
  void* data = MemAlloc(64);
  Listen("x", "one", TRIGL_OWNS_DATA, 1, Note, data);
  Listen("x", "two", 0, 2);
  TrigFire(0, "x");
  EXPECT_EQ(TrigFindListenerKey("x", "one"), 0u);
  TrigFrameUpdate();
  EXPECT_EQ(TrigFindListenerKey("x", "two"), 0u);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"go:late", "x:one", "x:two", "go:late", "x:two"}));
  // A trigger past its limit, or marked for discarding, goes at the next pass; its listeners stay.
  Listen("lim", "l");
  TrigCreate("lim", 0, 0, 2);
  TrigFire(0, "lim");
  TrigFire(0, "lim");
  TrigFrameUpdate();
  EXPECT_NE(TrigFind(0, "lim"), nullptr);
  TrigFire(0, "lim");
  TrigFrameUpdate();
  EXPECT_EQ(TrigFind(0, "lim"), nullptr);
  EXPECT_NE(TrigFindListenerKey("lim", "l"), 0u);
  TrigCreate("gone", 0, TRIGF_DISCARD, 0);
  TrigFrameUpdate();
  EXPECT_EQ(TrigFind(0, "gone"), nullptr);
  // Removing a listener by key; unknown names and keys.
  EXPECT_EQ(TrigRemoveListener("lim", "l"), 0);
  EXPECT_EQ(TrigRemoveListener("lim", "l"), TRIG_ERR_NONE);
  EXPECT_EQ(TrigRemoveListener("nobody", "l"), TRIG_ERR_NONE);
  EXPECT_EQ(TrigFindListenerKey("go", nullptr), 0u);
}

int Failing(Trigger*, TriggerEvent* ev) {
  gCalls.push_back(ev->key);
  return strcmp(ev->key, "bad") == 0 ? -1 : 0;
}

TEST_F(TrigTest, ANegativeResultRemovesOnlyThatListener) {
  Listen("go", "a", 0, 0, Failing);
  Listen("go", "bad", 0, 0, Failing);
  Listen("go", "c", 0, 0, Failing);
  TrigFire(0, "go");
  TrigFrameUpdate();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "bad", "c", "a", "c"}));
  EXPECT_EQ(TrigFindListenerKey("go", "bad"), 0u);
}

TEST_F(TrigTest, ClearAllStartsTheIdsAgain) {
  TrigFire(0, "a");
  TrigFire(0, "b");
  EXPECT_EQ(Listen("a", "k"), 1);
  EXPECT_EQ(Listen("a", "k2"), 2);
  EXPECT_EQ(TrigClearAll(), 0);
  EXPECT_TRUE(Empty());
  EXPECT_EQ(TrigFind(0, "a"), nullptr);
  EXPECT_EQ(TrigFindListenerKey("a", "k"), 0u);
  TrigFire(0, "c");
  EXPECT_EQ(TrigFind(0, "c")->id, 1u);
  EXPECT_EQ(Listen("c", "k"), 1);
}

// Records that were made and went one by one still leave ids given: a clear starts them again.
// A clear of a system that never held anything leaves it working.
TEST_F(TrigTest, ClearAllAfterEverythingWentStillStartsTheIdsAgain) {
  EXPECT_EQ(TrigClearAll(), 0);
  TrigFire(0, "a");
  EXPECT_EQ(Listen("a", "k"), 1);
  EXPECT_EQ(TrigDestroy(0, "a"), 0);
  EXPECT_EQ(TrigRemoveListener("a", "k"), 0);
  EXPECT_EQ(TrigClearAll(), 0);
  TrigFire(0, "b");
  EXPECT_EQ(TrigFind(0, "b")->id, 1u);
  EXPECT_EQ(Listen("b", "k"), 1);
  EXPECT_EQ(TrigClearAll(), 0);
  EXPECT_EQ(TrigClearAll(), 0);
  EXPECT_TRUE(Empty());
  TrigFire(0, "c");
  EXPECT_EQ(TrigFind(0, "c")->id, 1u);
}

TEST_F(TrigTest, LongNamesAreCutWhileLookUpsCompareTheWholeText) {
  const std::string name(40, 'n');
  const std::string cut(31, 'n');
  TrigFire(0, name.c_str());
  Trigger* t = TrigFind(0, cut.c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t->name), cut);
  EXPECT_EQ(TrigFind(0, name.c_str()), nullptr);
  // Listeners under the long name hear the trigger of that name.
  Listen(name.c_str(), "k");
  TrigFire(0, cut.c_str());
  EXPECT_EQ(Calls(cut.c_str(), "k"), 1);
}

// ---- Callbacks that change the lists under the walks -------------------------------------------

int RemoveNext(Trigger*, TriggerEvent* ev) {
  gCalls.push_back(ev->key);
  TrigRemoveListener(ev->trigger, "victim");
  return 0;
}

int RemoveSelf(Trigger*, TriggerEvent* ev) {
  gCalls.push_back(ev->key);
  TrigRemoveListener(ev->trigger, ev->key);
  return 0;
}

int ClearEverything(Trigger*, TriggerEvent* ev) {
  gCalls.push_back(ev->key);
  TrigClearAll();
  return 0;
}

int DestroyOther(Trigger*, TriggerEvent* ev) {
  gCalls.push_back(ev->key);
  TrigDestroy(0, "second");
  return 0;
}

int DestroyOwn(Trigger* t, TriggerEvent* ev) {
  gCalls.push_back(ev->key);
  TrigDestroy(t->id, nullptr);
  return 0;
}

int AddAnother(Trigger*, TriggerEvent* ev) {
  gCalls.push_back(ev->key);
  if (!TrigFindListenerKey(ev->trigger, "added"))
    TrigAddListener(nullptr, 0, ev->trigger, "added", Note, 0, nullptr);
  return 0;
}

TEST_F(TrigTest, CallbacksMayRemoveTheirSuccessorOrThemselves) {
  Listen("go", "remover", 0, 0, RemoveNext);
  Listen("go", "victim", TRIGL_OWNS_DATA, 0, Note, MemAlloc(32));
  Listen("go", "after");
  Listen("go", "self", 0, 0, RemoveSelf);
  Listen("go", "last");
  TrigFire(0, "go");
  EXPECT_EQ(gCalls, (std::vector<std::string>{"remover", "go:after", "self", "go:last"}));
  EXPECT_EQ(TrigFindListenerKey("go", "victim"), 0u);
  EXPECT_EQ(TrigFindListenerKey("go", "self"), 0u);
  // A listener added during the walk is reached in the same walk.
  Listen("add", "adder", 0, 0, AddAnother);
  TrigFire(0, "add");
  EXPECT_EQ(Calls("add", "added"), 1);
}

TEST_F(TrigTest, CallbacksMayClearEverythingInAFiringOrAPass) {
  Listen("go", "first");
  Listen("go", "clear", TRIGL_OWNS_DATA, 0, ClearEverything, MemAlloc(16));
  Listen("go", "never");
  TrigFire(0, "go");
  EXPECT_EQ(gCalls, (std::vector<std::string>{"go:first", "clear"}));
  EXPECT_TRUE(Empty());
  // Inside the frame pass, with triggers after the one being run.
  gCalls.clear();
  TrigFire(0, "a");
  Listen("a", "clear", 0, 0, ClearEverything);
  Listen("a", "x");
  TrigFire(0, "b");
  Listen("b", "y");
  gCalls.clear();
  TrigFrameUpdate();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"clear"}));
  EXPECT_TRUE(Empty());
  EXPECT_EQ(TrigFire(0, "new"), TRIG_FIRED);
  EXPECT_EQ(TrigFind(0, "new")->id, 1u);
}

TEST_F(TrigTest, CallbacksMayDestroyTriggersDuringThePass) {
  TrigFire(0, "first");
  Listen("first", "d", 0, 0, DestroyOther);
  TrigFire(0, "second");
  Listen("second", "never");
  TrigFire(0, "third");
  Listen("third", "own", 0, 0, DestroyOwn);
  Listen("third", "skipped");
  TrigFire(0, "fourth");
  Listen("fourth", "reached");
  gCalls.clear();
  TrigFrameUpdate();
  // The trigger that went first is not visited; the one that destroyed itself stops its walk.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"d", "own", "fourth:reached"}));
  EXPECT_EQ(TrigFind(0, "second"), nullptr);
  EXPECT_EQ(TrigFind(0, "third"), nullptr);
  EXPECT_NE(TrigFindListenerKey("second", "never"), 0u);  // a trigger's listeners outlive it
}

TEST_F(TrigTest, OutOfMemory) {
  TrigSetAllocator(qtest::FailAlloc::Alloc, qtest::FailAlloc::Free);
  // The tables' buckets come first; then a trigger's record.
  qtest::FailAlloc::Reset(4);
  EXPECT_EQ(TrigFire(0, "a"), TRIG_ERR_NONE);
  EXPECT_EQ(TrigFind(0, "a"), nullptr);
  qtest::FailAlloc::Reset(1);
  EXPECT_EQ(Listen("a", "k"), TRIG_ERR_NO_MEMORY);
  qtest::FailAlloc::Reset(2);  // the record, then the table entry of its name
  EXPECT_EQ(Listen("a", "k"), TRIG_ERR_NONE);
  EXPECT_EQ(qtest::FailAlloc::live, 0);  // the record went back
  qtest::FailAlloc::Reset(0);
  EXPECT_EQ(Listen("a", "k"), 1);
  EXPECT_EQ(TrigFire(0, "a"), TRIG_FIRED);
  TrigClearAll();
  TrigSetAllocator(nullptr, nullptr);
}

TEST_F(TrigTest, InitInstallsTheObjectLayerHooks) {
  const ObjHooks* h = ObjGetHooks();
  EXPECT_EQ(h->trigFire(0, "hooked"), TRIG_FIRED);
  EXPECT_EQ(h->trigIsFired(0, "hooked"), 1);
  EXPECT_EQ(h->trigMarkDone(0, "hooked"), 0);
  TrigFrameUpdate();
  EXPECT_EQ(h->trigIsFired(0, "hooked"), 0);
  ObjSetHooks(nullptr);
  EXPECT_EQ(ObjGetHooks()->trigFire(0, "x"), -1);  // no trigger system
  EXPECT_EQ(ObjGetHooks()->trigIsFired(0, "hooked"), 0);
}

}  // namespace
