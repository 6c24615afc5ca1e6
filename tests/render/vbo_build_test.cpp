// Vertex buffers built by the loader, one geometry per step, under Xvfb and Mesa: the layouts
// of d2 and d3 meshes read back from GL with glGetBufferSubData, skinning data, the element
// buffer, and the geometry that gets none.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "cmdlang/res_vbo.h"
#include "gl_window.h"
#include "q7_fixture.h"
#include "render/render_hooks.h"

namespace {

// Checks the vertex buffers that loading a small text model leaves in GL. Each test loads a group
// through the base fixture, finds the vbo record that follows a geometry, compares its stride and
// byte offsets with the layout worked out by hand, and reads the buffer back to compare the
// floats. An offset of -1 marks an attribute the geometry lacks. The window must exist before the
// base setup runs, and the render hooks go in after it, since that setup puts its own in place.
class VboBuild : public q7test::Q7Test {
 protected:
  // When no window opens, the skip leaves this function before the base setup, so nothing below
  // runs without a GL context. The statistics are zeroed last, so the counts a test reads are
  // those of its own loads.
  void SetUp() override {
    if (!qtest::GlOpenWindow(64, 64)) GTEST_SKIP() << "no X display (run under Xvfb)";
    withGl_ = true;
    Q7Test::SetUp();
    RenderInstallHooks();  // the fixture restores the least hooks
    *RenderGetStats() = RenderStats{};
  }
  // The vbo record right after the named geometry, or null.
  static const VboData* VboOf(Res* group, const char* name) {
    // Relies on order: a geometry's buffer record is its next sibling. Writing the bound as i + 1
    // keeps kids[i + 1] in range and also holds for an empty group, where size() - 1 would wrap.
    // Names are compared over 16 characters at most, and vbo records are passed over as name
    // holders.
    std::vector<Res*> kids = Kids(group);
    for (size_t i = 0; i + 1 < kids.size(); i++)
      if (strncmp(kids[i]->name, name, 16) == 0 && kids[i]->lnk.sub != RES_VBO &&
          kids[i + 1]->lnk.sub == RES_VBO)
        return static_cast<const VboData*>(kids[i + 1]->data);
    return nullptr;
  }
  // Reads n floats from the start of the buffer and leaves the target unbound. Asking for more
  // than the buffer holds is a GL error, which the glGetError checks at the end of the tests would
  // show.
  static std::vector<float> Floats(uint32_t buffer, size_t n, GLenum target = GL_ARRAY_BUFFER) {
    std::vector<float> out(n);
    glBindBuffer(target, buffer);
    glGetBufferSubData(target, 0, GLsizeiptr(n * sizeof(float)), out.data());
    glBindBuffer(target, 0);
    return out;
  }
};

TEST_F(VboBuild, D2LayoutsOfFiveAndTwelveFloats) {
  Res* g = Load("meshes",
                "chunk wave\n"
                "d2 plain\n positions 0 0 0 1 0 0 0 1 0\n texcoords 0 0 1 0 0 1\n"
                "d2 full\n positions 0 0 0 1 0 0 0 1 0\n texcoords 0 0 1 0 0 1\n"
                " normals 0 0 1 0 0 1 0 0 1\n colours 1 0 0 1 0 1 0 1 0 0 1 1\n"
                "d2 quads\n quad\n positions 0 0 0 1 0 0 1 1 0 0 1 0\n");
  ASSERT_NE(g, nullptr);
  const VboData* plain = VboOf(g, "plain");
  ASSERT_NE(plain, nullptr);
  // Three position floats and two texture floats make 5 * 4 = 20 bytes a vertex, so the texture
  // pair starts at byte 12 and three vertices take 60.
  EXPECT_EQ(plain->stride, 5 * 4);
  EXPECT_EQ(plain->normalOffset, -1);
  EXPECT_EQ(plain->colourOffset, -1);
  EXPECT_EQ(plain->texOffsets[0], 12);
  EXPECT_EQ(plain->texOffsets[1], -1);
  EXPECT_EQ(plain->jointWeightOffset, -1);
  EXPECT_EQ(plain->size, 3u * 20);
  EXPECT_EQ(Floats(plain->arrayBuffer, 15),
            (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));

  const VboData* full = VboOf(g, "full");
  ASSERT_NE(full, nullptr);
  // Position 3, normal 3, colour 4 and texture 2 make 12 floats: the offsets are 0, 12, 24 and 40,
  // and the stride is 48.
  EXPECT_EQ(full->stride, 12 * 4);
  EXPECT_EQ(full->normalOffset, 12);
  EXPECT_EQ(full->colourOffset, 24);
  EXPECT_EQ(full->texOffsets[0], 40);
  // 24 floats are the first two vertices; the second half is vertex 1, with its attributes in the
  // order of the offsets.
  std::vector<float> v = Floats(full->arrayBuffer, 24);
  EXPECT_EQ(std::vector<float>(v.begin() + 12, v.end()),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0}));

  EXPECT_EQ(VboOf(g, "quads"), nullptr);  // quads draw from memory
  EXPECT_EQ(RenderGetStats()->vboCount, 2);
  // Three vertices of 20 bytes and three of 48; the quads add nothing to either statistic.
  EXPECT_EQ(RenderGetStats()->vboBytes, int32_t(60 + 144));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VboBuild, SkinnedD3WithIndicesAndSets) {
  Res* g = Load("body",
                "chunk wave\n"
                "sk body\n joint hip - 0 0 0 0 0 0\n joint knee hip 0 0 0 0 1 0\n"
                " weights 1 0\n weights 0.25 0.75\n weights 0 1\n mesh body\n"
                "d3 body\n positions 0 0 0 1 0 0 0 1 0\n normals 0 0 1 0 0 1 0 0 1\n"
                " face 2 0.5 0.5 1 1 0 0 0 0\n texsets 1 0 7 7 8 8 9 9\n");
  ASSERT_NE(g, nullptr);
  const VboData* v = VboOf(g, "body");
  ASSERT_NE(v, nullptr);
  // position 3, normal 3, set 0 2, set 1 2, weights 4, indices 4.
  EXPECT_EQ(v->stride, 18 * 4);
  EXPECT_EQ(v->normalOffset, 12);
  EXPECT_EQ(v->texOffsets[0], 24);
  EXPECT_EQ(v->texOffsets[1], 32);
  EXPECT_EQ(v->jointWeightOffset, 40);
  // The four weights fill bytes 40 to 55 and the four indices 56 to 71, which ends the 72-byte
  // vertex.
  EXPECT_EQ(v->jointIndexOffset, 56);
  ASSERT_NE(v->elementBuffer, 0u);
  std::vector<uint32_t> idx(3);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, v->elementBuffer);
  glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 12, idx.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // The face lists its corners as index, u, v, so 2, 1, 0 is the order in the text. The u, v of
  // each corner ends up in the vertex it names.
  EXPECT_EQ(idx, (std::vector<uint32_t>{2, 1, 0}));
  std::vector<float> f = Floats(v->arrayBuffer, 3 * 18);
  const float* v1 = f.data() + 18;  // vertex 1: (1, 0, 0), corner u, v (1, 0), set 1 (8, 8)
  EXPECT_EQ(std::vector<float>(v1, v1 + 10), (std::vector<float>{1, 0, 0, 0, 0, 1, 1, 0, 8, 8}));
  EXPECT_FLOAT_EQ(v1[10] + v1[11], 1.0f);  // its two influences, the rest 0
  EXPECT_EQ(v1[12] + v1[13], 0.0f);
  const float* v2 = f.data() + 36;
  // Float 6 is byte 24, the start of set 0: vertex 2 took its u from the face's first corner.
  EXPECT_FLOAT_EQ(v2[6], 0.5f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VboBuild, DuplicateNamesAndTheNthGeometry) {
  Res* g = Load("dups",
                "chunk wave\n"
                "d2 twin\n positions 0 0 0 1 0 0 0 1 0\n"
                "d2 twin\n positions 0 0 0 1 0 0 0 1 0\n");
  ASSERT_NE(g, nullptr);
  // Neither of two geometries sharing a name gets a record, not even the first.
  for (Res* r : Kids(g)) EXPECT_NE(r->lnk.sub, RES_VBO);

  Res* h = Load("third",
                "chunk wave\n"
                "cam view\n fov 1\n"
                "lit lamp\n type point\n"
                "d2 only\n positions 0 0 0 1 0 0 0 1 0\n");
  ASSERT_NE(h, nullptr);
  ASSERT_NE(VboOf(h, "only"), nullptr);
  // The number counts geometries from 1, not records: the mesh is the third entry of the chunk but
  // geometry 1, and there is no geometry 2.
  EXPECT_EQ(ResBuildVBOs(h, 2), 0);
  EXPECT_EQ(ResBuildVBOs(h, 1), 1);  // handled; built before, so no second record
  int vbos = 0;
  for (Res* r : Kids(h)) vbos += r->lnk.sub == RES_VBO;
  EXPECT_EQ(vbos, 1);
}

}  // namespace
