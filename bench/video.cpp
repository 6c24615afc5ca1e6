// Decoding and converting a 640 x 480 clip (the clip tool's frames) one frame at a time, by the
// video module (plane copy for the shader, and the processor's RGB and RGBA conversions), against
// plain peers over the same stream: libtheora's decode (Ogg sync, packet decode, picture out)
// followed by a YUV to RGB loop over lookup tables (4:2:0, each pixel the chroma sample that
// covers it). The RGBA peer runs on the alpha clip, its alpha the luma of the picture's lower
// half, as the module's stacked mode reads it.
//
// BM_RgbToPeer and BM_RgbaToPeer time the module and its peer in turn over the same frames and
// report ratio = module / peer.
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clipframes.h"
#include "media/video.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 60;

const std::vector<uint8_t>& Clip(bool alpha) {
  static std::vector<uint8_t> clips[2];
  std::vector<uint8_t>& c = clips[alpha];
  if (c.empty()) {
    char path[] = "/tmp/bench_video.XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    if (clip::WriteClip(path, kWidth, alpha ? kHeight / 2 : kHeight, kFrames, alpha) == 0) {
      std::ifstream in(path, std::ios::binary);
      c.assign(std::istreambuf_iterator<char>(in), {});
    }
    unlink(path);
  }
  return c;
}

uint64_t Clock() { return 0; }

// mode: 0 planes, 1 the processor's path of the clip's mode.
void VideoFrames(benchmark::State& state, bool alpha, bool planes) {
  const std::vector<uint8_t>& data = Clip(alpha);
  VideoSetClock(Clock);
  VideoSetGl(false);
  VideoBuildTables();
  VideoDecoder* v = VideoAlloc();
  if (data.empty() || VideoOpenMemory(v, data.data(), data.size(), 0) != 0) {
    VideoFree(v);
    return state.SkipWithError("no clip");
  }
  VideoSetPlanes(v, planes);
  VideoPlay(v, VIDEO_IGNORE_CLOCK);
  for (auto _ : state) {
    if (VideoDecodeNext(v) != VIDEO_NEW_FRAME) {
      state.PauseTiming();
      VideoRewind(v);
      VideoDecodeNext(v);
      state.ResumeTiming();
    }
    VideoUploadFrame(v);
    benchmark::DoNotOptimize(VideoGetFrame(v));
  }
  VideoFree(v);
  VideoSetClock(nullptr);
}

void BM_VideoPlanes(benchmark::State& s) { VideoFrames(s, false, true); }
void BM_VideoRgb(benchmark::State& s) { VideoFrames(s, false, false); }
void BM_VideoStackedRgba(benchmark::State& s) { VideoFrames(s, true, false); }
BENCHMARK(BM_VideoPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoStackedRgba)->Unit(benchmark::kMicrosecond);

// libtheora alone: the same stream's frames decoded and their pictures taken, looping.
struct Bare {
  ogg_sync_state sync;
  ogg_stream_state stream;
  th_info info;
  th_comment comment;
  th_setup_info* setup = nullptr;
  th_dec_ctx* dec = nullptr;
  const std::vector<uint8_t>* data;
  size_t pos = 0;
  bool streamOpen = false;

  bool Feed() {
    if (pos >= data->size()) return false;
    size_t n = std::min<size_t>(4096, data->size() - pos);
    memcpy(ogg_sync_buffer(&sync, long(n)), data->data() + pos, n);
    ogg_sync_wrote(&sync, long(n));
    pos += n;
    ogg_page pg;
    while (ogg_sync_pageout(&sync, &pg) > 0) {
      if (!streamOpen) ogg_stream_init(&stream, ogg_page_serialno(&pg)), streamOpen = true;
      ogg_stream_pagein(&stream, &pg);
    }
    return true;
  }
  void Start() {
    ogg_sync_init(&sync);
    th_info_init(&info);
    th_comment_init(&comment);
    pos = 0;
    ogg_packet op;
    int headers = 0;
    while (headers < 3) {
      if (streamOpen && ogg_stream_packetout(&stream, &op) > 0) {
        th_decode_headerin(&info, &comment, &setup, &op);
        headers++;
      } else if (!Feed()) {
        return;
      }
    }
    dec = th_decode_alloc(&info, setup);
  }
  // The next frame's picture; false at the end of the data.
  bool Frame(th_ycbcr_buffer out) {
    ogg_packet op;
    for (;;) {
      if (ogg_stream_packetout(&stream, &op) > 0) {
        ogg_int64_t gp;
        if (th_decode_packetin(dec, &op, &gp) == 0) return th_decode_ycbcr_out(dec, out) == 0;
        continue;
      }
      if (!Feed()) return false;
    }
  }
  void Stop() {
    if (dec) th_decode_free(dec);
    if (setup) th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (streamOpen) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    dec = nullptr, setup = nullptr, streamOpen = false;
  }
};

