// Uploads of image and mip-mapped image records into GL textures: the seven formats, widening of
// the packed ones, the proxy size test, mipmaps, and the texture statistics.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "core/mem.h"
#include "core/sys.h"
#include "render/img.h"
#include "render/img_local.h"

namespace {

// Turns image records into GL textures and keeps the renderer's texture count and byte total in
// step. A record's format number picks a table row, which decides between a plain, a widened and a
// compressed upload. imgLoad widens if needed, creates and binds a texture, tries the size on the
// proxy target, uploads level 0 and obtains mipmaps from GL or GLU; MipMapImgLoad uploads levels
// that are already made. Both need a current GL context and leave no 2D texture bound. The table
// order is the format numbering, so a row may not move.
const ImgFormatInfo kFormats[] = {
    {GL_RGB, GL_RGB, 3, false, false},
    {GL_RGBA, GL_RGBA, 4, false, false},
    {IMG_GL_R3_G3_B2, GL_RGB, 4, false, true},
    {IMG_GL_RGB5, GL_RGB, 3, false, true},
    {IMG_GL_RGB_S3TC_DXT1, 0, 3, true, false},
    {IMG_GL_RGBA_S3TC_DXT5, 0, 4, true, false},
    {IMG_GL_LUMINANCE_ALPHA_LATC2, 0, 4, true, false},
};

// A power of two has a single bit set, so clearing its lowest bit leaves 0: 64 & 63 is 0, while 96
// & 95 is 64. Zero and negative sides are refused first.
bool Pow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Sets the low bits that the packed channel lacks, so its highest value becomes 255. Zero stays 0,
// which keeps black pixels black.
uint8_t Fill(uint8_t channel, uint8_t low) { return channel ? uint8_t(channel | low) : 0; }

void Unbind() { glBindTexture(GL_TEXTURE_2D, 0); }

// Level 0 to the proxy target: LOCKUP 1170 when the GL could not hold it (the upload goes on).
void ProxyTest(const ImgFormatInfo& f, int w, int h, uint32_t compressedSize) {
  if (f.compressed)
    glCompressedTexImage2D(GL_PROXY_TEXTURE_2D, 0, f.internal, w, h, 0, GLsizei(compressedSize), nullptr);
  else
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GLint(f.internal), w, h, 0, f.external, GL_UNSIGNED_BYTE, nullptr);
  GLint pw = 0, ph = 0, pc = 0;
  // A proxy upload stores no pixels. GL reports a refused size by setting the proxy level's state
  // to 0, so the three values are read back rather than an error checked.
  glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &pw);
  glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &ph);
  glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_COMPONENTS, &pc);
  if (!pw || !ph || !pc) SysLockup(IMG_LOCKUP_PROXY);
}

void MaxAnisotropy() {
  // Starts at 1, which means no anisotropy, in case GL refuses the query and leaves the variable
  // unwritten.
  GLfloat most = 1;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, most);
  glGetError();  // a GL without the extension: the two calls are simply refused
}

// Asks about the texture bound to GL_TEXTURE_2D, so the caller must have bound it. The result is 0
// if GL refuses the query.
GLint LevelInt(int level, GLenum what) {
  GLint v = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &v);
  return v;
}

// Formats 3 and 4 into RGB; the stored pixels for the others. Null (with *fail) without memory.
const uint8_t* UploadPixels(const ImageData* img, const ImgFormatInfo& f, uint8_t** widened, bool* fail) {
  *widened = nullptr;
  *fail = false;
  // Null pixels are passed on without a failure: GL then allocates the level with undefined
  // contents. Only the fail flag tells this null from a failed allocation.
  if (!f.widened || !img->pixels) return img->pixels;
  size_t n = size_t(img->width) * img->height;
  *widened = static_cast<uint8_t*>(MemAlloc(n * 3));
  if (!*widened) {
    *fail = true;
    return nullptr;
  }
  if (img->format == IMG_FORMAT_RGB332) ImgWiden332(img->pixels, n, *widened);
  else ImgWiden555(img->pixels, n, *widened);
  return *widened;
}

