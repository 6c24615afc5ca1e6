// Memory streams and cooking: growth, a writer that cannot grow, a reader that stops at the bytes
// written, and meshes read back from what was cooked.
#include "sdk_fixture.h"
#include "support/failalloc.h"

namespace sdktest {
namespace {

TEST(SdkStreamTest, WriterGrowsToTheRequestPlusRoomAndKeepsItsBytes) {
  SdkMemoryWriter w;
  EXPECT_EQ(w.capacity(), 0u);
  EXPECT_EQ(w.data(), nullptr);
  w.storeByte(7);
  EXPECT_EQ(w.size(), 1u);
  EXPECT_EQ(w.capacity(), 4097u);
  std::vector<uint8_t> more(4096, 0xAB);
  w.storeBuffer(more.data(), 4096);
  EXPECT_EQ(w.size(), 4097u);
  EXPECT_EQ(w.capacity(), 4097u);
  w.storeByte(9);
  EXPECT_EQ(w.size(), 4098u);
  EXPECT_EQ(w.capacity(), 8194u);
  EXPECT_EQ(w.data()[0], 7);
  EXPECT_EQ(w.data()[4096], 0xAB);
  EXPECT_EQ(w.data()[4097], 9);
  EXPECT_FALSE(w.failed());
  w.clear();
  EXPECT_EQ(w.size(), 0u);
  EXPECT_EQ(w.capacity(), 8194u);
}

TEST(SdkStreamTest, ValuesRoundTripAndReadsStopAtTheEnd) {
  SdkMemoryWriter w;
  w.storeWord(0xBEEF).storeDword(0x01020304).storeFloat(2.5f).storeDouble(-1.25).storeByte(3);
  EXPECT_EQ(w.readWord(), 0);  // a writer reads nothing
  EXPECT_EQ(w.readDword(), 0u);
  EXPECT_EQ(w.size(), 19u);
  EXPECT_EQ(w.data()[2], 0x04);  // the machine's order: little-endian
  SdkMemoryReader r(w.data(), w.size());
  EXPECT_EQ(r.readWord(), 0xBEEF);
  EXPECT_EQ(r.readDword(), 0x01020304u);
  EXPECT_EQ(r.readFloat(), 2.5f);
  EXPECT_EQ(r.readDouble(), -1.25);
  r.storeDword(99);  // a reader stores nothing
  EXPECT_EQ(r.readByte(), 3);
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.remaining(), 0u);
  uint8_t buf[4] = {1, 2, 3, 4};
  r.readBuffer(buf, 4);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(buf[0] | buf[1] | buf[2] | buf[3], 0);
  EXPECT_EQ(r.readDword(), 0u);

  SdkMemoryReader partial(w.data(), 3);  // a word fits, the dword after it does not
  EXPECT_EQ(partial.readWord(), 0xBEEF);
  EXPECT_EQ(partial.readDword(), 0u);
  EXPECT_TRUE(partial.failed());
  EXPECT_EQ(partial.readByte(), 0);  // failed for good, though a byte is left
}

TEST(SdkStreamTest, AWriterThatCannotGrowDropsTheStoreAndStaysFailed) {
  AllocHooks hooks = {qtest::FailAlloc::Alloc, qtest::FailAlloc::Free};
  {
    qtest::FailAlloc::Reset(2);  // the first block is had, the growth after it is not
    SdkMemoryWriter w(&hooks);
    std::vector<uint8_t> bytes(5000, 1);
    w.storeBuffer(bytes.data(), 4000);
    EXPECT_FALSE(w.failed());
    w.storeBuffer(bytes.data(), 5000);
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(w.size(), 4000u);
    w.storeByte(1);
    EXPECT_EQ(w.size(), 4000u);
    EXPECT_EQ(qtest::FailAlloc::live, 1);
  }
  EXPECT_EQ(qtest::FailAlloc::live, 0);
  qtest::FailAlloc::Reset();
  { SdkMemoryWriter unused(&hooks); }
  EXPECT_EQ(qtest::FailAlloc::allocNo, 0);  // nothing stored, nothing allocated or freed
}

class SdkCookTest : public SdkTest {
 protected:
  // Points on a sphere: a hull big enough that its cooked bytes pass one growth step.
  static std::vector<float> SpherePoints(int n, float r) {
    std::vector<float> p;
    for (int i = 0; i < n; i++) {
      float y = 1 - 2 * (i + 0.5f) / n, s = std::sqrt(1 - y * y), a = i * 2.3999632f;
      p.insert(p.end(), {r * s * std::cos(a), r * y, r * s * std::sin(a)});
    }
    return p;
  }

