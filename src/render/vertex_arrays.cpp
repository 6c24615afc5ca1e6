// Client vertex arrays by bit mask, kept in step with the draw state, and the bind and unbind
// callbacks of the program table: the arrays, shade model and current colour each program needs
// while it is current, and the texture-unit set-up of the effect programs.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "cmdlang/res.h"
#include "objects/objects.h"
#include "render/draw_state.h"
#include "render/shader.h"
#include "render/shader_gl.h"

namespace {

// Switches GL's client arrays on and off by bit mask and sets up the GL state of the shader
// programs. ShaderUse calls the unbind callback of the old program, selects the new one and then
// calls its bind callback; the callbacks pass their masks through Bind and Unbind to the array
// switches. DrawState::arrays records which arrays are on, so an unbind has to cover the same bits
// as its bind. Callbacks that set uniforms rely on their program being current by then.
enum { TEXTURE_UNITS = 8, GENERIC_ATTRIBS = 8 };
// A clock of 100000 gives a uTime of 0.5.
constexpr float kTimeDivisor = 200000;
// Neither GL_FLAT (0x1D00) nor GL_SMOOTH (0x1D01), so 0 can stand for leaving the shade model
// alone.
constexpr GLenum kAsIs = 0;
constexpr char kOutlineSkinned[] = "shader106_sk";
// Stored column by column: the diagonal halves x, y and z and the last column adds a half, so -1
// becomes 0 and 1 stays 1.
constexpr GLfloat kBias[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};

// Every client array of the mask, in the order the masks list them: vertex, colour, normal,
// generic attributes, then texture coordinates through their client-active units.
void SwitchArrays(int32_t mask, bool on) {
  auto client = on ? gShaderGl.enableClientState : gShaderGl.disableClientState;
  auto attrib = on ? gShaderGl.enableVertexAttribArray : gShaderGl.disableVertexAttribArray;
  if (mask & DRAW_ARRAY_VERTEX) client(GL_VERTEX_ARRAY);
  if (mask & DRAW_ARRAY_COLOUR) client(GL_COLOR_ARRAY);
  if (mask & DRAW_ARRAY_NORMAL) client(GL_NORMAL_ARRAY);
  for (int i = 0; i < GENERIC_ATTRIBS; i++)
    if (mask & (DRAW_ARRAY_ATTRIB0 << i)) attrib(GLuint(i));
  for (int i = 0; i < TEXTURE_UNITS; i++)
    if (mask & (DRAW_ARRAY_TEXCOORD0 << i)) {
      // The texture coordinate array is switched per client unit, so the unit has to be chosen
      // first.
      gShaderGl.clientActiveTexture(GL_TEXTURE0 + i);
      client(GL_TEXTURE_COORD_ARRAY);
    }
  gShaderGl.clientActiveTexture(GL_TEXTURE0);
}

// What every bind callback does: opaque white, the shade model, the arrays.
int Bind(DrawState* ds, GLenum shade, int32_t mask) {
  // Programs without a colour array draw with the current colour, which GL leaves undefined after
  // a draw that used such an array; hence it is set anew at each bind.
  gShaderGl.color4f(1, 1, 1, 1);
  if (shade != kAsIs) gShaderGl.shadeModel(shade);
  DrawEnableArrays(mask, ds);
  return 0;
}

int Unbind(DrawState* ds, int32_t mask) {
  DrawDisableArrays(mask, ds);
  return 0;
}

bool IsNamed(const Res* program, const char* name) {
  return program && strcmp(program->name, name) == 0;
}

// Both outline programs share one pair of callbacks, so the resource name decides whether the
// skinning arrays are needed.
int32_t OutlineMask(const Res* program) {
  return IsNamed(program, kOutlineSkinned) ? DRAW_ARRAY_SKIN : 0;
}

// One 8-bit level: equal black and white levels give a step at the black level instead of a
// division by zero.
float InRangeInv(float black, float white) {
  constexpr float kLevel = 1.0f / 255;
  float range = white - black;
  // Black and white both at 0.2 give a range of 0, which is raised to 1/255, and the result is
  // 255. A white just below black keeps its sign and gives -255.
  if (range > -kLevel && range < kLevel) range = range < 0 ? -kLevel : kLevel;
  return 1 / range;
}

}  // namespace

