// The image fix-ups (i1, mipmapimg): the header and where the pixels are. Pixel bytes of a chunk
// that stays allocated are pointed at; those of a "tmp" chunk, which is freed after parsing, are
// copied. Then the pixels are uploaded into a new GL texture, once: a record parsed again keeps
// its texture. Without a current GL context nothing is uploaded.
#include <cstring>

#include "core/mem.h"
#include "core/sys.h"
#include "core/text.h"
#include "core/wnd.h"
#include "render/img.h"
#include "render/img_local.h"
#include "render/res_fixup.h"
#include "render/res_fixup_local.h"

namespace {

using namespace fixup;

// Bytes of the stored pixels of a plain format; 0 for a compressed or unknown one.
size_t PlainBytes(uint16_t format, size_t w, size_t h) {
  switch (format) {
    case IMG_FORMAT_RGB: return w * h * 3;
    case IMG_FORMAT_RGBA: return w * h * 4;
    case IMG_FORMAT_RGB332: return w * h;
    case IMG_FORMAT_RGB555: return w * h * 2;
    default: return 0;
  }
}

bool Compressed(uint16_t format) { return format >= IMG_FORMAT_DXT1 && format <= IMG_FORMAT_LATC2; }

// The bytes at pos: pointed at in a kept chunk, else copied into the carve.
const uint8_t* Bytes(const ResFixupCtx* c, Carve& k, size_t pos, size_t n) {
  if (c->keep) return c->chunk + pos;
  uint8_t* out = k.Take<uint8_t>(n);
  memcpy(out, c->chunk + pos, n);
  return out;
}

int FixImage(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7IMG_SIZE)) return -1;
  uint16_t format = ResFixupU16(c, Q7IMG_FORMAT);
  if (format < IMG_FORMAT_RGB || format > IMG_FORMAT_LATC2) return -1;
  uint16_t w = ResFixupU16(c, Q7IMG_WIDTH), h = ResFixupU16(c, Q7IMG_HEIGHT);
  size_t bytes = Compressed(format) ? ResFixupU32(c, Q7IMG_TEXTURE) : PlainBytes(format, w, h);
  size_t pos;
  int r = ResFixupArray(c, Q7IMG_PIXELS, bytes, 1, &pos);
  if (r < 0) return -1;
  if (r == 0) bytes = 0;
  auto* d = static_cast<ImageData*>(ResFixupAlloc(c, sizeof(ImageData) + (c->keep ? 0 : bytes)));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  d->format = format;
  d->flags = ResFixupU16(c, Q7IMG_FLAGS) & IMGF_MIPMAPS;  // the rest is the upload's
  d->width = w;
  d->height = h;
  d->imageId = ResFixupU32(c, Q7IMG_ID);
  d->dataSize = uint32_t(bytes);
  d->pixels = bytes ? Bytes(c, k, pos, bytes) : nullptr;
  return Q7IMG_SIZE;
}

// Plain levels must hold what GL reads for their size.
bool LevelFits(uint16_t format, uint16_t w, uint16_t h, uint32_t size) {
  return Compressed(format) || PlainBytes(format, w, h) <= size;
}

int FixMipMap(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7MIP_SIZE)) return -1;
  uint16_t format = ResFixupU16(c, Q7MIP_FORMAT);
  uint32_t levels = ResFixupU32(c, Q7MIP_LEVEL_COUNT);
  bool known = format == IMG_FORMAT_RGB || format == IMG_FORMAT_RGBA || Compressed(format);
  if (!known || levels > MIPMAP_LEVELS) return -1;
  size_t pos[MIPMAP_LEVELS] = {}, total = 0;
  uint32_t sizes[MIPMAP_LEVELS] = {};
  for (uint32_t i = 0; i < levels; i++) {
    sizes[i] = ResFixupU32(c, Q7MIP_LEVEL_SIZE + 4 * i);
    if (!LevelFits(format, ResFixupU16(c, Q7MIP_WIDTH + 2 * i), ResFixupU16(c, Q7MIP_HEIGHT + 2 * i), sizes[i]))
      return -1;
    int r = ResFixupArray(c, Q7MIP_LEVEL_DATA + 4 * i, sizes[i], 1, &pos[i]);
    if (r < 0) return -1;
    if (r == 0) pos[i] = SIZE_MAX;
    else total += sizes[i];
  }
  auto* d = static_cast<MipMapData*>(ResFixupAlloc(c, sizeof(MipMapData) + (c->keep ? 0 : total)));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  d->format = format;
  d->levelCount = levels;
  d->imageId = ResFixupU32(c, Q7MIP_ID);
  for (int i = 0; i < MIPMAP_LEVELS; i++) {
    d->width[i] = ResFixupU16(c, Q7MIP_WIDTH + 2 * size_t(i));
    d->height[i] = ResFixupU16(c, Q7MIP_HEIGHT + 2 * size_t(i));
    d->levelSize[i] = ResFixupU32(c, Q7MIP_LEVEL_SIZE + 4 * size_t(i));
  }
  for (uint32_t i = 0; i < levels; i++)
    if (pos[i] != SIZE_MAX) d->levelData[i] = Bytes(c, k, pos[i], sizes[i]);
  return Q7MIP_SIZE;
}

void CheckAfter(const char* what, const Res* r) {
  char name[sizeof(r->name) + 1] = {};
  memcpy(name, r->name, sizeof(r->name));
  char label[64];
  StrFormat(label, sizeof(label), "%s (%s)", what, name);
  ImgCheckGl(label);
}

// Once uploaded, the texture holds the pixels: the copy in the chunk (or the carve) is never
// read again, and its pages go back. A record parsed again uploads nothing.
void UploadImage(Res* r) {
  auto* d = static_cast<ImageData*>(r->data);
  if (!d || (d->flags & IMGF_UPLOADED) || !ImgGlCurrent()) return;
  const uint8_t* pixels = d->pixels;
  if (imgLoad(d) == 0) MemReleasePages(pixels, d->dataSize);
  WndReleaseDriverCode();  // the mip chain's build runs the driver's shader compiler
  CheckAfter("ImgLoad", r);
}

void UploadMipMap(Res* r) {
  auto* d = static_cast<MipMapData*>(r->data);
  if (!d || (d->flags & IMGF_UPLOADED) || d->texture || !ImgGlCurrent()) return;
  const uint8_t* levels[MIPMAP_LEVELS];
  memcpy(levels, d->levelData, sizeof levels);
  if (MipMapImgLoad(d) == 0)
    for (int i = 0; i < MIPMAP_LEVELS; i++) MemReleasePages(levels[i], d->levelSize[i]);
  WndReleaseDriverCode();
  CheckAfter("MipMapImgLoad", r);
}

}  // namespace

int ResFixupImage(ResFixupCtx* c) {
  if (ResType(c->res) != RES_IMAGE) {
    SysLockup(RES_LOCKUP_IMAGE_TYPE);
    return -1;
  }
  int n = c->chunk ? FixImage(c) : Q7IMG_SIZE;
  if (n > 0) UploadImage(c->res);
  return n;
}

int ResFixupMipMapImg(ResFixupCtx* c) {
  if (ResType(c->res) != RES_MIPMAPIMG) {
    SysLockup(RES_LOCKUP_IMAGE_TYPE);
    return -1;
  }
  int n = c->chunk ? FixMipMap(c) : Q7MIP_SIZE;
  if (n > 0) UploadMipMap(c->res);
  return n;
}
