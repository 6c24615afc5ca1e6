// The capture encoder: RGBA frames to a Theora stream in an Ogg file (30 frames a second, 4:2:0),
// with the settings and comments a capture carries. A failure of the Ogg layer or of the file is
// logged and returned; it never ends the process.
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/hash.h"
#include "core/mem.h"
#include "core/sys.h"
#include "media/video.h"

namespace {

// The key-rate limits are one and a half times the bit-rate limits (45000 gives 67500, 2000000
// gives 3000000), so the rate Settings derives between them meets the clamped values without a
// jump.
enum {
  QUALITY_MAX = 63,
  BIT_RATE_MIN = 45000,
  BIT_RATE_MAX = 2000000,
  KEY_RATE_MIN = 67500,
  KEY_RATE_MAX = 3000000,
  FPS = 30,
  KEY_FREQUENCY = 64,   // automatic key frames, forced at least every 64
  KEY_AUTO_THRESHOLD = 80,
  KEY_MIN_DISTANCE = 8,
  NOISE_SENSITIVITY = 1,
  SHARPNESS = 0,
  SERIAL_RANGE = 1024,
  COMMENT_SIZE = 64,
};
constexpr char kOggError[] = "internal ogg error\n";

}  // namespace

// What the capture asks of the encoder. The key-frame rate, auto threshold, minimum distance and
// noise sensitivity have no control in libtheora's current encoder; they are kept as the record
// of the settings.
struct VideoCaptureSettings {
  int bitRate, keyFrameRate, quality;
  int keyFrequency, keyAutoThreshold, keyMinDistance, noiseSensitivity, sharpness;
};

// Zero-filled by VideoCaptureOpen. Release reads enc and streamOpen to learn how far the opening
// got, so a new resource needs a zero state meaning "not made". Nothing clears failed: once it is
// set no further page is written and the close returns VIDEO_ERR_OGG.
struct VideoCapture {
  FILE* file;
  th_enc_ctx* enc;
  ogg_stream_state stream;
  bool streamOpen, failed;
  int width, height;          // the encoded picture (height doubled when alpha stacked)
  // The picture size rounded up to a multiple of 16, as Theora's coded frame needs. frameW is also
  // the luma stride, and half of it the chroma stride.
  int frameW, frameH;
  uint8_t* planes[3];
  int frames;
  int64_t bytes;
  VideoCaptureSettings settings;
};