void DrawEnableArrays(int32_t mask, DrawState* drawState) {
  SwitchArrays(mask, true);
  if (drawState) drawState->arrays |= mask;
}

// A mask of 0 means whatever the draw state has recorded, or all arrays when there is no draw
// state, as FixedPipeline uses it. A computed mask must therefore be tested for 0 before it comes
// here.
void DrawDisableArrays(int32_t mask, DrawState* drawState) {
  if (mask == 0) mask = drawState ? drawState->arrays : DRAW_ARRAY_ALL;
  SwitchArrays(mask, false);
  // Bits outside the mask stay: 0x1B without 0xB leaves 0x10.
  if (drawState) drawState->arrays &= ~mask;
}

float ShaderInRangeInv(float black, float white) { return InRangeInv(black, white); }

// ---- Bind ---------------------------------------------------------------------------------------

int ShaderBindPos(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, GL_FLAT, 0x1); }
// A skinned variant adds 0x18000 to the mask of its plain one: 0x1 becomes 0x18001, and 0xB
// becomes 0x1800B below.
int ShaderBindPosSk(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, GL_FLAT, 0x18001); }
// Smooth shading, because colours can now differ per vertex; the position-only programs draw in
// one colour, where flat shading does.
int ShaderBindPosCol(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, GL_SMOOTH, 0x3); }
int ShaderBindPosColSk(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, GL_SMOOTH, 0x18003); }
int ShaderBindTex(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, GL_SMOOTH, 0xB); }
// Takes the same arrays as ShaderBindTex, so the table pairs it with ShaderUnbindTex; the shade
// model stays as it was before.
int ShaderBindTexKeepShade(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, kAsIs, 0xB); }
int ShaderBindTexSk(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, GL_SMOOTH, 0x1800B); }
int ShaderBindLit(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, GL_SMOOTH, 0xF); }
int ShaderBindLitSk(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, GL_SMOOTH, 0x1800F); }
int ShaderBindLitExtra(Res*, Obj*, DrawState* ds, intptr_t) { return Bind(ds, GL_SMOOTH, 0x100F); }
int ShaderBindLitExtraSk(Res*, Obj*, DrawState* ds, intptr_t) {
  return Bind(ds, GL_SMOOTH, 0x1900F);
}

int ShaderBindTex2(Res*, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_SMOOTH, 0xB);
  // Joins the 0xB that Bind recorded, which makes 0x1B; ShaderUnbindTex2 takes off both parts.
  DrawEnableArrays(0x10, ds);
  return 0;
}

int ShaderBindTex2Sk(Res*, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_SMOOTH, 0x1800B);
  DrawEnableArrays(0x10, ds);
  return 0;
}

int ShaderBindWater(Res*, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_SMOOTH, 0x100F);
  // The uniform goes to ShaderCurrent, which ShaderUse sets before it calls the bind callback.
  ShaderSetUniformF("uTime", float(GameClockMs) / kTimeDivisor);
  return 0;
}

int ShaderBindColorCorrect(Res*, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_SMOOTH, 0xB);
  const ShaderInputs* in = ShaderGetInputs();
  gShaderGl.matrixMode(GL_MODELVIEW);
  gShaderGl.activeTexture(GL_TEXTURE0);
  gShaderGl.bindTexture(GL_TEXTURE_2D, in->mainColourTexture);
  gShaderGl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  ShaderSetUniformF("uInBlack", in->inBlack);
  ShaderSetUniformF("uInRangeInv", InRangeInv(in->inBlack, in->inWhite));
  return 0;
}

int ShaderBindOutline(Res* program, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_SMOOTH, 0x5);
  if (int32_t extra = OutlineMask(program)) DrawEnableArrays(extra, ds);
  return 0;
}

int ShaderBindGlow(Res*, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_SMOOTH, 0xB);
  gShaderGl.activeTexture(GL_TEXTURE0);
  gShaderGl.enable(GL_TEXTURE_2D);
  // The environment mode belongs to the active texture unit, so unit 0 is selected first.
  gShaderGl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return 0;
}

int ShaderBindGlowVertCol(Res*, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_SMOOTH, 0x3);
  gShaderGl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return 0;
}

