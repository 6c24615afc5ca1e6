// Render data of d2, d3 and group display objects, with and without vbo companions; the
// per-frame refresh and skinned refill; levels of detail; flags by group name; the skinned
// group step.
#include <cstring>

#include "core/qmath.h"
#include "motion_fixture.h"
#include "objects/control.h"
#include "objects/disp.h"

namespace objtest {
namespace {

// Filled and read by the hooks set in SetUp, which are plain function pointers and can reach test
// state only through a global. SetUp resets it, so counts do not carry over from one test to the
// next.
struct RdCalls {
  std::vector<std::string> bound;  // geometry name and display list at each texture binding
  int attached = 0;
  uint32_t planes[3] = {0, 0, 0};
};
RdCalls gRd;

class RenderData : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    gRd = RdCalls{};
    ObjHooks h = {};
    // Notes the geometry and display list as they stand during the call. ObjAddLOD swaps both for
    // the duration of a binding and puts them back, so checking the object afterwards would not
    // show what the binding saw.
    h.bindTextures = [](Obj* o, int) {
      auto* d = reinterpret_cast<ObjDisp*>(o);
      gRd.bound.push_back(std::string(d->h.res ? d->h.res->name : "-") + " " +
                          std::to_string(d->rd.displayList));
      return 0;
    };
    h.attachAnimations = [](Obj*) { return ++gRd.attached, 0; };
    // Adds the video index to each plane id so that a test can tell which video was asked for: id
    // 40 and index 2 come back as 42. A zero id means no plane and is left out, and no more than
    // max ids are written.
    h.videoPlaneTextures = [](int video, uint32_t* ids, int max) {
      int n = 0;
      for (uint32_t id : gRd.planes)
        if (id && n < max) ids[n++] = id + uint32_t(video);
      return n;
    };
    ObjSetHooks(&h);
  }

 public:
  // The starting flags 0x18 matter to the flag tests, which compare whole values such as 0x118.
  ObjDisp* MeshDisp(Res* geometry, Obj* owner = nullptr) {
    ObjDisp* d = Disp(owner);
    d->h.res = geometry;
    d->dispFlags = 0x18;
    return d;
  }
  // Vertex i sits at x = i, so a position read back from render data names the vertex it came
  // from.
  static qtest::PayloadFixture::D2Mesh Mesh(int n) {
    qtest::PayloadFixture::D2Mesh m;
    for (int i = 0; i < n; i++) {
      m.positions.push_back({float(i), 0, 0});
      m.colours.push_back({1, 0, 0, 1});
      m.uvs.push_back({0, float(i)});
      m.normals.push_back({0, 0, 1});
    }
    return m;
  }
  // A triangle list of n vertices on a line, one face per three.
  D3Data* Line(int n, bool normals = true) {
    std::vector<qtest::V3> p, nr;
    for (int i = 0; i < n; i++) p.push_back({float(i), 0, 0}), nr.push_back({0, 1, 0});
    std::vector<std::array<float, 2>> uvs;
    // The u coordinate is a tenth of the vertex number, which is how a test can recognise corner 4
    // by 0.4.
    for (int i = 0; i < n; i++) uvs.push_back({float(i) / 10, 1});
    return pay.D3(p, normals ? nr : std::vector<qtest::V3>{}, uvs);
  }
  static const float* F(const ObjArray& a) { return static_cast<const float*>(a.data); }
  // For arrays that live in a buffer object the data field holds a byte offset, not an address.
  // Reading such an array through F would dereference a small number.
  static intptr_t Off(const ObjArray& a) { return reinterpret_cast<intptr_t>(a.data); }
};

// ---- d2 -------------------------------------------------------------------------------------------

TEST_F(RenderData, D2FromMemoryDescribesThePayloadArrays) {
  D2Data* p = pay.D2Tris(Mesh(6));
  pay.D2ExtraBlock(p, 2, 1, 3, 12.5f);
  p->boundCentre[1] = 4;
  p->boundRadius = 2;
  ObjDisp* d = MeshDisp(pay.D2Res("card", p));
  ASSERT_EQ(ObjBuildRenderData(d), 0);
  const ObjRenderData& rd = d->rd;
  EXPECT_EQ(rd.built, 1);
  EXPECT_EQ(rd.drawMode, 4);
  EXPECT_EQ(rd.drawCount, 6);
  EXPECT_EQ(rd.vertexCount, 6);
  EXPECT_EQ(rd.boundMarker, 1);
  EXPECT_EQ(rd.fromBuffer, 0);
  EXPECT_EQ(rd.fog, 1);
  // The arrays point straight into the payload and nothing is copied, so the payload has to
  // outlive the render data.
  EXPECT_EQ(rd.positions.data, p->tri.positions);
  EXPECT_EQ(rd.colours.data, p->tri.colours);
  EXPECT_EQ(rd.normals.data, p->tri.normals);
  EXPECT_EQ(rd.texCoords[0].data, p->tri.texCoords);
  EXPECT_EQ(rd.positions.components, 3);
  EXPECT_EQ(rd.colours.components, 4);
  EXPECT_EQ(rd.normals.components, 3);
  EXPECT_EQ(rd.positions.stride, 0);
  for (int s = 1; s <= 2; s++) {
    EXPECT_EQ(rd.texCoords[s].data, p->extra->texSets[s]) << s;
    EXPECT_EQ(rd.texCoords[s].components, 2);
  }
  EXPECT_EQ(rd.texCoords[3].data, nullptr);
  EXPECT_EQ(rd.attribs[0].data, p->extra->generic[0]);
  EXPECT_EQ(rd.attribs[0].components, 3);
  // Three components are used but the step is 16 bytes, since a generic set takes four floats per
  // vertex whatever its component count.
  EXPECT_EQ(rd.attribs[0].stride, 16);
  EXPECT_EQ(rd.attribs[1].data, nullptr);
  EXPECT_FLOAT_EQ(rd.shininess, 12.5f);
  EXPECT_TRUE(Near3(rd.boundCentre, {0, 4, 0}));
  EXPECT_FLOAT_EQ(rd.boundRadius, 2);
  // The pointer refers to the colour inside this same record, so a byte copy of the record would
  // still point at the original's colour.
  EXPECT_EQ(rd.colourPtr, rd.colour);
}

