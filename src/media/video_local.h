// Insides of the video module: the decoder record and the helpers its files share.
#pragma once
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdint>

#include "media/video.h"

struct VideoDecoder {
  ogg_sync_state sync;
  ogg_stream_state stream;
  bool syncOpen, streamOpen, infoOpen;
  th_info info;
  th_comment comment;
  th_setup_info* setup;
  th_dec_ctx* dec;
  int headers;                  // 0-3
  int picX, picY, picW, picH;   // the picture inside the coded frame
  int mode;                     // VideoMode
  bool planes;                  // upload as three luminance planes
  uint32_t texture, texU, texV;
  bool slotAdded;
  uint8_t* planeY;
  uint8_t* planeU;
  uint8_t* planeV;
  int chromaW, chromaH;         // of the U and V planes
  uint8_t* frame;               // the processor path's picture
  size_t frameSize;
  int outW, outH, outBpp;
  int64_t startMs;              // -1: not started
  int64_t granule;
  int64_t lastFrame;            // -2 at creation
  const uint8_t* data;
  size_t size, pos;
  char endText[VIDEO_END_TEXT_SIZE];
  int state;                    // VideoState
  uint32_t flags;               // VIDEO_LOOP, VIDEO_KILL, VIDEO_IGNORE_CLOCK
  int eventCount;
  int* eventA;
  int* eventB;
  size_t memCounted;
};

uint64_t VideoNow();
// The memory counter (bytes of frame buffers, plus 4 per decoder).
void VideoMemAdd(int64_t bytes);
// Conversions of the decoded frame into the frame buffer and the plane buffers.
void VideoConvertFrame(VideoDecoder* v, const th_ycbcr_buffer yuv);
void VideoCopyPlanes(VideoDecoder* v, const th_ycbcr_buffer yuv);
// GL side (only with a non-zero texture): storage, plane textures, uploads, deletes.
void VideoGlCreate(VideoDecoder* v);
void VideoGlUpload(VideoDecoder* v);
void VideoGlDelete(VideoDecoder* v);
// Every video resource (type 20) with a decoder, in tree order: fn(res, decoder) until it
// returns false.
typedef bool (*VideoResFn)(Res* res, VideoDecoder* v, void* data);
void VideoForEach(VideoResFn fn, void* data);
