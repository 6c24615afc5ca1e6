// Payloads written by the resource tool and loaded through the fix-ups are the same native records
// the payload fixture builds by hand: one row per layout, compared field by field.
#include <cmath>
#include <functional>
#include <sstream>

#include "q7_fixture.h"
#include "support/payload_fixture.h"

using q7test::Q7Test;
using qtest::PayloadFixture;

namespace {

// Compares n floats; n counts single values, not vertices, so callers multiply by the width of an
// element.
void ExpectFloats(const float* got, const float* want, size_t n, const char* what) {
  // An array missing on one side must be missing on the other, even when n is 0. The assertion
  // leaves only this helper; the caller goes on with its next field.
  ASSERT_EQ(got == nullptr, want == nullptr) << what;
  // Past the assertion a null got means that want is null too, so testing one pointer is enough.
  for (size_t i = 0; got && i < n; i++) EXPECT_FLOAT_EQ(got[i], want[i]) << what << " [" << i << "]";
}

// The matrix and the separate translation, angles and scale are compared on their own, so a
// payload with the right parts but another matrix fails.
void ExpectPlacement(const GeoPlacement& g, const GeoPlacement& w) {
  ExpectFloats(g.xform, w.xform, 12, "xform");
  ExpectFloats(g.translation, w.translation, 3, "translation");
  ExpectFloats(g.angles, w.angles, 3, "angles");
  ExpectFloats(g.scale, w.scale, 3, "scale");
}

// n is in vertices. Each has 3 position, 4 colour, 2 texture coordinate and 3 normal floats, so 3
// vertices compare 12 colour values.
void ExpectArrays(const D2Arrays& g, const D2Arrays& w, int n) {
  ExpectFloats(g.positions, w.positions, 3 * size_t(n), "positions");
  ExpectFloats(g.colours, w.colours, 4 * size_t(n), "colours");
  ExpectFloats(g.texCoords, w.texCoords, 2 * size_t(n), "texture coordinates");
  ExpectFloats(g.normals, w.normals, 3 * size_t(n), "normals");
}

// Here and in the helpers below, g is the loaded payload and w the hand-built one. Loop bounds
// come from w.
void ExpectD2(const D2Data* g, const D2Data* w) {
  ASSERT_TRUE(g);
  EXPECT_EQ(g->flags, w->flags);
  EXPECT_EQ(g->triVertexCount, w->triVertexCount);
  EXPECT_EQ(g->quadVertexCount, w->quadVertexCount);
  ExpectPlacement(g->place, w->place);
  ExpectArrays(g->tri, w->tri, w->triVertexCount);
  ExpectArrays(g->quad, w->quad, w->quadVertexCount);
  // The extension block is optional; both sides must agree on having one before either is read.
  ASSERT_EQ(g->extra == nullptr, w->extra == nullptr);
  if (!w->extra) return;
  const D2Extra &gx = *g->extra, &wx = *w->extra;
  EXPECT_EQ(gx.texSetCount, wx.texSetCount);
  // Sets are numbered from 1 and the last is included: a count of 2 compares entries 1 and 2, and
  // entry 0 is not looked at.
  for (int s = 1; s <= wx.texSetCount; s++) ExpectFloats(gx.texSets[s], wx.texSets[s], 2 * size_t(w->triVertexCount), "set");
  EXPECT_EQ(gx.genericCount, wx.genericCount);
  for (int s = 0; s < wx.genericCount; s++) {
    EXPECT_EQ(gx.genericComponents[s], wx.genericComponents[s]);
    // Generic sets take four floats per vertex whatever their component count, so the padding of a
    // three-component set is compared as well.
    ExpectFloats(gx.generic[s], wx.generic[s], 4 * size_t(w->triVertexCount), "generic");
  }
  EXPECT_FLOAT_EQ(gx.shininess, wx.shininess);
}

// Faces and strip entries are separate arrays that share faceCount, and each is compared only
// where it exists.
void ExpectD3(const D3Data* g, const D3Data* w) {
  ASSERT_TRUE(g);
  EXPECT_EQ(g->flags, w->flags);
  EXPECT_EQ(g->faceCount, w->faceCount);
  EXPECT_EQ(g->vertexCount, w->vertexCount);
  ExpectPlacement(g->place, w->place);
  ExpectFloats(g->positions, w->positions, 3 * size_t(w->vertexCount), "positions");
  ExpectFloats(g->normals, w->normals, 3 * size_t(w->vertexCount), "normals");
  ASSERT_EQ(g->faces == nullptr, w->faces == nullptr);
  // Every face has three corners, each with its own vertex index and texture coordinates, so one
  // vertex may have different coordinates in two faces.
  for (int f = 0; g->faces && f < w->faceCount; f++) {
    EXPECT_EQ(g->faces[f].kind, w->faces[f].kind);
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(g->faces[f].corners[c].vertex, w->faces[f].corners[c].vertex);
      EXPECT_FLOAT_EQ(g->faces[f].corners[c].u, w->faces[f].corners[c].u);
      EXPECT_FLOAT_EQ(g->faces[f].corners[c].v, w->faces[f].corners[c].v);
    }
  }
  ASSERT_EQ(g->strip == nullptr, w->strip == nullptr);
  // A strip entry holds a single corner, so faceCount is here the number of entries and not of
  // whole triangles.
  for (int f = 0; g->strip && f < w->faceCount; f++) {
    EXPECT_EQ(g->strip[f].kind, w->strip[f].kind);
    EXPECT_EQ(g->strip[f].corner.vertex, w->strip[f].corner.vertex);
    EXPECT_FLOAT_EQ(g->strip[f].corner.u, w->strip[f].corner.u);
  }
  EXPECT_EQ(g->texSets.count, w->texSets.count);
  EXPECT_EQ(g->texSets.stride, w->texSets.stride);
  // The stride is used as floats per vertex over all sets together, so the set count does not
  // enter the length.
  ExpectFloats(g->texSets.data, w->texSets.data, size_t(w->vertexCount) * w->texSets.stride, "texture sets");
  EXPECT_EQ(g->vectors.count, w->vectors.count);
  EXPECT_EQ(g->vectors.stride, w->vectors.stride);
  ExpectFloats(g->vectors.data, w->vectors.data, size_t(w->vertexCount) * w->vectors.stride, "vectors");
}

