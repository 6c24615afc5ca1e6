// Actors: mass from volume and density, poses and the orientation quaternion, kinematic actors,
// what collides, the step protocol, and the debug renderable.
#include "sdk_fixture.h"

namespace sdktest {
namespace {

using SdkActorTest = SdkTest;

constexpr float kPi = 3.14159265f;

TEST_F(SdkActorTest, MassIsVolumeTimesDensityAndImpossibleActorsAreRefused) {
  std::vector<float> pts = BoxCorners(1, 1, 1);
  // Corners 0 to 3 of BoxCorners lie on the z = -1 side, so these two triangles make one flat
  // square, which encloses no volume to take a mass from.
  uint32_t tris[] = {0, 1, 2, 1, 3, 2};
  SdkTriangleMeshDesc md;
  md.points = pts.data();
  md.pointCount = 8;
  md.triangles = tris;
  md.triangleCount = 2;
  SdkMemoryWriter w;
  ASSERT_EQ(SdkCookTriangleMesh(cooking, md, w), SDK_OK);
  SdkMemoryReader r(w.data(), w.size());
  SdkTriangleMesh* mesh = SdkCreateTriangleMesh(sdk, r);
  ASSERT_NE(mesh, nullptr);

  SdkShapeDesc sphere, capsule, box = BoxShape(0.5f, 1, 1.5f), plane = Ground(), tri, hull, noHull, flat;
  sphere.type = SDK_SHAPE_SPHERE;
  sphere.radius = 0.5f;
  capsule.type = SDK_SHAPE_CAPSULE;
  capsule.radius = 0.5f;
  capsule.height = 1;
  tri.type = SDK_SHAPE_MESH;
  tri.triangleMesh = mesh;
  hull = ConvexShape(Cube());
  noHull.type = SDK_SHAPE_CONVEX;
  flat = sphere;
  flat.radius = 0;
  // The box has volume 1 x 2 x 3 = 6, so density 100 would give 600. A mass on the shape wins over
  // that, and a density on the shape, 3 x 6 = 18, counts even when the actor's own density is 0.
  SdkShapeDesc shapeMass = box;
  shapeMass.mass = 7;
  SdkShapeDesc shapeDensity = box;
  shapeDensity.density = 3;
  struct Case {
    const char* what;
    const SdkShapeDesc* shape;
    // A bodyMass of 0 leaves the mass to be worked out from the shape. The value 42 replaces the
    // computed 600.
    float density, bodyMass;
    unsigned flags;
    float mass;  // < 0: refused
  } cases[] = {
      {"sphere", &sphere, 100, 0, 0, 4.0f / 3 * kPi * 0.125f * 100},
      {"box", &box, 100, 0, 0, 600},
      {"capsule", &capsule, 100, 0, 0, (kPi * 0.25f + 4.0f / 3 * kPi * 0.125f) * 100},
      {"cooked cube", &hull, 100, 0, 0, 100},
      {"body mass", &box, 100, 42, 0, 42},
      {"shape mass", &shapeMass, 100, 0, 0, 7},
      {"shape density", &shapeDensity, 0, 0, 0, 18},
      {"kinematic mesh", &tri, 100, 0, SDK_BF_KINEMATIC, 0},
      {"dynamic plane", &plane, 100, 0, 0, -1},
      {"dynamic mesh", &tri, 100, 0, 0, -1},
      {"hull without mesh", &noHull, 100, 0, 0, -1},
      {"sphere without radius", &flat, 100, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SdkBodyDesc body;
    body.mass = c.bodyMass;
    body.flags = c.flags;
    SdkActorDesc d;
    d.shape = c.shape;
    d.body = &body;
    d.density = c.density;
    SdkActor* a = SdkSceneCreateActor(scene, d);
    if (c.mass < 0) {
      EXPECT_EQ(a, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(a, nullptr) << c.what;
    // The tolerance is relative to the expected mass, so the kinematic mesh, expected at 0, has to
    // match exactly.
    EXPECT_NEAR(SdkActorMass(a), c.mass, 1e-3f * c.mass) << c.what;
    SdkSceneReleaseActor(scene, a);
  }
  // The plane and the mesh that were refused as dynamic actors are accepted as static ones.
  EXPECT_NE(Static(tri, V(0, 0, 0)), nullptr);
  EXPECT_NE(Static(plane, V(0, 0, 0)), nullptr);
  // Only the static actor still holds the mesh. The kinematic actor gave its reference back on
  // release, and the refused dynamic one kept none.
  EXPECT_EQ(SdkTriangleMeshRefCount(mesh), 1);
  EXPECT_EQ(SdkSceneStaticShapeCount(scene), 2u);
  EXPECT_EQ(SdkSceneDynamicShapeCount(scene), 0u);
}

TEST_F(SdkActorTest, AHullRestsOnItsFaceWithItsMassAtItsCentroid) {
  // A square pyramid, base 2 x 2 on y = 0 and apex at y = 3: volume 4, centroid a quarter up.
  std::vector<float> pts = {-1, 0, -1, 1, 0, -1, -1, 0, 1, 1, 0, 1, 0, 3, 0};
  SdkConvexMeshDesc d;
  d.points = pts.data();
  d.pointCount = 5;
  SdkMemoryWriter w;
  ASSERT_EQ(SdkCookConvexMesh(cooking, d, w), SDK_OK);
  SdkMemoryReader r(w.data(), w.size());
  SdkConvexMesh* m = SdkCreateConvexMesh(sdk, r);
  ASSERT_NE(m, nullptr);
  Static(BoxShape(5, 0.5f, 5), V(0, -0.5f, 0));
  // The floor's top is at y = 0, so the pyramid starts with a gap of 0.2 and has to land.
  SdkActor* a = Dynamic(ConvexShape(m), V(0, 0.2f, 0), 10);
  EXPECT_NEAR(SdkActorMass(a), 40, 1e-3f);
  // The centroid is a quarter of the height above the base: 0.2 + 3 / 4 = 0.95.
  EXPECT_NEAR(SdkActorCMassGlobalPosition(a).y, 0.95f, 1e-4f);
  Run(120);
  EXPECT_NEAR(SdkActorGlobalPosition(a).y, 0, 0.005f);  // face to face: the skin is inside
  EXPECT_LT(TiltDegrees(a), 0.5f);
}

TEST_F(SdkActorTest, TheQuaternionFollowsTheMotionAndKeepsTheSignItWasGiven) {
  SdkSceneSetGravity(scene, V(0, 0, 0));
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  SdkBodyDesc body;
  // Damping would slow the spin, and the 60 steps have to add up to one whole turn for the sign
  // check to hold.
  body.angularDamping = 0;
  SdkActorDesc d;
  d.shape = &box;
  d.body = &body;
  d.density = 100;
  SdkActor* a = SdkSceneCreateActor(scene, d);
  SdkActorSetAngularVelocity(a, V(0, 2 * kPi, 0));  // one turn a second
  Run(60);
  SdkQuat q = SdkActorGlobalOrientationQuat(a);
  // A quaternion holds the cosine of half the angle: after 2 pi radians that is cos(pi) = -1,
  // although the matrix is back at the identity.
  EXPECT_LT(q.w, -0.99f);  // a full turn: the same pose, the negated quaternion
  SdkMat33 m = SdkActorGlobalOrientation(a);
  EXPECT_NEAR(m.m[0][0], 1, 0.01f);
  // The spin has to stop here, or the single step below would turn the actor away from the
  // orientation being compared exactly.
  SdkActorSetAngularVelocity(a, V(0, 0, 0));
  SdkActorSetGlobalOrientationQuat(a, {0, 0, 0, -1});
  EXPECT_EQ(SdkActorGlobalOrientationQuat(a).w, -1);
  Run(1);
  EXPECT_EQ(SdkActorGlobalOrientationQuat(a).w, -1);
  // A matrix carries no quaternion sign, so setting the orientation this way gives w = 1 even
  // though it was -1 just before.
  SdkActorSetGlobalOrientation(a, SDK_MAT33_IDENTITY);
  EXPECT_EQ(SdkActorGlobalOrientationQuat(a).w, 1);
  // A quarter turn about z in the matrix convention (column vectors): x goes to y.
  SdkMat34 pose = {{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {1, 2, 3}};
  SdkActorSetGlobalPose(a, pose);
  SdkQuat qz = SdkActorGlobalOrientationQuat(a);
  // Half of the quarter turn is 45 degrees, whose sine and cosine are both 0.7071.
  EXPECT_NEAR(qz.z, 0.70710677f, 1e-5f);
  EXPECT_NEAR(qz.w, 0.70710677f, 1e-5f);
  SdkMat34 back = SdkActorGlobalPose(a);
  EXPECT_NEAR(back.M.m[0][1], -1, 1e-5f);
  EXPECT_NEAR(back.t.z, 3, 1e-5f);
}

TEST_F(SdkActorTest, AKinematicActorGoesWhereItIsMovedAndPushesWhatIsInItsWay) {
  Static(BoxShape(10, 0.5f, 3), V(0, -0.5f, 0));
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  SdkActor* pusher = Dynamic(box, V(-3, 0.5f, 0), 100);
  SdkActor* pushed = Dynamic(box, V(0, 0.5f, 0), 100);
  EXPECT_EQ(SdkActorMoveGlobalPosition(pusher, V(-2, 0.5f, 0)), SDK_FAIL);  // not kinematic yet
  ASSERT_EQ(SdkActorRaiseBodyFlag(pusher, SDK_BF_KINEMATIC), SDK_OK);
  EXPECT_TRUE(SdkActorReadBodyFlag(pusher, SDK_BF_KINEMATIC));
  EXPECT_EQ(SdkActorMass(pusher), 0);
  // The bottom of the box is now at 0.1, clear of the floor's top at 0, so any drop would show in
  // the y check after the moves.
  SdkActorSetGlobalPosition(pusher, V(-3, 0.6f, 0));  // just off the floor: it does not fall
  // One target is set for each step. Sixty moves of 0.05 cover the 3 units from x = -3 to x = 0 at
  // a speed of 3 units a second.
  for (int i = 1; i <= 60; i++) {
    ASSERT_EQ(SdkActorMoveGlobalPosition(pusher, V(-3 + 0.05f * i, 0.6f, 0)), SDK_OK);
    ASSERT_TRUE(Step());
  }
  EXPECT_NEAR(SdkActorGlobalPosition(pusher).x, 0, 1e-4f);
  EXPECT_NEAR(SdkActorGlobalPosition(pusher).y, 0.6f, 1e-4f);
  // Both boxes are 1 wide, so with the pusher's centre at 0 the other's centre belongs near 1. The
  // margin of 0.1 leaves room for the overlap that the skin width of 0.05 permits.
  EXPECT_GT(SdkActorGlobalPosition(pushed).x, 0.9f);  // shoved ahead of it
  ASSERT_EQ(SdkActorClearBodyFlag(pusher, SDK_BF_KINEMATIC), SDK_OK);
  // The mass read 0 while the actor was kinematic. Clearing the flag brings back density 100 x
  // volume 1.
  EXPECT_EQ(SdkActorMass(pusher), 100);
  Run(60);
  EXPECT_NEAR(SdkActorGlobalPosition(pusher).y, 0.5f, 0.01f);  // a body again: it fell to the floor
  SdkActor* first;
  // The result is the number of actors in the scene, not the number written: the array has room
  // for one, yet 3 comes back. The first is the floor, which was created first.
  ASSERT_EQ(SdkSceneGetActors(scene, &first, 1), 3u);
  EXPECT_FALSE(SdkActorIsDynamic(first));
  // The floor was made without a body, so there is no body flag to raise.
  EXPECT_EQ(SdkActorRaiseBodyFlag(first, SDK_BF_KINEMATIC), SDK_FAIL);
}

TEST_F(SdkActorTest, CollisionCanBeSwitchedOffByShapeGroupAndByActor) {
  SdkActor* floor = Static(BoxShape(5, 0.5f, 5), V(0, -0.5f, 0));
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  box.group = 21;
  SdkActor* low = Dynamic(box, V(0, 0.5f, 0), 100);
  SdkActor* high = Dynamic(box, V(0, 1.5f, 0), 100);
  Run(30);
  ASSERT_NEAR(SdkActorGlobalPosition(high).y, 1.5f, 0.01f);
  // Only the pair 21 with 21 is switched off. The floor was not put in group 21, so both blocks
  // still rest on it.
  SdkSceneSetGroupCollisionFlag(scene, 21, 21, false);
  EXPECT_FALSE(SdkSceneGetGroupCollisionFlag(scene, 21, 21));
  EXPECT_TRUE(SdkSceneGetGroupCollisionFlag(scene, 0, 21));
  Run(30);
  EXPECT_NEAR(SdkActorGlobalPosition(high).y, 0.5f, 0.02f);  // sunk into the lower one, on the floor
  // The actor flag takes this one block out of collision with everything, while the group flag
  // only covered pairs. Half a second under gravity 20 is a fall of about 2.5, from 0.5 to about
  // -2.
  SdkActorRaiseActorFlag(low, SDK_AF_DISABLE_COLLISION);
  Run(30);
  EXPECT_LT(SdkActorGlobalPosition(low).y, -2);  // through the floor
  EXPECT_NEAR(SdkActorGlobalPosition(high).y, 0.5f, 0.02f);
  // With the upper block in group 3, the pair is 3 with 21, which was never switched off.
  SdkShapeSetGroup(SdkActorShape(high), 3);  // back among the colliding
  SdkActorClearActorFlag(low, SDK_AF_DISABLE_COLLISION);
  SdkSceneSetGroupCollisionFlag(scene, 21, 21, true);
  SdkActorSetGlobalPosition(low, V(0, 3, 0));
  // Setting the position does not clear the speed gained while falling through the floor, so it is
  // zeroed separately.
  SdkActorSetLinearVelocity(low, V(0, 0, 0));
  Run(60);
  EXPECT_NEAR(SdkActorGlobalPosition(low).y, 1.5f, 0.02f);  // lands on the other again
  // A static actor moved takes its contacts with it.
  SdkActorSetGlobalPosition(floor, V(0, -2.5f, 0));
  Run(60);
  // The floor's top is now at -2.5 + 0.5 = -2, and the block's centre rests 0.5 above that.
  EXPECT_NEAR(SdkActorGlobalPosition(high).y, -1.5f, 0.02f);
}

TEST_F(SdkActorTest, TheGroundPlaneCanBeMoved) {
  SdkActor* ground = Static(Ground(0), V(0, 0, 0));
  SdkActor* a = Dynamic(BoxShape(0.5f, 0.5f, 0.5f), V(0, 0.5f, 0), 100);
  Run(30);
  EXPECT_NEAR(SdkActorGlobalPosition(a).y, 0.5f, 0.005f);
  SdkShape* plane = SdkActorShape(ground);
  ASSERT_EQ(SdkShapeGetType(plane), SDK_SHAPE_PLANE);
  // With the normal pointing up, the distance is the plane's height, so the box should settle at
  // -2 + 0.5 = -1.5.
  ASSERT_EQ(SdkShapeSetPlane(plane, V(0, 1, 0), -2), SDK_OK);
  Run(150);  // the fall, and the bounces of the default material
  EXPECT_NEAR(SdkActorGlobalPosition(a).y, -1.5f, 0.005f);
  // The actor's shape is a box, which has no plane to set. The next call fails because a zero
  // normal gives no direction.
  EXPECT_EQ(SdkShapeSetPlane(SdkActorShape(a), V(0, 1, 0), 0), SDK_FAIL);
  EXPECT_EQ(SdkShapeSetPlane(plane, V(0, 0, 0), 0), SDK_FAIL);
}

TEST_F(SdkActorTest, TheStepRunsOnlyAsSimulateThenFetch) {
  SdkActor* a = Dynamic(BoxShape(0.5f, 0.5f, 0.5f), V(0, 5, 0), 100);
  EXPECT_FALSE(SdkSceneFetchResults(scene, nullptr));  // nothing simulated
  EXPECT_EQ(SdkSceneSimulate(scene, -kFrame), SDK_FAIL);
  EXPECT_EQ(SdkSceneSimulate(scene, NAN), SDK_FAIL);
  // A step of zero length is valid and has to be fetched like any other. Until then the next
  // simulate call is refused.
  EXPECT_EQ(SdkSceneSimulate(scene, 0), SDK_OK);
  EXPECT_EQ(SdkSceneSimulate(scene, kFrame), SDK_FAIL);  // one at a time
  // Starting from 9 shows that the 0 checked below was written by the fetch.
  unsigned err = 9;
  EXPECT_TRUE(SdkSceneFetchResults(scene, &err));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(SdkActorGlobalPosition(a).y, 5);  // 0 s simulated
  Run(30);
  EXPECT_LT(SdkActorGlobalPosition(a).y, 4);
  // Eight internal steps at most: a long frame loses the rest of its time.
  SdkActorSetGlobalPosition(a, V(0, 100, 0));
  SdkActorSetLinearVelocity(a, V(0, 0, 0));
  ASSERT_TRUE(Step(1.0f));
  float fallen = 100 - SdkActorGlobalPosition(a).y;
  float t = 8.0f / 60;
  // Eight steps of 1/60 s make 0.133 s, a fall of about 0.18, where the full second would give 10.
  // The tolerance covers the difference between stepping and the exact formula.
  EXPECT_NEAR(fallen, 0.5f * 20 * t * t, 0.1f);
  EXPECT_EQ(SdkSceneSimType(scene), SDK_SIM_SOFTWARE);
}

TEST_F(SdkActorTest, DampingSlowsAsExpAndVelocitiesReadBack) {
  SdkSceneSetGravity(scene, V(0, 0, 0));
  SdkActor* a = Dynamic(BoxShape(0.5f, 0.5f, 0.5f), V(0, 5, 0), 100);
  SdkActorSetLinearDamping(a, 1);
  EXPECT_EQ(SdkActorLinearDamping(a), 1);
  SdkActorSetLinearVelocity(a, V(3, 0, 4));
  EXPECT_NEAR(Len(SdkActorLinearVelocity(a)), 5, 1e-5f);
  Run(60);
  // After one second at damping 1 the speed should be 5 / e = 1.839. Applying the damping as a
  // factor of 1 - 1/60 a step would give 1.824, which the tolerance also accepts.
  EXPECT_NEAR(Len(SdkActorLinearVelocity(a)), 5 * std::exp(-1.0f), 0.02f);
  SdkActor* s = Static(BoxShape(1, 1, 1), V(9, 9, 9));
  SdkActorSetLinearVelocity(s, V(1, 0, 0));  // a static actor has no motion
  EXPECT_EQ(Len(SdkActorLinearVelocity(s)), 0);
  EXPECT_FALSE(SdkActorIsSleeping(s));
}

TEST_F(SdkActorTest, AnActorWithoutItsShapeCollidesWithNothingAndIsStillReleased) {
  Static(BoxShape(5, 0.5f, 5), V(0, -0.5f, 0));
  SdkActor* a = Dynamic(ConvexShape(Cube()), V(0, 0.5f, 0), 100);
  SdkConvexMesh* m = SdkShapeConvexMesh(SdkActorShape(a));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(SdkActorReleaseShape(a, nullptr), SDK_FAIL);
  // Releasing the shape drops its reference to the mesh but does not release the mesh, so the
  // count can still be read through m.
  ASSERT_EQ(SdkActorReleaseShape(a, SdkActorShape(a)), SDK_OK);
  EXPECT_EQ(SdkActorShapeCount(a), 0u);
  EXPECT_EQ(SdkConvexMeshRefCount(m), 0);
  EXPECT_EQ(SdkSceneShapeCount(scene), 1u);
  // Stepping must also work while the scene holds a body with no shape.
  Run(5);
  SdkSceneReleaseActor(scene, a);
  EXPECT_EQ(SdkSceneActorCount(scene), 1u);
}

TEST_F(SdkActorTest, TheDebugRenderableDrawsWhatIsSwitchedOn) {
  Static(BoxShape(5, 0.5f, 5), V(0, -0.5f, 0));
  SdkActor* a = Dynamic(BoxShape(0.5f, 0.5f, 0.5f), V(0, 0.5f, 0), 100);
  SdkActor* b = Dynamic(BoxShape(0.5f, 0.5f, 0.5f), V(0, 1.5f, 0), 100);
  SdkJointDesc j;
  j.actors[0] = a;
  j.actors[1] = b;
  j.flags = SDK_JF_VISUALIZATION;
  ASSERT_NE(SdkSceneCreateJoint(scene, j), nullptr);
  Run(5);
  const SdkDebugRenderable* r = SdkSceneDebugRenderable(scene);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->lineCount + r->pointCount + r->triangleCount, 0u);  // scale 0 draws nothing
  SdkSetParameter(sdk, SDK_PARAM_VISUALIZATION_SCALE, 1);
  SdkSetParameter(sdk, SDK_PARAM_VISUALIZE_JOINTS, 1);
  // The renderable is asked for again after the parameters change. No step is needed between for
  // the new settings to show.
  r = SdkSceneDebugRenderable(scene);
  EXPECT_EQ(r->lineCount, 6u);  // three axes at each anchor
  EXPECT_EQ(r->pointCount, 0u);
  SdkSetParameter(sdk, SDK_PARAM_VISUALIZE_SHAPES, 1);
  SdkSetParameter(sdk, SDK_PARAM_VISUALIZE_CONTACTS, 1);
  r = SdkSceneDebugRenderable(scene);
  // The joint gives 6 lines and the three boxes 12 edges each, 42 in all, so a strict comparison
  // asks for something more than those.
  EXPECT_GT(r->lineCount, 6u + 3 * 12);
  // The lower block's face meets the floor at four corners.
  EXPECT_GE(r->pointCount, 4u);
  EXPECT_EQ(SdkSetParameter(sdk, SDK_PARAM_SKIN_WIDTH, -1), SDK_FAIL);
  EXPECT_EQ(SdkSetParameter(sdk, SDK_PARAM_COUNT, 1), SDK_FAIL);
  // The two refused calls leave the value set earlier as it was.
  EXPECT_EQ(SdkGetParameter(sdk, SDK_PARAM_VISUALIZE_SHAPES), 1);
}

TEST(SdkCreateTest, TheSdkAndItsScenesAreMadeForOneVersionAndSoftwareOnly) {
  int err = 0;
  EXPECT_EQ(SdkCreate(SDK_VERSION + 1, &err), nullptr);
  EXPECT_EQ(err, SDK_CREATE_VERSION);
  SdkPhysics* sdk = SdkCreate(SDK_VERSION, &err);
  ASSERT_NE(sdk, nullptr);
  // This is the SDK's own default. SdkTest sets 0.05 instead, which is why this test makes its own
  // SDK.
  EXPECT_EQ(SdkGetParameter(sdk, SDK_PARAM_SKIN_WIDTH), 0.025f);
  SdkSceneDesc hw;
  hw.simType = SDK_SIM_HARDWARE;
  EXPECT_EQ(SdkCreateScene(sdk, hw), nullptr);
  SdkSceneDesc noStep;
  noStep.maxTimestep = 0;
  EXPECT_EQ(SdkCreateScene(sdk, noStep), nullptr);
  SdkSceneDesc d;
  d.gravity = V(0, -9, 0);
  SdkScene* s = SdkCreateScene(sdk, d);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SdkSceneGetGravity(s).y, -9);
  SdkShapeDesc box;
  SdkActorDesc ad;
  // No body is given, so the actor is static, and the untouched shape description is already good
  // enough to create it.
  ad.shape = &box;
  EXPECT_NE(SdkSceneCreateActor(s, ad), nullptr);
  SdkRelease(sdk);  // the scene and its actor go with it
}

}  // namespace
}  // namespace sdktest
