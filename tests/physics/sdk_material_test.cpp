// Materials: restitution and friction combine by averaging, a change reaches the shapes using
// the material, and indices are kept, freed and reused.
#include "sdk_fixture.h"

namespace sdktest {
namespace {

class SdkMaterialTest : public SdkTest {
 protected:
  uint16_t Material(float restitution, float friction) {
    SdkMaterialDesc d;
    d.restitution = restitution;
    d.staticFriction = friction;
    d.dynamicFriction = friction;
    SdkMaterial* m = SdkSceneCreateMaterial(scene, d);
    EXPECT_NE(m, nullptr);
    return m ? SdkMaterialIndex(m) : 0;
  }

  // How far a block sent off at 6 m/s slides over a wide base before it stops.
  float Slide(uint16_t blockMat, uint16_t baseMat) {
    SdkShapeDesc base = BoxShape(30, 0.5f, 3);
    base.material = baseMat;
    SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
    box.material = blockMat;
    SdkActor* floor = Static(base, V(0, -0.5f, 0));
    SdkActor* a = Dynamic(box, V(-20, 0.5f, 0), 100);
    Run(10);
    SdkActorSetLinearVelocity(a, V(6, 0, 0));
    Run(180);
    float x = SdkActorGlobalPosition(a).x + 20;
    SdkSceneReleaseActor(scene, a);
    SdkSceneReleaseActor(scene, floor);
    return x;
  }
};

TEST_F(SdkMaterialTest, RestitutionCombinesByAveraging) {
  struct Case {
    float ball, ground, expected;
  } cases[] = {{1, 0, 0.5f}, {0.6f, 0.2f, 0.4f}, {0, 0, 0}};
  for (const Case& c : cases) {
    SdkShapeDesc base = BoxShape(3, 0.5f, 3);
    base.material = Material(c.ground, 0.5f);
    SdkShapeDesc ball;
    ball.type = SDK_SHAPE_SPHERE;
    ball.radius = 0.5f;
    ball.material = Material(c.ball, 0.5f);
    SdkActor* floor = Static(base, V(0, -0.5f, 0));
    SdkActor* a = Dynamic(ball, V(0, 3, 0), 100);
    float down = 0, up = 0;
    for (int i = 0; i < 90; i++) {
      ASSERT_TRUE(Step());
      float vy = SdkActorLinearVelocity(a).y;
      if (up == 0) down = std::min(down, vy);
      if (down < -5) up = std::max(up, vy);
    }
    EXPECT_NEAR(up / -down, c.expected, 0.06f) << c.ball << " on " << c.ground;
    SdkSceneReleaseActor(scene, a);
    SdkSceneReleaseActor(scene, floor);
  }
}

TEST_F(SdkMaterialTest, FrictionCombinesByAveraging) {
  // A block slowed by friction mu stops after v^2 / (2 mu g).
  struct Case {
    float block, base, mu;
  } cases[] = {{0.2f, 0.6f, 0.4f}, {1, 0, 0.5f}, {0.3f, 0.3f, 0.3f}};
  for (const Case& c : cases) {
    float d = Slide(Material(0, c.block), Material(0, c.base));
    EXPECT_NEAR(d, 36 / (2 * c.mu * 20), 0.1f * 36 / (2 * c.mu * 20)) << c.block << " on " << c.base;
  }
  EXPECT_GT(Slide(Material(0, 0), Material(0, 0)), 17);  // no friction: it slides on
}

TEST_F(SdkMaterialTest, AChangeOfTheDefaultMaterialReachesEveryShapeUsingIt) {
  SdkMaterial* m0 = SdkSceneMaterial(scene, 0);
  float before = Slide(0, 0);  // static friction 0.5
  EXPECT_NEAR(before, 1.8f, 0.2f);
  // Shapes made before the change, one of them on another material.
  SdkShapeDesc base = BoxShape(30, 0.5f, 3);
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  SdkShapeDesc other = box;
  other.material = Material(0, 0.5f);
  Static(base, V(0, -0.5f, 0));
  SdkActor* a = Dynamic(box, V(-20, 0.5f, 2), 100);
  SdkActor* b = Dynamic(other, V(-20, 0.5f, -2), 100);
  Run(10);
  SdkMaterialSetStaticFriction(m0, 0.25f);
  SdkMaterialSetRestitution(m0, 0.6f);
  EXPECT_EQ(SdkMaterialStaticFriction(m0), 0.25f);
  EXPECT_EQ(SdkMaterialRestitution(m0), 0.6f);
  SdkActorSetLinearVelocity(a, V(6, 0, 0));
  SdkActorSetLinearVelocity(b, V(6, 0, 0));
  Run(180);
  EXPECT_NEAR(SdkActorGlobalPosition(a).x + 20, 36 / (2 * 0.25f * 20), 0.3f);   // mean of 0.25 and 0.25
  EXPECT_NEAR(SdkActorGlobalPosition(b).x + 20, 36 / (2 * 0.375f * 20), 0.3f);  // mean of 0.5 and 0.25
}

TEST_F(SdkMaterialTest, IndicesAreKeptFreedAndReused) {
  EXPECT_EQ(SdkSceneHighestMaterialIndex(scene), 0);
  uint16_t m1 = Material(0.1f, 1), m2 = Material(0.2f, 1), m3 = Material(0.3f, 1);
  EXPECT_EQ(m1, 1);
  EXPECT_EQ(m2, 2);
  EXPECT_EQ(m3, 3);
  EXPECT_EQ(SdkSceneHighestMaterialIndex(scene), 3);
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  box.material = m2;
  SdkActor* a = Dynamic(box, V(0, 5, 0), 100);
  ASSERT_EQ(SdkShapeMaterial(SdkActorShape(a)), 2);
  EXPECT_EQ(SdkSceneReleaseMaterial(scene, SdkSceneMaterial(scene, 2)), SDK_OK);
  EXPECT_EQ(SdkSceneMaterial(scene, 2), nullptr);
  EXPECT_EQ(SdkShapeMaterial(SdkActorShape(a)), 0);   // back on the default
  EXPECT_EQ(SdkSceneHighestMaterialIndex(scene), 3);  // the highest survives a gap below it
  EXPECT_EQ(Material(0.4f, 1), 2);                    // the lowest free index again
  EXPECT_EQ(SdkSceneReleaseMaterial(scene, SdkSceneMaterial(scene, 3)), SDK_OK);
  EXPECT_EQ(SdkSceneHighestMaterialIndex(scene), 2);
  EXPECT_EQ(SdkSceneReleaseMaterial(scene, SdkSceneMaterial(scene, 0)), SDK_FAIL);
  EXPECT_EQ(SdkShapeSetMaterial(SdkActorShape(a), 9), SDK_FAIL);
  EXPECT_EQ(SdkShapeSetMaterial(SdkActorShape(a), 1), SDK_OK);
  EXPECT_EQ(SdkShapeMaterial(SdkActorShape(a)), 1);
  SdkMaterialDesc bad;
  bad.restitution = -1;
  EXPECT_EQ(SdkSceneCreateMaterial(scene, bad), nullptr);
  bad.restitution = NAN;
  EXPECT_EQ(SdkSceneCreateMaterial(scene, bad), nullptr);
  SdkShapeDesc missing = box;
  missing.material = 7;
  EXPECT_EQ(Dynamic(missing, V(3, 5, 0), 100), nullptr);  // an actor on no material is refused
}

}  // namespace
}  // namespace sdktest