// Key durations and the total length are both stored, and each is checked for itself.
void ExpectKan(const KanData* g, const KanData* w) {
  ASSERT_TRUE(g);
  EXPECT_EQ(g->flags, w->flags);
  EXPECT_EQ(g->keyCount, w->keyCount);
  EXPECT_FLOAT_EQ(g->totalLength, w->totalLength);
  for (int k = 0; k < w->keyCount; k++) {
    EXPECT_FLOAT_EQ(g->keys[k].duration, w->keys[k].duration);
    ExpectFloats(g->keys[k].angles, w->keys[k].angles, 3, "key angles");
    ExpectFloats(g->keys[k].translation, w->keys[k].translation, 3, "key translation");
    ExpectFloats(g->keys[k].scale, w->keys[k].scale, 3, "key scale");
  }
}

// Joints refer to their parent by name, so both names are compared as text.
void ExpectSk(const SkData* g, const SkData* w) {
  ASSERT_TRUE(g);
  EXPECT_EQ(g->flags, w->flags);
  // Fatal, because the count bounds the joint loop and is also the width of a weight row.
  ASSERT_EQ(g->jointCount, w->jointCount);
  for (int j = 0; j < w->jointCount; j++) {
    EXPECT_STREQ(g->joints[j].name, w->joints[j].name);
    EXPECT_STREQ(g->joints[j].parentName, w->joints[j].parentName);
    ExpectFloats(g->joints[j].bindAngles, w->joints[j].bindAngles, 3, "bind angles");
    ExpectFloats(g->joints[j].bindTranslation, w->joints[j].bindTranslation, 3, "bind translation");
    ExpectFloats(g->joints[j].bindXform, w->joints[j].bindXform, 12, "bind xform");
    // Checked against 0 and not against the fixture: a skeleton just loaded must not have its
    // parents marked as known.
    EXPECT_EQ(g->joints[j].parentKnown, 0);
  }
  EXPECT_EQ(g->weightRows, w->weightRows);
  // The weights are dense, one value for each joint in each row: 2 rows of 2 joints are 4 floats,
  // zeros included.
  ExpectFloats(g->weights, w->weights, size_t(w->weightRows) * w->jointCount, "weights");
}