  std::vector<uint8_t> CookHull(const std::vector<float>& pts) {
    SdkConvexMeshDesc d;
    d.points = pts.data();
    d.pointCount = uint32_t(pts.size() / 3);
    SdkMemoryWriter w;
    EXPECT_EQ(SdkCookConvexMesh(cooking, d, w), SDK_OK);
    return std::vector<uint8_t>(w.data(), w.data() + w.size());
  }
};

TEST_F(SdkCookTest, AStreamThatCannotGrowFailsTheCook) {
  std::vector<float> pts = SpherePoints(400, 1);
  SdkConvexMeshDesc d;
  d.points = pts.data();
  d.pointCount = 400;
  AllocHooks hooks = {qtest::FailAlloc::Alloc, qtest::FailAlloc::Free};
  for (int failAt : {1, 2}) {
    qtest::FailAlloc::Reset(failAt);
    SdkMemoryWriter w(&hooks);
    EXPECT_EQ(SdkCookConvexMesh(cooking, d, w), SDK_FAIL) << failAt;
  }
  qtest::FailAlloc::Reset();
  SdkMemoryWriter w(&hooks);
  ASSERT_EQ(SdkCookConvexMesh(cooking, d, w), SDK_OK);
  EXPECT_GT(w.size(), 4097u);  // the case above did need the second block
  SdkMemoryReader r(w.data(), w.size());
  EXPECT_NE(SdkCreateConvexMesh(sdk, r), nullptr);
}

TEST_F(SdkCookTest, MeshesNeedEveryByteWrittenAndTheRightKind) {
  std::vector<uint8_t> hull = CookHull(BoxCorners(0.5f, 0.5f, 0.5f));
  std::vector<float> pts = BoxCorners(1, 1, 1);
  uint32_t tris[] = {0, 1, 2, 1, 3, 2, 4, 6, 5};
  SdkTriangleMeshDesc td;
  td.points = pts.data();
  td.pointCount = 8;
  td.triangles = tris;
  td.triangleCount = 3;
  SdkMemoryWriter tw;
  ASSERT_EQ(SdkCookTriangleMesh(cooking, td, tw), SDK_OK);
  std::vector<uint8_t> mesh(tw.data(), tw.data() + tw.size());
  for (uint32_t cut : {0u, 4u, 16u, uint32_t(hull.size() / 2), uint32_t(hull.size() - 1)}) {
    SdkMemoryReader r(hull.data(), cut);
    EXPECT_EQ(SdkCreateConvexMesh(sdk, r), nullptr) << cut;
  }
  for (uint32_t cut : {8u, uint32_t(mesh.size() - 4)}) {
    SdkMemoryReader r(mesh.data(), cut);
    EXPECT_EQ(SdkCreateTriangleMesh(sdk, r), nullptr) << cut;
  }
  SdkMemoryReader wrongKind(mesh.data(), uint32_t(mesh.size()));
  EXPECT_EQ(SdkCreateConvexMesh(sdk, wrongKind), nullptr);
  std::vector<uint8_t> badIndex = mesh;
  uint32_t big = 8;
  memcpy(&badIndex[badIndex.size() - 4], &big, 4);  // the last index names a ninth point
  SdkMemoryReader bad(badIndex.data(), uint32_t(badIndex.size()));
  EXPECT_EQ(SdkCreateTriangleMesh(sdk, bad), nullptr);
  SdkMemoryReader whole(hull.data(), uint32_t(hull.size()));
  SdkConvexMesh* cm = SdkCreateConvexMesh(sdk, whole);
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(SdkConvexMeshVertexCount(cm), 8u);
  SdkMemoryReader wholeMesh(mesh.data(), uint32_t(mesh.size()));
  EXPECT_NE(SdkCreateTriangleMesh(sdk, wholeMesh), nullptr);
}

TEST_F(SdkCookTest, CookingRefusesWhatHoldsNoMesh) {
  SdkMemoryWriter w;
  std::vector<float> flat = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0.5f, 0, 0.5f};
  std::vector<float> cube = BoxCorners(1, 1, 1);
  struct Case {
    const char* what;
    const float* pts;
    uint32_t count, stride;
  } cases[] = {
      {"three points", cube.data(), 3, 12},
      {"points in one plane", flat.data(), 5, 12},
      {"no points", nullptr, 8, 12},
      {"stride below a point", cube.data(), 8, 8},
  };
  for (const Case& c : cases) {
    SdkConvexMeshDesc d;
    d.points = c.pts;
    d.pointCount = c.count;
    d.pointStride = c.stride;
    EXPECT_EQ(SdkCookConvexMesh(cooking, d, w), SDK_FAIL) << c.what;
  }
  std::vector<float> nan = cube;
  nan[4] = NAN;
  SdkConvexMeshDesc d;
  d.points = nan.data();
  d.pointCount = 8;
  EXPECT_EQ(SdkCookConvexMesh(cooking, d, w), SDK_FAIL);
  uint32_t tri[] = {0, 1, 8};
  SdkTriangleMeshDesc td;
  td.points = cube.data();
  td.pointCount = 8;
  td.triangles = tri;
  td.triangleCount = 1;
  EXPECT_EQ(SdkCookTriangleMesh(cooking, td, w), SDK_FAIL);
  EXPECT_EQ(w.size(), 0u);  // nothing written by a refused cook
  d.points = cube.data();
  SdkCookingClose(cooking);
  EXPECT_EQ(SdkCookConvexMesh(cooking, d, w), SDK_FAIL);  // closed
  EXPECT_EQ(SdkCookingGet(SDK_VERSION + 1), nullptr);
}

