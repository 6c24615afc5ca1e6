/*
 * Builds resources, animations, skeletons, collision cells, ground, meshes and lights in memory
 * from short C++ values. Single structures come from New and arrays are handed to Keep, whose
 * pointers are then stored in the structures. The methods with a name argument wrap such a block
 * in a resource and hang it in a group or in the fixture's first list. Generated attributes follow
 * a number pattern that tells vertex, set and component apart.
 */
#include "support/payload_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/qmath.h"

namespace qtest {

namespace {

// A resource with a child list has the list head right in front of it.
struct ResWithKids {
  // MakeRes finds this list again by stepping back one N2 from the resource's link, so kids must
  // stay directly in front of res, and lnk must stay the first member of Res.
  N2 kids;
  Res res;
};

void Copy3(float* out, const V3& v) { std::copy(v.begin(), v.end(), out); }

V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A vector of length zero comes back unchanged instead of being divided by zero.
V3 Unit(V3 v) {
  float l = std::sqrt(Dot(v, v));
  if (l > 0)
    for (float& x : v) x /= l;
  return v;
}

}  // namespace

PayloadFixture::PayloadFixture() {
  NodeListInit(&lists_[0]);
  NodeListInit(&lists_[1]);
}

PayloadFixture::~PayloadFixture() = default;

// Makes the resource, with or without a child list in front, and appends it to the group's list,
// or to lists_[0] when group is null. data is stored as a pointer and not copied.
Res* PayloadFixture::MakeRes(int type, const char* name, bool kids, void* data, Res* group) {
  Res* r = nullptr;
  if (kids) {
    ResWithKids* b = New<ResWithKids>();
    NodeListInit(&b->kids);
    r = &b->res;
    // Set only on resources that have the list in front.
    r->lnk.flags = 0x1;
  } else {
    r = New<Res>();
  }
  r->lnk.type = N2_RES;
  r->lnk.sub = uint8_t(type);
  // A name too long for the field is cut and still ends in a zero.
  snprintf(r->name, sizeof(r->name), "%s", name);
  r->data = data;
  // Works only for a resource made with kids, as Group does; one from Resource has no list in
  // front, and this would point outside its block. The flag is not checked here.
  N2* list = group ? &group->lnk - 1 : &lists_[0];
  NodeListAppend(list, &r->lnk);
  return r;
}

Res* PayloadFixture::Group(const char* name, Res* parent) {
  return MakeRes(RES_GROUP, name, true, nullptr, parent);
}

Res* PayloadFixture::Resource(int type, const char* name, void* data, Res* group) {
  return MakeRes(type, name, false, data, group);
}

KanKey PayloadFixture::Key(float duration, V3 angles, V3 translation, V3 scale) {
  // Fields that the arguments do not cover stay zero.
  KanKey k = {};
  k.duration = duration;
  Copy3(k.angles, angles);
  Copy3(k.translation, translation);
  Copy3(k.scale, scale);
  return k;
}

KanData* PayloadFixture::Kan(const std::vector<KanKey>& keys, bool loop, float totalLength) {
  KanData* k = New<KanData>();
  k->flags = loop ? KAN_LOOP : 0;
  k->keyCount = uint16_t(keys.size());
  k->keys = keys.empty() ? nullptr : Keep(keys);
  float sum = 0;
  for (const KanKey& key : keys) sum += key.duration;
  // A negative totalLength asks for the sum of the durations: keys of 0.5 and 1.5 give 2. Zero or
  // more is taken as it is, so a test can set a length that differs from the sum.
  k->totalLength = totalLength < 0 ? sum : totalLength;
  return k;
}

Res* PayloadFixture::KanRes(const char* name, const std::vector<KanKey>& keys, bool loop, Res* group,
                            float totalLength) {
  return Resource(RES_KAN, name, Kan(keys, loop, totalLength), group);
}

SkData* PayloadFixture::Sk(const std::vector<Joint>& joints) {
  SkData* d = New<SkData>();
  d->jointCount = uint16_t(joints.size());
  std::vector<SkJoint> out(joints.size());
  for (size_t i = 0; i < joints.size(); i++) {
    SkJoint& j = out[i];
    Copy3(j.bindAngles, joints[i].bindAngles);
    Copy3(j.bindTranslation, joints[i].bindTranslation);
    // Composed from the angles and translation just copied, so the matrix agrees with them; no
    // scale is given.
    XformCompose(j.bindXform, j.bindAngles, j.bindTranslation, nullptr);
    snprintf(j.name, sizeof(j.name), "%s", joints[i].name);
    // Parents are linked by name, and a null parent becomes an empty name.
    snprintf(j.parentName, sizeof(j.parentName), "%s", joints[i].parent ? joints[i].parent : "");
  }
  d->joints = out.empty() ? nullptr : Keep(std::move(out));
  return d;
}

Res* PayloadFixture::SkRes(const char* name, const std::vector<Joint>& joints, Res* group) {
  return Resource(RES_SKELETON, name, Sk(joints), group);
}

// Lays the rows out as one array of rows times jointCount, so the skeleton must already have its
// joints. Short rows are filled up with 0 and long ones cut: with three joints, {0.5, 0.5} becomes
// 0.5, 0.5, 0.
void PayloadFixture::DenseWeights(SkData* sk, const std::vector<std::vector<float>>& rows) {
  std::vector<float> flat;
  for (const auto& row : rows)
    for (int j = 0; j < sk->jointCount; j++) flat.push_back(j < int(row.size()) ? row[j] : 0.0f);
  sk->weights = Keep(std::move(flat));
  sk->weightRows = int32_t(rows.size());
}

SkwData* PayloadFixture::Skw(const std::vector<Influences>& vertices) {
  std::vector<SkwVertex> out(vertices.size());
  for (size_t v = 0; v < vertices.size(); v++) {
    std::vector<int32_t> joints;
    std::vector<float> weights;
    // Each pair is split over two arrays that run in step: entry i of weights belongs to entry i
    // of joints.
    for (auto [j, w] : vertices[v]) joints.push_back(j), weights.push_back(w);
    // The count is taken before the vectors are moved into Keep, since a moved-from vector no
    // longer has its size. The same order holds for the other counts set in this file.
    out[v].count = int32_t(joints.size());
    out[v].joints = joints.empty() ? nullptr : Keep(std::move(joints));
    out[v].weights = weights.empty() ? nullptr : Keep(std::move(weights));
  }
  SkwData* d = New<SkwData>();
  d->vertexCount = int32_t(out.size());
  d->vertices = Keep(std::move(out));
  return d;
}

Res* PayloadFixture::SkwRes(const char* name, const std::vector<Influences>& vertices, Res* group) {
  return Resource(RES_SKW, name, Skw(vertices), group);
}

ColData* PayloadFixture::Col(uint8_t kind, const std::vector<Cell>& cells) {
  std::vector<ColCell> out(cells.size());
  for (size_t i = 0; i < cells.size(); i++) {
    const Cell& c = cells[i];
    ColCell& o = out[i];
    o.id = c.id;
    o.part = c.part;
    Copy3(o.centre, c.centre);
    o.radius = c.radius;
    o.joint = c.joint;
    std::vector<ColPolygon> polys;
    for (const auto& poly : c.polys) {
      std::vector<ColVertex> verts(poly.size());
      // Each polygon keeps its corners in the order given.
      for (size_t k = 0; k < poly.size(); k++) Copy3(verts[k].position, poly[k]);
      polys.push_back({int32_t(poly.size()), Keep(std::move(verts))});
    }
    o.polygonCount = int32_t(polys.size());
    o.polygons = polys.empty() ? nullptr : Keep(std::move(polys));
    std::vector<float> tris;
    for (const auto& t : c.tris)
      for (const V3& p : t) tris.insert(tris.end(), p.begin(), p.end());
    // Counts triangles, not floats: two triangles give a count of 2 and an array of 18 floats,
    // nine for each.
    o.triangleCount = int32_t(c.tris.size());
    o.triangles = tris.empty() ? nullptr : Keep(std::move(tris));
  }
  ColData* d = New<ColData>();
  d->kind = kind;
  d->scale[0] = d->scale[1] = d->scale[2] = 1;
  d->cellCount = int32_t(out.size());
  d->cells = out.empty() ? nullptr : Keep(std::move(out));
  return d;
}

Res* PayloadFixture::ColRes(const char* name, uint8_t kind, const std::vector<Cell>& cells, Res* group) {
  return Resource(RES_COL, name, Col(kind, cells), group);
}

GroundTri* PayloadFixture::GroundTriangle(V3 a, V3 b, V3 c) {
  GroundTri* t = New<GroundTri>();
  // The order of the corners decides which side the normal points to. For (-h, y, -h), (-h, y, h),
  // (h, y, h) the two sides are (0, 0, 2h) and (2h, 0, 0), whose cross product points straight up.
  V3 n = Unit(Cross(Sub(b, a), Sub(c, b)));
  Copy3(t->normal, n);
  // A point p lies in the plane when Dot(n, p) equals this; a level triangle facing up has its
  // height here.
  t->distance = Dot(n, a);
  V3 centroid = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
  const V3* corners[3] = {&a, &b, &c};
  std::vector<GroundEdge> edges(3);
  for (int e = 0; e < 3; e++) {
    const V3& p = *corners[e];
    // The remainder closes the loop: the third edge runs from c back to a.
    const V3& q = *corners[(e + 1) % 3];
    V3 en = Unit(Cross(Sub(q, p), n));
    // Turns the edge normal towards the centroid, so it points into the triangle whatever the
    // winding. In the triangle above, the edge from a to b first gives (-1, 0, 0); the centroid
    // lies 2h/3 to the other side, so it becomes (1, 0, 0).
    if (Dot(Sub(centroid, p), en) < 0)
      for (float& x : en) x = -x;
    Copy3(edges[e].point, p);
    Copy3(edges[e].normal, en);
  }
  t->edgeCount = 3;
  t->edges = Keep(std::move(edges));
  return t;
}

// Puts all the triangles into a single cell whose bounds are worked out from them. The mesh points
// at the triangles and does not copy them.
GroundMesh* PayloadFixture::Ground(const std::vector<GroundTri*>& tris) {
  GroundCell* cell = New<GroundCell>();
  // Start values beyond any real coordinate, so the first point replaces them; at least one
  // triangle is needed for real bounds.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const GroundTri* t : tris)
    for (int e = 0; e < t->edgeCount; e++)
      for (int i = 0; i < 3; i++) {
        // The edge points are the corners of the triangle, so going over them covers its whole
        // extent.
        lo[i] = std::min(lo[i], t->edges[e].point[i]);
        hi[i] = std::max(hi[i], t->edges[e].point[i]);
      }
  cell->xRange[0] = lo[0], cell->xRange[1] = hi[0];
  cell->zRange[0] = lo[2], cell->zRange[1] = hi[2];
  V3 half;
  for (int i = 0; i < 3; i++) cell->centre[i] = (lo[i] + hi[i]) / 2, half[i] = (hi[i] - lo[i]) / 2;
  // Half the diagonal of the bounding box, so the sphere holds every corner: a flat square with
  // half = 3 gives the square root of 18, about 4.24.
  cell->radius = std::sqrt(Dot(half, half));
  std::vector<const GroundTri*> list(tris.begin(), tris.end());
  cell->triangleCount = int32_t(list.size());
  cell->triangles = Keep(std::move(list));
  GroundMesh* m = New<GroundMesh>();
  m->cells = cell;
  m->cellCount = 1;
  return m;
}

GroundMesh* PayloadFixture::FlatGround(float y, float half) {
  float h = half;
  // Two triangles that share the diagonal from (-h, -h) to (h, h) in x and z; both are wound so
  // that their normals point up.
  return Ground({GroundTriangle({-h, y, -h}, {-h, y, h}, {h, y, h}),
                 GroundTriangle({-h, y, -h}, {h, y, h}, {h, y, -h})});
}

D2Data* PayloadFixture::D2() {
  D2Data* d = New<D2Data>();
  XformCompose(d->place.xform, nullptr, nullptr, nullptr);
  d->place.scale[0] = d->place.scale[1] = d->place.scale[2] = 1;
  return d;
}

D3Data* PayloadFixture::D3(const std::vector<V3>& positions, const std::vector<V3>& normals,
                           const std::vector<std::array<float, 2>>& uvs) {
  D3Data* d = New<D3Data>();
  std::vector<float> p, n;
  for (const V3& v : positions) p.insert(p.end(), v.begin(), v.end());
  for (const V3& v : normals) n.insert(n.end(), v.begin(), v.end());
  d->vertexCount = uint16_t(positions.size());
  d->positions = p.empty() ? nullptr : Keep(std::move(p));
  d->normals = n.empty() ? nullptr : Keep(std::move(n));
  // Every three positions in a row make one face; one or two left over stay in the array without a
  // face, so 7 positions give 2 faces.
  std::vector<D3Face> faces(positions.size() / 3);
  for (size_t f = 0; f < faces.size(); f++) {
    faces[f].kind = D3_FACE_TRIANGLE;
    for (int c = 0; c < 3; c++) {
      D3Corner& k = faces[f].corners[c];
      k.vertex = int32_t(3 * f + c);
      // uvs may be shorter than the positions; corners past its end keep the values New gave them.
      if (3 * f + c < uvs.size()) k.u = uvs[3 * f + c][0], k.v = uvs[3 * f + c][1];
    }
  }
  d->faceCount = uint16_t(faces.size());
  d->faces = faces.empty() ? nullptr : Keep(std::move(faces));
  XformCompose(d->place.xform, nullptr, nullptr, nullptr);
  d->place.scale[0] = d->place.scale[1] = d->place.scale[2] = 1;
  return d;
}

D3Data* PayloadFixture::D3Strip(const std::vector<V3>& positions) {
  // Takes the vertex arrays and placement from D3, then replaces its triangle faces with strip
  // entries.
  D3Data* d = D3(positions);
  std::vector<D3StripEntry> strip(positions.size());
  for (size_t i = 0; i < strip.size(); i++) {
    strip[i].kind = D3_FACE_STRIP;
    // Entry i refers to position i and carries i again as a float, so a test can tell the entries
    // apart.
    strip[i].corner = {int32_t(i), float(i), 0};
  }
  d->flags |= GEO_STRIP;
  // With the strip flag set the count is of strip entries, one per position, and no longer of
  // triangles.
  d->faceCount = uint16_t(strip.size());
  d->faces = nullptr;
  d->strip = Keep(std::move(strip));
  return d;
}

void PayloadFixture::D3Sets(D3Data* d, int texSets, int vectorSets) {
  std::vector<float> t, x;
  for (int v = 0; v < d->vertexCount; v++) {
    // Each value tells where it belongs: vertex 2, set 1, component 1 is 211, so a reader with a
    // wrong offset or stride gets a wrong number. All sets of one vertex stand together, which
    // makes the step 2 * texSets floats here and 4 * vectorSets below.
    for (int s = 0; s < texSets; s++)
      for (int c = 0; c < 2; c++) t.push_back(float(100 * v + 10 * s + c));
    for (int s = 0; s < vectorSets; s++)
      for (int c = 0; c < 4; c++) x.push_back(float(100 * v + 10 * s + c));
  }
  d->texSets = {texSets, 2 * texSets, t.empty() ? nullptr : Keep(std::move(t))};
  d->vectors.count = vectorSets;
  d->vectors.stride = 4 * vectorSets;
  d->vectors.data = x.empty() ? nullptr : Keep(std::move(x));
}

namespace {

template <size_t N>
const float* Flat(PayloadFixture& f, const std::vector<std::array<float, N>>& rows) {
  // An attribute the mesh does not give becomes a null pointer, not an empty array.
  if (rows.empty()) return nullptr;
  std::vector<float> out;
  for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return f.Keep(std::move(out));
}

D2Arrays Arrays(PayloadFixture& f, const PayloadFixture::D2Mesh& m) {
  // The order must follow the members of D2Arrays; all four are float pointers, so a swap would
  // still compile.
  return {Flat(f, m.positions), Flat(f, m.colours), Flat(f, m.uvs), Flat(f, m.normals)};
}

}  // namespace

D2Data* PayloadFixture::D2Tris(const D2Mesh& mesh, bool strip) {
  D2Data* d = D2();
  d->triVertexCount = uint16_t(mesh.positions.size());
  d->tri = Arrays(*this, mesh);
  // The vertices are stored the same way for both forms; only this flag says that they make a
  // strip.
  if (strip) d->flags |= GEO_STRIP;
  return d;
}

D2Data* PayloadFixture::D2Quads(const D2Mesh& mesh) {
  D2Data* d = D2();
  d->quadVertexCount = uint16_t(mesh.positions.size());
  d->quad = Arrays(*this, mesh);
  return d;
}

D2Extra* PayloadFixture::D2ExtraBlock(D2Data* d, int texSets, int genericSets, int components,
                                      float shininess) {
  D2Extra* x = New<D2Extra>();
  // The arrays are sized by the triangle vertices, so the mesh must be complete before this call.
  int n = d->triVertexCount;
  x->texSetCount = texSets;
  // Starts at 1, so texSets[0] is left as New made it. The loop stops at the array's limit, while
  // texSetCount keeps the number asked for.
  for (int s = 1; s <= texSets && s < GEO_TEX_SETS; s++) {
    std::vector<float> t;
    for (int v = 0; v < n; v++)
      for (int c = 0; c < 2; c++) t.push_back(float(100 * v + 10 * s + c));
    x->texSets[s] = Keep(std::move(t));
  }
  x->genericCount = genericSets;
  for (int s = 0; s < genericSets && s < GEO_GENERIC_SETS; s++) {
    // Each vertex takes four floats however many components are used, and the rest stay 0: vertex
    // 2 of set 1 with two components is 210, 211, 0, 0. components must not exceed 4, or values
    // would run into the next vertex.
    std::vector<float> g(size_t(4) * n);
    for (int v = 0; v < n; v++)
      for (int c = 0; c < components; c++) g[4 * v + c] = float(100 * v + 10 * s + c);
    x->genericComponents[s] = components;
    x->generic[s] = Keep(std::move(g));
  }
  x->shininess = shininess;
  // Clears the old extra bits first, so the new kind replaces them and does not mix with them; the
  // other flags stay.
  d->flags = uint16_t((d->flags & ~GEO_EXTRA_MASK) | GEO_EXTRA_BLOCK);
  d->extra = x;
  return x;
}

VboData* PayloadFixture::Vbo(uint32_t arrayBuffer, int stride, uint32_t elementBuffer) {
  VboData* v = New<VboData>();
  v->arrayBuffer = arrayBuffer;
  v->stride = stride;
  // The offsets are bytes within one vertex. From 40 to 104 there is room for eight texture sets
  // of 8 bytes, and from 104 to 232 for eight generic sets of 16, so a larger set limit would need
  // the later offsets moved. stride is stored as the caller gives it and not checked against them.
  v->positionOffset = 0;
  v->colourOffset = 12;
  v->normalOffset = 28;
  for (int i = 0; i < GEO_TEX_SETS; i++) v->texOffsets[i] = 40 + 8 * i;
  for (int i = 0; i < GEO_GENERIC_SETS; i++) v->genericOffsets[i] = 104 + 16 * i;
  v->jointIndexOffset = 232;
  v->jointWeightOffset = 248;
  v->elementBuffer = elementBuffer;
  return v;
}

// Copies the numbers as they are: the direction is not normalised and the intensity is not
// multiplied into the colour, so a test knows exactly what the light holds.
LightData* PayloadFixture::Light(const LightSpec& spec) {
  LightData* l = New<LightData>();
  l->type = spec.type;
  Copy3(l->position, spec.position);
  Copy3(l->direction, spec.direction);
  Copy3(l->colour, spec.colour);
  l->intensity = spec.intensity;
  l->value[0] = spec.value0;
  l->value[1] = spec.value1;
  l->sign = spec.sign;
  l->flags = spec.flags;
  return l;
}

}  // namespace qtest
