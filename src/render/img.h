// Images and textures: uploads of image and mip-mapped image records into GL textures with the
// renderer's texture statistics, the names of their formats, and the three file loaders (TGA,
// GIF, JPEG) that replace the contents of an existing texture from an image file.
//
// Image files are outside input (advertisements are downloaded): each decoder checks its sizes
// against the file and the largest texture, checks its allocations, and refuses what it cannot
// read whole. Decoding is apart from the upload, so it runs without a GL context.
#pragma once
#include <cstddef>
#include <cstdint>

#include "objects/payload.h"

// Faults (SysLockup).
enum ImgFault : int {
  IMG_LOCKUP_FORMAT = 1023,   // a format outside the table
  IMG_LOCKUP_PROXY = 1170,    // the proxy test reported a size or component count of 0
  IMG_LOCKUP_MIPMAPS = 1171,  // gluBuild2DMipmaps failed
};

// Results.
enum ImgResult : int {
  IMG_ERR = -1,  // imgLoad, MipMapImgLoad: refused format, or no memory for widening
};

// GL enums of the table that the system GL headers may not name.
enum : uint32_t {
  IMG_GL_R3_G3_B2 = 0x2A10,
  IMG_GL_RGB5 = 0x8050,
  IMG_GL_RGB_S3TC_DXT1 = 0x83F0,
  IMG_GL_RGBA_S3TC_DXT1 = 0x83F1,
  IMG_GL_RGBA_S3TC_DXT3 = 0x83F2,
  IMG_GL_RGBA_S3TC_DXT5 = 0x83F3,
  IMG_GL_COMPRESSED_RGB = 0x84ED,
  IMG_GL_COMPRESSED_RGBA = 0x84EE,
  IMG_GL_LUMINANCE_ALPHA_LATC2 = 0x8C72,
};

// How a format is uploaded: GL internal and external format, bytes per pixel as counted.
struct ImgFormatInfo {
  uint32_t internal;
  uint32_t external;  // 0 for compressed formats
  int bytesCounted;
  bool compressed;
  bool widened;       // formats 3 and 4: widened to RGB before the upload
};
// False for a format outside 1-7.
bool ImgGetFormatInfo(int format, ImgFormatInfo* out);

// Widening of the packed formats into 3 bytes a pixel (n pixels).
void ImgWiden332(const uint8_t* src, size_t n, uint8_t* out);
void ImgWiden555(const uint8_t* src, size_t n, uint8_t* out);  // 16-bit little-endian pixels

// Uploads into a new GL texture (a GL context must be current). 0, or IMG_ERR.
int imgLoad(ImageData* image);
int MipMapImgLoad(MipMapData* image);
// The texture bytes imgLoad counts for a mip chain from a level-0 size: levels halved (integer
// division) until both sides are 0, each width x height x bytes.
uint32_t ImgMipChainBytes(int width, int height, int bytesPerPixel);

const char* ImgGlFormatName(uint32_t glFormat);
const char* ImgGlFormatCompressed(uint32_t glFormat);
const char* ImgFormatName(int format);
const char* ImgFormatCompressed(int format);

// ---- Image files ----------------------------------------------------------------------------------

enum {
  IMG_FILE_MAX_SIDE = 8192,    // the largest texture side a file may ask for
  IMG_FILE_MAX_BYTES = 64 << 20,  // files are read whole
};
// A decoded picture: rows bottom first (GL order), 3 or 4 bytes a pixel. Free with ImgFree.
struct ImgPicture {
  int width, height;
  int components;  // 3 (RGB) or 4 (RGBA)
  uint8_t* pixels;
};
void ImgFree(ImgPicture* pic);

// Results of the decoders.
enum ImgDecodeResult : int {
  IMG_DECODE_OK = 0,
  IMG_DECODE_HEADER = -1,      // TGA: header of another kind
  IMG_DECODE_DIMENSIONS = -2,  // width, height or depth refused, or larger than the file holds
  IMG_DECODE_SHORT = -3,       // the file ends early, or the decoder library failed
  IMG_DECODE_MEMORY = -4,
  IMG_DECODE_COLOURS = -5,     // GIF: no colour map, or an index outside it; JPEG: no RGB output
};
// Decoders over the bytes of a whole file; maxSide bounds width and height. IMG_DECODE_*.
int ImgDecodeTga(const uint8_t* data, size_t size, int maxSide, ImgPicture* out);
int ImgDecodeGif(const uint8_t* data, size_t size, int maxSide, ImgPicture* out);
int ImgDecodeJpeg(const uint8_t* data, size_t size, int maxSide, ImgPicture* out);

// Read the file and make it the contents of the texture (level 0 and mipmaps, linear filters).
// load_tga and load_gif: 1 or 0; load_jpeg: 1 or -1. The texture is left as it was on failure.
int load_tga(const char* path, uint32_t texture);
int load_gif(const char* path, uint32_t texture);
int load_jpeg(const char* path, uint32_t texture);

enum { IMG_KIND_TGA = 0, IMG_KIND_JPEG = 1, IMG_KIND_GIF = 2 };
// Loads the file into the main texture of every top-level display object of the world whose
// name matches the pattern and whose geometry is a d2 or d3. The last loader's result; 0 when
// none matches.
int VideoLoadImageToObjects(const char* pattern, const char* path, int kind);
