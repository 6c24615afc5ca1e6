// Video playback into textures: Theora streams in Ogg files held in memory by video resources
// (type 20). A "vidanim" callback record on a display object decodes the frame that is due by the
// game clock and uploads it, as three luminance planes for the YUV shaders or converted to RGB
// or RGBA here. Also the Theora capture encoder that writes RGBA frames to an Ogg file.
//
// A video is outside input: every read stays inside the in-memory file, and a broken stream
// leaves the video without a decoder (its words and callback then do nothing).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Obj;
struct Res;
struct VideoDecoder;

enum VideoMode { VIDEO_MODE_PLAIN = 0, VIDEO_MODE_ALPHA_COLOUR = 1, VIDEO_MODE_ALPHA_STACKED = 2 };
enum VideoState { VIDEO_STATE_READY = -1, VIDEO_STATE_STOPPED = 0, VIDEO_STATE_PLAYING = 1 };
// Play flags ("vidplay" fl= words).
enum : uint32_t { VIDEO_LOOP = 0x1, VIDEO_KILL = 0x2, VIDEO_IGNORE_CLOCK = 0x4 };
// VideoDecodeNext results.
enum { VIDEO_END = 0, VIDEO_NEW_FRAME = 1, VIDEO_NOT_DUE = 2 };
enum VideoResult : int {
  VIDEO_OK = 0,
  VIDEO_ERR_HEADERS = -1,    // a broken header packet
  VIDEO_ERR_TRUNCATED = -2,  // the data ended before the three headers
  VIDEO_ERR_NO_MEMORY = -3,
  VIDEO_ERR_SIZE = -4,       // a picture larger than VIDEO_MAX_SIDE, or empty
  VIDEO_ERR_ARGS = -5,
  VIDEO_ERR_OGG = -6,        // capture: the Ogg layer or the file refused a page
  VIDEO_ERR_ENCODER = -7,
};
enum {
  VIDEO_SLOTS = 32,
  VIDEO_BLOCK = 4096,        // the in-memory file is fed this much at a time
  VIDEO_MAX_SIDE = 4096,     // larger pictures are refused as broken
  VIDEO_END_TEXT_SIZE = 512,
  VIDEO_EVENTS_MAX = 9999,   // the four-digit count of "oedata"
};

// ---- Decoder -----------------------------------------------------------------------------------

// A decoder record, zeroed, with no stream yet; null without memory (after the message).
VideoDecoder* VideoAlloc();
// Builds the colour tables (done before each video opens).
void VideoBuildTables();
// Reads the headers of the file [data, data + size) (not copied: it must outlive the decoder) and
// makes the frame buffer, and with a non-zero texture the textures and the slot. 0 or VIDEO_ERR_*
// (the message is logged); the decoder is then unusable and must be freed.
int VideoOpenMemory(VideoDecoder* v, const uint8_t* data, size_t size, uint32_t texture);
// Position 0, start time now, granule 0, decoder, stream and sync reset.
void VideoRewind(VideoDecoder* v);
// VIDEO_NOT_DUE (nothing due, or the game paused), VIDEO_NEW_FRAME or VIDEO_END.
int VideoDecodeNext(VideoDecoder* v);
// The decoded frame into the textures: planes when the planes flag is set, else by mode. Without
// a texture only the buffers are filled.
void VideoUploadFrame(VideoDecoder* v);
// Frees everything the decoder holds, removes its slot, lowers the memory counter. Null accepted.
void VideoFree(void* decoder);

// Fields the words and tests read and set.
int VideoGetMode(const VideoDecoder* v);
int VideoGetState(const VideoDecoder* v);
void VideoSetState(VideoDecoder* v, int state);
bool VideoGetPlanes(const VideoDecoder* v);
void VideoSetPlanes(VideoDecoder* v, bool on);  // tests: the processor path for modes 0 and 2
void VideoSetEndText(VideoDecoder* v, const char* text);  // at most 511 characters kept
int64_t VideoGetLastFrame(const VideoDecoder* v);
int64_t VideoGetStartTime(const VideoDecoder* v);
void VideoResetMarkers(VideoDecoder* v);  // start time unset, last frame -1
uint32_t VideoGetTexture(const VideoDecoder* v);
// The output picture: its size and bytes per pixel (3 or 4), and the frame buffer.
void VideoGetPicture(const VideoDecoder* v, int* width, int* height, int* bytesPerPixel);
const uint8_t* VideoGetFrame(const VideoDecoder* v);
// The plane buffers (Y picture size, U and V half size, rounded up) and their sizes.
const uint8_t* VideoGetPlane(const VideoDecoder* v, int plane, int* width, int* height);
// The "oedata" table: its count, and entry i (false outside it).
int VideoGetEventCount(const VideoDecoder* v);
bool VideoGetEvent(const VideoDecoder* v, int i, int* a, int* b);

