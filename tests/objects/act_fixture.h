// The engine's action tables over the source tree's type header, run by the executor one frame at
// a time under the injected frame clock, with stand-ins for the layers above that record their
// calls as text: triggers kept by name, a scene of actors and resource-name matches, sound,
// effects, post effects, loads, the game and the gun shell.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exec_fixture.h"
#include "core/base/settings.h"
#include "objects/smact.h"
#include "util_fixture.h"

namespace objtest {

struct ActWorld {
  std::vector<std::string> calls;
  std::map<std::string, bool> fired;       // triggers by name
  std::set<std::string> done;              // marked done
  std::map<std::string, uint32_t> actors;  // scene actors by name
  std::map<std::string, int> matches;      // scene objects by resource-name pattern
  std::map<std::string, std::string> conf, templates;
  bool playing[2] = {false, false};
  float aim[2][2] = {{10, 20}, {30, 40}};
  int loadResult = -1;
  float damage[GUN_WEAPON_KINDS] = {1, 1, 1, 1, 1, 1};
  HashTable confTable{}, templTable{};
};
inline ActWorld gAct;

inline void Note(const std::string& s) { gAct.calls.push_back(s); }
inline std::string F(float v) {
  char b[32];
  snprintf(b, sizeof b, "%g", v);
  return b;
}

class ActTest : public UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    gAct = ActWorld{};
    ObjHooks h = {};
    h.trigFire = [](uint32_t, const char* name) {
      gAct.fired[name] = true;
      Note(std::string("fire ") + name);
      return 1;
    };
    h.trigIsFired = [](uint32_t, const char* name) {
      auto it = gAct.fired.find(name);
      return it != gAct.fired.end() && it->second ? 1 : 0;
    };
    h.trigMarkDone = [](uint32_t, const char* name) {
      gAct.done.insert(name);
      Note(std::string("done ") + name);
      return 0;
    };
    h.execString = [](const char* text) {
      Note(std::string("exec ") + text);
      return 0;
    };
    h.sndPlayVol = [](const char* name, int v) { Note("vol " + std::string(name) + " " + std::to_string(v)); };
    h.sndPlayAtObject = [](const char* name, uint32_t id) {
      Note("at " + std::string(name) + " " + std::to_string(id));
    };
    h.unprojectScreen = [](const float* s, float* out) {
      out[0] = s[0];
      out[1] = s[1];
      out[2] = s[2] * 100;
      return 0;
    };
    ObjSetHooks(&h);
    SmActionHooks a = {};
    a.resLoadGroup = [](const char* n) { return Load("load", n); };
    a.resAddByName = [](const char* n) { return Load("add", n); };
    a.shaderLoad = [](const char* n) { return Load("shader", n); };
    a.runCF = [](const char* n) { return Load("runcf", n); };
    a.findKeyValue = [](const char* text, const char* key, char* out, int size) {
      std::string t = text, k = std::string(key) + "=";
      size_t p = t.find(k);
      if (p == std::string::npos) return -1;
      std::string v = t.substr(p + k.size());
      v = v.substr(0, v.find(' '));
      snprintf(out, size_t(size), "%s", v.c_str());
      return int(v.size());
    };
    a.kfxPlayName = [](const char* n) { return Note(std::string("play ") + n), 0; };
    a.kfxStopName = [](const char* n) { return Note(std::string("stop ") + n), 0; };
    a.sndSetVolumeByName = [](const char* n, int v, float t) {
      return Note("volname " + std::string(n) + " " + std::to_string(v) + " " + F(t)), 1;
    };
    a.sndSetTracksVolume = [](const char* n, int v, float t) {
      return Note("tracks " + std::string(n) + " " + std::to_string(v) + " " + F(t)), 1;
    };
    a.fxgroupLaunch = [](Obj* g, Obj*, int) { return Note("launch " + NameOf(g)), 0; };
    a.fxgroupLaunchAt = [](const char* n, const float* p, Obj*) {
      return Note("fxat " + std::string(n) + " " + F(p[0]) + "," + F(p[1]) + "," + F(p[2])), 0;
    };
    a.fxgroupLaunchRvel = [](const char* n, const float* p, const GunHitRecord*, int link) {
      return Note("fxhit " + std::string(n) + " " + F(p[0]) + "," + F(p[1]) + "," + F(p[2]) +
                  (link ? " linked" : "")),
             0;
    };
    a.postFxSelect = [](const char* n, float t) { return Note("postfx " + std::string(n) + " " + F(t)), 0; };
    a.postFxBasePreset = [] { return "base"; };
    a.sceneMatchObjs = [](const char* pattern, int kill, const char* event) {
      int n = gAct.matches[pattern];
      if (kill && n) Note("scenekill " + std::string(pattern)), gAct.matches[pattern] = 0;
      if (event && n) Note("sceneevent " + std::string(pattern) + " " + event);
      return n;
    };
    a.sceneObjIdByName = [](const char* name) -> uint32_t {
      auto it = gAct.actors.find(name);
      if (it == gAct.actors.end()) return 0;
      Obj* o = ObjFindById(it->second);
      return o && !(o->lnk.flags & OBJF_KILLED) ? it->second : 0;
    };
    a.setSceneLightsOff = [](int off) { Note("scenelights " + std::to_string(off)); };
    a.setGameSpeed = [](float f) { Note("gamespeed " + F(f)); };
    a.sceneHook = [] { Note("scenehook"); };
    a.playerIsPlaying = [](int i) { return gAct.playing[i] ? 1 : 0; };
    a.playerSlotLastWord = [](int) { return 0; };
    a.gameConf = []() -> const HashTable* { return Table(gAct.confTable, gAct.conf); };
    a.damageTemplates = []() -> const HashTable* { return Table(gAct.templTable, gAct.templates); };
    a.setGunSpeed = [](float f) { Note("gunspeed " + F(f)); };
    a.gunSetCamMotion = [](const float* e) { Note("cammotion " + F(e[0]) + "," + F(e[3])); };
    a.setProjLightGroup = [](int g) { Note("projlgroup " + std::to_string(g)); };
    a.weaponDamage = [](int k) { return gAct.damage[k]; };
    a.setShotLight = [](int on) { Note("shotlight " + std::to_string(on)); };
    a.aimPoint = [](int p, float* xy) {
      xy[0] = gAct.aim[p][0];
      xy[1] = gAct.aim[p][1];
      return 0;
    };
    SmSetActionHooks(&a);
    SmInstallEngineActions();
    StartPrograms(*root_);
    ASSERT_EQ(ObjWorldSetup(), 0);
    ObjSetFrameClock(0, 0);
  }
  void TearDown() override {
    StopPrograms();
    SmSetActionHooks(nullptr);
    for (int t = 0; t < SM_TABLE_COUNT; t++) SmSetActionTable(t, nullptr, 0);
    HashFree(&gAct.confTable);
    HashFree(&gAct.templTable);
    UtilTest::TearDown();
  }

  static int Load(const char* what, const char* name) {
    Note(std::string(what) + " " + name);
    return gAct.loadResult;
  }
  // The settings as a table of the configuration readers, remade at every read.
  static const HashTable* Table(HashTable& t, const std::map<std::string, std::string>& values) {
    if (values.empty()) return nullptr;
    HashFree(&t);
    t = HashTable{};
    std::string text;
    for (const auto& [k, v] : values) text += k + "=" + v + "\n";
    CfgParseText(&t, text.c_str(), "=", "#", nullptr, nullptr);
    return &t;
  }

 public:
  // One frame of step ms: the executor, then the sweep of what it killed.
  static void Frame(int32_t step = 16) {
    ObjSetFrameClock(step, GameClockMs + uint32_t(step));
    ObjExecAll();
    ObjSweep();
  }
  static void Frames(int n, int32_t step = 16) {
    for (int i = 0; i < n; i++) Frame(step);
  }
  // A program of that text (its class line first) started on owner.
  // A program of that text (its class line first) started on owner; without a name, a new one
  // each time ("prog", "prog2" ...), since a registered program is never read again.
  static ObjExeContext* Start(Obj* owner, const std::string& body, const char* cls = "GeneralPurpose",
                              const char* name = nullptr) {
    static int serial = 0;
    std::string n = name ? name : serial++ ? "prog" + std::to_string(serial) : "prog";
    Program(n, std::string("STATEMACHINE ") + cls + "\n" + body);
    return RunProgram(owner, n.c_str());
  }
  // One call of an action's handler in the context, as a step makes it.
  static int Call(ObjExeContext* ctx, const char* action, void* arg = nullptr) {
    const SM_ActionDef* d = sm_find_instruction(ctx->sm.machine, action);
    EXPECT_NE(d, nullptr) << action;
    if (!d) return -100;
    SmFillCommonParams(ctx);
    uns32 e = 0;
    return d->handler(&ctx->sm, ctx->sm.params, arg, &e);
  }
  static int Count(const std::string& c) {
    int n = 0;
    for (const std::string& s : gAct.calls) n += s == c;
    return n;
  }
  static bool Gone(uint32_t id) { return ObjFindById(id) == nullptr; }
  template <typename T>
  static T* P(ObjExeContext* ctx) {
    return static_cast<T*>(ctx->sm.params);
  }
  static const char* Current(ObjExeContext* ctx) {
    return ctx->sm.curDef ? ctx->sm.curDef->name : "<none>";
  }
  // A named owner with a child list in the root list (a recorder callback, so it runs).
  static Obj* NamedOwner(const char* name) { return &ExecTest::Owner(name)->h.o; }
  static std::vector<std::string> Calls() { return gAct.calls; }
  static bool Called(const std::string& c) {
    for (const std::string& s : gAct.calls)
      if (s == c) return true;
    return false;
  }
};

}  // namespace objtest
