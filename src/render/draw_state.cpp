// Render state defaults, buffer clears, fog, the swap and the GL error report: small operations
// that put GL into the state the frame expects and keep the draw state in step with it.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "core/core.h"
#include "core/text.h"
#include "core/wnd.h"
#include "objects/payload.h"
#include "render/render.h"
#include "render/shader.h"

namespace {

// Puts GL into known defaults and writes the matching DrawState fields, so that later draws can
// trust the cached values and skip calls. DrawClear applies the defaults before clearing, because
// GL's write masks also govern clears. Fog is split: DrawFogBegin sends mode, colour and density
// when the display flags report a change, while DrawFogReset turns fog off and moves its range
// past the far plane. The rest swaps buffers, logs GL errors, finds a shadow light and draws a
// textured rectangle.
constexpr float kFogBeyondFar = 10.0f;  // the reset fog ends this far past the far plane
constexpr float kShininess = 32.0f;
enum { GL_ERROR_LINE = 140, LIGHT_GROUP_LAST = 201, LIT_OWN_SHADOW = 0x1 };

void SetCullFace() {
  if (VidGetDisplayFlags() & VID_DISPLAY_NO_CULL) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
}

void WhiteMaterial() {
  const GLfloat white[4] = {1, 1, 1, 1};
  // This call picks which property would track the current colour. Tracking itself must be off, as
  // FixedFunctionDefaults leaves it, for the white ambient value to hold.
  glColorMaterial(GL_FRONT, GL_AMBIENT);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT, GL_SPECULAR, white);
  glMaterialf(GL_FRONT, GL_SHININESS, kShininess);
}

// Calls GL without consulting the cached fields, so it works even when they are out of step.
void FixedFunctionDefaults(DrawState* ds) {
  glColor4ub(255, 255, 255, 255);
  for (uint8_t& c : ds->colour) c = 255;
  glDisable(GL_COLOR_MATERIAL);
  ds->colourMaterial = 0;
  glBindTexture(GL_TEXTURE_2D, 0);
  ds->boundTexture = 0;
  glDisable(GL_TEXTURE_2D);
  ds->textureEnable = 0;
  glShadeModel(GL_FLAT);
  ds->shadeModel = GL_FLAT;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  ds->textureEnvMode = GL_REPLACE;
  glDisable(GL_ALPHA_TEST);
  ds->alphaTest = 0;
  glAlphaFunc(GL_ALWAYS, 1.0f);
  ds->alphaFunc = GL_ALWAYS;
  glDisable(GL_BLEND);
  ds->blendOn = 0;
  glDisable(GL_LIGHTING);
  ds->lighting = 0;
}

bool IsShadowLight(const ObjLit* l) {
  if ((l->litFlags & LIT_OWN_SHADOW) || (l->lightFlags & LIGHTO_SHADOW_DIRECTIONAL)) return true;
  const Res* r = l->h.res;
  // A light without loaded data counts as no shadow light unless its own flags already said so.
  return r && r->data && (static_cast<const LightData*>(r->data)->flags & LIGHTF_GLOBAL_VALUE);
}

}  // namespace

void DrawStateDefaults(DrawState* ds) {
  FixedFunctionDefaults(ds);
  DrawResetLights(ds);
  DrawDisableArrays(0, ds);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_STENCIL_TEST);
  glStencilMask(0);
  SetCullFace();
  WhiteMaterial();
  // Matches the shininess WhiteMaterial has just sent; otherwise the next object's comparison
  // would use an old value.
  ds->shininess = kShininess;
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
}

