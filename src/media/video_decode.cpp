// The decoder: opening a Theora stream from an in-memory Ogg file, the due frame by the game
// clock, rewind and free.
#include <cstdlib>
#include <cstring>

#include "cmdlang/resp.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/sys.h"
#include "media/video_local.h"

namespace {

constexpr char kMsgHeaders[] = "Error parsing Theora stream headers; corrupt stream?\n";
constexpr char kMsgEof[] = "End of file while searching for codec headers.\n";
constexpr char kMsgNoMemory[] = "could not allocate data\n";
enum { HEADER_COUNT = 3, OEDATA_COUNT_DIGITS = 4, OEDATA_VALUE_DIGITS = 4 };

uint64_t DefaultClock() { return SysTimeMs(); }
VideoClockFn gClock = DefaultClock;
// A running total: VideoAlloc and Buffer add to it, and VideoFree takes back what the decoder
// noted in memCounted.
int64_t gMemUsed;

// The next block of the file into the sync layer: the bytes fed, 0 at the end of the data.
size_t FeedBlock(VideoDecoder* v) {
  // A null buffer from the sync layer also returns 0, so callers see it as the end of the data.
  if (v->pos >= v->size) return 0;
  size_t n = v->size - v->pos < VIDEO_BLOCK ? v->size - v->pos : size_t(VIDEO_BLOCK);
  char* buf = ogg_sync_buffer(&v->sync, long(n));
  if (!buf) return 0;
  memcpy(buf, v->data + v->pos, n);
  ogg_sync_wrote(&v->sync, long(n));
  v->pos += n;
  return n;
}

// The whole pages waiting in the sync layer into the stream; how many there were.
int PagesIntoStream(VideoDecoder* v) {
  ogg_page page;
  int n = 0;
  while (ogg_sync_pageout(&v->sync, &page) > 0) {
    // The result is ignored on purpose of the loop: a page with another serial number is refused
    // by the stream, yet still counted. A positive count therefore promises no packet, and callers
    // must ask the stream again.
    if (v->streamOpen) ogg_stream_pagein(&v->stream, &page);
    n++;
  }
  return n;
}

// A beginning-of-stream page: the first stream whose first packet is a Theora header is kept.
int TakeBosPage(VideoDecoder* v, ogg_page* page) {
  ogg_stream_state probe;
  if (ogg_stream_init(&probe, ogg_page_serialno(page)) != 0) return VIDEO_ERR_NO_MEMORY;
  ogg_stream_pagein(&probe, page);
  ogg_packet op;
  bool theora = false;
  // Once a stream is kept, later beginning pages are dropped unread. A header that does not parse
  // counts as another codec, not as an error.
  if (!v->streamOpen && ogg_stream_packetout(&probe, &op) > 0)
    theora = th_decode_headerin(&v->info, &v->comment, &v->setup, &op) > 0;
  if (!theora) {
    ogg_stream_clear(&probe);
    return 0;
  }
  v->stream = probe;  // the state owns heap storage only: moving the struct keeps it
  v->streamOpen = true;
  v->headers = 1;
  return 0;
}

// Finds the Theora stream among the stream-beginning pages: reads pages up to the first that
// begins no stream.
int FindStream(VideoDecoder* v) {
  ogg_page page;
  for (;;) {
    while (ogg_sync_pageout(&v->sync, &page) > 0) {
      if (!ogg_page_bos(&page)) {
        // This page is already out of the sync layer and may hold the next headers, so it must be
        // passed on here or be lost.
        if (v->streamOpen) ogg_stream_pagein(&v->stream, &page);
        return 0;
      }
      int r = TakeBosPage(v, &page);
      if (r < 0) return r;
    }
    // Running out of data is no error here; ReadHeaders reports it when no stream was opened.
    if (!FeedBlock(v)) return 0;
  }
}

// Reads the Theora stream's second and third header packets.
int ReadHeaders(VideoDecoder* v) {
  // Counting starts at 1, set by TakeBosPage. Each round tries the cheapest source first: a packet
  // in the stream, then pages already synced, then a new block of the file.
  while (v->streamOpen && v->headers < HEADER_COUNT) {
    ogg_packet op;
    int r = ogg_stream_packetout(&v->stream, &op);
    if (r < 0) return VIDEO_ERR_HEADERS;
    if (r > 0) {
      // Zero from th_decode_headerin means a video packet arrived before the headers were
      // complete, so it is refused like a parse error.
      if (th_decode_headerin(&v->info, &v->comment, &v->setup, &op) <= 0) return VIDEO_ERR_HEADERS;
      v->headers++;
      continue;
    }
    if (PagesIntoStream(v)) continue;
    if (!FeedBlock(v)) return VIDEO_ERR_TRUNCATED;
  }
  return v->streamOpen ? 0 : VIDEO_ERR_TRUNCATED;
}

bool CommentIs(th_comment* c, const char* key, const char* value) {
  char* s = th_comment_query(c, const_cast<char*>(key), 0);
  return s && strcmp(s, value) == 0;
}

// Exactly n digits are needed. The terminating zero is no digit, so a short string stops the loop
// before its end is passed; on failure out keeps its value.
bool Digits(const char* s, int n, int* out) {
  int v = 0;
  for (int i = 0; i < n; i++) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// "oedata": a four-digit count, then that many pairs of four-digit numbers. The count is bounded
// by what the comment holds.
int ReadEvents(VideoDecoder* v) {
  const char* s = th_comment_query(&v->comment, const_cast<char*>("oedata"), 0);
  int n = 0;
  if (!s || !Digits(s, OEDATA_COUNT_DIGITS, &n) || n <= 0) return 0;
  // Four digits were just read, so len is at least 4 and the subtraction cannot wrap. With a count
  // of 0005 and 20 characters in all, (20 - 4) / 8 = 2 pairs are read.
  size_t len = strlen(s);
  int fits = int((len - OEDATA_COUNT_DIGITS) / (2 * OEDATA_VALUE_DIGITS));
  if (n > fits) n = fits;
  if (n <= 0) return 0;
  v->eventA = static_cast<int*>(MemAllocZero(sizeof(int) * size_t(n)));
  v->eventB = static_cast<int*>(MemAllocZero(sizeof(int) * size_t(n)));
  if (!v->eventA || !v->eventB) return VIDEO_ERR_NO_MEMORY;
  const char* p = s + OEDATA_COUNT_DIGITS;
  for (int i = 0; i < n; i++, p += 2 * OEDATA_VALUE_DIGITS) {
    if (!Digits(p, OEDATA_VALUE_DIGITS, &v->eventA[i]) ||
        !Digits(p + OEDATA_VALUE_DIGITS, OEDATA_VALUE_DIGITS, &v->eventB[i]))
      break;
    // Raised only after both numbers parse, so a malformed pair ends the list and keeps the pairs
    // before it.
    v->eventCount = i + 1;
  }
  return 0;
}

// Memory taken here is entered in both the decoder's and the global count; the event arrays bypass
// it and are not counted.
uint8_t* Buffer(VideoDecoder* v, size_t bytes) {
  auto* p = static_cast<uint8_t*>(MemAllocZero(bytes));
  if (p) {
    v->memCounted += bytes;
    VideoMemAdd(int64_t(bytes));
  }
  return p;
}

// Makes the frame buffer of the mode, and the plane buffers for modes 0 and 2.
int MakeBuffers(VideoDecoder* v) {
  v->outW = v->picW;
  v->outH = v->mode == VIDEO_MODE_ALPHA_STACKED ? v->picH / 2 : v->picH;
  v->outBpp = v->mode == VIDEO_MODE_PLAIN ? 3 : 4;
  v->frameSize = size_t(v->outW) * size_t(v->outH) * size_t(v->outBpp);
  // A stacked picture one row high gives outH = 0, so one byte is requested to keep a null result
  // meaning no memory.
  v->frame = Buffer(v, v->frameSize ? v->frameSize : 1);
  // Rounded up so that an odd last column or row keeps its chroma: 5 wide gives 3. The planes
  // cover the full picture, alpha half included, and exist in every mode, so VideoSetPlanes can
  // turn them on later.
  v->chromaW = (v->picW + 1) / 2;
  v->chromaH = (v->picH + 1) / 2;
  v->planeY = Buffer(v, size_t(v->picW) * size_t(v->picH));
  v->planeU = Buffer(v, size_t(v->chromaW) * size_t(v->chromaH));
  v->planeV = Buffer(v, size_t(v->chromaW) * size_t(v->chromaH));
  if (!v->frame || !v->planeY || !v->planeU || !v->planeV) return VIDEO_ERR_NO_MEMORY;
  return 0;
}

int StartDecoder(VideoDecoder* v) {
  const th_info& i = v->info;
  // Checked before the decoder is allocated, because the buffer sizes and the int conversions
  // below rely on these bounds. Only 4:2:0 passes, the layout the conversions assume.
  if (i.pic_width == 0 || i.pic_height == 0 || i.pic_width > VIDEO_MAX_SIDE ||
      i.pic_height > VIDEO_MAX_SIDE || i.frame_width > VIDEO_MAX_SIDE + 16 ||
      i.frame_height > VIDEO_MAX_SIDE + 16 || i.pixel_fmt != TH_PF_420 ||
      i.pic_x + i.pic_width > i.frame_width || i.pic_y + i.pic_height > i.frame_height ||
      i.fps_numerator == 0 || i.fps_denominator == 0)
    return VIDEO_ERR_SIZE;
  v->dec = th_decode_alloc(&v->info, v->setup);
  if (!v->dec) return VIDEO_ERR_HEADERS;
  v->picX = int(i.pic_x);
  v->picY = int(i.pic_y);
  v->picW = int(i.pic_width);
  v->picH = int(i.pic_height);
  PagesIntoStream(v);
  return 0;
}

void LogOpenFault(int r) {
  if (r == VIDEO_ERR_TRUNCATED) SysLog("%s", kMsgEof);
  else if (r == VIDEO_ERR_NO_MEMORY) SysLog("%s", kMsgNoMemory);
  else SysLog("%s", kMsgHeaders);
}

// The end time (seconds) of the last decoded frame; 0 before the first.
double GranuleTime(VideoDecoder* v) {
  // A negative lastFrame means nothing is decoded since the start or a reset, and then granule may
  // be stale.
  if (v->lastFrame < 0 || !v->dec) return 0;
  return th_granule_time(v->dec, v->granule);
}

bool Paused() { return (respGetHooks()->getFrameFlags() & RESP_FRAME_PAUSE) != 0; }

}  // namespace

uint64_t VideoNow() { return gClock(); }
void VideoSetClock(VideoClockFn clock) { gClock = clock ? clock : DefaultClock; }
void VideoMemAdd(int64_t bytes) { gMemUsed += bytes; }
int VideoGetMemUsed() { return int(gMemUsed); }

VideoDecoder* VideoAlloc() {
  auto* v = static_cast<VideoDecoder*>(MemAllocZero(sizeof(VideoDecoder)));
  if (!v) {
    SysLog("%s", kMsgNoMemory);
    return nullptr;
  }
  ogg_sync_init(&v->sync);
  v->syncOpen = true;
  th_info_init(&v->info);
  th_comment_init(&v->comment);
  v->infoOpen = true;
  // The markers of a decoder that has not started: VideoRewind replaces them with the current time
  // and -1.
  v->startMs = -1;
  v->lastFrame = -2;
  v->memCounted = 4;
  VideoMemAdd(4);
  return v;
}

// The data is borrowed, not copied: it must stay in place while the decoder reads, rewinds
// included. After a failure the caller still owns v and has to pass it to VideoFree.
int VideoOpenMemory(VideoDecoder* v, const uint8_t* data, size_t size, uint32_t texture) {
  if (!v || (!data && size)) return VIDEO_ERR_ARGS;
  v->data = data;
  v->size = size;
  v->pos = 0;
  int r = FindStream(v);
  if (r == 0) r = ReadHeaders(v);
  if (r == 0) r = StartDecoder(v);
  if (r == 0) {
    // Stacked alpha wins when both comments say yes. The tag is matched without regard to case,
    // the value exactly.
    v->mode = CommentIs(&v->comment, "alpha_stacked", "yes") ? VIDEO_MODE_ALPHA_STACKED
              : CommentIs(&v->comment, "alpha_color", "yes") ? VIDEO_MODE_ALPHA_COLOUR
                                                              : VIDEO_MODE_PLAIN;
    v->planes = v->mode != VIDEO_MODE_ALPHA_COLOUR;
    r = ReadEvents(v);
  }
  if (r == 0) r = MakeBuffers(v);
  if (r < 0) {
    LogOpenFault(r);
    if (v->dec) th_decode_free(v->dec);
    // Cleared so that VideoFree does not free the decoder a second time.
    v->dec = nullptr;
    return r;
  }
  v->texture = texture;
  VideoGlCreate(v);
  if (v->planes && texture)
    v->slotAdded = VideoSlotAdd(texture, v->texU, v->texV, v->mode == VIDEO_MODE_ALPHA_STACKED) == 0;
  return 0;
}

// Sets the start time that VideoDecodeNext measures from, so call it before playing by the clock.
void VideoRewind(VideoDecoder* v) {
  if (!v) return;
  v->pos = 0;
  v->startMs = int64_t(VideoNow());
  v->granule = 0;
  v->lastFrame = -1;
  if (v->dec) {
    // A fresh decoder state: frame numbers and references start again at the first key frame.
    th_decode_free(v->dec);
    v->dec = th_decode_alloc(&v->info, v->setup);
  }
  // The reset keeps the serial number, so the pages read again from the start are still accepted.
  if (v->streamOpen) ogg_stream_reset(&v->stream);
  ogg_sync_reset(&v->sync);
}

int VideoDecodeNext(VideoDecoder* v) {
  if (!v || !v->dec) return VIDEO_NOT_DUE;
  // Tested before the flag, so a pause also holds a decoder that ignores the clock.
  if (Paused()) return VIDEO_NOT_DUE;
  if (!(v->flags & VIDEO_IGNORE_CLOCK)) {
    double elapsed = double(int64_t(VideoNow()) - v->startMs) / 1000.0;
    // The next frame is due once the last one has ended. At 30 frames a second frame 0 ends at
    // 0.0333 s: at 33 ms nothing is due, at 34 ms frame 1 is. Each call yields at most one frame,
    // so a late caller catches up over several calls.
    if (GranuleTime(v) >= elapsed) return VIDEO_NOT_DUE;
  }
  for (;;) {
    ogg_packet op;
    int r = ogg_stream_packetout(&v->stream, &op);
    if (r > 0) {
      ogg_int64_t gp = -1;
      int d = th_decode_packetin(v->dec, &op, &gp);
      // After a rewind the header packets come through here too; the decoder refuses them as no
      // video data and the loop moves on. A duplicate frame counts as new, because its number
      // advances.
      if ((d == 0 || d == TH_DUPFRAME) && gp >= 0) {
        int64_t frame = th_granule_frame(v->dec, gp);
        if (frame != v->lastFrame) {
          v->granule = gp;
          v->lastFrame = frame;
          return VIDEO_NEW_FRAME;
        }
      }
      continue;
    }
    if (r < 0) continue;  // a hole in the data: the next packet
    if (PagesIntoStream(v)) continue;
    if (!FeedBlock(v)) return VIDEO_END;
  }
}

void VideoUploadFrame(VideoDecoder* v) {
  if (!v || !v->dec || !v->frame) return;
  th_ycbcr_buffer yuv;
  if (th_decode_ycbcr_out(v->dec, yuv) != 0) return;
  // Only one of the two outputs is refreshed: with planes on, the buffer behind VideoGetFrame
  // keeps its old content.
  if (v->planes) VideoCopyPlanes(v, yuv);
  else VideoConvertFrame(v, yuv);
  VideoGlUpload(v);
}

// Works on a decoder at any stage, also one whose opening failed, because the open flags and null
// tests tell what exists. setup lives until here since VideoRewind needs it for a new decoder.
void VideoFree(void* decoder) {
  auto* v = static_cast<VideoDecoder*>(decoder);
  if (!v) return;
  if (v->streamOpen) ogg_stream_clear(&v->stream);
  if (v->syncOpen) ogg_sync_clear(&v->sync);
  if (v->dec) th_decode_free(v->dec);
  if (v->setup) th_setup_free(v->setup);
  if (v->infoOpen) {
    th_comment_clear(&v->comment);
    th_info_clear(&v->info);
  }
  if (v->slotAdded) VideoSlotRemove(v->texture);
  VideoGlDelete(v);
  MemFree(v->planeY);
  MemFree(v->planeU);
  MemFree(v->planeV);
  MemFree(v->frame);
  MemFree(v->eventA);
  MemFree(v->eventB);
  VideoMemAdd(-int64_t(v->memCounted));
  MemFree(v);
}

// ---- Fields ------------------------------------------------------------------------------------

int VideoGetMode(const VideoDecoder* v) { return v ? v->mode : 0; }
int VideoGetState(const VideoDecoder* v) { return v ? v->state : 0; }
void VideoSetState(VideoDecoder* v, int state) {
  if (v) v->state = state;
}
bool VideoGetPlanes(const VideoDecoder* v) { return v && v->planes; }
void VideoSetPlanes(VideoDecoder* v, bool on) {
  if (v) v->planes = on;
}
// Text too long for the field is cut, and null empties it.
void VideoSetEndText(VideoDecoder* v, const char* text) {
  if (v) snprintf(v->endText, sizeof(v->endText), "%s", text ? text : "");
}
// From 0 up this is a frame number; -1 follows a rewind or reset, and -2 means never started or no
// decoder.
int64_t VideoGetLastFrame(const VideoDecoder* v) { return v ? v->lastFrame : -2; }
int64_t VideoGetStartTime(const VideoDecoder* v) { return v ? v->startMs : -1; }
void VideoResetMarkers(VideoDecoder* v) {
  if (!v) return;
  v->startMs = -1;
  v->lastFrame = -1;
}
uint32_t VideoGetTexture(const VideoDecoder* v) { return v ? v->texture : 0; }
void VideoGetPicture(const VideoDecoder* v, int* width, int* height, int* bytesPerPixel) {
  if (width) *width = v ? v->outW : 0;
  if (height) *height = v ? v->outH : 0;
  if (bytesPerPixel) *bytesPerPixel = v ? v->outBpp : 0;
}
const uint8_t* VideoGetFrame(const VideoDecoder* v) { return v ? v->frame : nullptr; }
// Rows are packed at the returned width. For a stacked picture the height includes the alpha half,
// unlike VideoGetPicture.
const uint8_t* VideoGetPlane(const VideoDecoder* v, int plane, int* width, int* height) {
  if (!v) return nullptr;
  bool y = plane == 0;
  if (width) *width = y ? v->picW : v->chromaW;
  if (height) *height = y ? v->picH : v->chromaH;
  return y ? v->planeY : plane == 1 ? v->planeU : plane == 2 ? v->planeV : nullptr;
}
int VideoGetEventCount(const VideoDecoder* v) { return v ? v->eventCount : 0; }
// On false, a and b are left untouched; on true both must point somewhere.
bool VideoGetEvent(const VideoDecoder* v, int i, int* a, int* b) {
  if (!v || i < 0 || i >= v->eventCount) return false;
  *a = v->eventA[i];
  *b = v->eventB[i];
  return true;
}
