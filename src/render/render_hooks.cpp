// What the renderer gives the layers below, installed once by RenderInstallHooks: the object
// layer gets the render lists, the display flags, the screen projection and the text layout; the
// command language gets GL error reports, the GL buffers of the vertex-buffer builds with their
// statistics, the fog and display settings, the texture statistics, text objects and program
// loads; the resource tree gets the shader set-up, the vertex-buffer builds and the release of
// the renderer's resources. Without a current GL context no buffer is made.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "cmdlang/res_load.h"
#include "cmdlang/res_vbo.h"
#include "cmdlang/resp.h"
#include "core/text.h"
#include "objects/obj.h"
#include "render/font.h"
#include "render/img_local.h"
#include "render/render.h"
#include "render/render_hooks.h"
#include "render/res_fixup.h"
#include "render/shader.h"
#include "render/vid.h"

namespace {

int BufferUpload(int target, const void* data, size_t size, uint32_t* name) {
  *name = 0;
  if (!ImgGlCurrent()) return RESP_BUFFER_NO_NAME;
  GLenum t = target == RESP_BUFFER_ELEMENT ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint b = 0;
  glGenBuffers(1, &b);
  if (!b) return RESP_BUFFER_NO_NAME;
  glBindBuffer(t, b);
  glBufferData(t, GLsizeiptr(size), data, GL_STATIC_DRAW);
  GLenum e = glGetError();
  glBindBuffer(t, 0);
  if (e == GL_INVALID_VALUE || e == GL_OUT_OF_MEMORY) {
    glDeleteBuffers(1, &b);
    return RESP_BUFFER_UPLOAD;
  }
  *name = b;
  return 0;
}

void BufferDelete(uint32_t name) {
  if (name && ImgGlCurrent()) glDeleteBuffers(1, &name);
}

void CountBuffers(int records, int bytes) {
  RenderStats* s = RenderGetStats();
  s->vboCount += records;
  s->vboBytes += bytes;
}

int CheckGl(const char* label) { return ImgGlCurrent() ? DrawCheckGLError(label) : 0; }

// Fog start, end, density, red, green, blue.
void FogSet(const float* v) {
  VidState* s = VidGetState();
  s->fogStart = v[0];
  s->fogEnd = v[1];
  s->fogDensity = v[2];
  for (int i = 0; i < 3; i++) s->fogColour[i] = v[3 + i];
  VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_FOG | VID_DISPLAY_FOG_CHANGED);
}
void FogGet(float* v) {
  const VidState* s = VidGetState();
  const float values[6] = {s->fogStart, s->fogEnd, s->fogDensity, s->fogColour[0], s->fogColour[1], s->fogColour[2]};
  for (int i = 0; i < 6; i++) v[i] = values[i];
}

// The display word's values.
void DisplayValue(int which, int value) {
  VidState* v = VidGetState();
  if (which == RESP_DISP_CURSOR) v->cursor = value;
  else if (which == RESP_DISP_MINTRI) v->minTri = value;
  else if (which == RESP_DISP_MINQUAD) v->minQuad = value;
}

void FindName(const char* name) { StrCopy(VidGetState()->findName, name ? name : "", sizeof(VidState::findName)); }

void TextureCounts(int32_t* count, int32_t* bytes) {
  const RenderStats* s = RenderGetStats();
  *count = s->texAllocs;
  *bytes = s->texMem;
}

// The str word's text: laid out with the word's flags, not linked.
int StrWordText(const char* text, const char* end, int flags, float sx, float sy, Obj** out) {
  ObjStr* s = nullptr;
  int rc = FontCreateText(text, end, uint32_t(flags), sx, sy, &s);
  if (out) *out = rc == 0 && s ? &s->h.o : nullptr;
  return rc;
}

// A display object entered for an overlay slot trades the standard program "shader1" for
// "shader0".
void* StandardProgram() { return ShaderSlotProgram(SHADER_ROW_1); }
void* OverlayProgram() { return ShaderSlotProgram(SHADER_ROW_0); }

// The executor hands each camera of a walk to the render list of its slot.
void CamCopyToSlot(int slot, ObjCam* cam) {
  if (RenderList* list = DrawGetList(slot)) CamCopy(list, cam);
}

}  // namespace

void RenderInstallHooks() {
  const ObjHooks obj = {
      .drawListsInit = DrawListsInit,
      .drawListRemove = DrawListRemoveAll,
      .deleteDisplayLists = ObjDeleteDisplayLists,
      .strMove = FontMoveText,
      .renderFlags = VidGetDisplayFlags,
      .drawListAdd = DrawListAdd,
      .setLightValue = VidSetShadowIntensity,
      .shaderStandard = StandardProgram,
      .shaderOverlay = OverlayProgram,
      .screenAspect = VidGetAspect,
      .unprojectScreen = VidUnprojectScreen,
      .camCopy = CamCopyToSlot,
      .fontCreateTextEx = FontCreateTextEx,
      .fontMeasureText = FontMeasureText,
  };
  ObjSetHooks(&obj);
  const RespHooks resp = {
      .fontCreateText = StrWordText,
      .checkGlError = CheckGl,
      .bufferUpload = BufferUpload,
      .bufferDelete = BufferDelete,
      .countBuffers = CountBuffers,
      .shaderLoadProgram = ShaderLoadProgram,
      .fogSet = FogSet,
      .fogGet = FogGet,
      .getDisplayFlags = VidGetDisplayFlags,
      .setDisplayFlags = VidSetDisplayFlags,
      .setDisplayValue = DisplayValue,
      .setFindName = FindName,
      .textureCounts = TextureCounts,
  };
  respSetHooks(&resp);
  const ResHooks res = {.shaderInitAll = ShaderInitAll, .buildVbos = ResBuildVBOs, .renderRelease = RenderRelease};
  ResSetHooks(&res);
}