// The bias matrix takes clip coordinates to texture coordinates of the screen. The matrix mode
// goes back to the model-view stack, which the draw routines push and pop.
int ShaderBindHeat(Res*, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_SMOOTH, 0xB);
  // The texture matrix is kept per unit: unit 1 must stay active until the bias is loaded.
  gShaderGl.activeTexture(GL_TEXTURE1);
  gShaderGl.bindTexture(GL_TEXTURE_2D, 0);
  gShaderGl.matrixMode(GL_TEXTURE);
  gShaderGl.loadMatrixf(kBias);
  gShaderGl.matrixMode(GL_MODELVIEW);
  gShaderGl.activeTexture(GL_TEXTURE0);
  return 0;
}

int ShaderBindPosShadow(Res*, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_FLAT, 0x1);
  ShaderSetUniformF("uShadIntensity", ShaderGetInputs()->shadowIntensity);
  return 0;
}

int ShaderBindPosSkShadow(Res*, Obj*, DrawState* ds, intptr_t) {
  Bind(ds, GL_FLAT, 0x18001);
  ShaderSetUniformF("uShadIntensity", ShaderGetInputs()->shadowIntensity);
  return 0;
}

// ---- Unbind -------------------------------------------------------------------------------------

int ShaderUnbindPos(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0x1); }
int ShaderUnbindPosSk(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0x18001); }
int ShaderUnbindPosCol(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0x3); }
int ShaderUnbindPosColSk(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0x18003); }
int ShaderUnbindTex(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0xB); }
int ShaderUnbindTexSk(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0x1800B); }
int ShaderUnbindLit(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0xF); }
int ShaderUnbindLitSk(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0x1800F); }
int ShaderUnbindLitExtra(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0x100F); }
int ShaderUnbindLitExtraSk(Res*, Obj*, DrawState* ds, intptr_t) { return Unbind(ds, 0x1900F); }

int ShaderUnbindTex2(Res*, Obj*, DrawState* ds, intptr_t) {
  Unbind(ds, 0xB);
  return Unbind(ds, 0x10);
}

int ShaderUnbindTex2Sk(Res*, Obj*, DrawState* ds, intptr_t) {
  Unbind(ds, 0x1800B);
  return Unbind(ds, 0x10);
}

// Leaves the main depth texture on unit 7, set up for depth comparison: a lookup passes where the
// reference is at or below the stored depth, and the result fills all four channels. Unit 0 is
// active again afterwards.
int ShaderUnbindColorCorrect(Res*, Obj*, DrawState* ds, intptr_t) {
  gShaderGl.activeTexture(GL_TEXTURE7);
  gShaderGl.bindTexture(GL_TEXTURE_2D, ShaderGetInputs()->mainDepthTexture);
  gShaderGl.texParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
  gShaderGl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  gShaderGl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  gShaderGl.activeTexture(GL_TEXTURE0);
  gShaderGl.matrixMode(GL_MODELVIEW);
  return Unbind(ds, 0xB);
}

int ShaderUnbindOutline(Res* program, Obj*, DrawState* ds, intptr_t) {
  Unbind(ds, 0x5);
  // The test matters: a mask of 0 would make DrawDisableArrays switch off everything still
  // recorded.
  if (int32_t extra = OutlineMask(program)) Unbind(ds, extra);
  return 0;
}

int ShaderUnbindGlow(Res*, Obj*, DrawState* ds, intptr_t) {
  gShaderGl.clientActiveTexture(GL_TEXTURE0);
  gShaderGl.activeTexture(GL_TEXTURE0);
  return Unbind(ds, 0xB);
}

int ShaderUnbindGlowVertCol(Res*, Obj*, DrawState* ds, intptr_t) {
  gShaderGl.clientActiveTexture(GL_TEXTURE0);
  gShaderGl.activeTexture(GL_TEXTURE0);
  return Unbind(ds, 0x3);
}

int ShaderUnbindHeat(Res*, Obj*, DrawState* ds, intptr_t) {
  Unbind(ds, 0xB);
  gShaderGl.activeTexture(GL_TEXTURE1);
  gShaderGl.matrixMode(GL_TEXTURE);
  // Without the identity, later draws that use the texture matrix of unit 1 would still get the
  // bias.
  gShaderGl.loadIdentity();
  gShaderGl.matrixMode(GL_MODELVIEW);
  gShaderGl.activeTexture(GL_TEXTURE0);
  return 0;
}