// Compiling starts at seven vertices, and the count is that of the primitives really drawn: three
// triangle vertices beside eight quad vertices give a count of 3 and no compiling. The colour
// turns white only if all five floats are zero; a non-zero fifth float is enough to keep black.
TEST_F(RenderData, D2PrimitivesListsAndColours) {
  struct Case {
    const char* what;
    int tris, quads;
    bool strip;
    int mode, count, compile;
    float colour[5];
    float drawn[4];
  } cases[] = {
      {"6 vertices are not compiled", 6, 0, false, 4, 6, 0, {}, {1, 1, 1, 1}},
      {"7 are", 7, 0, false, 4, 7, 1, {}, {1, 1, 1, 1}},
      {"a strip", 9, 0, true, 5, 9, 1, {}, {1, 1, 1, 1}},
      {"quads", 0, 8, false, 7, 8, 1, {}, {1, 1, 1, 1}},
      {"triangles win over quads", 3, 8, false, 4, 3, 0, {}, {1, 1, 1, 1}},
      {"a colour stays", 7, 0, false, 4, 7, 1, {0, 0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}},
      {"the fifth float alone keeps black", 7, 0, false, 4, 7, 1, {0, 0, 0, 0, 1}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    D2Data* p = c.tris ? pay.D2Tris(Mesh(c.tris), c.strip) : pay.D2Quads(Mesh(c.quads));
    // Gives the payload both kinds of primitive. The quads reuse the triangle arrays, so mode and
    // count are what show which kind was chosen.
    if (c.tris && c.quads) p->quadVertexCount = uint16_t(c.quads), p->quad = p->tri;
    ObjDisp* d = MeshDisp(pay.D2Res("card", p));
    // Has to come before the build, which decides there whether to keep this colour or replace it
    // with white.
    std::copy(c.colour, c.colour + 5, d->rd.colour);
    EXPECT_EQ(ObjBuildRenderData(d), 0) << c.what;
    EXPECT_EQ(d->rd.drawMode, c.mode) << c.what;
    EXPECT_EQ(d->rd.drawCount, c.count) << c.what;
    EXPECT_EQ(d->rd.compile, c.compile) << c.what;
    EXPECT_TRUE(Near(d->rd.colour, c.drawn, 4)) << c.what;
    EXPECT_FLOAT_EQ(d->rd.shininess, kRdDefaultShininess) << c.what;
    EXPECT_EQ(d->rd.positions.data, c.tris ? p->tri.positions : p->quad.positions) << c.what;
  }
}

TEST_F(RenderData, D2WithoutPrimitivesIsFault1137) {
  ObjDisp* d = MeshDisp(pay.D2Res("empty", pay.D2()));
  // The fog flag shows that the build goes on after the fault: fog is 0 below although there was
  // nothing to draw.
  d->dispFlags |= DISPF_NO_FOG;
  EXPECT_EQ(ObjBuildRenderData(d), RD_ERR_NO_PRIMITIVES);
  EXPECT_EQ(Lockups(), std::vector<int>{RD_FAULT_NO_PRIMITIVES});
  EXPECT_EQ(d->rd.built, 1);  // built once, so the executor does not report it every frame
  EXPECT_EQ(d->rd.drawCount, 0);
  EXPECT_EQ(d->rd.fog, 0);
}

TEST_F(RenderData, D2FromItsVboCompanion) {
  Res* group = pay.Group("cards");
  D2Data* p = pay.D2Tris(Mesh(30));
  pay.D2ExtraBlock(p, 1, 2, 4, 0);
  Res* card = pay.D2Res("card", p, group);
  VboData* v = pay.Vbo(77, 264);
  // An offset of -1 comes out as offset 0 in the wanted table, with the component count and stride
  // filled in like the others.
  v->normalOffset = -1;
  // Only one of the three may be picked. The first is in the right group under another name, the
  // last has the right name in an unrelated group, and the middle one differs from "card" in case
  // and lies in a nested group.
  pay.VboRes("other", pay.Vbo(5, 8), group);
  pay.VboRes("CARD", v, pay.Group("inner", group));  // companions may lie a level down
  pay.VboRes("card", pay.Vbo(6, 8), pay.Group("elsewhere"));
  ObjDisp* d = MeshDisp(card);
  ASSERT_EQ(ObjBuildRenderData(d), 0);
  const ObjRenderData& rd = d->rd;
  EXPECT_EQ(rd.fromBuffer, 1);
  EXPECT_EQ(rd.compile, 0);
  EXPECT_EQ(rd.arrayBuffer, 77u);
  EXPECT_EQ(d->vbo->data, v);
  // The offsets follow from the vertex layout in the buffer: a texture set takes two floats, so
  // set 1 is at 40 + 8 = 48, and a generic set takes four, so the second is at 104 + 16 = 120. The
  // stride of 264 bytes spans a whole vertex.
  struct Want {
    const ObjArray& a;
    int components;
    intptr_t offset;
  } wants[] = {{rd.positions, 3, 0},     {rd.colours, 4, 12},      {rd.normals, 3, 0},
               {rd.texCoords[0], 2, 40}, {rd.texCoords[1], 2, 48}, {rd.attribs[0], 4, 104},
               {rd.attribs[1], 4, 120}};
  for (const Want& w : wants) {
    EXPECT_EQ(w.a.components, w.components);
    EXPECT_EQ(w.a.stride, 264);
    EXPECT_EQ(Off(w.a), w.offset);
  }
  EXPECT_EQ(rd.texCoords[2].data, nullptr);
}

TEST_F(RenderData, D2VideoPlanesTextureUnitsOneUp) {
  gRd.planes[0] = 40, gRd.planes[1] = 50;
  D2Data* p = pay.D2Tris(Mesh(3));
  pay.D2ExtraBlock(p, 0, 0, 0, 0);
  // Replaces only the field that says what the extra pointer means; the other flag bits have to
  // survive.
  p->flags = uint16_t((p->flags & ~GEO_EXTRA_MASK) | GEO_EXTRA_VIDEO);
  p->videoIndex = 2;
  ObjDisp* d = MeshDisp(pay.D2Res("screen", p));
  d->rd.textures[0] = 9;
  d->rd.textures[3] = 99;
  ASSERT_EQ(ObjBuildRenderData(d), 0);
  // Unit 0 keeps its texture and the two planes follow in units 1 and 2, as 40 + 2 and 50 + 2. The
  // old 99 in unit 3 is cleared, so a rebuild leaves no stale texture behind the planes.
  const uint32_t want[OBJ_TEXTURE_UNITS] = {9, 42, 52, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(d->rd.textures, want, sizeof(want)), 0);
}

// The bounds follow the world matrix: at build for a held matrix, at each update otherwise.
TEST_F(RenderData, BoundsFollowTheWorldMatrix) {
  struct Case {
    int mode;
    qtest::V3 atBuild, afterUpdate;
    float radiusAtBuild, radiusAfter;
  } cases[] = {
      {1, {12, 0, 0}, {12, 0, 0}, 4, 4},  // held: placed once, updates leave it
      {0, {1, 0, 0}, {12, 0, 0}, 2, 4},
      {-1, {1, 0, 0}, {1, 0, 0}, 2, 2},
  };
  for (const Case& c : cases) {
    D2Data* p = pay.D2Tris(Mesh(3));
    p->boundCentre[0] = 1;
    p->boundRadius = 2;
    ObjDisp* d = MeshDisp(pay.D2Res("card", p));
    d->rd.matrixMode = c.mode;
    // Scale 2 and translation 10 take the centre from 1 to 1 * 2 + 10 = 12 and the radius from 2
    // to 4. The matrix source must exist before the build because mode 1 reads it there. Mode -1
    // leaves the bounds in model space throughout.
    ObjVel* v = Vel(O(d->h), {0, 0, 0}, {10, 0, 0}, {2, 2, 2});
    ObjBuildRenderData(d);
    EXPECT_TRUE(Near3(d->rd.boundCentre, c.atBuild)) << c.mode;
    EXPECT_FLOAT_EQ(d->rd.boundRadius, c.radiusAtBuild) << c.mode;
    // If the held matrix were read again, the centre would become 1 * 2 + 5 = 7 instead of staying
    // at 12. Mode 0 does read it at each update, so the next line restores 10 for that row.
    v->translation[0] = 5;  // moves the object after a held matrix was taken
    if (c.mode == 0) v->translation[0] = 10;
    ObjRenderDataStep(d);
    EXPECT_TRUE(Near3(d->rd.boundCentre, c.afterUpdate)) << c.mode;
    EXPECT_FLOAT_EQ(d->rd.boundRadius, c.radiusAfter) << c.mode;
  }
}

TEST_F(RenderData, TextureMatrixFollowsChannelTwo) {
  ObjDisp* d = MeshDisp(pay.D2Res("card", pay.D2Tris(Mesh(3))));
  d->dispFlags |= DISPF_TEX_MATRIX;
  ObjVel* v = Vel(O(d->h), {0, 0, 0}, {0.25f, 0.5f, 0}, {1, 1, 1}, VELF_SCALE, OBJ_CHANNEL_TEXTURE);
  ObjBuildRenderData(d);
  ObjRenderDataStep(d);
  EXPECT_EQ(d->rd.texMatrixValid, 1);
  // The translation belongs in elements 12 and 13, the layout OpenGL expects.
  const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 0, 1};
  EXPECT_TRUE(Near(d->rd.texMatrix, rows, 16));
  // Once its source is killed, the next step drops the matrix and also clears DISPF_TEX_MATRIX on
  // the object. A new source made later has no effect until the flag is set again.
  ObjKill(O(v->h));
  ObjRenderDataStep(d);
  EXPECT_EQ(d->rd.texMatrixValid, 0);
  EXPECT_FALSE(d->dispFlags & DISPF_TEX_MATRIX);
}

