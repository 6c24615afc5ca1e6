// The record parser: one 36-byte slot of a resource image a call, translated into a native record
// through the fix-up of its type, and linked into the image's group or the target list. Also the
// fix-up hook table with its bounds-checked readers, and skin weights.
#include <cstring>

#include "cmdlang/q7file.h"
#include "cmdlang/res_arena.h"
#include "cmdlang/res_index.h"
#include "cmdlang/res_load.h"
#include "core/mem.h"
#include "core/sys.h"

namespace {

ResFixupFn gFixups[RES_TYPE_COUNT];

// Types a file may never hold: routines (only the compiled-in image has them) and records that
// exist only at run time.
bool RefusedFromFile(int type) {
  switch (type) {
    case RES_F1: case RES_F2: case RES_F3: case RES_FUNCTABLE: case RES_JMP:
    case RES_CMDPROG: case RES_SHADER: case RES_SHADERPROGRAM: case RES_RENTEX:
    case RES_STATEMACHINE: case RES_PROGRAM: case RES_SKW: case RES_VBO: case RES_UDATA:
    case RES_LOOKUP_HASH:
      return true;
    default:
      return type <= 0 || type >= RES_TYPE_COUNT;
  }
}

// The bits of a file record's flags that mean something to this engine.
constexpr uint16_t kFileLinkFlags = RESF_LEVEL | RESF_KEEP;
constexpr uint16_t kFileDataFlags = RESD_COMMAND | RESD_LOOP;

// Counts the skip for the file's report. The fault is reported for the first slot of an image
// only: a damaged file would otherwise fill the log with one report per record on every load.
int Skip(ResParseCtx* ctx, ResSkipWhy why) {
  if (ctx->skipped++ == 0) {
    ctx->firstSkipWhy = why;
    ctx->firstSkipAt = ctx->slot;
    if (why != RES_SKIP_MEMORY) SysLockup(RES_FAULT_BAD_RECORD);  // ResAlloc reported that
  }
  ctx->slot += Q7_REC_SIZE;
  return -1;
}

const char* const kSkipText[] = {
    "", "no record", "a type no file may hold", "a payload that does not fit its type",
    "no memory", "an image larger than its chunk",
};

// The header of a new native record from a file slot: its name, type and meaningful flags, the
// current load tag (ResAlloc stamps it).
Res* NewRecord(const uint8_t* slot, int type) {
  char name[sizeof(Res::name)];
  memcpy(name, slot + Q7_REC_NAME, sizeof(name));
  name[sizeof(name) - 1] = 0;
  Res* r = nullptr;
  int flags = RESA_NO_LINK | RESA_NO_REGISTER | (type == RES_GROUP ? RESA_KIDS : 0);
  if (ResAlloc(&r, type, sizeof(Res), flags, name) != 0) return nullptr;
  r->lnk.flags = uint16_t((r->lnk.flags & RESF_KIDS) | (Q7Get16(slot + Q7_REC_FLAGS) & kFileLinkFlags));
  r->dataFlags = Q7Get16(slot + Q7_REC_DATA_FLAGS) & kFileDataFlags;
  return r;
}

// Slot 0 of an image: remember it when it is one, else the image is over.
int ImageHeader(ResParseCtx* ctx, const uint8_t* slot) {
  size_t at = ctx->slot;
  bool image = slot[Q7_IMAGE_MARK_AT] == Q7_IMAGE_MARK &&
               Q7Get16(slot + Q7_IMAGE_GROUP_WORD) == Q7_IMAGE_GROUP_VALUE;
  if (!image) {
    ctx->done = 1;
    return 1;
  }
  uint32_t total = Q7Get32(slot + Q7_IMAGE_TOTAL);
  if (total < Q7_IMAGE_MEMBERS || total > ctx->size - at) {
    Skip(ctx, RES_SKIP_IMAGE);
    ctx->done = 1;
    return 1;
  }
  ctx->imageAt = at;
  ctx->imageEnd = at + total;
  ctx->imageGroup = nullptr;
  ctx->slot = at + Q7_IMAGE_GROUP;
  return 0;
}

bool InImage(const ResParseCtx* ctx, size_t at) {
  return ctx->imageEnd && at >= ctx->imageAt + Q7_IMAGE_MEMBERS && at < ctx->imageEnd;
}

// Runs the type's fix-up over the payload; its file size, or negative when refused.
int Fixup(ResParseCtx* ctx, Res* r, const uint8_t* slot) {
  int32_t ref = int32_t(Q7Get32(slot + Q7_REC_DATA));
  if (r->lnk.sub == RES_GROUP || ref == 0) return 0;  // no payload
  int64_t pos = int64_t(ctx->slot) + Q7_REC_DATA + ref;
  if (pos < 0 || pos >= int64_t(ctx->size)) return -1;
  ResFixupFn fn = gFixups[r->lnk.sub];
  if (!fn) return -1;
  ResFixupCtx fc = {r, ctx->data, ctx->size, size_t(pos), ctx->keep, 0, nullptr};
  int bytes = fn(&fc);
  if (bytes >= 0 && fc.mended && ctx->mended++ == 0) {
    ctx->firstMendedWhat = fc.mendedWhat;
    memcpy(ctx->firstMendedName, r->name, sizeof ctx->firstMendedName);
    ctx->firstMendedName[sizeof ctx->firstMendedName - 1] = 0;
  }
  return bytes;
}

// The skeletons of the parse running, by name, from the start of its target list: every d3 looks
// for its own, and a walk for each would make a chunk's parse grow with the square of its size.
// Records the parse links after it was built are added as they come (in walk order: members
// follow their image's group, which is the last top-level record before them).
struct Skeletons {
  uint32_t parseId = 0;
  ResNameIndex* index = nullptr;
};
Skeletons gSkeletons;
uint32_t gParses;

const ResNameIndex* SkeletonsOf(ResParseCtx* ctx) {
  if (ctx->parseId == 0) return nullptr;  // a context not begun by ResParseBegin
  if (gSkeletons.index && gSkeletons.parseId == ctx->parseId) return gSkeletons.index;
  if (!gSkeletons.index) gSkeletons.index = ResIndexNew(ResTypeBit(RES_SKELETON));
  if (!gSkeletons.index) return nullptr;
  ResIndexBuild(gSkeletons.index, ctx->target->next);
  gSkeletons.parseId = ctx->parseId;
  return gSkeletons.index;
}

void Linked(const ResParseCtx* ctx, Res* r) {
  if (r->lnk.sub == RES_SKELETON && gSkeletons.index && gSkeletons.parseId == ctx->parseId)
    ResIndexAdd(gSkeletons.index, r);
}

Res* SkeletonFor(ResParseCtx* ctx, const char* name) {
  const ResNameIndex* index = ResIndexServes(name) ? SkeletonsOf(ctx) : nullptr;
  return index ? ResIndexFirst(index, RES_SKELETON, name)
               : ResFind(ctx->target->next, name, RES_SKELETON, nullptr);
}

void SkinWeightsFor(ResParseCtx* ctx, Res* d3) {
  char name[sizeof(d3->name) + 1] = {};
  memcpy(name, d3->name, sizeof(d3->name));
  Res* sk = SkeletonFor(ctx, name);
  if (!sk || !sk->data) return;
  ctx->lastSkeleton = sk;
  ResBuildSkinWeights(static_cast<const SkData*>(sk->data), d3, sk);
}

}  // namespace