namespace {

// One table for each product of a channel and its weight. The U and V entries lack the offset of
// 128, which Chroma adds.
float gYr[256], gYg[256], gYb[256], gUr[256], gUg[256], gUb[256], gVr[256], gVg[256], gVb[256];

void BuildTables() {
  for (int i = 0; i < 256; i++) {
    gYr[i] = 0.299f * i, gYg[i] = 0.587f * i, gYb[i] = 0.114f * i;
    gUr[i] = -0.169f * i, gUg[i] = -0.332f * i, gUb[i] = 0.5f * i;
    gVr[i] = 0.5f * i, gVg[i] = -0.419f * i, gVb[i] = -0.0813f * i;
  }
}

// The fraction is dropped, not rounded: pure red gives U = -43.095 + 128 = 84.905, stored as 84.
inline uint8_t Byte(float f) { return uint8_t(std::clamp(int(f), 0, 255)); }

bool WritePage(VideoCapture* c, const ogg_page& page) {
  if (fwrite(page.header, 1, size_t(page.header_len), c->file) != size_t(page.header_len) ||
      fwrite(page.body, 1, size_t(page.body_len), c->file) != size_t(page.body_len)) {
    // A short write may leave part of a page in the file, so the capture is marked failed for good
    // rather than tried again.
    c->failed = true;
    return false;
  }
  c->bytes += page.header_len + page.body_len;
  return true;
}

// Every finished page (or, with flush, every page) into the file.
bool WritePages(VideoCapture* c, bool flush) {
  ogg_page page;
  // The page points into the stream's own buffers, so it must be written before the next call on
  // the stream. Without flush, a partly filled page stays behind for later packets.
  while (flush ? ogg_stream_flush(&c->stream, &page) > 0 : ogg_stream_pageout(&c->stream, &page) > 0)
    if (!WritePage(c, page)) return false;
  return true;
}

// The size noted is the caller's, not the doubled one: a stacked 640x480 clip says height=480
// though 960 rows are encoded. VideoOpenMemory picks its mode from alpha_stacked, so the spelling
// of key and value must match there.
void Comments(th_comment* tc, const VideoCapture* c, int width, int height, int alphaStacked) {
  char text[COMMENT_SIZE];
  // th_comment_add copies the text, so one buffer can serve every entry.
  snprintf(text, sizeof(text), "width=%i", width);
  th_comment_add(tc, text);
  snprintf(text, sizeof(text), "height=%i", height);
  th_comment_add(tc, text);
  snprintf(text, sizeof(text), "bit_rate=%i", c->settings.bitRate);
  th_comment_add(tc, text);
  snprintf(text, sizeof(text), "quality=%i", c->settings.quality);
  th_comment_add(tc, text);
  th_comment_add(tc, const_cast<char*>(alphaStacked ? "alpha_stacked=yes" : "alpha_stacked=no"));
}

// The header packet as the first page, then the comments and the tables, all flushed.
int Headers(VideoCapture* c, int width, int height, int alphaStacked) {
  th_comment tc;
  th_comment_init(&tc);
  Comments(&tc, c, width, height, alphaStacked);
  ogg_packet op;
  bool first = true;
  int r = 0;
  while ((r = th_encode_flushheader(c->enc, &tc, &op)) > 0) {
    if (ogg_stream_packetin(&c->stream, &op) != 0) break;
    // Flushing after the first packet gives it a page of its own, which the Ogg mapping of Theora
    // requires. The flush after the loop ends the header pages, so video data begins on a fresh
    // page.
    if (first && !WritePages(c, true)) break;
    first = false;
  }
  th_comment_clear(&tc);
  if (r < 0) return VIDEO_ERR_ENCODER;
  // A positive r means the loop was left by a break, with a packet in hand that the stream or the
  // file did not take. Zero means the encoder has handed out all its headers.
  if (r > 0 || !WritePages(c, true)) {
    SysLog("%s", kOggError);
    return VIDEO_ERR_OGG;
  }
  return 0;
}

void Settings(VideoCaptureSettings* s, int bitRate, int quality) {
  s->quality = std::clamp(quality, 0, int(QUALITY_MAX));
  // Within the limits the key-frame rate is half as much again: 1000000 gives 1500000.
  if (bitRate < BIT_RATE_MIN) s->bitRate = BIT_RATE_MIN, s->keyFrameRate = KEY_RATE_MIN;
  else if (bitRate > BIT_RATE_MAX) s->bitRate = BIT_RATE_MAX, s->keyFrameRate = KEY_RATE_MAX;
  else s->bitRate = bitRate, s->keyFrameRate = bitRate + bitRate / 2;
  s->keyFrequency = KEY_FREQUENCY;
  s->keyAutoThreshold = KEY_AUTO_THRESHOLD;
  s->keyMinDistance = KEY_MIN_DISTANCE;
  s->noiseSensitivity = NOISE_SENSITIVITY;
  s->sharpness = SHARPNESS;
}

int MakeEncoder(VideoCapture* c) {
  th_info ti;
  th_info_init(&ti);
  ti.frame_width = uint32_t(c->frameW);
  ti.frame_height = uint32_t(c->frameH);
  ti.pic_width = uint32_t(c->width);
  ti.pic_height = uint32_t(c->height);
  // The picture sits at the frame's origin, so the padding lies to the right and below, where
  // ToYuv leaves it.
  ti.pic_x = ti.pic_y = 0;
  ti.fps_numerator = FPS;
  ti.fps_denominator = 1;
  ti.aspect_numerator = ti.aspect_denominator = 0;
  ti.colorspace = TH_CS_UNSPECIFIED;
  ti.pixel_fmt = TH_PF_420;
  ti.target_bitrate = c->settings.bitRate;
  ti.quality = c->settings.quality;
  ti.keyframe_granule_shift = 6;  // room for the 64 frames between key frames
  c->enc = th_encode_alloc(&ti);
  // The encoder holds its own copy of the settings, so the info can go before the result is
  // tested.
  th_info_clear(&ti);
  if (!c->enc) return VIDEO_ERR_ENCODER;
  ogg_uint32_t freq = KEY_FREQUENCY;
  th_encode_ctl(c->enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &freq, sizeof(freq));
  int rate = 0;  // no frame dropping
  th_encode_ctl(c->enc, TH_ENCCTL_SET_RATE_FLAGS, &rate, sizeof(rate));
  return 0;
}

// ToYuv writes only the picture, so these first values stay in the padding: luma 0 with neutral
// chroma 128. Both frame sides are multiples of 16, which makes y / 4 exact. After a failed
// allocation the other planes are left for Release.
int Planes(VideoCapture* c) {
  size_t y = size_t(c->frameW) * size_t(c->frameH);
  c->planes[0] = static_cast<uint8_t*>(MemAllocZero(y));
  c->planes[1] = static_cast<uint8_t*>(MemAlloc(y / 4));
  c->planes[2] = static_cast<uint8_t*>(MemAlloc(y / 4));
  if (!c->planes[0] || !c->planes[1] || !c->planes[2]) return VIDEO_ERR_NO_MEMORY;
  memset(c->planes[1], 128, y / 4);
  memset(c->planes[2], 128, y / 4);
  return 0;
}

// Does not close the file; both callers deal with it first.
void Release(VideoCapture* c) {
  if (c->enc) th_encode_free(c->enc);
  if (c->streamOpen) ogg_stream_clear(&c->stream);
  for (uint8_t* p : c->planes) MemFree(p);
  MemFree(c);
}

// One 2x2 block's chroma: the mean of the pixels of it inside the picture.
void Chroma(VideoCapture* c, const uint8_t* rgba, int bpp, int bx, int by) {
  // n cannot stay 0, because ToYuv passes only corners inside the picture. In a picture 5 wide,
  // the block at bx = 4 averages one column, so n is 2, or 1 on an odd last row.
  int su = 0, sv = 0, n = 0;
  for (int y = by; y < std::min(by + 2, c->height); y++)
    for (int x = bx; x < std::min(bx + 2, c->width); x++) {
      const uint8_t* p = rgba + (size_t(y) * size_t(c->width) + size_t(x)) * size_t(bpp);
      su += Byte(gUr[p[0]] + gUg[p[1]] + gUb[p[2]] + 128);
      sv += Byte(gVr[p[0]] + gVg[p[1]] + gVb[p[2]] + 128);
      n++;
    }
  size_t at = size_t(by / 2) * size_t(c->frameW / 2) + size_t(bx / 2);
  c->planes[1][at] = uint8_t(su / n);
  c->planes[2][at] = uint8_t(sv / n);
}

// Expects rows packed without gaps, c->height of them, so a stacked capture must pass both halves.
// A fourth byte in a pixel is skipped.
void ToYuv(VideoCapture* c, const uint8_t* rgba, int bpp) {
  for (int y = 0; y < c->height; y++)
    for (int x = 0; x < c->width; x++) {
      const uint8_t* p = rgba + (size_t(y) * size_t(c->width) + size_t(x)) * size_t(bpp);
      c->planes[0][size_t(y) * size_t(c->frameW) + size_t(x)] = Byte(gYr[p[0]] + gYg[p[1]] + gYb[p[2]]);
    }
  for (int y = 0; y < c->height; y += 2)
    for (int x = 0; x < c->width; x += 2) Chroma(c, rgba, bpp, x, y);
}

}  // namespace

