// The weapons' and shots' tests: a fresh object world with a camera, a command language that makes
// a display object with a vel child for every "create(" (and notes each command), the cabinet's
// gun records, an injected frame clock and noted sounds and effects.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/cab.h"
#include "cmdlang/res.h"
#include "core/base/hash.h"
#include "core/base/settings.h"
#include "core/rand.h"
#include "core/wnd.h"
#include "game/game_slots.h"
#include "gunshell/gun_state.h"
#include "gunshell/hitfx.h"
#include "gunshell/reticle.h"
#include "gunshell/shots.h"
#include "gunshell/weapons.h"
#include "objects/anim.h"
#include "objects/cam.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/smact.h"
#include "objects/xform.h"
#include "core/qmath.h"
#include "objects/util.h"
#include "render/render.h"
#include "support/testroot.h"

namespace shelltest {

// Stands in for the engine around the gun code and keeps a record of what that code asked for.
// SetUp installs hooks that write into the one global gCalls, because a hook without captures
// cannot reach the fixture object. A test then sets the clock or the players, fires or runs a
// frame, and reads gCalls or walks the objects through the helpers. gCalls starts empty in each
// test.
struct Calls {
  std::vector<std::string> commands;  // every command text run
  std::vector<std::string> sounds;
  std::vector<std::string> effects;   // "at NAME" or "rvel NAME"
  std::vector<Obj*> made;             // what each "create(" made, in order
  bool failCreate = false;            // "create(" makes nothing
  const HashTable* templates = nullptr;
};
inline Calls gCalls;

// Compares whole texts, so a command must match to its last character; Shots matches by name only.
inline int Count(const std::vector<std::string>& v, const std::string& s) {
  int n = 0;
  for (const std::string& x : v) n += x == s;
  return n;
}

// The first word of a "create(" text: the object's name.
inline std::string CreatedName(const char* text) {
  // The text must start with "create(". From "create(p1b3d .f=d2 .v)" this leaves "p1b3d .f=d2
  // .v)", which is cut at the first space to "p1b3d".
  std::string t = text + strlen("create(");
  return t.substr(0, t.find_first_of(" )"));
}

class ShellTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;

  void SetUp() override {
    // Also drops the templates pointer, which may still point into the previous test's fixture.
    gCalls = Calls{};
    ObjSetHooks(nullptr);
    ObjSetIdCounter(0);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(ObjWorldSetup(), 0);
    ASSERT_EQ(ResInit(), 0);
    ASSERT_EQ(DrawInit(), 0);
    ASSERT_EQ(FbSetMode(FbModeByName("1366x768")), 0);
    VidSetViewport(0, 0, 1366, 768);
    ObjHooks h = {};
    h.execStringEx = [](Obj*, intptr_t* run, void*, const char* text) {
      // Noted before the failCreate check, so a refused creation still appears in commands but not
      // in made.
      gCalls.commands.push_back(text);
      // Any other command, such as a kill or a load, is only noted and reported as a success.
      if (strncmp(text, "create(", 7) != 0) return 0;
      if (gCalls.failCreate) return -1;
      Obj* d = MakeDisp(CreatedName(text).c_str(), {0, 0, 0});
      gCalls.made.push_back(d);
      // Hands the new object back to the code that ran the command.
      run[2] = reinterpret_cast<intptr_t>(d);
      return 0;
    };
    ObjSetHooks(&h);
    SmActionHooks a = {};
    a.kfxPlayName = [](const char* name) {
      gCalls.sounds.push_back(name);
      return 0;
    };
    a.fxgroupLaunchAt = [](const char* name, const float*, Obj*) {
      gCalls.effects.push_back(std::string("at ") + name);
      return 0;
    };
    a.fxgroupLaunchRvel = [](const char* name, const float*, const GunHitRecord*, int) {
      gCalls.effects.push_back(std::string("rvel ") + name);
      return 0;
    };
    // Looks the table up at each call, so a test can call Templates after SetUp.
    a.damageTemplates = []() -> const HashTable* { return gCalls.templates; };
    SmSetActionHooks(&a);
    // Camera takes its aspect from the viewport, so the viewport has to be set first.
    Camera();
    ObjSetFrameClock(0, 1000);
    GunLoadWeaponConfig(nullptr);
    GunClearPlayerStates();
    GunSetShotLight(0);
    for (int p = 0; p < 2; p++) {
      CabPlayer* rec = CabGetPlayer(p);
      rec->player = uint8_t(p);
      rec->weapon = GUN_WEAPON_GUN;
      rec->param = 0;
      rec->scale = 1;
      rec->last[0] = 0;
      // The middle of the 1366x768 viewport: 1366 / 2 = 683 and 768 / 2 = 384.
      rec->aim[0][0] = 683;
      rec->aim[0][1] = 384;
    }
    // Both players start out of the game; a test brings one in with Join.
    GamePlayerLeave(0);
    GamePlayerLeave(1);
  }
  void TearDown() override {
    SmSetActionHooks(nullptr);
    // Objects can point at resources, so they are closed before the resources are freed.
    ObjClose();
    ResFreeAll();
    ResTreeClose();
    ObjSetHooks(nullptr);
    FbInit();
    HashFree(&conf_);
    HashFree(&templ_);
  }