const char* ResSkipText(int why) {
  int n = int(sizeof kSkipText / sizeof *kSkipText);
  return why > 0 && why < n ? kSkipText[why] : "";
}

// ---- Fix-up hooks and readers -------------------------------------------------------------------

void ResSetFixupHook(int type, ResFixupFn fn) {
  if (type >= 0 && type < RES_TYPE_COUNT) gFixups[type] = fn;
}

ResFixupFn ResGetFixupHook(int type) {
  return (type >= 0 && type < RES_TYPE_COUNT) ? gFixups[type] : nullptr;
}

uint16_t ResFixupU16(const ResFixupCtx* c, size_t off) {
  return ResFixupHas(c, off, 2) ? Q7Get16(c->chunk + c->payload + off) : 0;
}

uint32_t ResFixupU32(const ResFixupCtx* c, size_t off) {
  return ResFixupHas(c, off, 4) ? Q7Get32(c->chunk + c->payload + off) : 0;
}

float ResFixupF32(const ResFixupCtx* c, size_t off) {
  uint32_t u = ResFixupU32(c, off);
  float f;
  memcpy(&f, &u, 4);
  return f;
}

void ResFixupFloats(const ResFixupCtx* c, size_t off, float* out, int n) {
  for (int i = 0; i < n; i++) out[i] = ResFixupF32(c, off + 4 * size_t(i));
}