// Clock (ms) of the videos: SysTimeMs unless a test installs its own; null restores it.
typedef uint64_t (*VideoClockFn)();
void VideoSetClock(VideoClockFn clock);

// GL calls on (the default) or off: tests without a GL context give decoders texture ids of their
// own and read the buffers.
void VideoSetGl(bool on);

// ---- Colour tables -----------------------------------------------------------------------------

// One pixel by the tables: R, G, B.
void VideoYuvToRgb(int y, int u, int v, uint8_t* rgb);

// ---- Slot table and lookups --------------------------------------------------------------------

int VideoSlotGet(uint32_t texture, uint32_t* u, uint32_t* v, int* alphaStacked);  // 0, or -1
int VideoSlotAdd(uint32_t texture, uint32_t u, uint32_t v, int alphaStacked);     // 0, or -1 full
int VideoSlotRemove(uint32_t texture);                                            // 0, or -1
void VideoSlotClear();
int VideoSlotCount();
// The shader's plane set of a texture: U and V, or 0 and 0.
struct VideoTexSet {
  int count;
  uint32_t textures[2];
};
const VideoTexSet* VideoGetPlaneTextures(uint32_t texture);
// The hook forms: the planes of the video shown in a texture (by GL name, or by the image id of
// a video d2) into out; their count (2, or 0 when no video shows there).
int VideoPlanesOfTexture(uint32_t texture, uint32_t* out, int max);
int VideoPlanesOfImage(int imageId, uint32_t* out, int max);

int VideoGetMemUsed();
// The frame number of the first playing video, -1 when none plays.
int64_t VideoGetFrameNumber();
// The video resource whose decoder shows the texture, and the display object that shows it.
Res* VideoFindByTex(uint32_t texture);
Obj* VideoFindObjectByTex(uint32_t texture);

// ---- Objects and words -------------------------------------------------------------------------

// "vidplay": (re)opens the video of the object's texture and adds the "vidanim" record. 0, or -1
// when there is no such object, video or stream.
int VideoAttachToObject(const char* name);
// "vidplay" on a found video: the flags are added (never cleared) and it plays.
void VideoPlay(VideoDecoder* v, uint32_t flags);
// "vidready": ready state, rewound, start time and last frame unset, the first frame decoded and
// uploaded (the callback then leaves it stopped there).
void VideoReady(VideoDecoder* v);
// The playing decoder of the last textured object matching the pattern, or null.
VideoDecoder* getVideoFromObject(const char* pattern);
// The callback of a "vidanim" record (the record's resource is the video).
void VideoAnimCallback(Obj* record);
// "vidalink": the first object matching the object pattern shows the video's texture. 0 or -1.
int VideoSetObjectTexture(const char* videoPattern, const char* objectPattern);
// "vidstop": walks the video objects and changes nothing. The number walked.
int VideoScanObjects(const char* name);
// ObjKillDispWithVideo: the playing video bound to the name loses its binding. 1 when one was.
int VideoUnbind(const char* pattern);

// ---- Capture encoder ---------------------------------------------------------------------------

struct VideoCapture;
// Opens path "wb" and writes the headers. Quality is clamped to 0-63, the bit rate to 45000 to
// 2000000. 0 or VIDEO_ERR_*; on failure nothing stays open.
int VideoCaptureOpen(VideoCapture** out, const char* path, int width, int height, int bitRate,
                     int quality, int alphaStacked);
// One RGBA frame of width x height (x 2 rows when alpha stacked, the alpha image below) from
// rgba with bytesPerPixel 4 (or 3, alpha 255). 0 or VIDEO_ERR_*.
int VideoCaptureFrame(VideoCapture* c, const uint8_t* rgba, int bytesPerPixel, int lastFrame);
int VideoCaptureClose(VideoCapture* c);  // 0, or VIDEO_ERR_OGG when the file failed; null: 0
// Flips an RGBA image of width x height upside down into out; with alphaBelow, an image whose
// colour channels are the alpha (alpha 255) follows it (out holds width x height x 2 pixels).
void VideoCaptureFlip(const uint8_t* rgba, int width, int height, int alphaBelow, uint8_t* out);