void BM_TheoraDecodeAlone(benchmark::State& state) {
  Bare b;
  b.data = &Clip(false);
  if (b.data->empty()) return state.SkipWithError("no clip");
  b.Start();
  th_ycbcr_buffer out;
  for (auto _ : state) {
    if (!b.Frame(out)) {
      state.PauseTiming();
      b.Stop();
      b.Start();
      b.Frame(out);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(out[0].data);
  }
  b.Stop();
}
BENCHMARK(BM_TheoraDecodeAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The peer's own tables: the integer BT.601 video-range conversion.
struct Tables {
  int rv[256], gv[256], gu[256], bu[256], luma[256];
  uint8_t clamp[1024];  // index + 384
  Tables() {
    for (int i = 0; i < 256; i++) {
      rv[i] = (409 * i - 52224) >> 8;
      gv[i] = (208 * i - 26496) >> 8;
      gu[i] = (100 * i - 12672) >> 8;
      bu[i] = (516 * i - 65920) >> 8;
      luma[i] = (298 * i - 4768) >> 8;
    }
    for (int i = 0; i < 1024; i++) clamp[i] = uint8_t(std::clamp(i - 384, 0, 255));
  }
};
const Tables kTables;

// Rows [0, height) of the picture into out, bpp 3 or 4; with 4 the alpha is the luma of row
// r + height.
void TableConvert(const th_ycbcr_buffer yuv, int width, int height, int bpp, uint8_t* out) {
  const Tables& t = kTables;
  const uint8_t* c = t.clamp + 384;
  for (int r = 0; r < height; r++) {
    const uint8_t* y = yuv[0].data + ptrdiff_t(r) * yuv[0].stride;
    const uint8_t* u = yuv[1].data + ptrdiff_t(r >> 1) * yuv[1].stride;
    const uint8_t* v = yuv[2].data + ptrdiff_t(r >> 1) * yuv[2].stride;
    const uint8_t* a = bpp == 4 ? yuv[0].data + ptrdiff_t(r + height) * yuv[0].stride : nullptr;
    for (int x = 0; x < width; x++, out += bpp) {
      int l = t.luma[y[x]];
      out[0] = c[l + t.rv[v[x >> 1]]];
      out[1] = c[l - t.gv[v[x >> 1]] - t.gu[u[x >> 1]]];
      out[2] = c[l + t.bu[u[x >> 1]]];
      if (a) out[3] = a[x];
    }
  }
}

// The peer: the next frame decoded (the clip loops) and converted.
struct Peer {
  Bare b;
  bool alpha;
  std::vector<uint8_t> out;
  explicit Peer(bool withAlpha) : alpha(withAlpha), out(size_t(kWidth) * kHeight * 4) {
    b.data = &Clip(alpha);
    b.Start();
  }
  ~Peer() { b.Stop(); }
  bool Frame() {
    th_ycbcr_buffer yuv;
    if (!b.Frame(yuv)) {
      b.Stop();
      b.Start();
      if (!b.Frame(yuv)) return false;
    }
    int height = alpha ? yuv[0].height / 2 : yuv[0].height;
    TableConvert(yuv, yuv[0].width, height, alpha ? 4 : 3, out.data());
    benchmark::DoNotOptimize(out.data());
    return true;
  }
};

void PeerFrames(benchmark::State& state, bool alpha) {
  if (Clip(alpha).empty()) return state.SkipWithError("no clip");
  Peer p(alpha);
  for (auto _ : state)
    if (!p.Frame()) return state.SkipWithError("decode");
}

void BM_PeerRgb(benchmark::State& s) { PeerFrames(s, false); }
void BM_PeerRgba(benchmark::State& s) { PeerFrames(s, true); }
BENCHMARK(BM_PeerRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerRgba)->Unit(benchmark::kMicrosecond);

// The module's next frame of its clip (looping), converted by the processor.
struct Module {
  VideoDecoder* v = nullptr;
  explicit Module(bool alpha) {
    const std::vector<uint8_t>& data = Clip(alpha);
    VideoSetClock(Clock);
    VideoSetGl(false);
    VideoBuildTables();
    v = VideoAlloc();
    if (data.empty() || VideoOpenMemory(v, data.data(), data.size(), 0) != 0) {
      VideoFree(v);
      v = nullptr;
      return;
    }
    VideoSetPlanes(v, false);
    VideoPlay(v, VIDEO_IGNORE_CLOCK);
  }
  ~Module() {
    if (v) VideoFree(v);
    VideoSetClock(nullptr);
  }
  void Frame() {
    if (VideoDecodeNext(v) != VIDEO_NEW_FRAME) {
      VideoRewind(v);
      VideoDecodeNext(v);
    }
    VideoUploadFrame(v);
    benchmark::DoNotOptimize(VideoGetFrame(v));
  }
};

void ModuleToPeer(benchmark::State& state, bool alpha) {
  using C = std::chrono::steady_clock;
  Module m(alpha);
  if (!m.v) return state.SkipWithError("no clip");
  Peer p(alpha);
  double ours = 0, peer = 0;
  for (auto _ : state) {
    auto t0 = C::now();
    m.Frame();
    auto t1 = C::now();
    if (!p.Frame()) return state.SkipWithError("decode");
    ours += std::chrono::duration<double>(t1 - t0).count();
    peer += std::chrono::duration<double>(C::now() - t1).count();
  }
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}

void BM_RgbToPeer(benchmark::State& s) { ModuleToPeer(s, false); }
void BM_RgbaToPeer(benchmark::State& s) { ModuleToPeer(s, true); }
BENCHMARK(BM_RgbToPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbaToPeer)->Unit(benchmark::kMicrosecond);

}  // namespace