int ResFixupRef(const ResFixupCtx* c, size_t off, size_t* pos) {
  if (!ResFixupHas(c, off, Q7_REF_SIZE)) return -1;
  int32_t ref = int32_t(Q7Get32(c->chunk + c->payload + off));
  if (ref == 0) return 0;
  int64_t target = int64_t(c->payload + off) + ref;
  if (target < 0 || target >= int64_t(c->chunkSize)) return -1;
  *pos = size_t(target);
  return 1;
}

int ResFixupArray(const ResFixupCtx* c, size_t off, size_t count, size_t size, size_t* pos) {
  int r = ResFixupRef(c, off, pos);
  if (r <= 0) return r;
  if (size && count > (c->chunkSize - *pos) / size) return -1;
  return 1;
}

int ResFixupText(const ResFixupCtx* c, size_t off, size_t* pos, size_t* length) {
  int r = ResFixupRef(c, off, pos);
  if (r <= 0) return r;
  const void* end = memchr(c->chunk + *pos, 0, c->chunkSize - *pos);
  if (!end) return -1;
  *length = size_t(static_cast<const uint8_t*>(end) - (c->chunk + *pos));
  return 1;
}

void* ResFixupAlloc(ResFixupCtx* c, size_t size) {
  void* p = ResArenaAlloc(size ? size : 1);
  if (!p) return nullptr;
  memset(p, 0, size);
  c->res->data = p;
  c->res->dataFlags |= RESD_OWN_DATA;
  return p;
}

// ---- The parser -------------------------------------------------------------------------------

void ResParseBegin(ResParseCtx* ctx, const uint8_t* data, size_t size, N2* target, int keep,
                   int compact, uint32_t budget) {
  *ctx = ResParseCtx{};
  ctx->data = data;
  ctx->size = data ? size : 0;
  ctx->target = target;
  ctx->keep = keep;
  ctx->compact = uint8_t(compact != 0);
  ctx->budget = budget;
  ctx->parseId = ++gParses ? gParses : ++gParses;  // 0 is the index's "none"
}

int ResLoadRecord(ResParseCtx* ctx) {
  if (ctx->done) return 0;
  if (ctx->slot > ctx->size || ctx->size - ctx->slot < Q7_REC_SIZE) {
    ctx->done = 1;
    return 1;
  }
  const uint8_t* slot = ctx->data + ctx->slot;
  uint8_t kind = slot[Q7_REC_KIND];
  if (kind == N2_HEAD) return ImageHeader(ctx, slot);
  if (kind != N2_RES) return Skip(ctx, RES_SKIP_KIND);
  int type = slot[Q7_REC_TYPE];
  if (RefusedFromFile(type)) return Skip(ctx, RES_SKIP_TYPE);
  Res* r = NewRecord(slot, type);
  if (!r) return Skip(ctx, RES_SKIP_MEMORY);
  int bytes = Fixup(ctx, r, slot);
  if (bytes < 0) {
    ResFree(r);
    return Skip(ctx, RES_SKIP_PAYLOAD);
  }
  if (ctx->compact) {
    uint64_t used = uint64_t(ctx->used) + Q7ExtraBytes(type, uint64_t(bytes));
    if (used > ctx->budget) {
      ResFree(r);
      ctx->overBudget = 1;
      ctx->done = 1;
      return -1;
    }
    ctx->used = uint32_t(used);
  }
  if (type == RES_D3 && r->data) SkinWeightsFor(ctx, r);
  bool member = InImage(ctx, ctx->slot) && ctx->imageGroup;
  NodeListAppend(member ? ResKids(ctx->imageGroup) : ctx->target, &r->lnk);
  ctx->linked[type]++;
  if (memchr(r->name, '*', strnlen(r->name, sizeof r->name))) ctx->patterned++;
  Linked(ctx, r);
  if (ctx->imageEnd && ctx->slot == ctx->imageAt + Q7_IMAGE_GROUP && type == RES_GROUP)
    ctx->imageGroup = r;
  ctx->slot += Q7_REC_SIZE;
  return 0;
}

