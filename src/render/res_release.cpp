// Release per type: what a payload holds outside its record (GL textures, buffers, shaders and
// programs; a video's heap copy and decoder) and the statistics that count them. Also the
// installation of the fix-ups and release steps into the resource tree.
#define GL_GLEXT_PROTOTYPES 1
#include <initializer_list>

#include <GL/gl.h>
#include <GL/glext.h>

#include "cmdlang/res_vbo.h"
#include "cmdlang/resp.h"
#include "core/hooks.h"
#include "core/mem.h"
#include "render/res_fixup.h"
#include "render/shader.h"

namespace {

void GlDeleteTextures(int n, const uint32_t* names) { glDeleteTextures(n, names); }
void GlDeleteBuffers(int n, const uint32_t* names) { glDeleteBuffers(n, names); }
void GlBindBuffer(uint32_t target, uint32_t name) { glBindBuffer(target, name); }
void GlDeleteShader(uint32_t name) { glDeleteShader(name); }
void GlDeleteProgram(uint32_t name) { glDeleteProgram(name); }
void LeastVideoFree(void*) {}  // no video is ever opened without the video module

// The default table: real GL calls, and a video free that does nothing. The release steps call
// through gGl, which starts as a copy of it.
const ResGlHooks kGl = {
    .deleteTextures = GlDeleteTextures,
    .deleteBuffers = GlDeleteBuffers,
    .bindBuffer = GlBindBuffer,
    .deleteShader = GlDeleteShader,
    .deleteProgram = GlDeleteProgram,
    .videoFree = LeastVideoFree,
};
ResGlHooks gGl = kGl;

// A texture counts in texAllocs only while it exists, so an image never uploaded releases
// nothing and the count never falls below the textures there are.
void ReleaseImage(Res* r) {
  auto* d = static_cast<ImageData*>(r->data);
  // The zeroed name below makes a second release stop here, so the statistics drop only once per
  // texture.
  if (!d || !d->texture) return;
  gGl.deleteTextures(1, &d->texture);
  d->texture = 0;
  RenderGetStats()->texAllocs--;
  // Only images flagged as counted give their bytes back; the texture count drops either way.
  if (d->flags & IMGF_COUNTED) RenderGetStats()->texMem -= int32_t(d->texBytes);
}

// Works like the image release, but subtracts the bytes level by level and without a flag test.
void ReleaseMipMap(Res* r) {
  auto* d = static_cast<MipMapData*>(r->data);
  if (!d || !d->texture) return;
  gGl.deleteTextures(1, &d->texture);
  d->texture = 0;
  RenderGetStats()->texAllocs--;
  // Caps the stored level count, so the loop reads no more than MIPMAP_LEVELS sizes even if the
  // record holds a larger number.
  uint32_t levels = d->levelCount < uint32_t(MIPMAP_LEVELS) ? d->levelCount : uint32_t(MIPMAP_LEVELS);
  for (uint32_t i = 0; i < levels; i++) RenderGetStats()->texMem -= int32_t(d->levelSize[i]);
}

void ReleaseVideo(Res* r) {
  auto* d = static_cast<VidData*>(r->data);
  if (!d) return;
  // The decoder goes before the heap copy because it reads from that memory.
  if (d->decoder) gGl.videoFree(d->decoder);
  d->decoder = nullptr;
  MemFree(d->heapCopy);
  d->heapCopy = nullptr;
}

void ReleaseShader(Res* r) {
  auto* d = static_cast<ShaderSource*>(r->data);
  // The GL name can already be 0 here, because a shader is given back once the programs using it
  // have linked.
  if (d && d->glShader) gGl.deleteShader(d->glShader);
  if (d) d->glShader = 0;
}

void ReleaseProgram(Res* r) {
  // Runs first and even without a payload, so the current program, the callback caches and the
  // load list drop the record before its GL object is deleted.
  ShaderForgetProgram(r);
  auto* d = static_cast<ShaderProgram*>(r->data);
  if (d && d->glProgram) gGl.deleteProgram(d->glProgram);
  if (d) {
    d->glProgram = 0;
    // With the pending mark cleared, a later link request finds nothing to do on a program that no
    // longer has a GL object.
    d->linkPending = 0;
    MemFree(d->initial);
    d->initial = nullptr;
    d->initialCount = 0;
  }
}

void ReleaseVbo(Res* r) {
  auto* d = static_cast<VboData*>(r->data);
  // A record with neither buffer leaves the statistics alone; one buffer is enough to go on.
  if (!d || (!d->arrayBuffer && !d->elementBuffer)) return;
  // Clears both binding points first, so neither still names a buffer about to be deleted.
  gGl.bindBuffer(RES_GL_ARRAY_BUFFER, 0);
  gGl.bindBuffer(RES_GL_ELEMENT_ARRAY_BUFFER, 0);
  if (d->arrayBuffer) gGl.deleteBuffers(1, &d->arrayBuffer);
  if (d->elementBuffer) gGl.deleteBuffers(1, &d->elementBuffer);
  d->arrayBuffer = d->elementBuffer = 0;
  // The count is per record, not per buffer: a record with vertex and element buffers lowers it by
  // 1, and its size is subtracted once for both.
  RenderGetStats()->vboCount--;
  RenderGetStats()->vboBytes -= int32_t(d->size);
}

// The compiled image's "rcInit": nothing to set up.
int RcInit(Res*) { return 0; }

}  // namespace