int VideoCaptureOpen(VideoCapture** out, const char* path, int width, int height, int bitRate,
                     int quality, int alphaStacked) {
  if (!out || !path || width <= 0 || height <= 0 || width > VIDEO_MAX_SIDE || height > VIDEO_MAX_SIDE)
    return VIDEO_ERR_ARGS;
  *out = nullptr;
  auto* c = static_cast<VideoCapture*>(MemAllocZero(sizeof(VideoCapture)));
  if (!c) return VIDEO_ERR_NO_MEMORY;
  Settings(&c->settings, bitRate, quality);
  c->width = width;
  c->height = alphaStacked ? height * 2 : height;
  c->frameW = (c->width + 15) & ~15;
  c->frameH = (c->height + 15) & ~15;
  BuildTables();
  // The stream's serial comes from the file's name, so the same clip written twice is the same
  // bytes: the data tree's file checks stay valid across rebuilds.
  int r = ogg_stream_init(&c->stream, int(TextHash(path) % SERIAL_RANGE)) == 0 ? 0 : VIDEO_ERR_OGG;
  c->streamOpen = r == 0;
  if (r == 0) r = Planes(c);
  if (r == 0) r = MakeEncoder(c);
  if (r == 0) {
    // Opened only once the encoder exists, because "wb" empties an existing file and an earlier
    // failure should not cost it.
    c->file = fopen(path, "wb");
    if (!c->file) r = VIDEO_ERR_OGG;
  }
  if (r == 0) r = Headers(c, width, height, alphaStacked);
  if (r < 0) {
    if (c->file) fclose(c->file);
    Release(c);
    return r;
  }
  *out = c;
  return 0;
}

