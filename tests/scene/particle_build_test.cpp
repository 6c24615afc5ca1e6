// The quads particles are built into: the emitter's own buffer, the room a destination must have,
// the facing, flat, emitter-fixed and stretched quads, the collapsed scaled sprite, the animated
// atlas frame and the streaks.
#include <cmath>
#include <vector>

#include "particle_fixture.h"

namespace {

using scenetest::ParticleTest;

constexpr float kEps = 1e-4f;

class BuildTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    cam_ = {};  // angles 0: the identity turn, looking down -z from the origin
    cam_.world[3] = cam_.world[7] = cam_.world[11] = 1;
    cam_.world[2] = 10;
    PartSetCamera(&cam_);
  }
  // One particle at the origin, of size 2, at age.
  PartEmitter* One(const std::string& fields, float age = 100) {
    Defs(Emitter("e", "<ejectionRate>0</ejectionRate><maxParticles>1</maxParticles><totalParticles>1</totalParticles>"
                      "<lifetime>1000</lifetime><size>2</size><alphaIn>0</alphaIn><alphaOut>1</alphaOut>"
                      "<color>1 1 1 1</color>" +
                          fields));
    PartEmitter* e = FromDef("e");
    particle_emitter_update(e, 0);
    particle_emitter_update(e, age);
    return e;
  }
  static const float* V(const std::vector<float>& q, int vertex) { return &q[size_t(vertex) * PART_VERTEX_FLOATS]; }
  std::vector<float> Build(PartEmitter* e, int quads = 1) {
    std::vector<float> q(size_t(quads) * 4 * PART_VERTEX_FLOATS, -99);
    EXPECT_EQ(particle_build_renderdata(e, q.data(), quads), quads);
    return q;
  }
  ObjCam cam_;
};

TEST_F(BuildTest, OwnBufferGrowsToTheLimitAndADestinationMustHoldEveryQuad) {
  Defs(Emitter("e", "<ejectionRate>0</ejectionRate><maxParticles>10</maxParticles><totalParticles>3</totalParticles>"
                    "<lifetime>1000</lifetime><size>1</size>"));
  PartEmitter* e = FromDef("e");
  particle_emitter_update(e, 16);
  ASSERT_EQ(e->particles.count, 3);
  EXPECT_EQ(particle_build_renderdata(e, nullptr, 0), 3);
  EXPECT_EQ(e->renderCapacity, 10);
  void* buffer = e->renderBuffer;
  EXPECT_EQ(particle_build_renderdata(e, nullptr, 0), 3);
  EXPECT_EQ(e->renderBuffer, buffer) << "a steady emitter allocates once";
  std::vector<float> room(2 * 4 * PART_VERTEX_FLOATS);
  EXPECT_EQ(particle_build_renderdata(e, room.data(), 2), PART_ERR_DOES_NOT_FIT);
}

TEST_F(BuildTest, StreaksNeedTheirSegmentsOfRoom) {
  Defs(Emitter("s", "<type>2</type><streakLen>8</streakLen><ejectionRate>0</ejectionRate><maxParticles>5</maxParticles>"
                    "<totalParticles>5</totalParticles><lifetime>1000</lifetime><vel>0 0.1 0</vel><size>1</size>"));
  PartEmitter* e = FromDef("s");
  particle_emitter_update(e, 16);
  particle_emitter_update(e, 200);
  std::vector<float> q(35 * 4 * PART_VERTEX_FLOATS);
  EXPECT_EQ(particle_build_renderdata(e, q.data(), 30), PART_ERR_DOES_NOT_FIT);
  EXPECT_EQ(particle_build_renderdata(e, q.data(), 35), 35);  // seven segments each at 200 ms
  // The first segment's head follows the closed-form position, and the streak narrows to a point.
  const Particle* p = Nth(e, 0);
  float mid = (q[1] + q[28]) / 2;
  EXPECT_NEAR(mid, p->origin[1] + 0.1f * p->age / 16, 1e-3);
  const float* last = &q[size_t(6) * 36];
  EXPECT_NEAR(last[9], last[18], kEps) << "the last tail has no width";
}

TEST_F(BuildTest, QuadCornersByOrientation) {
  struct Row {
    int orientation;
    int flatAxis;  // the axis every corner shares
  } rows[] = {{PART_FACE_CAMERA, 2}, {PART_FLAT, 1}, {PART_UPRIGHT, 2}, {PART_EMITTER_FIXED, 2}};
  for (const Row& r : rows) {
    SceneFreeContents(s_);
    SceneInitRecord(s_);
    PartEmitter* e = One("<orientation>" + std::to_string(r.orientation) + "</orientation>");
    std::vector<float> q = Build(e);
    float extent[3] = {0, 0, 0};
    for (int v = 0; v < 4; v++)
      for (int k = 0; k < 3; k++) extent[k] = std::fmax(extent[k], std::fabs(V(q, v)[k]));
    EXPECT_NEAR(extent[r.flatAxis], 0, kEps) << r.orientation;
    for (int k = 0; k < 3; k++)
      if (k != r.flatAxis) EXPECT_NEAR(extent[k], 1, kEps) << r.orientation << " axis " << k;
  }
}

TEST_F(BuildTest, StretchedQuadsRunAlongTheVelocity) {
  PartEmitter* e = One("<orientation>4</orientation><vel>0.5 0 0</vel>", 16);
  const Particle* p = Nth(e, 0);
  std::vector<float> q = Build(e);
  // Head at the position, tail 2 back along x, sides across it on the screen (y here).
  EXPECT_NEAR((V(q, 0)[0] + V(q, 3)[0]) / 2, p->position[0], kEps);
  EXPECT_NEAR((V(q, 1)[0] + V(q, 2)[0]) / 2, p->position[0] - 2, kEps);
  EXPECT_NEAR(std::fabs(V(q, 0)[1] - V(q, 3)[1]), 4, kEps);
  EXPECT_NEAR(V(q, 0)[2], V(q, 3)[2], kEps);
}

TEST_F(BuildTest, AScaledSpriteAtAgeZeroCollapsesOntoItsBase) {
  PartEmitter* e = One("<type>1</type><scale>1</scale><scaleAttack>0.1</scaleAttack><scaleDecay>0.9</scaleDecay>", 0);
  std::vector<float> q = Build(e);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(V(q, 3)[k], V(q, 0)[k], kEps);
    EXPECT_NEAR(V(q, 2)[k], V(q, 1)[k], kEps);
  }
  EXPECT_NEAR(V(q, 1)[0] - V(q, 0)[0], 2, kEps);
}

TEST_F(BuildTest, AnAnimatedAtlasShowsTheFrameOfItsAge) {
  PartEmitter* e = One("<animating>1</animating><frameDim>4 2</frameDim><frameTimeMS>100</frameTimeMS>"
                       "<numFrames>8</numFrames><killondone>1</killondone>", 450);
  ASSERT_EQ(Nth(e, 0)->phase, 0);
  std::vector<float> q = Build(e);
  // Frame 4: column 0, row 1 of 0.25 x 0.5 cells; vertex 3 holds the origin, vertex 1 the far corner.
  EXPECT_NEAR(V(q, 3)[7], 0, kEps);
  EXPECT_NEAR(V(q, 3)[8], 0.5, kEps);
  EXPECT_NEAR(V(q, 1)[7], 0.25, kEps);
  EXPECT_NEAR(V(q, 1)[8], 1.0, kEps);
  // Colour with the fade in alpha.
  EXPECT_NEAR(V(q, 0)[6], Nth(e, 0)->a * Nth(e, 0)->fade, kEps);
}

}  // namespace