void ResSetGlHooks(const ResGlHooks* h) {
  HookInstall(gGl, kGl, h, &ResGlHooks::deleteTextures, &ResGlHooks::deleteBuffers,
              &ResGlHooks::bindBuffer, &ResGlHooks::deleteShader, &ResGlHooks::deleteProgram,
              &ResGlHooks::videoFree);
}

// Runs the release step registered for the record's type and leaves the record itself in place.
// Returns -1 for null or something that is no resource; a type without a release step still gives
// 0.
int ResFreeData(Res* res) {
  if (!res || !ResIsRes(&res->lnk)) return -1;
  if (ResReleaseFn fn = ResGetReleaseHook(res->lnk.sub)) fn(res);
  return 0;
}

void RenderRelease() {}

void ResFixupRunText(Res* record, const char* text) { respRunTextFrom(record, text, nullptr); }

void ResFixupInstall() {
  // The four geometry types share one fix-up. Shaders, programs and vertex buffers get only a
  // release step here, while images, mipmaps and videos get both.
  for (int type : {int(RES_D1), int(RES_D2), int(RES_D3), int(RES_D4)}) ResSetFixupHook(type, ResFixupGeometry);
  ResSetFixupHook(RES_CAMERA, ResFixupCamera);
  ResSetFixupHook(RES_LIGHT, ResFixupLight);
  ResSetFixupHook(RES_SKELETON, ResFixupSkeleton);
  ResSetFixupHook(RES_COL, ResFixupCollision);
  ResSetFixupHook(RES_FONT, ResFixupFont);
  ResSetFixupHook(RES_DTREE, ResFixupDtree);
  ResSetFixupHook(RES_D2I, ResFixupD2i);
  ResSetFixupHook(RES_VID, ResFixupVideo);
  ResSetFixupHook(RES_IMAGE, ResFixupImage);
  ResSetFixupHook(RES_MIPMAPIMG, ResFixupMipMapImg);
  ResSetReleaseHook(RES_IMAGE, ReleaseImage);
  ResSetReleaseHook(RES_MIPMAPIMG, ReleaseMipMap);
  ResSetReleaseHook(RES_VID, ReleaseVideo);
  ResSetReleaseHook(RES_SHADER, ReleaseShader);
  ResSetReleaseHook(RES_SHADERPROGRAM, ReleaseProgram);
  ResSetReleaseHook(RES_VBO, ReleaseVbo);
  ResSetCompiledRoutine("rcInit", reinterpret_cast<ResRoutineFn>(RcInit));
}