// The influences are compared in order, so the sorting by weight is part of what must match.
void ExpectSkw(const SkwData* g, const SkwData* w) {
  ASSERT_TRUE(g);
  ASSERT_EQ(g->vertexCount, w->vertexCount);
  for (int v = 0; v < w->vertexCount; v++) {
    // Fatal, as the count says how many joint and weight entries of this vertex may be compared.
    ASSERT_EQ(g->vertices[v].count, w->vertices[v].count) << "vertex " << v;
    for (int i = 0; i < w->vertices[v].count; i++) {
      EXPECT_EQ(g->vertices[v].joints[i], w->vertices[v].joints[i]) << "vertex " << v;
      // The loader adds and divides to get these weights, so they are compared with a tolerance.
      EXPECT_NEAR(g->vertices[v].weights[i], w->vertices[v].weights[i], 1e-6) << "vertex " << v;
    }
  }
}

// Cells hold polygons and triangles side by side. Both are compared for either kind, so a rigid
// mesh that gained triangles fails too.
void ExpectCol(const ColData* g, const ColData* w) {
  ASSERT_TRUE(g);
  EXPECT_EQ(g->kind, w->kind);
  ExpectFloats(g->scale, w->scale, 3, "scale");
  ASSERT_EQ(g->cellCount, w->cellCount);
  for (int c = 0; c < w->cellCount; c++) {
    const ColCell &gc = g->cells[c], &wc = w->cells[c];
    EXPECT_EQ(gc.id, wc.id);
    EXPECT_EQ(gc.part, wc.part);
    EXPECT_EQ(gc.joint, wc.joint);
    EXPECT_FLOAT_EQ(gc.radius, wc.radius);
    ExpectFloats(gc.centre, wc.centre, 3, "centre");
    ASSERT_EQ(gc.polygonCount, wc.polygonCount);
    for (int p = 0; p < wc.polygonCount; p++) {
      // Polygons differ in their number of corners, so each count is settled before its corners
      // are read.
      ASSERT_EQ(gc.polygons[p].vertexCount, wc.polygons[p].vertexCount);
      for (int k = 0; k < wc.polygons[p].vertexCount; k++)
        ExpectFloats(gc.polygons[p].vertices[k].position, wc.polygons[p].vertices[k].position, 3, "corner");
    }
    ASSERT_EQ(gc.triangleCount, wc.triangleCount);
    // The triangles are one flat array of three corners with three coordinates each: 2 triangles
    // are 18 floats.
    ExpectFloats(gc.triangles, wc.triangles, 9 * size_t(wc.triangleCount), "triangles");
  }
}

// All fields are compared whatever the light's type, so a value that the type may not use must
// still come through unchanged.
void ExpectLight(const LightData* g, const LightData* w) {
  ASSERT_TRUE(g);
  EXPECT_EQ(g->type, w->type);
  ExpectFloats(g->position, w->position, 3, "position");
  ExpectFloats(g->direction, w->direction, 3, "direction");
  ExpectFloats(g->colour, w->colour, 3, "colour");
  EXPECT_FLOAT_EQ(g->intensity, w->intensity);
  ExpectFloats(g->value, w->value, 2, "values");
  EXPECT_FLOAT_EQ(g->sign, w->sign);
  EXPECT_EQ(g->flags, w->flags);
}

// Values 100 x vertex + 10 x set + component, as the fixture makes them.
std::string SetValues(int vertices, int set, int components, int slots) {
  std::ostringstream s;
  // Slots past the components are written as 0. Set 0 with 3 components in 4 slots gives 0 1 2 0
  // for vertex 0 and 100 101 102 0 for vertex 1.
  for (int v = 0; v < vertices; v++)
    for (int c = 0; c < slots; c++) s << ' ' << (c < components ? 100 * v + 10 * set + c : 0);
  return s.str();
}

// The name and type must be those of the record in the description, because the test finds the
// loaded record by them.
struct PayloadRow {
  const char* what;
  int type;
  const char* name;
  std::string description;
  // The payload the fixture builds for it, compared with what the loader made.
  std::function<void(PayloadFixture&, Res*)> compare;
};

