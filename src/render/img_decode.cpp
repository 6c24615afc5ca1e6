// Decoders of the three image file formats over a file's bytes held whole in memory: TGA
// (uncompressed true colour), GIF through giflib and JPEG through libjpeg. Each gives a picture
// whose first row is the first row uploaded. Files are outside input: every size is checked
// against what the file holds and the largest side allowed.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>

#include "core/mem.h"
#include "render/img.h"

namespace {

enum {
  TGA_HEADER = 12,
  TGA_DIMENSIONS = 6,
  GIF_GCE_BYTES = 4,          // flags, delay (2), transparent index
  GIF_GCE_TRANSPARENT = 0x1,
};
const uint8_t kTgaHeader[TGA_HEADER] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};

bool SideOk(int side, int maxSide) { return side > 0 && side <= maxSide; }

int NewPicture(ImgPicture* out, int w, int h, int components) {
  out->width = w;
  out->height = h;
  out->components = components;
  out->pixels = static_cast<uint8_t*>(MemAlloc(size_t(w) * size_t(h) * size_t(components)));
  return out->pixels ? IMG_DECODE_OK : IMG_DECODE_MEMORY;
}

// ---- GIF ------------------------------------------------------------------------------------------

struct MemReader {
  const uint8_t* data;
  size_t size, pos;
};

int GifRead(GifFileType* gif, GifByteType* buf, int n) {
  auto* r = static_cast<MemReader*>(gif->UserData);
  size_t left = r->size - r->pos;
  size_t take = n < 0 ? 0 : (size_t(n) < left ? size_t(n) : left);
  memcpy(buf, r->data + r->pos, take);
  r->pos += take;
  return int(take);
}

// The transparent index of the first extension block when it holds one, else -1.
int GifTransparent(const SavedImage* img) {
  if (img->ExtensionBlockCount < 1 || !img->ExtensionBlocks) return -1;
  const ExtensionBlock& e = img->ExtensionBlocks[0];
  if (e.ByteCount < GIF_GCE_BYTES || !e.Bytes) return -1;
  return (e.Bytes[0] & GIF_GCE_TRANSPARENT) ? e.Bytes[3] : -1;
}

int GifFill(const GifFileType* gif, int maxSide, ImgPicture* out) {
  if (gif->ImageCount < 1 || !gif->SavedImages) return IMG_DECODE_SHORT;
  const SavedImage* img = &gif->SavedImages[0];
  int w = img->ImageDesc.Width, h = img->ImageDesc.Height;
  if (!SideOk(w, maxSide) || !SideOk(h, maxSide) || !img->RasterBits) return IMG_DECODE_DIMENSIONS;
  const ColorMapObject* map = img->ImageDesc.ColorMap ? img->ImageDesc.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || map->ColorCount <= 0) return IMG_DECODE_COLOURS;
  int transparent = GifTransparent(img);
  int comps = transparent >= 0 ? 4 : 3;
  int r = NewPicture(out, w, h, comps);
  if (r) return r;
  // giflib's whole-file read stores an interlaced image's rows in picture order already.
  size_t n = size_t(w) * size_t(h);
  for (size_t i = 0; i < n; i++) {
    int index = img->RasterBits[i];
    if (index >= map->ColorCount) return IMG_DECODE_COLOURS;
    uint8_t* p = out->pixels + i * size_t(comps);
    p[0] = map->Colors[index].Red;
    p[1] = map->Colors[index].Green;
    p[2] = map->Colors[index].Blue;
    if (comps == 4) p[3] = index == transparent ? 0 : 255;
  }
  return IMG_DECODE_OK;
}

// ---- JPEG -----------------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf back;
};

void JpegErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

// No C++ object with a destructor lives in this frame: the error exit jumps back into it.
int JpegRun(jpeg_decompress_struct* d, JpegError* err, const uint8_t* data, size_t size, int maxSide,
            ImgPicture* out) {
  if (setjmp(err->back)) return IMG_DECODE_SHORT;
  jpeg_create_decompress(d);
  jpeg_mem_src(d, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(d, TRUE);
  if (!SideOk(int(d->image_width), maxSide) || !SideOk(int(d->image_height), maxSide))
    return IMG_DECODE_DIMENSIONS;
  d->out_color_space = JCS_RGB;  // greyscale is given as RGB; what cannot be is refused
  jpeg_start_decompress(d);
  if (d->output_components != 3) return IMG_DECODE_COLOURS;
  int w = int(d->output_width), h = int(d->output_height);
  if (NewPicture(out, w, h, 3)) return IMG_DECODE_MEMORY;
  size_t row = size_t(w) * 3;
  while (d->output_scanline < d->output_height) {
    JSAMPROW p = out->pixels + row * d->output_scanline;
    if (jpeg_read_scanlines(d, &p, 1) != 1) return IMG_DECODE_SHORT;
  }
  jpeg_finish_decompress(d);
  return IMG_DECODE_OK;
}

}  // namespace

void ImgFree(ImgPicture* pic) {
  if (!pic) return;
  MemFree(pic->pixels);
  *pic = ImgPicture{};
}

int ImgDecodeTga(const uint8_t* data, size_t size, int maxSide, ImgPicture* out) {
  *out = ImgPicture{};
  if (size < TGA_HEADER) return IMG_DECODE_SHORT;
  if (memcmp(data, kTgaHeader, TGA_HEADER) != 0) return IMG_DECODE_HEADER;
  if (size < TGA_HEADER + TGA_DIMENSIONS) return IMG_DECODE_SHORT;
  const uint8_t* d = data + TGA_HEADER;
  int w = d[0] | d[1] << 8, h = d[2] | d[3] << 8, bpp = d[4];
  if (!SideOk(w, maxSide) || !SideOk(h, maxSide) || (bpp != 24 && bpp != 32)) return IMG_DECODE_DIMENSIONS;
  int comps = bpp / 8;
  size_t row = size_t(w) * size_t(comps), bytes = row * size_t(h);
  if (size - TGA_HEADER - TGA_DIMENSIONS < bytes) return IMG_DECODE_SHORT;
  int r = NewPicture(out, w, h, comps);
  if (r) return r;
  const uint8_t* src = d + TGA_DIMENSIONS;
  for (int y = 0; y < h; y++) {
    const uint8_t* s = src + row * size_t(h - 1 - y);
    uint8_t* o = out->pixels + row * size_t(y);
    for (int x = 0; x < w; x++, s += comps, o += comps) {
      o[0] = s[2];
      o[1] = s[1];
      o[2] = s[0];
      if (comps == 4) o[3] = s[3];
    }
  }
  return IMG_DECODE_OK;
}

int ImgDecodeGif(const uint8_t* data, size_t size, int maxSide, ImgPicture* out) {
  *out = ImgPicture{};
  MemReader reader{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, GifRead, &error);
  if (!gif) return IMG_DECODE_SHORT;
  int r = DGifSlurp(gif) == GIF_OK ? GifFill(gif, maxSide, out) : IMG_DECODE_SHORT;
  DGifCloseFile(gif, &error);
  if (r) ImgFree(out);
  return r;
}

int ImgDecodeJpeg(const uint8_t* data, size_t size, int maxSide, ImgPicture* out) {
  *out = ImgPicture{};
  jpeg_decompress_struct d;
  JpegError err;
  memset(&d, 0, sizeof(d));
  d.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  int r = JpegRun(&d, &err, data, size, maxSide, out);
  jpeg_destroy_decompress(&d);
  if (r) ImgFree(out);
  return r;
}
