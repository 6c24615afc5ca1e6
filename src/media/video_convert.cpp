// The colour tables and the conversions of a decoded 4:2:0 frame: RGB, RGBA with alpha from the
// colour, RGBA with alpha from the lower half of the picture, and the plane copies for the
// shaders. Each output pixel takes the chroma sample that covers it, so odd sizes and offsets
// get their last row and column and every read stays inside the planes.
#include <algorithm>
#include <cstring>

#include "media/video_local.h"

namespace {

enum { CLAMP_LOW = -384, CLAMP_HIGH = 639, CLAMP_SIZE = CLAMP_HIGH - CLAMP_LOW + 1 };

int gRV[256], gGV[256], gGU[256], gBU[256], gLuma[256];
uint8_t gClamp[CLAMP_SIZE];

inline uint8_t Clamp(int x) { return gClamp[x - CLAMP_LOW]; }

inline void Pixel(int y, int u, int v, uint8_t* out) {
  int l = gLuma[y];
  out[0] = Clamp(l + gRV[v]);
  out[1] = Clamp(l - (gGV[v] + gGU[u]));
  out[2] = Clamp(l + gBU[u]);
}

// A plane's row, clamped into the plane.
inline const uint8_t* Row(const th_img_plane& p, int row) {
  row = std::clamp(row, 0, p.height - 1);
  return p.data + ptrdiff_t(row) * p.stride;
}

// One output row. The chroma terms of a sample serve the two pixels it covers; the tables are
// read through local pointers so that the byte stores do not make the compiler read them again.
template <int kMode>
void ConvertRowT(const uint8_t* y, const uint8_t* u, const uint8_t* v, int picX, int width,
                 int lastU, const uint8_t* alphaRow, uint8_t* out) {
  constexpr int bpp = kMode == VIDEO_MODE_PLAIN ? 3 : 4;
  const int* luma = gLuma;
  const int* rvT = gRV;
  const int* gvT = gGV;
  const int* guT = gGU;
  const int* buT = gBU;
  const uint8_t* clamp = gClamp - CLAMP_LOW;
  int cxDone = -1, rv = 0, guv = 0, bu = 0;
  for (int c = 0; c < width; c++, out += bpp) {
    const int x = picX + c;
    const int cx = std::min(x >> 1, lastU);
    if (cx != cxDone) {
      cxDone = cx;
      rv = rvT[v[cx]];
      guv = gvT[v[cx]] + guT[u[cx]];
      bu = buT[u[cx]];
    }
    const int l = luma[y[x]];
    const uint8_t r = clamp[l + rv], g = clamp[l - guv], b = clamp[l + bu];
    out[0] = r;
    out[1] = g;
    out[2] = b;
    if constexpr (kMode == VIDEO_MODE_ALPHA_COLOUR) out[3] = uint8_t((r + g + b) / 3);
    if constexpr (kMode == VIDEO_MODE_ALPHA_STACKED) out[3] = alphaRow[x];
  }
}

void ConvertRow(const th_ycbcr_buffer yuv, int picX, int frameRow, int width, int mode,
                const uint8_t* alphaRow, uint8_t* out) {
  const uint8_t* y = Row(yuv[0], frameRow);
  const uint8_t* u = Row(yuv[1], frameRow >> 1);
  const uint8_t* v = Row(yuv[2], frameRow >> 1);
  const int lastU = yuv[1].width - 1;
  if (mode == VIDEO_MODE_ALPHA_COLOUR)
    ConvertRowT<VIDEO_MODE_ALPHA_COLOUR>(y, u, v, picX, width, lastU, alphaRow, out);
  else if (mode == VIDEO_MODE_ALPHA_STACKED)
    ConvertRowT<VIDEO_MODE_ALPHA_STACKED>(y, u, v, picX, width, lastU, alphaRow, out);
  else
    ConvertRowT<VIDEO_MODE_PLAIN>(y, u, v, picX, width, lastU, alphaRow, out);
}

void CopyPlane(const th_img_plane& p, int x0, int y0, int w, int h, uint8_t* out) {
  x0 = std::clamp(x0, 0, std::max(0, p.width - w));
  for (int r = 0; r < h; r++) memcpy(out + size_t(r) * size_t(w), Row(p, y0 + r) + x0, size_t(std::min(w, p.width)));
}

}  // namespace

void VideoBuildTables() {
  for (int i = 0; i < 256; i++) {
    gRV[i] = (409 * i - 52224) >> 8;
    gGV[i] = (208 * i - 26496) >> 8;
    gGU[i] = (100 * i - 12672) >> 8;
    gBU[i] = (516 * i - 65920) >> 8;
    gLuma[i] = (298 * i - 4768) >> 8;
  }
  for (int i = 0; i < CLAMP_SIZE; i++) gClamp[i] = uint8_t(std::clamp(i + CLAMP_LOW, 0, 255));
}

void VideoYuvToRgb(int y, int u, int v, uint8_t* rgb) {
  Pixel(y & 0xFF, u & 0xFF, v & 0xFF, rgb);
}

void VideoConvertFrame(VideoDecoder* v, const th_ycbcr_buffer yuv) {
  const int half = v->picH / 2;
  for (int r = 0; r < v->outH; r++) {
    int frameRow = v->picY + r;
    const uint8_t* alpha = v->mode == VIDEO_MODE_ALPHA_STACKED ? Row(yuv[0], frameRow + half) : nullptr;
    ConvertRow(yuv, v->picX, frameRow, v->outW, v->mode, alpha,
               v->frame + size_t(r) * size_t(v->outW) * size_t(v->outBpp));
  }
}

void VideoCopyPlanes(VideoDecoder* v, const th_ycbcr_buffer yuv) {
  CopyPlane(yuv[0], v->picX, v->picY, v->picW, v->picH, v->planeY);
  CopyPlane(yuv[1], v->picX >> 1, v->picY >> 1, v->chromaW, v->chromaH, v->planeU);
  CopyPlane(yuv[2], v->picX >> 1, v->picY >> 1, v->chromaW, v->chromaH, v->planeV);
}
