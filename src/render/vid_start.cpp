// The video start once the window exists: GLEW, the driver's strings and limits, the frame sync
// (whose probe and swap interval are the window module's: it checks the GLX extensions, guards
// the X errors and keeps the state), the texture anisotropy and GL's base state.
#include <GL/glew.h>

#include <cstring>
#include <initializer_list>

#include "core/core.h"
#include "core/wnd.h"
#include "render/render.h"

namespace {

constexpr float kMaxAnisotropy = 2.0f;

const char* GlString(GLenum name) {
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "";
}

// Every entry point past GL 1.1 that other modules call through GLEW.
void StartGlew() {
  GLenum rc = glewInit();
  if (rc != GLEW_OK)
    SysLog("VidStart: glewInit() FAILED: %s\n", reinterpret_cast<const char*>(glewGetErrorString(rc)));
}

void ReadDriver(VidState* v) {
  v->glVendor = GlString(GL_VENDOR);
  v->glVersion = GlString(GL_VERSION);
  v->glRenderer = GlString(GL_RENDERER);
  v->glExtensions = GlString(GL_EXTENSIONS);
  // Vertex buffers are used whatever the driver says: the message only records it.
  if (!VidHasExtension("GL_ARB_vertex_buffer_object"))
    SysLog("VidStart: GL_ARB_vertex_buffer_object not supported\n");
}

void SetAnisotropy(VidState* v) {
  v->anisotropy = 1.0f;
  if (!VidHasExtension("GL_EXT_texture_filter_anisotropic")) return;
  GLfloat limit = 1.0f;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &limit);
  v->anisotropy = VidClampAnisotropy(limit);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, v->anisotropy);
}

void BaseState() {
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  glFrontFace(GL_CCW);
  for (GLenum cap : {GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_COLOR_LOGIC_OP, GL_INDEX_LOGIC_OP}) glDisable(cap);
  glClearDepth(1.0);
  glClearStencil(0);
  const GLfloat ambient[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

}  // namespace

float VidClampAnisotropy(float driverLimit) {
  if (!(driverLimit >= 1.0f)) return 1.0f;
  return driverLimit < kMaxAnisotropy ? driverLimit : kMaxAnisotropy;
}

int VidHasExtension(const char* name) {
  const char* all = VidGetState()->glExtensions;
  if (!name || !name[0] || strchr(name, ' ') || !all) return 0;
  size_t n = strlen(name);
  for (const char* p = all; (p = strstr(p, name)) != nullptr; p += n)
    if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return 1;
  return 0;
}

int VidStart() {
  if (FbGetMode() < 0) return VID_ERR_NO_MODE;
  VidState* v = VidGetState();
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  v->screenWidth = uint16_t(w);
  v->screenHeight = uint16_t(h);
  v->halfWidth = uint16_t(w / 2);
  v->halfHeight = uint16_t(h / 2);
  v->aspect = kObjScreenAspect;
  VidApplyRoll();
  StartGlew();
  ReadDriver(v);
  v->vsync = WndGetVsync();
  WndVsyncProbe();
  WndSetSwapInterval(1);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, &v->minLod);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, &v->maxLod);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  SetAnisotropy(v);
  BaseState();
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v->maxTextureSize);
  VidCaptureMatrices();
  WndReleaseLibraryCode();
  return 0;
}
