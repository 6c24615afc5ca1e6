// The shader program of a geometry, chosen from the "shader=" word of its option text, and the
// check that a geometry carries the data a normal-mapping or multi-texturing program needs.
#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/sys.h"
#include "objects/payload.h"

namespace {

enum { SHADER_WORD_ROOM = 32 };  // the value holds 30 characters

// The programs that need more than one texture-coordinate set or the per-vertex vectors of a
// normal map, and the names a check tells apart.
constexpr const char* kNormalMapped[] = {"shader5", "shader5_sk"};
constexpr const char* kMultiTextured[] = {"shader2", "shader2_sk"};

bool Named(const char* name, const char* const (&set)[2]) {
  return strcmp(name, set[0]) == 0 || strcmp(name, set[1]) == 0;
}

const char* OptionText(const Res* geometry) {
  if (!geometry->data) return nullptr;
  switch (geometry->lnk.sub) {
    case RES_D2: return static_cast<const D2Data*>(geometry->data)->optionText;
    case RES_D3: return static_cast<const D3Data*>(geometry->data)->optionText;
    case RES_D2I: return static_cast<const D2iData*>(geometry->data)->optionText;
    default: return nullptr;
  }
}

Res* FindShader(const char* name) { return ResFind(nullptr, name, RES_SHADERPROGRAM, nullptr); }

// The geometry a record draws: a d2i names a d2, else a d3; any other record is its own.
const Res* GeometryOf(const Res* res) {
  if (!res || res->lnk.sub != RES_D2I) return res;
  if (!res->data) return nullptr;
  char name[sizeof(D2iData::geometry) + 1] = {};
  memcpy(name, static_cast<const D2iData*>(res->data)->geometry, sizeof(D2iData::geometry));
  if (Res* d2 = ResFind(nullptr, name, RES_D2, nullptr)) return d2;
  return ResFind(nullptr, name, RES_D3, nullptr);
}

// What the extended data of a geometry holds: its extra texture-coordinate sets and its sets of
// four-float attributes. Both 0 without extended data (only d2 and d3 have it).
struct Extended {
  int texSets;
  int attribSets;
};

Extended ExtendedOf(const Res* g) {
  if (!g || !g->data) return {0, 0};
  if (g->lnk.sub == RES_D2) {
    const auto* d = static_cast<const D2Data*>(g->data);
    if ((d->flags & GEO_EXTRA_MASK) != GEO_EXTRA_BLOCK || !d->extra) return {0, 0};
    return {d->extra->texSetCount, d->extra->genericCount};
  }
  if (g->lnk.sub == RES_D3) {
    const auto* d = static_cast<const D3Data*>(g->data);
    if ((d->flags & GEO_EXTRA_MASK) != GEO_EXTRA_BLOCK) return {0, 0};
    return {d->texSets.count, d->vectors.count};
  }
  return {0, 0};
}

const char* NameOf(const Res* res) { return res ? res->name : ""; }

}  // namespace

int ResCheckShaderData(const char* shader, Res* res) {
  if (!shader) return 0;
  bool normals = Named(shader, kNormalMapped);
  if (!normals && !Named(shader, kMultiTextured)) return 0;
  Extended x = ExtendedOf(GeometryOf(res));
  if (normals && x.attribSets == 0) {
    SysLog("ERROR: %.16s marked for normal mapping, but no normal map data found, failing over "
           "to shader1\n", NameOf(res));
    return RES_ERR_SHADER_DATA;
  }
  if (!normals && x.texSets == 0) {
    SysLog("ERROR: %.16s marked for multi-texturing, but only one texture found, failing over "
           "to shader1\n", NameOf(res));
    return RES_ERR_SHADER_DATA;
  }
  return 0;
}

Res* ResPickShader(Res* geometry) {
  if (!geometry) return nullptr;
  char name[SHADER_WORD_ROOM] = {};
  const char* text = OptionText(geometry);
  if (!text || respFindKeyValue(text, "shader", name, sizeof(name)) <= 0 ||
      ResCheckShaderData(name, geometry) < 0)
    return FindShader(kResStandardShader);
  Res* shader = FindShader(name);
  return shader ? shader : FindShader(kResStandardShader);
}
