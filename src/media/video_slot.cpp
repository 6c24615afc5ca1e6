// The slot table of the videos shown as planes (texture, U, V, alpha-stacked), which the YUV
// shaders' texture units come from, and the lookups by texture.
#include "cmdlang/res.h"
#include "media/video_local.h"
#include "objects/payload.h"

namespace {

// Maps a video's main texture to its two chroma textures and its alpha-stacked mark. The table is
// a packed array whose first gSlotCount entries are live, searched in order by texture id, with 0
// standing for no texture. The plane lookups all go through VideoSlotGet, while the searches for a
// resource or a frame number walk the decoders instead.
struct VideoSlot {
  uint32_t texture, u, v;
  int alphaStacked;
};
VideoSlot gSlots[VIDEO_SLOTS];
int gSlotCount;

int SlotIndex(uint32_t texture) {
  if (!texture) return -1;
  for (int i = 0; i < gSlotCount; i++)
    if (gSlots[i].texture == texture) return i;
  return -1;
}

}  // namespace

// On -1 the outputs stay untouched, which lets callers preset their own defaults. Null outputs are
// skipped.
int VideoSlotGet(uint32_t texture, uint32_t* u, uint32_t* v, int* alphaStacked) {
  int i = SlotIndex(texture);
  if (i < 0) return -1;
  if (u) *u = gSlots[i].u;
  if (v) *v = gSlots[i].v;
  if (alphaStacked) *alphaStacked = gSlots[i].alphaStacked;
  return 0;
}

// Duplicates are not checked: lookups return the earlier entry until it is removed.
int VideoSlotAdd(uint32_t texture, uint32_t u, uint32_t v, int alphaStacked) {
  if (gSlotCount >= VIDEO_SLOTS) return -1;
  gSlots[gSlotCount++] = {texture, u, v, alphaStacked};
  return 0;
}

int VideoSlotRemove(uint32_t texture) {
  int i = SlotIndex(texture);
  if (i < 0) return -1;
  // Closing the gap keeps the order: removing A from A, B, C leaves B, C and a count of 2.
  for (int k = i + 1; k < gSlotCount; k++) gSlots[k - 1] = gSlots[k];
  gSlotCount--;
  return 0;
}

void VideoSlotClear() { gSlotCount = 0; }
int VideoSlotCount() { return gSlotCount; }

const VideoTexSet* VideoGetPlaneTextures(uint32_t texture) {
  // One static set serves all callers, so the next call overwrites the result. Count is 2 even for
  // an unknown texture, whose ids are then 0.
  static VideoTexSet set;
  set.count = 2;
  set.textures[0] = set.textures[1] = 0;
  VideoSlotGet(texture, &set.textures[0], &set.textures[1], nullptr);
  return &set;
}

int VideoPlanesOfTexture(uint32_t texture, uint32_t* out, int max) {
  uint32_t u = 0, v = 0;
  // Both ids are written or none, so the result is 2 or 0.
  if (!out || max < 2 || VideoSlotGet(texture, &u, &v, nullptr) < 0) return 0;
  out[0] = u;
  out[1] = v;
  return 2;
}

int VideoPlanesOfImage(int imageId, uint32_t* out, int max) {
  Res* img = nullptr;
  uint32_t texture = 0;
  if (ResFindById(imageId, &img, &texture) < 0) return 0;
  return VideoPlanesOfTexture(texture, out, max);
}

namespace {

struct TexFind {
  uint32_t texture;
  Res* found;
};
bool MatchTex(Res* r, VideoDecoder* v, void* data) {
  auto* f = static_cast<TexFind*>(data);
  if (v->texture != f->texture) return true;
  f->found = r;
  return false;
}

struct FirstPlaying {
  int64_t frame;
};
bool Playing(Res*, VideoDecoder* v, void* data) {
  if (v->state <= 0) return true;
  static_cast<FirstPlaying*>(data)->frame = v->lastFrame;
  return false;
}

}  // namespace

Res* VideoFindByTex(uint32_t texture) {
  if (!texture) return nullptr;
  TexFind f = {texture, nullptr};
  VideoForEach(MatchTex, &f);
  return f.found;
}

int64_t VideoGetFrameNumber() {
  // Stays -1 when no video plays; otherwise the first playing one in tree order supplies its
  // lastFrame.
  FirstPlaying p = {-1};
  VideoForEach(Playing, &p);
  return p.frame;
}