int ResParseImage(ResParseCtx* ctx) {
  int r = 0;
  while (!ctx->done) r = ResLoadRecord(ctx);
  return r;
}

// ---- Skin weights -----------------------------------------------------------------------------

namespace {

constexpr float kSkwMinWeight = 0.001f;

struct Influence {
  int32_t joint;
  float weight;
};

// The influences of one vertex: counted, sorted by falling weight, at most four, normalised.
int VertexInfluences(const float* row, int joints, Influence* out) {
  int n = 0;
  for (int j = 0; j < joints; j++)
    if (row[j] > kSkwMinWeight) out[n++] = {j, row[j]};
  for (int a = 0; a < n; a++)  // bubble sort, the joints moved along
    for (int b = 0; b + 1 < n - a; b++)
      if (out[b].weight < out[b + 1].weight) {
        Influence t = out[b];
        out[b] = out[b + 1];
        out[b + 1] = t;
      }
  if (n > RES_SKW_MAX_INFLUENCES) {
    for (int k = RES_SKW_MAX_INFLUENCES; k < n; k++)
      for (int i = 0; i < RES_SKW_MAX_INFLUENCES; i++) out[i].weight += out[k].weight / 4;
    n = RES_SKW_MAX_INFLUENCES;
  }
  float sum = 0;
  for (int i = 0; i < n; i++) sum += out[i].weight;
  if (sum > 0)
    for (int i = 0; i < n; i++) out[i].weight /= sum;
  return n;
}

}  // namespace

int ResBuildSkinWeights(const SkData* sk, Res* d3, Res* skRecord) {
  if (!sk) return RES_ERR_SKW;
  if (!d3 && sk->weightsName[0]) d3 = ResFind(nullptr, sk->weightsName, RES_D3, nullptr);
  if (!d3 || !d3->data || d3->lnk.sub != RES_D3 || !sk->weights) return RES_ERR_SKW;
  const D3Data* mesh = static_cast<const D3Data*>(d3->data);
  int vertices = mesh->vertexCount, joints = sk->jointCount;
  if (vertices <= 0 || joints <= 0 || sk->weightRows != vertices) return RES_ERR_SKW;
  // Count first, so that the record is one block: header, table, then the arrays.
  Influence* scratch = static_cast<Influence*>(MemAlloc(sizeof(Influence) * size_t(joints)));
  if (!scratch) return Q7_ERR_NO_MEMORY;
  size_t total = 0;
  for (int v = 0; v < vertices; v++)
    total += size_t(VertexInfluences(sk->weights + size_t(v) * joints, joints, scratch));
  size_t size = sizeof(Res) + sizeof(SkwData) + sizeof(SkwVertex) * size_t(vertices) +
                (sizeof(int32_t) + sizeof(float)) * total;
  Res* r = nullptr;
  const char* name = sk->weightsName[0] ? sk->weightsName : d3->name;
  if (ResAlloc(&r, RES_SKW, size, RESA_NO_LINK | RESA_NO_REGISTER, name) != 0) {
    MemFree(scratch);
    return Q7_ERR_NO_MEMORY;
  }
  auto* d = reinterpret_cast<SkwData*>(r + 1);
  auto* table = reinterpret_cast<SkwVertex*>(d + 1);
  auto* jointsOut = reinterpret_cast<int32_t*>(table + vertices);
  auto* weightsOut = reinterpret_cast<float*>(jointsOut + total);
  d->vertexCount = vertices;
  d->vertices = table;
  for (int v = 0; v < vertices; v++) {
    int n = VertexInfluences(sk->weights + size_t(v) * joints, joints, scratch);
    table[v] = {n, jointsOut, weightsOut};
    for (int i = 0; i < n; i++) *jointsOut++ = scratch[i].joint, *weightsOut++ = scratch[i].weight;
  }
  MemFree(scratch);
  r->data = d;
  if (skRecord) NodeListInsertAfter(&skRecord->lnk, &r->lnk);
  else NodeListAppend(&ResGetState()->root, &r->lnk);
  ResRegister(r, 0);
  return 0;
}