// ---- d3 -------------------------------------------------------------------------------------------

TEST_F(RenderData, D3FromMemoryLaysOutOneBlockAndRefillsUntilCompiled) {
  D3Data* p = Line(6);
  pay.D3Sets(p, 1, 2);
  p->shininess = 8;
  ObjDisp* d = MeshDisp(pay.D3Res("rock", p));
  ASSERT_EQ(ObjBuildRenderData(d), 0);
  const ObjRenderData& rd = d->rd;
  const int corners = 6;
  EXPECT_EQ(rd.drawMode, 4);
  EXPECT_EQ(rd.drawCount, corners);
  EXPECT_EQ(rd.boundMarker, 0);
  EXPECT_EQ(rd.indexed, 0);
  // Six corners are compiled here, while six vertices of a d2 mesh are not: the two kinds do not
  // share the threshold.
  EXPECT_EQ(rd.compile, 1);
  EXPECT_FLOAT_EQ(rd.shininess, 8);
  auto* block = static_cast<const float*>(d->extraBuf);
  ASSERT_NE(block, nullptr);
  // positions, normals, texture set 0, set 1, then the two generic sets, one after another
  EXPECT_EQ(F(rd.positions), block);
  EXPECT_EQ(F(rd.normals), block + 3 * corners);
  EXPECT_EQ(F(rd.texCoords[0]), block + 6 * corners);
  EXPECT_EQ(F(rd.texCoords[1]), block + 8 * corners);
  EXPECT_EQ(F(rd.attribs[0]), block + 10 * corners);
  EXPECT_EQ(F(rd.attribs[1]), block + 14 * corners);
  EXPECT_EQ(rd.jointIndices.data, nullptr);
  EXPECT_EQ(rd.attribs[0].components, 4);
  EXPECT_EQ(F(rd.texCoords[0])[2 * 4], 0.4f);   // corner 4's u, from its face
  EXPECT_EQ(F(rd.texCoords[1])[2 * 4 + 1], 401);  // vertex 4's set 1, second component
  EXPECT_EQ(F(rd.positions)[3 * 5], 0);  // positions come with the first update
  ObjRenderDataStep(d);
  EXPECT_EQ(F(rd.positions)[3 * 5], 5);
  EXPECT_EQ(F(rd.normals)[3 * 5 + 1], 1);
  EXPECT_EQ(F(rd.attribs[1])[4 * 3 + 2], 312);  // vertex 3, set 1, component 2
  // Once the renderer holds a display list, the block is left alone.
  d->rd.displayList = 3;
  // Changes the source after the display list exists. A further refill would copy the 50, so the 5
  // read below proves the block was not touched.
  const_cast<float*>(p->positions)[3 * 5] = 50;
  ObjRenderDataStep(d);
  EXPECT_EQ(F(rd.positions)[3 * 5], 5);
}

