/*
 * Makes small Ogg Theora clips for the video tests and measures what the decoder makes of them. A
 * painter function fills RGBA frames, which go either through the capture encoder into a file that
 * is read back, or through RawClip, which converts them to YUV and drives libtheora and libogg
 * itself. Open then gives a decoder over the clip's bytes, and Mean and Near compare its picture
 * with an expected colour. The clock is one shared variable that moves only when a test changes
 * it.
 */
#include "media/video_fixture.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace vidtest {

uint64_t gNowMs;
uint64_t TestClock() { return gNowMs; }

// The colours are copied into the returned function, so it may outlive the argument. Frames past
// the end of the list start over; the list must not be empty, as its size is the divisor.
FrameFn Solid(const std::vector<Rgba>& perFrame) {
  return [perFrame](int f, int w, int h, uint8_t* p) {
    const Rgba& c = perFrame[size_t(f) % perFrame.size()];
    for (int i = 0; i < w * h; i++)
      p[4 * i] = uint8_t(c.r), p[4 * i + 1] = uint8_t(c.g), p[4 * i + 2] = uint8_t(c.b), p[4 * i + 3] = uint8_t(c.a);
  };
}

FrameFn Stacked(const std::vector<Rgba>& perFrame) {
  return [perFrame](int f, int w, int h, uint8_t* p) {
    const Rgba& c = perFrame[size_t(f) % perFrame.size()];
    for (int i = 0; i < w * h; i++) {
      // h is the full stacked height here: for 512 rows, rows 0 to 255 carry the colour and 256 to
      // 511 the grey alpha.
      bool lower = i >= w * (h / 2);
      p[4 * i] = uint8_t(lower ? c.a : c.r);
      p[4 * i + 1] = uint8_t(lower ? c.a : c.g);
      p[4 * i + 2] = uint8_t(lower ? c.a : c.b);
      p[4 * i + 3] = 255;
    }
  };
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> CaptureClip(const std::string& path, int width, int height, int frames,
                                 bool alphaStacked, const FrameFn& fn, int bitRate, int quality) {
  // Returns no bytes when the encoder can't be opened. A frame that fails ends the loop, but the
  // file is still closed and whatever it holds is returned.
  VideoCapture* c = nullptr;
  if (VideoCaptureOpen(&c, path.c_str(), width, height, bitRate, quality, alphaStacked) != 0) return {};
  // The encoder is opened with the height of the visible picture, while the painter and the pixel
  // buffer work on twice that when stacked.
  int h = alphaStacked ? height * 2 : height;
  std::vector<uint8_t> rgba(size_t(width) * size_t(h) * 4);
  for (int f = 0; f < frames; f++) {
    fn(f, width, h, rgba.data());
    if (VideoCaptureFrame(c, rgba.data(), 4, f == frames - 1) != 0) break;
  }
  VideoCaptureClose(c);
  // Read after the close, so that anything the close still writes is included.
  return ReadFile(path);
}

namespace {

// With flush set, pending packets leave at once even if the page is short; otherwise libogg gives
// out a page only when enough has gathered. The page points into the stream's own memory, so its
// bytes are copied before the next call.
void Pages(ogg_stream_state* os, std::vector<uint8_t>* out, bool flush) {
  ogg_page pg;
  while (flush ? ogg_stream_flush(os, &pg) > 0 : ogg_stream_pageout(os, &pg) > 0) {
    out->insert(out->end(), pg.header, pg.header + pg.header_len);
    out->insert(out->end(), pg.body, pg.body + pg.body_len);
  }
}

// Shown in video_test.cpp repeats these three conversions, factors and truncation alike; change
// both together. For 180, 90, 30 they give Y 110, U 82 and V 177.
uint8_t Y(const uint8_t* p) { return uint8_t(std::clamp(int(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]), 0, 255)); }
uint8_t U(const uint8_t* p) { return uint8_t(std::clamp(int(-0.169 * p[0] - 0.332 * p[1] + 0.5 * p[2] + 128), 0, 255)); }
uint8_t V(const uint8_t* p) { return uint8_t(std::clamp(int(0.5 * p[0] - 0.419 * p[1] - 0.0813 * p[2] + 128), 0, 255)); }

}  // namespace