const std::vector<PayloadRow>& Rows() {
  // Built once, on the first call, since some descriptions are put together by code; later calls
  // return the same rows.
  static const std::vector<PayloadRow> rows = {
      {"d2 triangles with every array", RES_D2, "tri",
       "chunk wave\nd2 tri\n positions 0 0 0 1 0 0 0 1 0\n colours 1 0 0 1 0 1 0 1 0 0 1 1\n"
       " texcoords 0 0 1 0 0 1\n normals 0 0 1 0 0 1 0 0 1\n",
       [](PayloadFixture& f, Res* r) {
         // The lists are positions, colours, texture coordinates and normals, one entry per
         // vertex.
         ExpectD2(static_cast<D2Data*>(r->data),
                  f.D2Tris({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                            {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}},
                            {{0, 0}, {1, 0}, {0, 1}},
                            {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}}));
       }},
      {"d2 strip of positions only: the other refs stay 0", RES_D2, "strip",
       "chunk wave\nd2 strip\n strip\n positions 0 0 0 1 0 0 0 1 0 1 1 0\n",
       [](PayloadFixture& f, Res* r) {
         // The three empty lists are the arrays the description leaves out, and the last argument
         // makes it a strip.
         ExpectD2(static_cast<D2Data*>(r->data),
                  f.D2Tris({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {}, {}, {}}, true));
       }},
      {"d2 quads", RES_D2, "quads",
       "chunk wave\nd2 quads\n quad\n positions 0 0 0 1 0 0 1 1 0 0 1 0\n texcoords 0 0 1 0 1 1 0 1\n",
       [](PayloadFixture& f, Res* r) {
         ExpectD2(static_cast<D2Data*>(r->data),
                  f.D2Quads({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}}));
       }},
      {"d2 with an extension block of two sets and a generic set of three", RES_D2, "ext",
       "chunk wave\nd2 ext\n positions 0 0 0 1 0 0 0 1 0\n texset" + SetValues(3, 1, 2, 2) +
           "\n texset" + SetValues(3, 2, 2, 2) + "\n generic 3" + SetValues(3, 0, 3, 4) +
           "\n shininess 12\n",
       [](PayloadFixture& f, Res* r) {
         D2Data* d = f.D2Tris({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {}});
         // Two texture sets, one generic set of three components and a shininess of 12, added to
         // the plain triangle before the comparison. The values follow the same formula as
         // SetValues.
         f.D2ExtraBlock(d, 2, 1, 3, 12);
         ExpectD2(static_cast<D2Data*>(r->data), d);
       }},
      {"d3 faces with normals and corner coordinates", RES_D3, "mesh",
       "chunk wave\nd3 mesh\n positions 0 0 0 1 0 0 0 1 0 1 1 0 2 1 0 1 2 0\n"
       " normals 0 0 1 0 0 1 0 0 1 0 1 0 0 1 0 0 1 0\n"
       " face 0 0 0 1 1 0 2 0 1\n face 3 0.5 0.5 4 1 0.5 5 0.5 1\n",
       [](PayloadFixture& f, Res* r) {
         // The last list has one coordinate pair per face corner, in file order: the first face
         // uses vertices 0 to 2, the second 3 to 5.
         ExpectD3(static_cast<D3Data*>(r->data),
                  f.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}},
                       {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
                       {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}, {1, 0.5f}, {0.5f, 1}}));
       }},
      {"d3 strip entries", RES_D3, "strip",
       "chunk wave\nd3 strip\n positions 0 0 0 1 0 0 0 1 0\n entry 0 0 0\n entry 1 1 0\n entry 2 2 0\n",
       [](PayloadFixture& f, Res* r) {
         // The entries give u as 0, 1 and 2 with v at 0. The fixture is handed positions only and
         // must arrive at the same coordinates itself.
         ExpectD3(static_cast<D3Data*>(r->data), f.D3Strip({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
       }},
      {"d3 texture and vector sets", RES_D3, "sets",
       [] {
         // Run on the spot to make the description. The two texture sets come to 3 x 2 x 2 = 12
         // values, the last being 100 x 2 + 10 x 1 + 1 = 211.
         std::ostringstream s;
         s << "chunk wave\nd3 sets\n positions 0 0 0 1 0 0 0 1 0\n face 0 0 0 1 0 0 2 0 0\n texsets 2 0";
         for (int v = 0; v < 3; v++)
           for (int set = 0; set < 2; set++)
             for (int c = 0; c < 2; c++) s << ' ' << 100 * v + 10 * set + c;
         s << "\n vectors 3 0";
         // Three vector sets of four components for three vertices: 36 values, up to 223. Vertex
         // is the outer loop, so all sets of a vertex lie together.
         for (int v = 0; v < 3; v++)
           for (int set = 0; set < 3; set++)
             for (int c = 0; c < 4; c++) s << ' ' << 100 * v + 10 * set + c;
         return s.str() + "\n";
       }(),
       [](PayloadFixture& f, Res* r) {
         D3Data* d = f.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         f.D3Sets(d, 2, 3);
         // Replaces the flags as a whole: ExpectD3 compares them exactly, so the loaded mesh may
         // have no other flag set.
         d->flags = GEO_EXTRA_BLOCK;
         ExpectD3(static_cast<D3Data*>(r->data), d);
       }},
      {"key animation", RES_KAN, "walk",
       "chunk wave\nkan walk\n loop\n key 100 0 0 0 0 0 0\n key 250 0 1.5 0 1 2 3 2 2 2\n",
       [](PayloadFixture& f, Res* r) {
         // The first key of the description stops after its translation, so the loader has to fill
         // in the same scale that the fixture's key has by default. The last argument is the loop.
         ExpectKan(static_cast<KanData*>(r->data),
                   f.Kan({PayloadFixture::Key(100), PayloadFixture::Key(250, {0, 1.5f, 0}, {1, 2, 3}, {2, 2, 2})},
                         true));
       }},
      {"skeleton with its dense weights", RES_SKELETON, "body",
       "chunk wave\nsk body\n joint root - 0 0 0 0 1 0\n joint arm root 0 0 0.5 1 0 0\n"
       " weights 1 0\n weights 0.25 0.75\n",
       [](PayloadFixture& f, Res* r) {
         // A parent written as - in the description becomes an empty parent name.
         SkData* sk = f.Sk({{"root", "", {0, 0, 0}, {0, 1, 0}}, {"arm", "root", {0, 0, 0.5f}, {1, 0, 0}}});
         // One row per vertex with its columns in joint order: the second vertex follows root by
         // 0.25 and arm by 0.75.
         f.DenseWeights(sk, {{1, 0}, {0.25f, 0.75f}});
         ExpectSk(static_cast<SkData*>(r->data), sk);
       }},
      {"rigid collision mesh", RES_COL, "wall",
       "chunk wave\ncol wall\n kind rigid\n cell 1 2 0 0 0 5\n poly 0 0 0 1 0 0 0 1 0\n"
       " poly 0 0 1 1 0 1 1 1 1 0 1 1\n cell 7 0 1 1 1 2\n poly 0 0 0 0 1 0 0 0 1\n",
       [](PayloadFixture& f, Res* r) {
         // A cell line gives id, part, centre and radius; the joint is left out here and expected
         // as 0. The first cell mixes a triangle with a four-cornered polygon, so corner counts
         // must be kept per polygon.
         ExpectCol(static_cast<ColData*>(r->data),
                   f.Col(COL_KIND_RIGID, {{1, 2, {0, 0, 0}, 5, 0,
                                           {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                            {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}, {}},
                                          {7, 0, {1, 1, 1}, 2, 0, {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}}}));
       }},
      {"skinned collision mesh", RES_COL, "skin",
       "chunk wave\ncol skin\n kind skinned\n cell 3 1 0 1 0 0.5 4\n triangle 0 0 0 1 0 0 0 1 0\n"
       " triangle 0 0 1 1 0 1 0 1 1\n",
       [](PayloadFixture& f, Res* r) {
         // The extra last number of this cell line is the joint, 4. The polygon list is empty, as
         // a skinned cell here brings triangles only.
         ExpectCol(static_cast<ColData*>(r->data),
                   f.Col(COL_KIND_SKINNED, {{3, 1, {0, 1, 0}, 0.5f, 4, {},
                                             {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}}}}}));
       }},
      {"spot light", RES_LIGHT, "lamp",
       "chunk wave\nlit lamp\n type spot\n flags 0x11\n position 1 2 3\n direction 0 -1 0\n colour 1 0.5 0.25\n"
       " intensity 2\n values 0.3 0.6\n sign -1\n",
       [](PayloadFixture& f, Res* r) {
         // The sign of -1 and the flags 0x11 have to arrive as written.
         ExpectLight(static_cast<LightData*>(r->data),
                     f.Light({LIGHT_TYPE_SPOT, {1, 2, 3}, {0, -1, 0}, {1, 0.5f, 0.25f}, 2, 0.3f, 0.6f, -1, 0x11}));
       }},
  };
  return rows;
}

