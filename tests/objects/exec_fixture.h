// A world for the executor: recording stand-ins of the render lists, the camera slots, the
// particle and physics steps, and recorder objects (callbacks that note their name when they
// run, and may act once on their first run).
#pragma once
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/cryptstream.h"
#include "motion_fixture.h"
#include "objects/objects.h"
#include "objects/partemitter.h"
#include "objects/util.h"
#include "objects/sm.h"

namespace objtest {

struct ExecCalls {
  std::vector<std::string> runs;                      // recorder names, "|" between frames
  std::vector<std::pair<int, std::string>> added;     // render list, object name
  std::vector<std::pair<int, std::string>> removed;
  std::vector<std::pair<int, std::string>> copies;    // render slot, camera name
  std::vector<float> emitterSteps;
  std::map<std::string, std::function<void(Obj*)>> firstRun;  // acts once, on the first run
  int hasJoint = 0;
  int attaches = 0;
};
inline ExecCalls gExec;

inline std::string NameOf(Obj* o) { return reinterpret_cast<ObjHead*>(o)->name; }

inline void Recorder(Obj* o) {
  std::string name = NameOf(o);
  gExec.runs.push_back(name);
  auto it = gExec.firstRun.find(name);
  if (it == gExec.firstRun.end()) return;
  auto act = it->second;
  gExec.firstRun.erase(it);
  act(o);
}

class ExecTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    gExec = ExecCalls{};
    ObjHooks h = {};
    h.drawListAdd = [](int list, Obj* o) {
      gExec.added.push_back({list, NameOf(o)});
      return 0;
    };
    h.drawListRemove = [](int list, Obj* o) {
      gExec.removed.push_back({list, NameOf(o)});
      return 0;
    };
    h.camCopy = [](int slot, ObjCam* cam) { gExec.copies.push_back({slot, cam->h.name}); };
    h.particleEmitterUpdate = [](PartEmitter*, float ms) {
      gExec.emitterSteps.push_back(ms);
      return 0;
    };
    h.physXObjHasJoint = [](Obj*) { return gExec.hasJoint; };
    h.attachAnimations = [](Obj*) {
      gExec.attaches++;
      return 0;
    };
    ObjSetHooks(&h);
  }

 public:
  // One frame of step ms.
  static void Frame(int32_t step = 16) {
    if (!gExec.runs.empty()) gExec.runs.push_back("|");
    ObjSetFrameClock(step, GameClockMs + uint32_t(step));
    ObjExecAll();
  }
  static ObjFunc* Rec(const char* name, Obj* owner = nullptr, uint32_t flags = 0) {
    auto* f = Kid<ObjFunc>(owner, OBJ_FUNC, flags);
    snprintf(f->h.name, sizeof(f->h.name), "%s", name);
    f->callKind = FUNC_CALL_OBJECT;
    f->fn = reinterpret_cast<ObjCallbackFn>(static_cast<ObjFuncObjectFn>(Recorder));
    return f;
  }
  // A recorder with its own child list (children after it, or first).
  static ObjFunc* Owner(const char* name, Obj* owner = nullptr, bool kidsFirst = false) {
    return Rec(name, owner, OBJA_KIDS | (kidsFirst ? uint32_t(OBJA_KIDS_FIRST) : 0u));
  }
  // An object that asks to be drawn: entered in a render list, never called.
  static ObjFunc* Drawn(const char* name, Obj* owner = nullptr) {
    auto* f = Kid<ObjFunc>(owner, OBJ_FUNC);
    snprintf(f->h.name, sizeof(f->h.name), "%s", name);
    f->drawFlags = FUNCF_DRAWS;
    return f;
  }
  static ObjCam* NamedCam(const char* name) {
    ObjCam* c = Cam();
    snprintf(c->h.name, sizeof(c->h.name), "%s", name);
    return c;
  }
  static ObjPartEmitter* Emitter(const char* name, Obj* owner = nullptr) {
    auto* e = Kid<ObjPartEmitter>(owner, OBJ_PARTEMITTER, OBJA_KIDS);
    snprintf(e->h.name, sizeof(e->h.name), "%s", name);
    return e;
  }
  // The runs of one frame (0 the first).
  static std::vector<std::string> RunsOf(int frame) {
    std::vector<std::string> v;
    int f = 0;
    for (const std::string& r : gExec.runs) {
      if (r == "|") {
        f++;
        continue;
      }
      if (f == frame) v.push_back(r);
    }
    return v;
  }
  static bool Killed(Obj* o) { return o->lnk.flags & OBJF_KILLED; }
};

// The state machines over the source tree's type header, with programs written by the test.
inline void StartPrograms(qtest::TempRoot& root) {
  SmSetResHooks(nullptr);
  root.make("q7/ordwyndata/eheaders/x");
  root.make("q7/ordwyndata/eprograms/x");
  std::ifstream in(std::string(QUENDLE_TEST_SOURCE_DIR) +
                       "/data/ordwyndata/eheaders/core_statemachines_datatypes.h",
                   std::ios::binary);
  std::ostringstream header;
  header << in.rdbuf();
  std::string h = header.str();
  ASSERT_EQ(FsWriteCipherFile(SM_HEADER_PATH, h.data(), int(h.size())), 0);
  ASSERT_EQ(SmInit(), 0);
}
inline void StopPrograms() {
  ObjClose();
  SmClose();
  SmSetResHooks(nullptr);
}
inline void Program(const std::string& name, const std::string& text) {
  std::string path = std::string(SM_PROGRAM_DIR) + "/" + name + ".txt";
  ASSERT_EQ(FsWriteCipherFile(path.c_str(), text.data(), int(text.size())), 0);
}
inline ObjExeContext* RunProgram(Obj* owner, const char* name) {
  ObjExeContext* ctx = nullptr;
  EXPECT_EQ(ObjRunProgram(&ctx, owner, name, nullptr, nullptr), 0) << name;
  return ctx;
}

using Runs = std::vector<std::string>;
using Entries = std::vector<std::pair<int, std::string>>;

}  // namespace objtest
