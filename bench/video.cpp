// Decoding and converting a 640 x 480 clip (the clip tool's frames) one frame at a time, by the
// video module (plane copy for the shader, and the processor's RGB and RGBA conversions), against
// libtheora's decode alone of the same stream (Ogg sync, packet decode, picture out). The ratio
// is the price of the module's stepping and conversion.
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <unistd.h>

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