std::vector<uint8_t> RawClip(const RawSpec& s, const FrameFn& fn) {
  th_info ti;
  th_info_init(&ti);
  // Theora codes frames in blocks of 16, so offset plus size is rounded up: a width of 33 at
  // offset 1 gives (1 + 33 + 15) & ~15 = 48.
  int fw = (s.picX + s.width + 15) & ~15, fh = (s.picY + s.height + 15) & ~15;
  ti.frame_width = uint32_t(fw);
  ti.frame_height = uint32_t(fh);
  ti.pic_width = uint32_t(s.width);
  ti.pic_height = uint32_t(s.height);
  ti.pic_x = uint32_t(s.picX);
  ti.pic_y = uint32_t(s.picY);
  ti.fps_numerator = 30;
  ti.fps_denominator = 1;
  ti.pixel_fmt = TH_PF_420;
  ti.quality = 63;
  th_enc_ctx* enc = th_encode_alloc(&ti);
  th_info_clear(&ti);
  ogg_stream_state os;
  ogg_stream_init(&os, 7);
  th_comment tc;
  th_comment_init(&tc);
  for (const std::string& c : s.comments) th_comment_add(&tc, const_cast<char*>(c.c_str()));
  std::vector<uint8_t> out;
  ogg_packet op;
  // Each header packet is flushed onto pages of its own: Ogg Theora wants the first header alone
  // on the first page and frame data to start on a fresh page after the headers.
  while (th_encode_flushheader(enc, &tc, &op) > 0) {
    ogg_stream_packetin(&os, &op);
    Pages(&os, &out, true);
  }
  th_comment_clear(&tc);
  std::vector<uint8_t> rgba(size_t(s.width) * size_t(s.height) * 4);
  std::vector<uint8_t> py(size_t(fw) * size_t(fh)), pu(size_t(fw / 2) * size_t(fh / 2)), pv(pu.size());
  for (int f = 0; f < s.frames; f++) {
    fn(f, s.width, s.height, rgba.data());
    for (int y = 0; y < fh; y++)
      for (int x = 0; x < fw; x++) {
        // Coded pixels outside the picture repeat its nearest edge pixel, so the border brings no
        // foreign colour into the picture's last blocks.
        int px = std::clamp(x - s.picX, 0, s.width - 1), pyy = std::clamp(y - s.picY, 0, s.height - 1);
        const uint8_t* p = &rgba[(size_t(pyy) * size_t(s.width) + size_t(px)) * 4];
        py[size_t(y) * size_t(fw) + size_t(x)] = Y(p);
        // U and V have one sample for each 2 by 2 block, taken from its top left pixel without
        // averaging.
        if (!(x & 1) && !(y & 1)) {
          pu[size_t(y / 2) * size_t(fw / 2) + size_t(x / 2)] = U(p);
          pv[size_t(y / 2) * size_t(fw / 2) + size_t(x / 2)] = V(p);
        }
      }
    th_ycbcr_buffer b;
    uint8_t* planes[3] = {py.data(), pu.data(), pv.data()};
    for (int i = 0; i < 3; i++) {
      b[i].width = i ? fw / 2 : fw;
      b[i].height = i ? fh / 2 : fh;
      b[i].stride = b[i].width;
      b[i].data = planes[i];
    }
    th_encode_ycbcr_in(enc, b);
    while (th_encode_packetout(enc, f == s.frames - 1, &op) > 0) ogg_stream_packetin(&os, &op);
    Pages(&os, &out, false);
  }
  // The last pages may be short and would otherwise stay inside the stream.
  Pages(&os, &out, true);
  ogg_stream_clear(&os);
  th_encode_free(enc);
  return out;
}

// The right and bottom bounds are exclusive. A picture of 3 bytes a pixel reports alpha 255, and
// an empty rectangle gives all zeros instead of dividing by zero.
Rgba Mean(const VideoDecoder* v, int x0, int y0, int x1, int y1) {
  int w, h, bpp;
  VideoGetPicture(v, &w, &h, &bpp);
  const uint8_t* f = VideoGetFrame(v);
  long sum[4] = {0, 0, 0, 0}, n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++, n++)
      for (int c = 0; c < bpp; c++) sum[c] += f[(size_t(y) * size_t(w) + size_t(x)) * size_t(bpp) + size_t(c)];
  if (!n) return {0, 0, 0, 0};
  return {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n), bpp == 4 ? int(sum[3] / n) : 255};
}

::testing::AssertionResult Near(const Rgba& g, const Rgba& e, int tol) {
  bool ok = abs(g.r - e.r) <= tol && abs(g.g - e.g) <= tol && abs(g.b - e.b) <= tol &&
            (e.a < 0 || abs(g.a - e.a) <= tol);
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << g.r << "," << g.g << "," << g.b << "," << g.a
                                       << ") expected (" << e.r << "," << e.g << "," << e.b << ","
                                       << e.a << ") within " << tol;
}

VideoDecoder* Open(const std::vector<uint8_t>& data, uint32_t texture) {
  // The tables are built here, so VideoYuvToRgb can be used once a clip was opened. A failed open
  // frees the decoder and loses the error code; tests that check the code call VideoAlloc and
  // VideoOpenMemory themselves.
  VideoBuildTables();
  VideoDecoder* v = VideoAlloc();
  if (!v) return nullptr;
  if (VideoOpenMemory(v, data.data(), data.size(), texture) != 0) {
    VideoFree(v);
    return nullptr;
  }
  return v;
}

}  // namespace vidtest
