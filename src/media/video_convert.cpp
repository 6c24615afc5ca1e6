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

void ConvertRow(const th_ycbcr_buffer yuv, int picX, int frameRow, int width, int bpp, int mode,
                const uint8_t* alphaRow, uint8_t* out) {
  const uint8_t* y = Row(yuv[0], frameRow);
  const uint8_t* u = Row(yuv[1], frameRow >> 1);
  const uint8_t* v = Row(yuv[2], frameRow >> 1);
  const int lastU = yuv[1].width - 1;
  for (int c = 0; c < width; c++, out += bpp) {
    int x = picX + c;
    int cx = std::min(x >> 1, lastU);
    Pixel(y[x], u[cx], v[cx], out);
    if (mode == VIDEO_MODE_ALPHA_COLOUR) out[3] = uint8_t((out[0] + out[1] + out[2]) / 3);
    else if (mode == VIDEO_MODE_ALPHA_STACKED) out[3] = alphaRow[x];
  }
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
    ConvertRow(yuv, v->picX, frameRow, v->outW, v->outBpp, v->mode, alpha,
               v->frame + size_t(r) * size_t(v->outW) * size_t(v->outBpp));
  }
}

void VideoCopyPlanes(VideoDecoder* v, const th_ycbcr_buffer yuv) {
  CopyPlane(yuv[0], v->picX, v->picY, v->picW, v->picH, v->planeY);
  CopyPlane(yuv[1], v->picX >> 1, v->picY >> 1, v->chromaW, v->chromaH, v->planeU);
  CopyPlane(yuv[2], v->picX >> 1, v->picY >> 1, v->chromaW, v->chromaH, v->planeV);
}
