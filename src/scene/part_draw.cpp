// Drawing a particle batch: the program its shading selects, culling, blending by its blend mode,
// the texture, one glDrawArrays of its quads, and the GL state put back as the rest of the frame
// expects it (the draw state told that blending is off again).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "cmdlang/res.h"
#include "render/render.h"
#include "render/shader.h"
#include "scene/particle.h"

namespace {

// STRIDE is in bytes, while COLOUR_AT and UV_AT count floats, because they are added to a float
// pointer.
enum { STRIDE = PART_VERTEX_FLOATS * sizeof(float), COLOUR_AT = 3, UV_AT = 7, QUAD_VERTICES = 4 };

// Fog and heat have one program each, whether textured or not; glow and the default choose by
// texture.
const char* ProgramName(int shaderFX, bool textured) {
  switch (shaderFX) {
    case PART_FX_FOG: return "shader1";
    case PART_FX_GLOW: return textured ? "shader108" : "shader108b";
    case PART_FX_HEAT: return "shader109";
    default: return textured ? "shader0" : "shaderC";
  }
}

// Matches the exact name, so the untextured glow program gets no uniforms here.
void Uniforms(const char* program) {
  if (strcmp(program, "shader108") == 0) {
    DrawPostFxValues fx = DrawGetPostFx();
    float ramp = fx.glowLevel * fx.glowRampFactor;
    ShaderSetUniformF("uGlowThreshold", fx.glowLevel * fx.glowThresholdFactor);
    // The program receives the reciprocal of the ramp; a ramp of zero sends 0 instead of dividing
    // by it.
    ShaderSetUniformF("uGlowRamp", ramp != 0 ? 1 / ramp : 0);
  } else if (strcmp(program, "shader1") == 0) {
    ShaderSetUniformF("uShadIntensity", 1.0f);
  }
}

// The program, or the fixed pipeline modulating the texture by the colour when the program is not
// loaded.
void UseProgram(const PartBatch* b, DrawState* ds) {
  bool textured = b->texture != 0;
  const char* name = ProgramName(b->shaderFX, textured);
  // The fog range is set before the program is looked up, so it also holds when the fixed pipeline
  // takes over.
  if (b->shaderFX == PART_FX_FOG) {
    const VidState* v = VidGetState();
    glFogf(GL_FOG_START, v->fogStart);
    glFogf(GL_FOG_END, v->fogEnd);
  }
  Res* program = ResFind(nullptr, name, RES_SHADERPROGRAM, nullptr);
  if (program && ShaderPayload(program)) {
    // Switching is skipped when the program is already in use, but its uniforms are set for each
    // batch because the glow values may have changed.
    if (program != ShaderCurrent()) ShaderUse(program, nullptr, ds, 0);
    Uniforms(name);
    return;
  }
  if (ShaderCurrent()) ShaderUse(nullptr, nullptr, ds, 0);
  glActiveTexture(GL_TEXTURE0);
  if (textured) glEnable(GL_TEXTURE_2D);
  else glDisable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The draw state mirrors what was just set in GL, so later code that relies on it must find the
  // two in agreement.
  ds->textureEnable = textured;
  ds->textureEnvMode = GL_MODULATE;
}

// With source 0.5, alpha 0.4 and background 0.8, alpha blending gives 0.2 + 0.48 = 0.68, reverse
// subtraction 0.8 - 0.2 = 0.6, and the additive modes 1.0. Depth writes are off so that
// overlapping quads do not hide one another.
void Blend(int mode) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, mode == PART_BLEND_ALPHA ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
  glBlendEquation(mode == PART_BLEND_REVSUB ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
  glDepthMask(GL_FALSE);
}

void Arrays(const PartBatch* b, DrawState* ds) {
  bool textured = b->texture != 0;
  int32_t want = DRAW_ARRAY_VERTEX | DRAW_ARRAY_COLOUR | (textured ? DRAW_ARRAY_TEXCOORD0 : 0);
  if (int32_t missing = want & ~ds->arrays) DrawEnableArrays(missing, ds);
  // An array left on by an earlier program would read past this batch's vertices.
  if (!textured && (ds->arrays & DRAW_ARRAY_TEXCOORD0)) DrawDisableArrays(DRAW_ARRAY_TEXCOORD0, ds);
  glShadeModel(GL_SMOOTH);
  ds->shadeModel = GL_SMOOTH;
  const auto* v = static_cast<const float*>(b->vertices);
  // These calls only record where the data lies; glDrawArrays reads it, so the vertices must stay
  // in place until then.
  if (textured) glTexCoordPointer(2, GL_FLOAT, STRIDE, v + UV_AT);
  glColorPointer(4, GL_FLOAT, STRIDE, v + COLOUR_AT);
  glVertexPointer(3, GL_FLOAT, STRIDE, v);
}

// Sets fixed defaults rather than saved values, so culling ends up on even after a two-sided
// batch.
void Restore(DrawState* ds) {
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBlendEquation(GL_FUNC_ADD);
  ds->blendOn = 0;
}

}  // namespace

int particle_draw_batch(PartBatch* b, DrawState* ds) {
  if (!b || !ds) return PART_ERR_ARGS;
  // An empty batch leaves before any GL state or statistic is touched.
  if (b->count <= 0 || !b->vertices) return 0;
  UseProgram(b, ds);
  if (b->twoSided) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
  Blend(b->blendmode);
  // The bind is skipped when the draw state already names this texture, so boundTexture must be
  // updated with each bind.
  if (b->texture != ds->boundTexture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, b->texture);
    ds->boundTexture = b->texture;
  }
  Arrays(b, ds);
  glDrawArrays(GL_QUADS, 0, b->count * QUAD_VERTICES);
  Restore(ds);
  RenderStats* s = RenderGetStats();
  s->drawCalls++;
  // Counts quads, not triangles or vertices: 10 quads add 10 here but draw 40 vertices.
  s->primitives += uint64_t(b->count);
  return 0;
}

// Wraps the emitter's own buffer in a batch for particle_draw_batch. Emitters of type PART_OBJECTS
// have no quads to draw here.
int particle_draw_emitter(PartEmitter* e, DrawState* ds) {
  if (!e || e->type == PART_OBJECTS) return 0;
  PartBatch b = {};
  b.texture = e->type == PART_STREAKS ? 0 : e->textureId;
  b.blendmode = e->blendmode;
  // Streaks carry no texture, and of the shadings they keep only glow; the others become plain.
  b.shaderFX = e->type == PART_STREAKS && e->shaderFX != PART_FX_GLOW ? PART_FX_PLAIN : e->shaderFX;
  b.twoSided = e->twoSided;
  b.capacity = e->renderCapacity;
  // Limits the draw to what the buffer can hold, whatever renderCount says.
  b.count = std::min(e->renderCount, e->renderCapacity);
  b.vertices = e->renderBuffer;
  return particle_draw_batch(&b, ds);
}
