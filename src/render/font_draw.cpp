// Drawing of text objects: one batch of textured quads at the object's world transform, with
// the texture filters, translucency and wire frame the display flags ask for.
#include <GL/gl.h>

#include "objects/xform.h"
#include "render/draw_state.h"
#include "render/font_local.h"
#include "render/render.h"

namespace {

// Bits tested in the value of VidGetDisplayFlags. The mip bit merely selects linear minification
// here, as kFlagMinLinear does.
enum : uint32_t {
  kFlagMinLinear = 0x1, kFlagMagLinear = 0x2, kFlagWire = 0x4, kFlagMip = 0x8, kFlagBlend = 0x40,
};
constexpr float kAlphaCut = 0.75f;

// Texture 0 means untextured quads. Otherwise the bind is skipped when ds says the texture is
// already bound, but the filters are set each time, after the bind, because they belong to the
// bound texture and follow the display flags.
void BindFontTexture(DrawState* ds, uint32_t texture, uint32_t display) {
  if (!texture) {
    glPolygonMode(GL_FRONT, GL_FILL);
    glDisable(GL_TEXTURE_2D);
    ds->textureEnable = 0;
    return;
  }
  if (texture != ds->boundTexture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    ds->boundTexture = ds->texture0 = texture;
  }
  glEnable(GL_TEXTURE_2D);
  ds->textureEnable = 1;
  glPolygonMode(GL_FRONT, GL_FILL);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  ds->textureEnvMode = GL_MODULATE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (display & kFlagMagLinear) ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  (display & (kFlagMinLinear | kFlagMip)) ? GL_LINEAR : GL_NEAREST);
}

// With the blend bit the alpha test passes every fragment and blending does the work. Without it
// blending stays off, as DrawTextObject left it, and fragments with alpha of 0.75 or less are
// dropped.
void SetTranslucency(DrawState* ds, uint32_t display) {
  glEnable(GL_ALPHA_TEST);
  ds->alphaTest = 1;
  if (display & kFlagBlend) {
    glAlphaFunc(GL_ALWAYS, 1.0f);
    ds->alphaFunc = GL_ALWAYS;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ds->blendOn = 1;
  } else {
    glAlphaFunc(GL_GREATER, kAlphaCut);
    ds->alphaFunc = GL_GREATER;
  }
}

void MultWorldTransform(Obj* text) {
  // Translation 0 in the first three floats, then the identity rotation.
  float xform[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  float m[16];
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, text, xform, nullptr, nullptr, nullptr);
  XformToGL(xform, m);
  glMultMatrixf(m);
}

void DrawRecords(const ObjStr* s) {
  // The colour last sent to GL, so that a run of glyphs in one colour costs a single call.
  float sent[4] = {1, 1, 1, 1};
  glBegin(GL_QUADS);
  glColor4fv(sent);
  for (int i = 0; i < s->used; i++) {
    const ObjGlyph& r = s->glyphs[i];
    // Alpha 0 counts as opaque: the colour 0, 0, 0, 0 draws solid black.
    float c[4] = {r.colour[0], r.colour[1], r.colour[2], r.colour[3] == 0 ? 1.0f : r.colour[3]};
    if (c[0] != sent[0] || c[1] != sent[1] || c[2] != sent[2] || c[3] != sent[3]) {
      glColor4fv(c);
      for (int k = 0; k < 4; k++) sent[k] = c[k];
    }
    // A corner is the object's offset plus the glyph's place plus its line's alignment shift:
    // offset 0, x0 10 and lineDx -20 give -10.
    float x0 = s->offsetX + r.x0 + r.lineDx, x1 = s->offsetX + r.x1 + r.lineDx;
    float yt = s->offsetY + r.yTop + r.lineDy, yb = s->offsetY + r.yBottom + r.lineDy;
    glTexCoord2f(r.texLeft, r.texTop);
    glVertex3f(x0, yt, r.z0);
    glTexCoord2f(r.texLeft, r.texBottom);
    glVertex3f(x0, yb, r.z0);
    glTexCoord2f(r.texRight, r.texBottom);
    glVertex3f(x1, yb, r.z0);
    glTexCoord2f(r.texRight, r.texTop);
    glVertex3f(x1, yt, r.z0);
  }
  glEnd();
}

}  // namespace

void DrawTextObject(DrawState* ds, Obj* text, int) {
  // The type check must come before the cast to ObjStr below.
  if (!ds || !text || text->lnk.sub != OBJ_STR) return;
  auto* s = reinterpret_cast<ObjStr*>(text);
  if (s->strFlags & STRF_NOT_DRAWN) return;
  const uint32_t display = VidGetDisplayFlags();
  // State is forced here rather than compared with ds, and ds is updated alongside so that later
  // draws can rely on it.
  glDisable(GL_BLEND);
  ds->blendOn = 0;
  glDisable(GL_COLOR_MATERIAL);
  ds->colourMaterial = 0;
  glColor4f(1, 1, 1, 1);
  glShadeModel(GL_FLAT);
  ds->shadeModel = GL_FLAT;
  ds->textTexture = int32_t(s->texture);
  BindFontTexture(ds, s->texture, display);
  if (s->strFlags & STRF_TRANSLUCENT) SetTranslucency(ds, display);
  // Must follow BindFontTexture, which enables texturing and sets filled polygons and would undo
  // the wire frame.
  if (display & kFlagWire) {
    glDisable(GL_TEXTURE_2D);
    ds->textureEnable = 0;
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  glMatrixMode(GL_MODELVIEW);
  // The object's transform is multiplied onto the current modelview matrix, so it is saved here
  // and restored after the glyphs.
  glPushMatrix();
  MultWorldTransform(text);
  DrawRecords(s);
  glPopMatrix();
  glDisable(GL_ALPHA_TEST);
  ds->alphaTest = 0;
}
