// Videos on objects: attaching a video to a display object with its "vidanim" record, the
// per-frame callback (due frame, upload, end: rewind, end command, loop, kill), finding the video
// of an object, lending its texture, and the walks of the video resources.
#include <cstring>

#include "cmdlang/obj_bind.h"
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/sys.h"
#include "media/video_local.h"
#include "objects/obj.h"
#include "objects/payload.h"

namespace {

// Ties decoded clips to the display objects that show them. Attaching goes from an object's main
// texture to its image, from the image's name to the video resource, and leaves a decoder in that
// resource's VidData plus a "vidanim" function record among the object's kids. The record's
// callback then drives playback: it decodes, uploads and passes the end of the clip to EndOfVideo.
// The play-side lookups find a decoder again by comparing its texture id with layer 0 of an
// object, so the two must agree.
constexpr char kAnimName[] = "vidanim";
constexpr char kAnyVideo[] = "*";

// Display objects matching the pattern (case-insensitive wildcards), live ones only.
template <typename Fn>
void EachDisp(const char* pattern, Fn fn) {
  // The context carries the search position from one ObjFind call to the next; the first call
  // alone adds OBJFIND_FIRST.
  ObjFindCtx ctx = {};
  ctx.pattern = pattern;
  const uint32_t mask = OBJFIND_KIND | OBJFIND_NAME | uint32_t(OBJ_DISP);
  for (N2* n = ObjFind(&ctx, mask | OBJFIND_FIRST, ObjGetWorld()); n; n = ObjFind(&ctx, mask, n)) {
    if (n->flags & OBJF_KILLED) continue;
    if (!fn(reinterpret_cast<ObjDisp*>(n))) return;
  }
}

ObjDisp* LastExact(const char* name) {
  ObjDisp* last = nullptr;
  // The walk ignores case and expands wildcards, so strcmp narrows it: asking for "Screen" passes
  // over "screen". Of several exact matches the last one walked wins.
  EachDisp(name, [&](ObjDisp* d) {
    if (strcmp(d->h.name, name) == 0) last = d;
    return true;
  });
  return last;
}

// The image id of the geometry's main texture, 0 for none.
uint32_t ImageIdOf(ObjDisp* d) {
  Res* g = d->h.res;
  if (!g || !g->data) return 0;
  if (g->lnk.sub == RES_D2) return static_cast<const D2Data*>(g->data)->textures.imageId;
  if (g->lnk.sub == RES_D3) return static_cast<const D3Data*>(g->data)->textures.imageId;
  return 0;
}

// The texture id of an image resource (types 5 and 31), 0 otherwise.
uint32_t VideoGetTexId(Res* img) {
  if (!img || (img->lnk.sub != RES_IMAGE && img->lnk.sub != RES_MIPMAPIMG)) return 0;
  int id = 0;
  uint32_t tex = 0;
  return ResGetImageIds(img, &id, &tex) == 0 ? tex : 0;
}

VidData* VidOf(Res* r) {
  return r && r->lnk.sub == RES_VID ? static_cast<VidData*>(r->data) : nullptr;
}

bool HasAnimRecord(Obj* o, Res* video) {
  for (N2* n = ObjFirstKid(&o->lnk); n && n->type == N2_OBJ; n = n->next) {
    auto* f = reinterpret_cast<ObjFunc*>(n);
    if (n->sub == OBJ_FUNC && f->h.res == video && strcmp(f->h.name, kAnimName) == 0) return true;
  }
  return false;
}

int AddAnimRecord(Obj* o, Res* video) {
  if (!ObjHasKids(&o->lnk)) return -1;
  // Attaching the same video again keeps the old record, so the object does not get two callbacks
  // for one clip.
  if (HasAnimRecord(o, video)) return 0;
  ObjFunc* f = nullptr;
  // The record is allocated unlinked and appended after its callback, resource and name are set,
  // so the kid list does not hold a half-filled one.
  int r = ObjAllocT(&f, OBJ_FUNC, OBJA_UNLINKED);
  if (r < 0) return r;
  f->callKind = FUNC_CALL_OBJECT;
  f->fn = reinterpret_cast<ObjCallbackFn>(VideoAnimCallback);
  f->h.res = video;
  snprintf(f->h.name, sizeof(f->h.name), "%s", kAnimName);
  NodeListAppend(ObjKids(o), &f->h.o.lnk);
  return 0;
}

// The end command runs as "ani(- <text>)" only when the text is one word.
void RunEndCommand(const char* text) {
  if (respRunAni(text) == Q7_ERR_SYNTAX) SysLog("video end command refused: %.40s\n", text);
}

// A plain clip rewinds and stops, a looping one rewinds and keeps its state, and VIDEO_KILL
// overrides the loop: the decoder is freed and the object killed. The caller must not use v
// afterwards.
void EndOfVideo(VideoDecoder* v, VidData* vd) {
  VideoRewind(v);
  if (v->endText[0]) RunEndCommand(v->endText);
  if (!(v->flags & VIDEO_LOOP)) v->state = VIDEO_STATE_STOPPED;
  if (!(v->flags & VIDEO_KILL)) return;
  v->state = VIDEO_STATE_STOPPED;
  // The object is looked up while v is still alive, because v's texture is the search key. The
  // resource's pointer is cleared before the free so that no later walk reaches the dead decoder.
  Obj* shower = VideoFindObjectByTex(v->texture);
  vd->decoder = nullptr;
  VideoFree(v);
  if (shower) ObjKill(shower);
}

}  // namespace