// The bytes of the mip chain GL holds now, and the filters of a mip-mapped texture.
uint32_t CountMipChain(const ImgFormatInfo& f, bool compressed) {
  // The size is asked of GL, not taken from the record, because gluBuild2DMipmaps may have
  // rescaled level 0 to powers of two.
  int w = LevelInt(0, GL_TEXTURE_WIDTH), h = LevelInt(0, GL_TEXTURE_HEIGHT);
  uint32_t bytes = 0;
  if (!compressed) bytes = ImgMipChainBytes(w, h, f.bytesCounted);
  // Runs until both sides are 0, so the levels of an oblong texture are all visited: 8x2 gives
  // 8x2, 4x1, 2x0 and 1x0, four steps for GL's four levels. GL supplies each level's size, so the
  // zero side does no harm to the sum.
  for (int level = 0; compressed && (w || h); level++, w /= 2, h /= 2)
    bytes += uint32_t(LevelInt(level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return bytes;
}

}  // namespace

bool ImgGetFormatInfo(int format, ImgFormatInfo* out) {
  // Formats count from 1 and the table from 0. On false, out is left unwritten, so callers must
  // test the result before reading it.
  if (format < IMG_FORMAT_RGB || format > IMG_FORMAT_LATC2) return false;
  *out = kFormats[format - 1];
  return true;
}

// Bits 7-5 are red, 4-2 green and 1-0 blue; each is moved to the top of its byte and filled. For
// 0x25 red is 0x20, green 0x20 and blue 0x40, giving 0x3F, 0x3F, 0x7F. The output needs 3 * n
// bytes.
void ImgWiden332(const uint8_t* src, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; i++, out += 3) {
    uint8_t s = src[i];
    out[0] = Fill(s & 0xE0, 0x1F);
    out[1] = Fill(uint8_t((s & 0x1C) << 3), 0x1F);
    out[2] = Fill(uint8_t((s & 0x03) << 6), 0x3F);
  }
}

void ImgWiden555(const uint8_t* src, size_t n, uint8_t* out) {
  for (size_t i = 0; i < n; i++, out += 3) {
    // Built from single bytes, so the result doesn't depend on the host's byte order. Bytes 0x1F,
    // 0x7C give 0x7C1F: red 31, green 0, blue 31, which widen to 255, 0, 255. Bit 15 is ignored.
    unsigned v = src[2 * i] | unsigned(src[2 * i + 1]) << 8;
    out[0] = Fill(uint8_t(((v >> 10) & 0x1F) << 3), 0x07);
    out[1] = Fill(uint8_t(((v >> 5) & 0x1F) << 3), 0x07);
    out[2] = Fill(uint8_t((v & 0x1F) << 3), 0x07);
  }
}

uint32_t ImgMipChainBytes(int width, int height, int bytesPerPixel) {
  // The sum is kept in 64 bits and cut to 32 on return. A 4x4 image at 3 bytes a pixel gives 48 +
  // 12 + 3 = 63.
  uint64_t bytes = 0;
  for (int w = width, h = height; w || h; w /= 2, h /= 2) bytes += uint64_t(w) * h * bytesPerPixel;
  return uint32_t(bytes);
}

int imgLoad(ImageData* img) {
  // Logs and clears errors left by earlier calls; otherwise the glGetError in MaxAnisotropy could
  // take one unseen.
  ImgCheckGl("Before ImgLoad");
  glHint(GL_TEXTURE_COMPRESSION_HINT, GL_NICEST);
  ImgFormatInfo f;
  if (!ImgGetFormatInfo(img->format, &f)) {
    SysLockup(IMG_LOCKUP_FORMAT);
    Unbind();
    return IMG_ERR;
  }
  uint8_t* widened;
  bool fail;
  // Widening comes before the texture is created, so a refused format or failed allocation leaves
  // the record's texture and the statistics unchanged.
  const uint8_t* pixels = UploadPixels(img, f, &widened, &fail);
  if (fail) {
    SysErrLog("Couldn't alloc img conversion mem");
    Unbind();
    return IMG_ERR;
  }
  // Rows lie packed. With GL's default alignment of 4, a 5-pixel RGB row of 15 bytes would be read
  // as 16 and each later row would shift.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint name = 0;
  glGenTextures(1, &name);
  img->flags &= uint16_t(~IMGF_CLEARED);
  img->texture = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  int w = img->width, h = img->height;
  ProxyTest(f, w, h, img->dataSize);
  bool pow2 = Pow2(w) && Pow2(h);
  // GLU can build mipmaps only from uncompressed pixels, so a compressed image with a side that
  // isn't a power of two gives them up. The flag is cleared in the record itself.
  if (!pow2 && f.compressed) img->flags &= uint16_t(~IMGF_MIPMAPS);
  bool mips = img->flags & IMGF_MIPMAPS;
  // Must be set before the upload: GL builds the lower levels when level 0 is specified.
  if (mips && pow2) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  if (f.compressed)
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, f.internal, w, h, 0, GLsizei(img->dataSize), pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), w, h, 0, f.external, GL_UNSIGNED_BYTE, pixels);
  // Asked of the texture itself: GL refuses the compressed size of a proxy.
  bool compressed = LevelInt(0, GL_TEXTURE_COMPRESSED) != 0;
  uint32_t level0 = compressed ? uint32_t(LevelInt(0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE)) : 0;
  MaxAnisotropy();
  uint32_t bytes;
  if (mips) {
    // GLU covers the sizes left out of automatic generation above. It reads the client pixels
    // again, so they must still be valid here.
    if (!pow2 && pixels &&
        gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(f.internal), w, h, f.external, GL_UNSIGNED_BYTE, pixels)) {
      SysErrLog("imgLoad() build2d mipmap");
      SysLockup(IMG_LOCKUP_MIPMAPS);
    }
    bytes = CountMipChain(f, compressed);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL may store an uncompressed format otherwise than asked, so this is a count from the
    // table's bytes per pixel, not a measured size.
    bytes = compressed ? level0 : uint32_t(w) * uint32_t(h) * uint32_t(f.bytesCounted);
  }
  RenderStats* s = RenderGetStats();
  s->texAllocs++;
  s->texMem += int32_t(bytes);
  // The record keeps the same amount that was added to texMem.
  img->texBytes = bytes;
  img->pixels = nullptr;
  img->flags |= IMGF_UPLOADED | IMGF_COUNTED;
  Unbind();
  // GL and GLU have read the pixels by the time their calls return, so the widened copy can go.
  // The record's own pixels were only unlinked above, not freed.
  MemFree(widened);
  return 0;
}

