// Videos over any bytes: VideoOpenMemory reads the headers, then every frame is decoded with the
// clock ignored and converted through the plane path and, rewound, through the processor path
// of its mode; the decoder is freed. No GL: the decoder has no texture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/video.h"
#include "fuzz_support.h"

namespace {

enum { FRAMES_MAX = 64 };

uint64_t Clock() { return 0; }

void DecodeAll(VideoDecoder* v) {
  for (int i = 0; i < FRAMES_MAX; i++) {
    if (VideoDecodeNext(v) != VIDEO_NEW_FRAME) return;
    VideoUploadFrame(v);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The messages of broken streams are formatted and dropped; the root holds nothing else.
  fuzzsup::PrivateRoot("video_open");
  fuzzsup::QuietLog();
  VideoSetClock(Clock);
  VideoSetGl(false);
  VideoBuildTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VideoDecoder* v = VideoAlloc();
  if (!v) return 0;
  if (VideoOpenMemory(v, data, size, 0) == 0) {
    VideoPlay(v, VIDEO_IGNORE_CLOCK);
    DecodeAll(v);
    VideoSetPlanes(v, !VideoGetPlanes(v));
    VideoRewind(v);
    DecodeAll(v);
  }
  VideoFree(v);
  return 0;
}