TEST_F(RenderData, D3StripsAndBadFaces) {
  D3Data* strip = pay.D3Strip({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  ObjDisp* s = MeshDisp(pay.D3Res("strip", strip));
  ASSERT_EQ(ObjBuildRenderData(s), 0);
  EXPECT_EQ(s->rd.drawMode, 5);
  EXPECT_EQ(s->rd.drawCount, 4);
  EXPECT_EQ(F(s->rd.texCoords[0])[2 * 3], 3);
  // Checked before the bad mesh is built, so the one fault expected later can only come from that
  // mesh.
  EXPECT_TRUE(Lockups().empty());

  D3Data* bad = Line(9);
  auto* faces = const_cast<D3Face*>(bad->faces);
  faces[1].kind = 4;                 // a strip entry among faces
  faces[2].corners[1].vertex = 900;  // past the vertices
  ObjDisp* b = MeshDisp(pay.D3Res("bad", bad));
  // The error is reported but the build is finished, so the mesh can still be stepped and drawn.
  // The damage is kept as small as possible: a wrong kind drops the whole face, corners 3 to 5,
  // while a wrong vertex number drops just corner 7 and leaves corner 8 correct.
  EXPECT_EQ(ObjBuildRenderData(b), RD_ERR_BAD_FACE);
  EXPECT_EQ(Lockups(), std::vector<int>{RD_FAULT_D3});
  EXPECT_EQ(b->rd.built, 1);
  ObjRenderDataStep(b);
  const float* pos = F(b->rd.positions);
  EXPECT_EQ(pos[3 * 2], 2);                        // a good face
  EXPECT_EQ(pos[3 * 4], 0);                        // the bad face's corners stay zero
  EXPECT_EQ(pos[3 * 7], 0);                        // and the bad corner
  EXPECT_EQ(pos[3 * 8], 8);
}

TEST_F(RenderData, D3FromItsVboCompanion) {
  Res* group = pay.Group("rocks");
  D3Data* p = Line(3);
  pay.D3Sets(p, 2, 1);
  Res* rock = pay.D3Res("rock", p, group);
  pay.VboRes("rock", pay.Vbo(12, 264, 13), group);
  ObjDisp* d = MeshDisp(rock);
  Res* skel = pay.SkRes("rock", {{"root", "", {}, {}}});
  Sk(O(d->h), skel, 1);
  ASSERT_EQ(ObjBuildRenderData(d), 0);
  const ObjRenderData& rd = d->rd;
  // With a buffer companion there is nothing to lay out in memory, so no block is allocated.
  EXPECT_EQ(d->extraBuf, nullptr);
  EXPECT_EQ(rd.fromBuffer, 1);
  EXPECT_EQ(rd.compile, 0);
  EXPECT_EQ(rd.indexed, 1);
  EXPECT_EQ(rd.indicesFromBuffer, 1);
  EXPECT_EQ(rd.arrayBuffer, 12u);
  EXPECT_EQ(rd.elementBuffer, 13u);
  EXPECT_EQ(Off(rd.normals), 28);
  EXPECT_EQ(Off(rd.texCoords[2]), 56);
  EXPECT_EQ(rd.texCoords[3].data, nullptr);
  EXPECT_EQ(Off(rd.attribs[0]), 104);
  EXPECT_EQ(Off(rd.jointIndices), 232);
  // Joint indices and weights are four floats each and end the vertex: 232 + 16 = 248, and 248 +
  // 16 = 264, the stride.
  EXPECT_EQ(Off(rd.jointWeights), 248);
  EXPECT_EQ(rd.jointIndices.stride, 264);
  EXPECT_STREQ(rd.skinUniform, "uSkelMats");
}

// The joint attributes of a skinned mesh drawn from memory, by the source of its weights.
TEST_F(RenderData, D3JointAttributesBySource) {
  // Skin weights are taken in list order, four at most. For vertex 1, joint 7 does not exist among
  // five, so its slot becomes joint 0 with weight 0, and the fifth entry is dropped. Dense weights
  // are sorted first: 0.4, 0.3, 0.2 and 0.05 belong to joints 2, 0, 3 and 1, and 0.01 is left out.
  // The weights kept are not rescaled to a sum of 1.
  struct Case {
    const char* what;
    int source;  // 0 skin weights, 1 dense, 2 none
    float idx[4], w[4];
  } cases[] = {
      {"skin weights: the first four, a bad joint left 0", 0, {1, 0, 2, 3}, {0.5f, 0, 0.25f, 0.1f}},
      {"dense: the four largest", 1, {2, 0, 3, 1}, {0.4f, 0.3f, 0.2f, 0.05f}},
      {"none: joint 0 with weight 1", 2, {0, 0, 0, 0}, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ObjDisp* d = MeshDisp(pay.D3Res("body", Line(3)));
    d->dispFlags |= DISPF_SKINNED;
    Res* skel = pay.SkRes("body", {{"a", "", {}, {}}, {"b", "a", {}, {}}, {"c", "a", {}, {}},
                                   {"d", "a", {}, {}}, {"e", "a", {}, {}}});
    ObjSk* sk = Sk(O(d->h), skel, 5);
    if (c.source == 0)
      sk->skw = pay.SkwRes("body", {{}, {{1, 0.5f}, {7, 0.3f}, {2, 0.25f}, {3, 0.1f}, {4, 0.1f}}, {}});
    if (c.source == 1)
      pay.DenseWeights(static_cast<SkData*>(skel->data),
                       {{}, {0.3f, 0.05f, 0.4f, 0.2f, 0.01f}, {}});
    ASSERT_EQ(ObjBuildRenderData(d), 0) << c.what;
    EXPECT_EQ(d->rd.compile, 0);
    EXPECT_EQ(d->rd.skinUniformKind, RD_SKIN_UNIFORM_KIND);
    EXPECT_EQ(d->rd.skinJointCount, 5);
    // Points at the skeleton object's own matrices, so a new pose is seen without a rebuild, but
    // the skeleton has to live as long as the render data uses it.
    EXPECT_EQ(d->rd.skinMatrices, sk->skinMatrix[0]);
    const int corners = 3;
    // The mesh has no extra sets, so the joint indices follow positions, normals and one texture
    // set: 3 + 3 + 2 = 8 floats per corner.
    EXPECT_EQ(F(d->rd.jointIndices), static_cast<const float*>(d->extraBuf) + 8 * corners);
    EXPECT_TRUE(Near(F(d->rd.jointIndices) + 4, c.idx, 4)) << c.what;  // corner 1 = vertex 1
    EXPECT_TRUE(Near(F(d->rd.jointWeights) + 4, c.w, 4)) << c.what;
  }
}

// Skinned meshes drawn from memory are refilled every frame from the posed skeleton, display
// list or not; a skeleton without weights holds the mesh on its first joint.
TEST_F(RenderData, SkinnedRefillEveryFrame) {
  for (bool weights : {true, false}) {
    D3Data* p = Line(3);
    p->boundCentre[0] = 1;
    ObjDisp* d = MeshDisp(pay.D3Res("body", p));
    d->dispFlags |= DISPF_SKINNED;
    Res* skel = pay.SkRes("body", {{"a", "", {}, {}}, {"b", "a", {}, {}}});
    ObjSk* sk = Sk(O(d->h), skel, 2);
    if (weights) sk->skw = pay.SkwRes("body", {{{0, 1}}, {{0, 1}}, {{0, 1}}});
    ASSERT_EQ(ObjBuildRenderData(d), 0);
    // The second shift shows that each refill starts from the payload and not from the last
    // result: vertex 2 goes to 2 + 3 = 5 and then to 2 - 2 = 0. Shifting the shifted position
    // would give 3.
    for (float x : {3.0f, -2.0f}) {
      // Three rows of four, with the translation in the last column. Normals ignore that column,
      // so they stay as they were.
      const float shift[12] = {x, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
      memcpy(sk->skin[0], shift, sizeof(shift));
      d->rd.displayList = 8;  // a skinned mesh is never drawn from a list: the refill goes on
      ObjRenderDataStep(d);
      EXPECT_FLOAT_EQ(F(d->rd.positions)[3 * 2], 2 + x) << weights;
      EXPECT_FLOAT_EQ(F(d->rd.normals)[3 * 2 + 1], 1) << weights;
      EXPECT_TRUE(Near3(d->rd.boundCentre, {1 + x, 0, 0})) << weights;
    }
  }
}

TEST_F(RenderData, PartsTakeTheOwnersSkeletonAndAnIdentityMatrix) {
  ObjDisp* group = MeshDisp(nullptr);
  group->dispKind = DISP_KIND_GROUP;
  auto* parts = Kid<ObjGrp>(O(group->h), OBJ_GRP, OBJA_KIDS);
  Res* skel = pay.SkRes("body", {{"a", "", {}, {}}});
  // The skeleton hangs on the group, not on the part. DISPF_FROM_OWNER makes the part look for it
  // up the tree, past the plain group object between them.
  ObjSk* sk = Sk(O(group->h), skel, 1);
  ObjDisp* part = MeshDisp(pay.D3Res("arm", Line(3)), O(parts->h));
  part->dispFlags |= DISPF_FROM_OWNER | DISPF_SKINNED;
  // This translation must have no effect. The skin matrices already place the part, so applying
  // its own matrix as well would move it twice; matrixValid stays 0 and the model matrix is the
  // identity.
  Vel(O(part->h), {}, {5, 0, 0});
  ASSERT_EQ(ObjBuildRenderData(part), 0);
  EXPECT_EQ(part->rd.skinMatrices, sk->skinMatrix[0]);
  ObjRenderDataStep(part);
  EXPECT_EQ(part->rd.matrixValid, 0);
  float identity[16];
  const float x[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  XformToGL(x, identity);
  EXPECT_TRUE(Near(part->rd.glModel, identity, 16));
}

// ---- Groups ---------------------------------------------------------------------------------------

TEST_F(RenderData, GroupRadiusIsTheMeanTimesTwoAndAHalf) {
  struct Case {
    const char* what;
    std::vector<float> radii;  // members; empty with noGroup: no group child
    bool noGroup, noKids;
    float radius;
  } cases[] = {
      {"radii 1 and 3", {1, 3}, false, false, 5},
      {"an empty group child", {}, false, false, 0},
      {"no group child", {}, true, false, 1},
      {"no child list", {}, true, true, 1},
  };
  for (const Case& c : cases) {
    ObjDisp* g = c.noKids ? Kid<ObjDisp>(nullptr, OBJ_DISP) : MeshDisp(nullptr);
    g->dispKind = DISP_KIND_GROUP;
    g->rd.boundCentre[0] = 7;
    std::vector<ObjDisp*> members;
    if (!c.noGroup) {
      // An empty decoy ahead of the real holder. If the build took the first group child, the
      // first row would end with radius 0.
      Kid<ObjGrp>(O(g->h), OBJ_GRP, OBJA_KIDS);  // the last group child holds the members
      auto* holder = Kid<ObjGrp>(O(g->h), OBJ_GRP, OBJA_KIDS);
      for (float r : c.radii) {
        D2Data* p = pay.D2Tris(Mesh(3));
        p->boundRadius = r;
        members.push_back(MeshDisp(pay.D2Res("m", p), O(holder->h)));
        members.back()->dispFlags |= DISPF_NO_FOG;
      }
      // Counted as a member it would pull the mean down to 4 / 3, and the radius would no longer
      // be 5.
      Vel(O(holder->h), {}, {});  // not a display object: passed over
    }
    ASSERT_EQ(ObjBuildRenderData(g), 0) << c.what;
    EXPECT_EQ(g->rd.built, 1) << c.what;
    EXPECT_EQ(g->rd.boundMarker, 1) << c.what;
    EXPECT_TRUE(Near3(g->rd.boundCentre, {0, 0, 0})) << c.what;
    EXPECT_FLOAT_EQ(g->rd.boundRadius, c.radius) << c.what;
    for (ObjDisp* m : members) {
      EXPECT_EQ(m->rd.built, 1) << c.what;
      EXPECT_EQ(m->rd.fog, 0) << c.what;
    }
  }
}

// The inner group has to be built before the outer one can use its radius: 2 * 2.5 = 5 for the
// inner group and 5 * 2.5 = 12.5 for the outer.
TEST_F(RenderData, NestedGroupsBuildInside) {
  ObjDisp* outer = MeshDisp(nullptr);
  outer->dispKind = DISP_KIND_GROUP;
  auto* holder = Kid<ObjGrp>(O(outer->h), OBJ_GRP, OBJA_KIDS);
  ObjDisp* inner = MeshDisp(nullptr, O(holder->h));
  inner->dispKind = DISP_KIND_GROUP;
  auto* innerHolder = Kid<ObjGrp>(O(inner->h), OBJ_GRP, OBJA_KIDS);
  D2Data* p = pay.D2Tris(Mesh(3));
  p->boundRadius = 2;
  ObjDisp* leaf = MeshDisp(pay.D2Res("leaf", p), O(innerHolder->h));
  ASSERT_EQ(ObjBuildRenderData(outer), 0);
  EXPECT_EQ(leaf->rd.built, 1);
  EXPECT_FLOAT_EQ(inner->rd.boundRadius, 5);
  EXPECT_FLOAT_EQ(outer->rd.boundRadius, 12.5f);
}

// ---- Levels of detail -----------------------------------------------------------------------------

TEST_F(RenderData, AddLodLevels) {
  // The skeleton for a level is found through the mesh's resource name within its group, so
  // "guy_far" has to exist both as a mesh and as a skeleton.
  Res* group = pay.Group("guy");
  Res* base = pay.D3Res("guy", Line(3), group);
  Res* far = pay.D3Res("guy_far", Line(6), group);
  Res* baseSk = pay.SkRes("guy", {{"a", "", {}, {}}, {"b", "a", {}, {}}}, group);
  Res* farSk = pay.SkRes("guy_far", {{"a", "", {}, {}}}, group);
  ObjDisp* d = MeshDisp(base);
  d->rd.displayList = 21;
  ObjSk* sk = Sk(O(d->h), baseSk, 2);

  ASSERT_EQ(ObjAddLOD(d, far, 3), 0);
  EXPECT_TRUE(d->dispFlags & DISPF_LOD);
  EXPECT_EQ(ObjFindKid(O(d->h), OBJ_LOD), nullptr);  // level 3 only sets the flag

  ASSERT_EQ(ObjAddLOD(d, far, 1), 0);
  // The first real level creates the lod child and also fills level 0 from the mesh and skeleton
  // the object has at that moment. The joint count of the current skeleton object becomes the
  // limit for the levels added later.
  auto* lod = reinterpret_cast<ObjLod*>(ObjFindKid(O(d->h), OBJ_LOD));
  ASSERT_NE(lod, nullptr);
  EXPECT_FLOAT_EQ(lod->level[0].distance, 35);
  EXPECT_EQ(lod->level[0].mesh, base->data);
  EXPECT_EQ(lod->mesh, base->data);
  EXPECT_EQ(lod->level[0].skeleton, baseSk);
  EXPECT_EQ(lod->skeleton, baseSk);
  EXPECT_EQ(lod->jointCapacity, sk->jointCount);
  EXPECT_FLOAT_EQ(lod->level[1].distance, 60);
  EXPECT_EQ(lod->level[1].mesh, far->data);
  EXPECT_EQ(lod->level[1].skeleton, farSk);
  EXPECT_TRUE(static_cast<SkData*>(farSk->data)->flags & SK_BIND_INVERTED);
  // Textures were bound with the new mesh as geometry and no display list; both are back.
  EXPECT_EQ(gRd.bound, std::vector<std::string>{"guy_far 0"});
  EXPECT_EQ(d->h.res, base);
  EXPECT_EQ(d->rd.displayList, 21u);

  ASSERT_EQ(ObjAddLOD(d, base, 2), 0);
  EXPECT_FLOAT_EQ(lod->level[2].distance, 500000);
  // A null mesh is an ordinary error return: no fault is recorded, as the next check shows.
  EXPECT_EQ(ObjAddLOD(d, nullptr, 2), OBJ_ERR_NOT_FOUND);
  EXPECT_TRUE(Lockups().empty());
}

TEST_F(RenderData, LodSkeletonWithTooManyJointsIsFault1000) {
  Res* group = pay.Group("guy");
  Res* base = pay.D3Res("guy", Line(3), group);
  Res* big = pay.D3Res("guy_big", Line(3), group);
  // Three joints against a capacity of two. The level is refused as a whole and its distance, mesh
  // and skeleton stay zero. ObjAddLOD still returns 0, so a caller learns of the refusal only from
  // the fault and the log.
  pay.SkRes("guy_big", {{"a", "", {}, {}}, {"b", "a", {}, {}}, {"c", "a", {}, {}}}, group);
  ObjDisp* d = MeshDisp(base);
  Sk(O(d->h), pay.SkRes("guy", {{"a", "", {}, {}}, {"b", "a", {}, {}}}, group), 2);
  ASSERT_EQ(ObjAddLOD(d, big, 2), 0);
  auto* lod = reinterpret_cast<ObjLod*>(ObjFindKid(O(d->h), OBJ_LOD));
  ASSERT_NE(lod, nullptr);
  EXPECT_EQ(lod->level[2].distance, 0);
  EXPECT_EQ(lod->level[2].mesh, nullptr);
  EXPECT_EQ(lod->level[2].skeleton, nullptr);
  EXPECT_EQ(Lockups(), std::vector<int>{RD_FAULT_LOD_JOINTS});
  EXPECT_NE(Log().find("ObjAddLOD: level 2 skeleton: guy_big too many joints\n"), std::string::npos);
}

// ---- Flags by name, user text ---------------------------------------------------------------------

TEST_F(RenderData, FlagsByGroupNameAndTheHideWalk) {
  ObjDisp* a = MeshDisp(nullptr);
  ObjDisp* b = MeshDisp(nullptr, O(a->h));
  snprintf(a->groupName, sizeof(a->groupName), "Door");
  snprintf(b->groupName, sizeof(b->groupName), "door");
  // The fields are the group name, the bits and a clear switch. Setting gives 0x18 | 0x100 =
  // 0x118, and clearing 0x108 from that leaves 0x10. A name that does not match changes nothing
  // and still returns 0; only a null object or operation gives -1.
  ObjDispFlagsOp set = {"DOOR", 0x100, 0};
  EXPECT_EQ(ObjDispSetFlagsByName(O(a->h), &set), 0);
  EXPECT_EQ(a->dispFlags, 0x118u);
  ObjDispFlagsOp clear = {"door", 0x108, 1};
  EXPECT_EQ(ObjDispSetFlagsByName(O(a->h), &clear), 0);
  EXPECT_EQ(a->dispFlags, 0x10u);
  ObjDispFlagsOp other = {"window", 0x1, 0};
  EXPECT_EQ(ObjDispSetFlagsByName(O(a->h), &other), 0);
  EXPECT_EQ(a->dispFlags, 0x10u);
  EXPECT_EQ(ObjDispSetFlagsByName(nullptr, &set), -1);
  EXPECT_EQ(ObjDispSetFlagsByName(O(a->h), nullptr), -1);
  // Reaches b too, which is nested under a, and compares names without regard to case.
  ObjHideGroup("door", DISPF_HIDDEN);
  EXPECT_TRUE(a->dispFlags & DISPF_HIDDEN);
  EXPECT_TRUE(b->dispFlags & DISPF_HIDDEN);
  ObjShowGroup("DOOR", DISPF_HIDDEN);
  EXPECT_FALSE(b->dispFlags & DISPF_HIDDEN);
}

TEST_F(RenderData, UserTextOfTheGeometry) {
  D2Data* p2 = pay.D2();
  p2->optionText = "hud";
  D3Data* p3 = Line(3);
  p3->optionText = "shadow";
  EXPECT_STREQ(ObjDispGetUserText(O(MeshDisp(pay.D2Res("a", p2))->h)), "hud");
  EXPECT_STREQ(ObjDispGetUserText(O(MeshDisp(pay.D3Res("b", p3))->h)), "shadow");
  // Both an object without geometry and one that is not a display object give null, so callers
  // need a check before using the text.
  EXPECT_EQ(ObjDispGetUserText(O(MeshDisp(nullptr)->h)), nullptr);
  EXPECT_EQ(ObjDispGetUserText(O(Vel(nullptr, {}, {})->h)), nullptr);
}

// ---- The skinned group step -----------------------------------------------------------------------

TEST_F(RenderData, SkinStepPosesUpdatesAndStepsTheParts) {
  ObjDisp* g = MeshDisp(nullptr);
  g->dispKind = DISP_KIND_GROUP;
  // Marked as built by hand, so that the step goes straight to posing and to the parts.
  g->rd.built = 1;
  Vel(O(g->h), {}, {0, 0, 4});
  auto* parts = Kid<ObjGrp>(O(g->h), OBJ_GRP, OBJA_KIDS);
  Res* skel = pay.SkRes("body", {{"hip", "", {}, {1, 2, 0}}});
  ObjSk* sk = Sk(O(g->h), skel, 1);
  ObjDisp* arm = MeshDisp(pay.D3Res("arm", Line(3)), O(parts->h));
  arm->dispFlags |= DISPF_FROM_OWNER | DISPF_SKINNED;
  ObjDisp* hidden = MeshDisp(pay.D2Res("cap", pay.D2Tris(Mesh(3))), O(parts->h));
  hidden->h.o.lnk.flags |= OBJF_PERMANENT;
  // Two frames show what happens just once: the animations are attached on the first frame, and
  // OBJF_ANIMS_ATTACHED keeps the second from doing it again, hence two calls for two members.
  for (int frame = 0; frame < 2; frame++) ObjDispSkinStep(g);
  EXPECT_EQ(gRd.attached, 2);  // once per member
  EXPECT_TRUE(arm->h.o.lnk.flags & OBJF_ANIMS_ATTACHED);
  EXPECT_EQ(arm->rd.built, 1);
  EXPECT_EQ(arm->rd.skinMatrices, sk->skinMatrix[0]);
  EXPECT_EQ(arm->drawn, 1);
  EXPECT_EQ(hidden->drawn, 0);
  // A member with OBJF_PERMANENT is still built but not marked as drawn.
  EXPECT_EQ(hidden->rd.built, 1);
  EXPECT_TRUE(Near3(sk->model[0], {1, 2, 0}));  // posed
  EXPECT_EQ(g->rd.matrixValid, 1);
  EXPECT_TRUE(Near3(g->rootPosition, {1, 2, 0}));  // matrix mode 0: in model space
  // With mode 1 the root position goes through the group's matrix, whose translation of 4 along z
  // turns (1, 2, 0) into (1, 2, 4).
  g->rd.matrixMode = 1;
  ObjDispSkinStep(g);
  EXPECT_TRUE(Near3(g->rootPosition, {1, 2, 4}));
  ObjDisp* plain = MeshDisp(nullptr);
  plain->rd.built = 1;
  ObjDispSkinStep(plain);  // no skeleton: nothing
  EXPECT_EQ(plain->rd.matrixValid, 0);
}

// A display object's memory block goes with it.
TEST_F(RenderData, TheBlockIsFreedWithTheObject) {
  ObjDisp* d = MeshDisp(pay.D3Res("rock", Line(30)));
  ASSERT_EQ(ObjBuildRenderData(d), 0);
  ASSERT_NE(d->extraBuf, nullptr);
  ASSERT_EQ(ObjBuildRenderData(d), 0);  // a rebuild frees the old block first
  ObjKill(O(d->h));
  // ObjKill only marks the object; the sweep is what releases it together with its block.
  ObjSweep();  // the sanitizer build reports any block left behind
}

}  // namespace
}  // namespace objtest