int MipMapImgLoad(MipMapData* img) {
  ImgCheckGl("Before MipMapImgLoad");
  ImgFormatInfo f;
  // Packed formats are refused because this path has no widening step.
  if (!ImgGetFormatInfo(img->format, &f) || f.widened) {
    SysLockup(IMG_LOCKUP_FORMAT);
    Unbind();
    return IMG_ERR;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint name = 0;
  glGenTextures(1, &name);
  img->texture = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The record brings its own levels; automatic generation would overwrite them when level 0 is
  // uploaded.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
  MaxAnisotropy();
  // Bounds the loop to the record's level arrays, whatever count the record states.
  uint32_t levels = img->levelCount < uint32_t(MIPMAP_LEVELS) ? img->levelCount : uint32_t(MIPMAP_LEVELS);
  uint32_t bytes = 0;
  for (uint32_t i = 0; i < levels; i++) {
    int w = img->width[i], h = img->height[i];
    if (i == 0) ProxyTest(f, w, h, img->levelSize[0]);
    if (f.compressed)
      glCompressedTexImage2D(GL_TEXTURE_2D, GLint(i), f.internal, w, h, 0, GLsizei(img->levelSize[i]),
                             img->levelData[i]);
    else
      glTexImage2D(GL_TEXTURE_2D, GLint(i), GLint(f.internal), w, h, 0, f.external, GL_UNSIGNED_BYTE,
                   img->levelData[i]);
    // Counts the stated level sizes, for uncompressed levels too, unlike imgLoad.
    bytes += img->levelSize[i];
    img->levelData[i] = nullptr;
  }
  RenderStats* s = RenderGetStats();
  s->texAllocs++;
  s->texMem += int32_t(bytes);
  Unbind();
  return 0;
}

// ---- Names ------------------------------------------------------------------------------------------

const char* ImgGlFormatName(uint32_t glFormat) {
  // The packed internal formats have no case here, so image formats 3 and 4 are named "Unknown".
  switch (glFormat) {
    case GL_RGB: return "GL_RGB";
    case GL_RGBA: return "GL_RGBA";
    case IMG_GL_RGB_S3TC_DXT1: return "GL_RGB_S3TC_DXT1";
    case IMG_GL_RGBA_S3TC_DXT1: return "GL_RGBA_S3TC_DXT1";
    case IMG_GL_RGBA_S3TC_DXT3: return "GL_RGBA_S3TC_DXT3";
    case IMG_GL_RGBA_S3TC_DXT5: return "GL_RGBA_S3TC_DXT5";
    case IMG_GL_COMPRESSED_RGB: return "GL_COMPRESSED_RGB";
    case IMG_GL_COMPRESSED_RGBA: return "GL_COMPRESSED_RGBA";
    case IMG_GL_LUMINANCE_ALPHA_LATC2: return "GL_LUMINANCE_ALPHA_LATC2";
    default: return "Unknown";
  }
}

const char* ImgGlFormatCompressed(uint32_t glFormat) {
  switch (glFormat) {
    case GL_RGB:
    case GL_RGBA: return "no";
    case IMG_GL_RGB_S3TC_DXT1:
    case IMG_GL_RGBA_S3TC_DXT1:
    case IMG_GL_RGBA_S3TC_DXT3:
    case IMG_GL_RGBA_S3TC_DXT5:
    case IMG_GL_COMPRESSED_RGB:
    case IMG_GL_COMPRESSED_RGBA:
    case IMG_GL_LUMINANCE_ALPHA_LATC2: return "yes";
    default: return "Unk";
  }
}

const char* ImgFormatName(int format) {
  ImgFormatInfo f;
  // The lookup fills f before its name is read; a number outside the table never reaches the
  // second function.
  return ImgGetFormatInfo(format, &f) ? ImgGlFormatName(f.internal) : "Unknown";
}

const char* ImgFormatCompressed(int format) {
  ImgFormatInfo f;
  return ImgGetFormatInfo(format, &f) ? ImgGlFormatCompressed(f.internal) : "Unk";
}
