// Any bytes as a whole .q7 resource file, loaded through the queue's state machine (header,
// chunks, the record parser and every fix-up), then every native payload read to the end of its
// counts, then unloaded and freed. No crash, no read past a buffer, no leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "cmdlang/cmdlang.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "objects/util.h"
#include "render/render.h"
#include "fuzz_support.h"

namespace {

bool Setup() {
  // Command files and nested loads are looked up under an empty root: they find nothing.
  fuzzsup::PrivateRoot("q7file");
  fuzzsup::QuietLog();
  ProcInit();
  ObjWorldReset(0);
  ResInit();
  ResTreeInit(0);
  DrawInit();
  NBLoadInit();
  return true;
}

constexpr int kMaxSteps = 1 << 16;  // far more than the chunks of a file of the size taken

volatile float gSink;

void Touch(const float* p, size_t n) {
  float s = 0;
  for (size_t i = 0; p && i < n; i++) s += p[i];
  gSink = s;
}

void TouchBytes(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; p && i < n; i++) s += p[i];
  gSink = float(s);
}

void TouchText(const char* t) {
  size_t n = 0;
  while (t && t[n]) n++;
  gSink = float(n);
}

void TouchD2(const D2Data* d) {
  const D2Arrays* prims[2] = {&d->tri, &d->quad};
  int counts[2] = {d->triVertexCount, d->quadVertexCount};
  for (int p = 0; p < 2; p++) {
    size_t n = size_t(counts[p]);
    Touch(prims[p]->positions, 3 * n);
    Touch(prims[p]->colours, 4 * n);
    Touch(prims[p]->texCoords, 2 * n);
    Touch(prims[p]->normals, 3 * n);
  }
  if (const D2Extra* x = d->extra) {
    for (int s = 1; s <= x->texSetCount && s < GEO_TEX_SETS; s++) Touch(x->texSets[s], 2 * size_t(d->triVertexCount));
    for (int s = 0; s < x->genericCount && s < GEO_GENERIC_SETS; s++) Touch(x->generic[s], 4 * size_t(d->triVertexCount));
  }
  TouchText(d->optionText);
}

void TouchD3(const D3Data* d) {
  size_t n = d->vertexCount;
  Touch(d->positions, 3 * n);
  Touch(d->normals, 3 * n);
  for (int f = 0; d->faces && f < d->faceCount; f++)
    for (int c = 0; c < 3; c++)
      if (d->faces[f].corners[c].vertex >= d->vertexCount || d->faces[f].corners[c].vertex < 0) abort();
  for (int f = 0; d->strip && f < d->faceCount; f++)
    if (d->strip[f].corner.vertex >= d->vertexCount || d->strip[f].corner.vertex < 0) abort();
  Touch(d->texSets.data, n * size_t(d->texSets.stride));
  Touch(d->vectors.data, n * size_t(d->vectors.stride));
  TouchText(d->optionText);
}

void TouchCol(const ColData* d) {
  for (int c = 0; c < d->cellCount; c++) {
    const ColCell& cell = d->cells[c];
    for (int p = 0; p < cell.polygonCount; p++) Touch(cell.polygons[p].vertices[0].position, 6 * size_t(cell.polygons[p].vertexCount));
    Touch(cell.triangles, 9 * size_t(cell.triangleCount));
  }
  TouchText(d->optionText);
}

void TouchRecord(Res* r) {
  if (!r->data) return;
  switch (r->lnk.sub) {
    case RES_D2: TouchD2(static_cast<D2Data*>(r->data)); break;
    case RES_D3: TouchD3(static_cast<D3Data*>(r->data)); break;
    case RES_COL: TouchCol(static_cast<ColData*>(r->data)); break;
    case RES_KAN: {
      auto* k = static_cast<KanData*>(r->data);
      Touch(k->keys ? &k->keys[0].duration : nullptr, 11 * size_t(k->keyCount));
      break;
    }
    case RES_SKELETON: {
      auto* s = static_cast<SkData*>(r->data);
      for (int j = 0; j < s->jointCount; j++) TouchText(s->joints[j].name);
      Touch(s->weights, size_t(s->weightRows) * s->jointCount);
      break;
    }
    case RES_SKW: {
      auto* w = static_cast<SkwData*>(r->data);
      for (int v = 0; v < w->vertexCount; v++) Touch(w->vertices[v].weights, size_t(w->vertices[v].count));
      break;
    }
    case RES_IMAGE: {
      auto* i = static_cast<ImageData*>(r->data);
      TouchBytes(i->pixels, i->dataSize);
      break;
    }
    case RES_MIPMAPIMG: {
      auto* m = static_cast<MipMapData*>(r->data);
      for (uint32_t l = 0; l < m->levelCount && l < MIPMAP_LEVELS; l++) TouchBytes(m->levelData[l], m->levelSize[l]);
      break;
    }
    case RES_VID: {
      auto* v = static_cast<VidData*>(r->data);
      TouchBytes(v->heapCopy, v->heapCopy ? v->size : 0);
      break;
    }
    case RES_FONT: {
      auto* f = static_cast<FontData*>(r->data);
      Touch(f->glyphs ? &f->glyphs[0].texLeft : nullptr, 0);
      for (int g = 0; f->glyphs && g < f->glyphCount; g++) gSink = f->glyphs[g].advance;
      break;
    }
    case RES_CAMERA: TouchText(static_cast<CamData*>(r->data)->text); break;
    case RES_LIGHT: TouchText(static_cast<LightData*>(r->data)->optionText); break;
    case RES_D4: TouchText(static_cast<D4Data*>(r->data)->optionText); break;
    case RES_D2I: TouchText(static_cast<D2iData*>(r->data)->optionText); break;
    case RES_DTREE: {
      auto* t = static_cast<DtreeData*>(r->data);
      TouchBytes(t->names ? reinterpret_cast<const uint8_t*>(t->names) : nullptr,
                 size_t(t->count) * UTIL_PART_NAME_SIZE);
      break;
    }
    case RES_SEQUENCE: TouchText(respSeqText(r)); break;
    default: break;
  }
}

void TouchTree(N2* head, int depth) {
  for (N2* n = head->next; n && n != head; n = n->next) {
    if (n->type != N2_RES) abort();
    Res* r = reinterpret_cast<Res*>(n);
    TouchRecord(r);
    if (ResHasKids(r) && depth < 16) TouchTree(ResKids(r), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  if (!ready || size > (1 << 20)) return 0;
  uint32_t id = 0;
  if (NBLoadRequestBytes("fuzz", data, size, nullptr, &id) == NBLOAD_QUEUED) {
    // Stepped by hand: a wait sleeps a millisecond after every read, which bytes in memory do not
    // need. Only a nested load still reading its file when the steps run out is waited for.
    for (int step = 0; step < kMaxSteps && NBLoadStep(); step++) {
    }
    NBLoadWait(id);
    NBLoadRelease(id);
  }
  NBLoadFlush(1);
  TouchTree(&ResGetState()->root, 0);
  // Everything goes: marked at the top, flushed (any users killed and swept first).
  N2* root = &ResGetState()->root;
  for (N2* n = root->next; n != root; n = n->next) ResMarkUnload(reinterpret_cast<Res*>(n));
  ObjSweep();
  ResFlushUnloaded();
  ObjSweep();
  ResFlushUnloaded();
  // A record's text may have made objects or records of its own: start the next input afresh
  // (the tables are made again only then, as that is slow).
  if (ObjGetWorld()->type != N2_HEAD) ObjWorldReset(0);
  if (!NodeListIsEmpty(root)) ResTreeInit(0);
  return 0;
}
