// A current scene whose emitter definitions and effects groups come from description text, for
// the particle, effects-group and effect-plane tests; the random generator on a fixed seed.
#pragma once
#include <string>

#include "core/rand.h"
#include "scene/particle.h"
#include "scene_fixture.h"

namespace scenetest {

class ParticleTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_EQ(SceneCreate(&s_), 0);
    SceneSetCurrent(s_);
    SceneInstallHooks();
    RandSeed(1);
  }
  void TearDown() override {
    PartSetCamera(nullptr);
    FxPlaneForgetTracked();
    SceneSetCurrent(nullptr);
    SceneDestroy(s_);
    SceneTest::TearDown();
  }
  // Emitter definitions, each "<name>" followed by its fields' elements.
  void Defs(const std::string& emitters, const std::string& groups = "") {
    std::string xml = "<body><partemitters_list>" + emitters + "</partemitters_list><fxgroups_list>" +
                      groups + "</fxgroups_list></body>";
    ASSERT_EQ(SceneReadEmitterList(s_, xml.c_str()), 0);
    ASSERT_EQ(SceneReadFxGroups(s_, xml.c_str()), 0);
  }
  static std::string Emitter(const std::string& name, const std::string& fields) {
    return "<partemitter><name>" + name + "</name>" + fields + "</partemitter>";
  }
  static std::string Group(const std::string& name, const std::string& effects) {
    return "<fxgroup><name>" + name + "</name><effectList>" + effects + "</effectList></fxgroup>";
  }
  // An emitter made from the definition, placed in the world (which frees it).
  PartEmitter* FromDef(const char* name) {
    PartEmitter* e = nullptr;
    EXPECT_EQ(particle_emitter_from_def_placed(name, nullptr, &e), 0) << name;
    return e;
  }
  static Particle* Nth(PartEmitter* e, int n) { return static_cast<Particle*>(DListGetData(&e->particles, n)); }
  static bool Killed(const Obj* o) { return o && (o->lnk.flags & OBJF_KILLED); }

  Scene* s_ = nullptr;
};

}  // namespace scenetest