// Loads each description and has its row compare the record with the hand-built payload. A fatal
// failure in the loop body itself ends the test, so later rows then do not run.
TEST_F(Q7Test, ToolWrittenPayloadsMatchTheFixtures) {
  for (const PayloadRow& row : Rows()) {
    SCOPED_TRACE(row.what);
    // Each row loads under the same file name, so the tree is emptied first; otherwise the lookups
    // could find an earlier row's group.
    ResTreeInit(0);
    Res* g = Load("fix", row.description);
    ASSERT_TRUE(g);
    // The type matters as well as the name: two rows call their record strip, one a d2 and one a
    // d3.
    Res* r = ResFind(nullptr, row.name, row.type, nullptr);
    ASSERT_TRUE(r);
    // The record hangs directly below the group of its file, with no group in between.
    EXPECT_EQ(ObjGetParent(&r->lnk), &g->lnk);
    // The payload is a native block that belongs to the record, not a piece of the loaded bytes.
    EXPECT_TRUE(r->dataFlags & RESD_OWN_DATA);
    // A new one for each row, so nothing built for one row carries over to the next.
    PayloadFixture f;
    row.compare(f, r);
  }
  // The log covers the whole test, so one reported fault in any row fails here.
  EXPECT_TRUE(Lockups().empty());
}