 public:
  HashTable conf_{}, templ_{};
  // A settings table of "key=value" lines.
  static const HashTable* Table(HashTable& t, const std::string& text) {
    // Frees the old entries first, so one test can load several texts in turn. The returned
    // pointer is the table passed in, and a later call changes what it shows.
    HashFree(&t);
    t = HashTable{};
    CfgParseText(&t, text.c_str(), "=", "#", nullptr, nullptr);
    return &t;
  }
  void Templates(const std::string& text) { gCalls.templates = Table(templ_, text); }
  void Config(const std::string& text) { GunLoadWeaponConfig(Table(conf_, text)); }
  // A display object at the root with a vel child at pos.
  static Obj* MakeDisp(const char* name, std::array<float, 3> pos, Obj* parent = nullptr) {
    ObjDisp* d = nullptr;
    // With a parent the object is made unlinked and then appended to the parent's children;
    // without one it goes straight to the root.
    EXPECT_EQ(ObjAllocT(&d, OBJ_DISP, parent ? OBJA_UNLINKED | OBJA_KIDS : OBJA_ROOT | OBJA_KIDS), 0);
    snprintf(d->h.name, sizeof d->h.name, "%s", name);
    if (parent) NodeListAppend(ObjKids(parent), &d->h.o.lnk);
    ObjVel* v = nullptr;
    EXPECT_EQ(ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED), 0);
    v->scale[0] = v->scale[1] = v->scale[2] = 1;
    memcpy(v->translation, pos.data(), sizeof(float) * 3);
    NodeListAppend(ObjKids(&d->h.o), &v->h.o.lnk);
    return &d->h.o;
  }
  // A display group at pos whose parts sit at the offsets from it; the parts in *parts.
  static Obj* Vehicle(const char* name, std::array<float, 3> pos, std::vector<std::array<float, 3>> offsets,
                      std::vector<Obj*>* parts = nullptr) {
    // Builds three levels: owner, group, parts. An owner at {0, 0, -50} with offset {1, 0, 0} puts
    // its part "ahead_part0" at {1, 0, -50} in the world.
    Obj* owner = MakeDisp(name, pos);
    reinterpret_cast<ObjDisp*>(owner)->dispKind = 1;
    Obj* grp = nullptr;
    EXPECT_EQ(ObjAlloc(&grp, OBJ_GRP, sizeof(ObjGrp), OBJA_UNLINKED | OBJA_KIDS), 0);
    NodeListAppend(ObjKids(owner), &grp->lnk);
    int i = 0;
    for (auto off : offsets) {
      std::string n = std::string(name) + "_part" + std::to_string(i++);
      Obj* part = MakeDisp(n.c_str(), off, grp);
      reinterpret_cast<ObjDisp*>(part)->partFlags = 0x10;
      if (parts) parts->push_back(part);
    }
    return owner;
  }
  static ObjVel* VelOf(Obj* o) { return reinterpret_cast<ObjVel*>(ObjFindVel(o)); }
  // A camera at the origin looking down -z.
  static ObjCam* Camera() {
    ObjCam* c = nullptr;
    EXPECT_EQ(ObjAllocT(&c, OBJ_CAM, OBJA_ROOT | OBJA_KIDS), 0);
    c->camFlags = CAMF_FIXED;
    c->fov = 1.0471976f;
    c->aspect = 1 / VidGetAspect();
    c->nearClip = 1;
    c->farClip = 1000;
    ObjCamUpdate(c);
    VidSetCamera(c);
    return c;
  }
  static ObjCola* ProbeOf(Obj* shot) {
    // Null for a null shot and also for one fired without a hit handler, which carries no probe.
    return shot ? reinterpret_cast<ObjCola*>(ObjFindKid(shot, OBJ_COLA)) : nullptr;
  }
  // A failed assertion here returns from Join only; the calling test goes on.
  static void Join(int p) { ASSERT_EQ(GamePlayerJoin(p), 0); }
  static int Event(int p, int button, bool press) {
    return GunEventHandler(button | (press ? GUN_EVENT_PRESS : 0), CabGetPlayer(p), 0, 0);
  }
  static int Shots(const char* name = "p1b3d") {
    int n = 0;
    // The space after the name keeps "p1b3d" from matching a longer name such as "p1b3dx". Refused
    // creations count too.
    for (const std::string& c : gCalls.commands) n += c.rfind(std::string("create(") + name + " ", 0) == 0;
    return n;
  }
};

}  // namespace shelltest
