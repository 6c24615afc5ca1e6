// Builds the native payload records of the object layer (kan, sk, skw, col, ground meshes, d2
// and d3 geometry) and the resource records that carry them, as the resource loader will. Every
// record lives as long as the fixture; resources sit in group resources with child lists, in a
// root list of the fixture's own, so a resource's groups can be looked up as the loader leaves
// them.
#pragma once
#include <array>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "core/n2.h"
#include "objects/payload.h"
#include "objects/res.h"

namespace qtest {

using V3 = std::array<float, 3>;

class PayloadFixture {
 public:
  PayloadFixture();
  ~PayloadFixture();
  PayloadFixture(const PayloadFixture&) = delete;
  PayloadFixture& operator=(const PayloadFixture&) = delete;

  // ---- Resources ----
  // A group resource with a child list, inside parent (null: the fixture's root list).
  Res* Group(const char* name, Res* parent = nullptr);
  // A resource of that type and payload, inside group (null: the root list).
  Res* Resource(int type, const char* name, void* data, Res* group = nullptr);

  // ---- Key-frame animations ----
  static KanKey Key(float duration, V3 angles = {0, 0, 0}, V3 translation = {0, 0, 0},
                    V3 scale = {1, 1, 1});
  // totalLength < 0: the sum of the key durations.
  KanData* Kan(const std::vector<KanKey>& keys, bool loop, float totalLength = -1);
  Res* KanRes(const char* name, const std::vector<KanKey>& keys, bool loop, Res* group = nullptr,
              float totalLength = -1);

  // ---- Skeletons and skin weights ----
  struct Joint {
    const char* name;
    const char* parent;  // "" for a root
    V3 bindAngles;
    V3 bindTranslation;
  };
  // The bind transforms are composed from the bind angles and translations (not yet inverted).
  SkData* Sk(const std::vector<Joint>& joints);
  Res* SkRes(const char* name, const std::vector<Joint>& joints, Res* group = nullptr);
  // Dense weights: rows of jointCount floats.
  void DenseWeights(SkData* sk, const std::vector<std::vector<float>>& rows);
  using Influences = std::vector<std::pair<int, float>>;
  SkwData* Skw(const std::vector<Influences>& vertices);
  Res* SkwRes(const char* name, const std::vector<Influences>& vertices, Res* group = nullptr);

  // ---- Collision meshes ----
  struct Cell {
    uint8_t id;
    int part;
    V3 centre;
    float radius;
    int joint;                          // skinned cells
    std::vector<std::vector<V3>> polys; // rigid: polygons of three or more corners
    std::vector<std::array<V3, 3>> tris;  // skinned: triangles
  };
  ColData* Col(uint8_t kind, const std::vector<Cell>& cells);
  Res* ColRes(const char* name, uint8_t kind, const std::vector<Cell>& cells, Res* group = nullptr);

  // ---- Ground ----
  // A triangle with its plane and the outward edge normals of its three edges.
  GroundTri* GroundTriangle(V3 a, V3 b, V3 c);
  GroundMesh* Ground(const std::vector<GroundTri*>& tris);  // one cell holding them all
  // A square of side 2 x half, at height y, facing up, made of two triangles.
  GroundMesh* FlatGround(float y, float half);

  // ---- Geometry ----
  D2Data* D2();
  // Positions (and normals when given) of n vertices, and one face per three vertices; uvs, when
  // given, one per corner.
  D3Data* D3(const std::vector<V3>& positions, const std::vector<V3>& normals = {},
             const std::vector<std::array<float, 2>>& uvs = {});
  // The same vertices as strip entries, one per vertex.
  D3Data* D3Strip(const std::vector<V3>& positions);
  // n further texture sets (two floats a vertex and set) and n vector sets (four floats), each
  // value 100 x vertex + 10 x set + component.
  void D3Sets(D3Data* d, int texSets, int vectorSets);

  // The arrays of one d2 primitive: any may be left empty.
  struct D2Mesh {
    std::vector<V3> positions;
    std::vector<std::array<float, 4>> colours;
    std::vector<std::array<float, 2>> uvs;
    std::vector<V3> normals;
  };
  // A d2 mesh of triangles (or a strip), or of quads.
  D2Data* D2Tris(const D2Mesh& mesh, bool strip = false);
  D2Data* D2Quads(const D2Mesh& mesh);
  // An extra block of n further texture sets and m generic sets of `components` components (a
  // vertex's components 16 bytes apart), every value 100 x vertex + 10 x set + component.
  D2Extra* D2ExtraBlock(D2Data* d, int texSets, int genericSets, int components, float shininess);
  Res* D2Res(const char* name, D2Data* d, Res* group = nullptr) {
    return Resource(RES_D2, name, d, group);
  }
  Res* D3Res(const char* name, D3Data* d, Res* group = nullptr) {
    return Resource(RES_D3, name, d, group);
  }

  // ---- Vertex buffers ----
  // Offsets: position 0, colour 12, normal 28, texture set i 40 + 8 i, generic set i 104 + 16 i,
  // joints 232 and 248.
  VboData* Vbo(uint32_t arrayBuffer, int stride, uint32_t elementBuffer = 0);
  Res* VboRes(const char* name, VboData* v, Res* group = nullptr) {
    return Resource(RES_VBO, name, v, group);
  }

  // ---- Lights ----
  struct LightSpec {
    uint8_t type;
    V3 position, direction, colour;
    float intensity;
    float value0, value1, sign;
    uint32_t flags;
  };
  LightData* Light(const LightSpec& spec);
  Res* LightRes(const char* name, const LightSpec& spec, Res* group = nullptr) {
    return Resource(RES_LIGHT, name, Light(spec), group);
  }

  // Memory for anything else a test needs to outlive its scope.
  template <typename T>
  T* Keep(std::vector<T> items) {
    auto owned = std::make_shared<std::vector<T>>(std::move(items));
    T* p = owned->data();
    keep_.push_back(owned);
    return p;
  }
  template <typename T>
  T* New() {
    return Keep(std::vector<T>(1));
  }

 private:
  Res* MakeRes(int type, const char* name, bool kids, void* data, Res* group);

  // The root list, and the head right behind it, which a parent look-up of a top-level resource
  // finds (as the resource tree keeps its release list right behind its root list).
  N2 lists_[2];
  std::deque<std::shared_ptr<void>> keep_;
};

}  // namespace qtest