TEST_F(SdkCookTest, AHullKeepsItsCornersAndItsMassSitsAtItsCentroid) {
  // A cube's corners with repeats and inner points, shifted off the origin: the hull has the
  // eight corners, the mass is volume x density and the centre of mass is the cube's centre.
  std::vector<float> pts = BoxCorners(0.5f, 1, 0.5f);
  std::vector<float> extra = {0, 0, 0, 0.1f, 0.2f, -0.3f, 0.5f, 1, 0.5f, 0.5f, 1, 0.5f};
  pts.insert(pts.end(), extra.begin(), extra.end());
  for (size_t i = 0; i < pts.size(); i += 3) pts[i] += 2;
  std::vector<uint8_t> bytes = CookHull(pts);
  SdkMemoryReader r(bytes.data(), uint32_t(bytes.size()));
  SdkConvexMesh* m = SdkCreateConvexMesh(sdk, r);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(SdkConvexMeshVertexCount(m), 8u);
  SdkShapeDesc s = ConvexShape(m);
  SdkActor* a = Dynamic(s, V(1, 5, 0), 100);
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(SdkActorMass(a), 200, 1e-3);
  SdkVec3 c = SdkActorCMassGlobalPosition(a);
  EXPECT_NEAR(c.x, 3, 1e-5);
  EXPECT_NEAR(c.y, 5, 1e-5);
  SdkVec3 p = SdkActorGlobalPosition(a);
  EXPECT_NEAR(p.x, 1, 1e-5);  // the actor's own frame, not its centre of mass
  SdkVec3 lo, hi;
  SdkShapeWorldBounds(SdkActorShape(a), &lo, &hi);
  EXPECT_NEAR(hi.x - lo.x, 1, 1e-4);
  EXPECT_NEAR(hi.y - lo.y, 2, 1e-4);
  EXPECT_EQ(SdkConvexMeshRefCount(m), 1);
  EXPECT_EQ(SdkReleaseConvexMesh(sdk, m), SDK_FAIL);  // still used
  SdkSceneReleaseActor(scene, a);
  EXPECT_EQ(SdkConvexMeshRefCount(m), 0);
  EXPECT_EQ(SdkReleaseConvexMesh(sdk, m), SDK_OK);
}

}  // namespace
}  // namespace sdktest