void VideoForEach(VideoResFn fn, void* data) {
  // Each pass searches afresh for match number k, with nth as a scratch copy because ResFind gets
  // its address. Videos without a decoder still use up a number. A callback that removed a video
  // resource would shift the numbers and make the walk skip one.
  for (int k = 0;; k++) {
    int nth = k;
    Res* r = ResFind(ResGetRoot(), kAnyVideo, RES_VID, &nth);
    if (!r) return;
    VidData* vd = VidOf(r);
    if (vd && vd->decoder && !fn(r, static_cast<VideoDecoder*>(vd->decoder), data)) return;
  }
}

Obj* VideoFindObjectByTex(uint32_t texture) {
  if (!texture) return nullptr;
  Obj* found = nullptr;
  EachDisp(kAnyVideo, [&](ObjDisp* d) {
    if (d->rd.textures[0] != texture) return true;
    found = &d->h.o;
    return false;
  });
  return found;
}

static const char* OpenFaultText(int r) {
  switch (r) {
    case VIDEO_ERR_TRUNCATED: return "cut short before its codec headers";
    case VIDEO_ERR_SIZE: return "a picture size or format that does not play";
    case VIDEO_ERR_NO_MEMORY: return "no memory";
    case VIDEO_ERR_ARGS: return "no clip bytes";
    default: return "damaged codec headers";
  }
}

// Its screen would show the clip's stand-in picture: a damaged clip shows nothing. Told once per
// clip and fault.
static void HideDamaged(ObjDisp* d, const Res* video, const char* screen, int fault) {
  d->dispFlags |= DISPF_HIDDEN;
  char clip[sizeof video->name + 1] = {};  // a record's name fills its field without an end
  memcpy(clip, video->name, sizeof video->name);
  SysLogDamaged(clip, fault, "clip cannot be played (%s), its screen %s is hidden", OpenFaultText(fault), screen);
}

// An unplayable clip hides the object; a missing object, image or video resource just returns -1
// and leaves it visible.
int VideoAttachToObject(const char* name) {
  ObjDisp* d = name ? LastExact(name) : nullptr;
  if (!d) return -1;
  ObjBindTextures(&d->h.o, 0);
  Res* img = nullptr;
  uint32_t texture = 0;
  if (ResFindById(int(ImageIdOf(d)), &img, &texture) < 0) return -1;
  Res* video = ResFind(nullptr, img->name, RES_VID, nullptr);
  VidData* vd = VidOf(video);
  if (!vd) return -1;
  if (!vd->heapCopy || !vd->size) {
    HideDamaged(d, video, name, VIDEO_ERR_ARGS);
    return -1;
  }
  // A second attach starts over with a new decoder. The pointer is nulled at once so that the
  // early returns below leave no freed decoder in the resource.
  VideoFree(vd->decoder);
  vd->decoder = nullptr;
  VideoBuildTables();
  VideoDecoder* v = VideoAlloc();
  if (!v) return -1;
  if (int r = VideoOpenMemory(v, vd->heapCopy, vd->size, VideoGetTexId(img)); r < 0) {
    VideoFree(v);
    HideDamaged(d, video, name, r);
    return -1;
  }
  vd->decoder = v;
  // READY makes the callback show one frame and then stop, until VideoPlay raises the state.
  v->state = VIDEO_STATE_READY;
  v->startMs = -1;
  ObjBindTextures(&d->h.o, 0);  // the plane textures are the layers now
  if (AddAnimRecord(&d->h.o, video) < 0) return -1;
  if (v->mode != VIDEO_MODE_PLAIN) d->dispFlags |= DISPF_BLENDED;  // drawn after the opaque world
  return 0;
}