int VideoCaptureFrame(VideoCapture* c, const uint8_t* rgba, int bytesPerPixel, int lastFrame) {
  if (!c || !rgba || (bytesPerPixel != 3 && bytesPerPixel != 4)) return VIDEO_ERR_ARGS;
  ToYuv(c, rgba, bytesPerPixel);
  th_ycbcr_buffer buf;
  for (int i = 0; i < 3; i++) {
    buf[i].width = i ? c->frameW / 2 : c->frameW;
    buf[i].height = i ? c->frameH / 2 : c->frameH;
    buf[i].stride = buf[i].width;
    buf[i].data = c->planes[i];
  }
  if (th_encode_ycbcr_in(c->enc, buf) != 0) return VIDEO_ERR_ENCODER;
  ogg_packet op;
  // lastFrame makes the encoder mark its final packet as the end of the stream, and that mark
  // reaches the page through ogg_stream_packetin. Packets are drained even after a failure.
  while (th_encode_packetout(c->enc, lastFrame, &op) > 0)
    if (ogg_stream_packetin(&c->stream, &op) != 0) c->failed = true;
  if (c->failed || !WritePages(c, lastFrame != 0)) {
    SysLog("%s", kOggError);
    return VIDEO_ERR_OGG;
  }
  c->frames++;
  return 0;
}

// The capture is gone after this call, whatever it returns.
int VideoCaptureClose(VideoCapture* c) {
  if (!c) return 0;
  bool ok = !c->failed && WritePages(c, true);
  // Buffered bytes may reach the disk only here, so a failed close counts as a failed capture.
  if (c->file && fclose(c->file) != 0) ok = false;
  Release(c);
  if (ok) return 0;
  SysLog("%s", kOggError);
  return VIDEO_ERR_OGG;
}

// Needs four bytes a pixel and an out that does not overlap rgba. out holds width * height * 4
// bytes, or twice that with alphaBelow, which is the doubled picture of a stacked capture.
void VideoCaptureFlip(const uint8_t* rgba, int width, int height, int alphaBelow, uint8_t* out) {
  const size_t row = size_t(width) * 4;
  for (int y = 0; y < height; y++) memcpy(out + size_t(y) * row, rgba + size_t(height - 1 - y) * row, row);
  if (!alphaBelow) return;
  uint8_t* below = out + size_t(height) * row;
  for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
    // Alpha is read from the flipped copy, so each grey pixel lies exactly height rows below its
    // colour.
    uint8_t a = out[i * 4 + 3];
    below[i * 4 + 0] = below[i * 4 + 1] = below[i * 4 + 2] = a;
    below[i * 4 + 3] = 255;
  }
}