// Skin weights: more than four influences fold into the first four a quarter each, weights at
// or below 0.001 do not count, the rest are sorted and normalised.
TEST_F(Q7Test, SkinWeightsOfAD3AndItsSkeleton) {
  // Skeleton and mesh share the name body and the chunk, and the three weight rows match the three
  // vertices. Six joints let the last row go over the limit of four influences.
  Res* g = Load("skin",
                "chunk wave\nsk body\n"
                " joint j0 - 0 0 0 0 0 0\n joint j1 j0 0 0 0 0 0 0\n joint j2 j0 0 0 0 0 0 0\n"
                " joint j3 j0 0 0 0 0 0 0\n joint j4 j0 0 0 0 0 0 0\n joint j5 j0 0 0 0 0 0 0\n"
                " weights 0.2 0.6 0 0 0 0\n"
                " weights 0.0005 0 1 0 0 0\n"
                " weights 0.1 0.2 0.3 0.15 0.15 0.1\n"
                "d3 body\n positions 0 0 0 1 0 0 0 1 0\n face 0 0 0 1 0 0 2 0 0\n");
  ASSERT_TRUE(g);
  // The skin weights are a record of their own, found under the name that the skeleton and the
  // mesh share.
  Res* skw = ResFind(nullptr, "body", RES_SKW, nullptr);
  ASSERT_TRUE(skw);
  // Right after its skeleton, in the same group.
  EXPECT_EQ(skw->lnk.prev, &ResFind(nullptr, "body", RES_SKELETON, nullptr)->lnk);
  // Vertex 0 has 0.6 on j1 and 0.2 on j0, a sum of 0.8, which gives 0.75 and 0.25. Vertex 1 loses
  // its 0.0005 on j0, leaving j2 with the full weight.
  PayloadFixture f;
  // Vertex 2: sorted 0.3 (j2), 0.2 (j1), 0.15 (j3), 0.15 (j4), then 0.1 (j0), 0.1 (j5): each of
  // the first four gains (0.1 + 0.1) / 4, the sum is then 1.
  ExpectSkw(static_cast<SkwData*>(skw->data),
            f.Skw({{{1, 0.75f}, {0, 0.25f}}, {{2, 1.0f}}, {{2, 0.35f}, {1, 0.25f}, {3, 0.2f}, {4, 0.2f}}}));
}