void VideoPlay(VideoDecoder* v, uint32_t flags) {
  if (!v) return;
  // Flags are only added here: a clip once played with VIDEO_LOOP keeps looping when played again
  // without it. Other bits of the argument are dropped.
  v->flags |= flags & (VIDEO_LOOP | VIDEO_KILL | VIDEO_IGNORE_CLOCK);
  v->state = VIDEO_STATE_PLAYING;
}

// Shows the first frame at once instead of waiting for the callback, which then finds lastFrame at
// 0 or above and stops the clip.
void VideoReady(VideoDecoder* v) {
  if (!v) return;
  v->state = VIDEO_STATE_READY;
  VideoRewind(v);
  VideoResetMarkers(v);
  if (VideoDecodeNext(v) == VIDEO_NEW_FRAME) VideoUploadFrame(v);
}

VideoDecoder* getVideoFromObject(const char* pattern) {
  if (!pattern) return nullptr;
  ObjDisp* last = nullptr;
  EachDisp(pattern, [&](ObjDisp* d) {
    last = d;
    return true;
  });
  uint32_t texture = last ? last->rd.textures[0] : 0;
  VideoDecoder* found = nullptr;
  int count = 0;
  if (texture) {
    // The walk goes on after the first match so that decoders sharing one texture are counted and
    // logged; the first one is still the result.
    for (int k = 0;; k++) {
      int nth = k;
      Res* r = ResFind(ResGetRoot(), kAnyVideo, RES_VID, &nth);
      if (!r) break;
      VidData* vd = VidOf(r);
      auto* v = vd ? static_cast<VideoDecoder*>(vd->decoder) : nullptr;
      if (!v || v->texture != texture) continue;
      count++;
      if (!found) found = v;
      else if (v->state > 0) SysLog("disregarding playing video with same tex id\n");
    }
  }
  if (count > 1) SysLog("foundCount = %i, name = %s\n", count, pattern);
  if (!found && strchr(pattern, '*'))
    SysLog("getVideoFromObject returning NULL with wildcard string: %s\n", pattern);
  return found;
}

void VideoAnimCallback(Obj* record) {
  if (!record || record->lnk.sub != OBJ_FUNC) return;
  Res* r = reinterpret_cast<ObjFunc*>(record)->h.res;
  VidData* vd = VidOf(r);
  auto* v = vd ? static_cast<VideoDecoder*>(vd->decoder) : nullptr;
  if (!v || !(v->state == VIDEO_STATE_READY || v->state > 0)) return;
  if (v->state == VIDEO_STATE_READY && v->lastFrame >= 0) {
    v->state = VIDEO_STATE_STOPPED;  // "vidready" decoded and showed the first frame already
    return;
  }
  // The clock starts at the first callback after play, not in VideoPlay, so time spent between the
  // two does not skip frames.
  if (v->state > 0 && v->startMs < 0) v->startMs = int64_t(VideoNow());
  int d = VideoDecodeNext(v);
  if (d == VIDEO_NEW_FRAME) {
    VideoUploadFrame(v);
    if (v->state == VIDEO_STATE_READY) v->state = VIDEO_STATE_STOPPED;
  } else if (d == VIDEO_END) {
    // This may free v, so nothing may touch it after the call.
    EndOfVideo(v, vd);
  }
}

int VideoSetObjectTexture(const char* videoPattern, const char* objectPattern) {
  VideoDecoder* v = getVideoFromObject(videoPattern);
  if (!v || !objectPattern) return -1;
  ObjDisp* first = nullptr;
  EachDisp(objectPattern, [&](ObjDisp* d) {
    first = d;
    return false;
  });
  if (!first) return -1;
  // The object borrows the ids: the decoder still holds them. Layers 1 and 2 are written only for
  // a plane video, whose chroma lives there.
  first->rd.textures[0] = v->texture;
  if (v->planes) {
    first->rd.textures[1] = v->texU;
    first->rd.textures[2] = v->texV;
  }
  return 0;
}

int VideoScanObjects(const char* name) {
  int n = 0;
  EachDisp(name ? name : kAnyVideo, [&](ObjDisp*) {
    n++;
    return true;
  });
  return n;
}

// Stops a playing clip but keeps its decoder and record, so VideoPlay can resume it. Returns 1
// only if it was playing.
int VideoUnbind(const char* pattern) {
  VideoDecoder* v = getVideoFromObject(pattern);
  if (!v || v->state <= 0) return 0;
  v->state = VIDEO_STATE_STOPPED;
  return 1;
}