void DrawClear(uint16_t flags, DrawState* ds) {
  // Must come before the clear: it turns depth writes back on, and after a blended object the
  // depth clear would otherwise do nothing.
  DrawStateDefaults(ds);
  GLbitfield mask = 0;
  if (flags & DRAW_CLEAR_COLOUR) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & DRAW_CLEAR_DEPTH) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & DRAW_CLEAR_STENCIL) mask |= GL_STENCIL_BUFFER_BIT;
  if (mask) {
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    // The defaults leave the stencil write mask at 0, which would make its clear do nothing.
    if (mask & GL_STENCIL_BUFFER_BIT) glStencilMask(~0u);
    glClear(mask);
    if (mask & GL_STENCIL_BUFFER_BIT) glStencilMask(0);
  }
  if (WndGetState()->ready) glutPostRedisplay();
  ds->textTexture = 0;
  ds->flags = 0;
  ds->pass = 0;
}

void DrawFogReset(DrawState* ds) {
  glDisable(GL_FOG);
  if (ds->camera) {
    // A far plane at 100 gives fog from 100 to 110, beyond anything visible. Without a camera the
    // old range stays, with fog disabled.
    glFogf(GL_FOG_START, ds->camera->farClip);
    glFogf(GL_FOG_END, ds->camera->farClip + kFogBeyondFar);
  }
  ds->fogState = 0;
}

void DrawFogBegin(DrawState* ds) {
  DrawFogReset(ds);
  uint32_t flags = VidGetDisplayFlags();
  if (!(flags & VID_DISPLAY_FOG_CHANGED)) return;
  // Clears just the change bit, even when fog is off, so the settings are sent once per change.
  VidSetDisplayFlags(flags & ~VID_DISPLAY_FOG_CHANGED);
  if (!(flags & VID_DISPLAY_FOG)) return;
  const VidState* v = VidGetState();
  glFogi(GL_FOG_MODE, GLint(v->fogMode));
  glFogfv(GL_FOG_COLOR, v->fogColour);
  glFogf(GL_FOG_DENSITY, v->fogDensity);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
}

void DrawSwap() {
  if (!(VidGetDisplayFlags() & VID_DISPLAY_NO_SWAP)) WndSwapBuffers();
}

int DrawCheckGLError(const char* label) {
  // GL can hold several errors and returns one per call; the cap keeps a context that reports
  // errors endlessly from hanging the loop.
  for (int count = 0; count < DRAW_GL_ERROR_LINES; count++) {
    GLenum err = glGetError();
    if (err == GL_NO_ERROR) break;
    char line[GL_ERROR_LINE] = "";
    if (label) StrFormat(line, sizeof(line), "%s - ", label);
    StrFormat(line, sizeof(line), "<-cat>glError(%d): ", int(err));
    if (const GLubyte* text = gluErrorString(err))
      StrFormat(line, sizeof(line), "<-cat>%s", reinterpret_cast<const char*>(text));
    StrFormat(line, sizeof(line), "<-cat>\r\n");
    // Passing the text as an argument keeps a percent sign in the label from being read as a
    // format.
    SysLog("%s", line);
  }
  return 0;
}

// Starts from the list's head at each call, so it returns the same first shadow light until the
// list or the flags change.
Obj* ObjFindNextLight() {
  ObjWorld* w = ObjGetWorldRecord();
  N2* head = w ? w->lightGroup[1 + LIGHT_GROUP_LAST] : nullptr;
  if (!head || !head->next) return nullptr;
  for (N2* n = head->next; n && n != head && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_LIT) continue;
    auto* l = reinterpret_cast<ObjLit*>(n);
    if (IsShadowLight(l)) return &l->h.o;
  }
  return nullptr;
}

// du and dv are extents, not end coordinates: u 0.25 with du 0.5 spans 0.25 to 0.75. Negating only
// one of w and h reverses the winding, which back-face culling depends on.
void DrawTexturedRect(float x, float y, float z, float w, float h, float u, float v, float du, float dv) {
  glBegin(GL_QUADS);
  glTexCoord2f(u, v);
  glVertex3f(x, y, z);
  glTexCoord2f(u + du, v);
  glVertex3f(x + w, y, z);
  glTexCoord2f(u + du, v + dv);
  glVertex3f(x + w, y + h, z);
  glTexCoord2f(u, v + dv);
  glVertex3f(x, y + h, z);
  glEnd();
}