// In both cases the load itself still succeeds, which Load checks; only the skin weights record is
// absent.
TEST_F(Q7Test, SkinWeightsNeedTheSkeletonInTheirOwnChunkAndMatchingCounts) {
  // Ends with a complete line, so that the second case can append one more weight row to it.
  std::string sk = "sk body\n joint j0 - 0 0 0 0 0 0\n weights 1\n weights 1\n weights 1\n";
  std::string d3 = "d3 body\n positions 0 0 0 1 0 0 0 1 0\n face 0 0 0 1 0 0 2 0 0\n";
  // In an earlier chunk: the search starts in the d3's own group.
  Load("two", "chunk wave\n" + sk + "chunk wave\n" + d3);
  EXPECT_EQ(ResFind(nullptr, "body", RES_SKW, nullptr), nullptr);
  // Empties the tree, so that the second lookup sees only what the next load made.
  ResTreeInit(0);
  // Four weight rows for three vertices.
  Load("rows", "chunk wave\n" + sk + " weights 1\n" + d3);
  EXPECT_EQ(ResFind(nullptr, "body", RES_SKW, nullptr), nullptr);
}

// ---- Types without a fixture of their own ---------------------------------------------------------

TEST_F(Q7Test, CameraFontVideoAndImagePayloads) {
  // One record of each type. Values left out of the description, such as the camera's text, show
  // what the loader puts in their place.
  Res* g = Load("misc",
                "chunk wave\n"
                "cam view\n fov 0.5\n near 0.2\n far 300\n position 0 1 5\n angles 0.1 0.2 0.3\n ortho\n"
                "fnt font\n imageid 9\n glyph 65 0 0 0.5 0.5 10 12 0 8\n glyph 66 0.5 0 1 0.5 11 12 1.5 8\n"
                "vid clip\n bytes 01020304050607\n"
                "i1 pic\n format rgba\n size 2 1\n id 42\n mipmaps\n pixels 0102030405060708\n");
  ASSERT_TRUE(g);
  auto* cam = static_cast<CamData*>(Kid(g, "view")->data);
  // Compared exactly: ortho is the only flag the description sets.
  EXPECT_EQ(cam->flags, CAMDATA_ORTHO);
  EXPECT_FLOAT_EQ(cam->fov, 0.5f);
  EXPECT_FLOAT_EQ(cam->nearClip, 0.2f);
  EXPECT_FLOAT_EQ(cam->farClip, 300);
  EXPECT_FLOAT_EQ(cam->position[2], 5);
  EXPECT_FLOAT_EQ(cam->angles[1], 0.2f);
  // No text was given, so the pointer must be null and not lead to an empty string.
  EXPECT_EQ(cam->text, nullptr);
  auto* font = static_cast<FontData*>(Kid(g, "font")->data);
  EXPECT_EQ(font->glyphCount, 2);
  EXPECT_EQ(font->imageId, 9u);
  // Loading keeps the image id but ties no texture to the font yet.
  EXPECT_EQ(font->texture, 0u);
  // Glyphs keep the order of the file, so the second line is entry 1.
  EXPECT_EQ(font->glyphs[1].code, 66);
  EXPECT_FLOAT_EQ(font->glyphs[1].spacing, 1.5f);
  auto* vid = static_cast<VidData*>(Kid(g, "clip")->data);
  // Fourteen hex digits make seven bytes; index 6 below is the last of them.
  ASSERT_EQ(vid->size, 7u);
  ASSERT_TRUE(vid->heapCopy);
  EXPECT_EQ(vid->heapCopy[6], 7);
  // Loading copies the clip's bytes but starts no decoder.
  EXPECT_EQ(vid->decoder, nullptr);
  auto* img = static_cast<ImageData*>(Kid(g, "pic")->data);
  EXPECT_EQ(img->format, IMG_FORMAT_RGBA);
  EXPECT_EQ(img->flags, IMGF_MIPMAPS);
  // 2 x 1 pixels of four bytes each.
  EXPECT_EQ(img->dataSize, 8u);
  // The last byte is still there to read because the load runs without GL and so keeps the pixels.
  EXPECT_EQ(img->pixels[7], 8);
  Res* byId = nullptr;
  // The id comes from the description. A result of 0 means found, and the record must be the very
  // one in the group.
  EXPECT_EQ(ResFindById(42, &byId, nullptr), 0);
  EXPECT_EQ(byId, Kid(g, "pic"));
}

}  // namespace
