// The current program: the one ShaderUse made current, unbound and bound through its callbacks.
#include "render/draw_state.h"
#include "render/shader.h"
#include "render/shader_gl.h"

namespace {

Res* gCurrent;

// Selecting the fixed pipeline disables every client array; the draw state's mask is cleared with
// them, so that it never names an array GL no longer has enabled.
void FixedPipeline(DrawState* drawState) {
  gShaderGl.useProgram(0);
  DrawDisableArrays(0, nullptr);
  if (drawState) drawState->arrays = 0;
}

}  // namespace

Res* ShaderCurrent() { return gCurrent; }
void ShaderResetCurrent() { gCurrent = nullptr; }

void ShaderUse(Res* program, Obj* bindArg, DrawState* drawState, intptr_t extra) {
  if (ShaderProgram* cur = ShaderPayload(gCurrent); cur && cur->unbind)
    cur->unbind(gCurrent, nullptr, drawState, extra);
  if (program) {
    ShaderProgram* p = ShaderPayload(program);
    if (p && p->linkPending) ShaderLinkProgram(program);
    if (p) gShaderGl.useProgram(p->glProgram);
    else FixedPipeline(drawState);
    gCurrent = program;
    if (p && p->bind) p->bind(program, bindArg, drawState, extra);
  } else {
    FixedPipeline(drawState);
    gCurrent = nullptr;
  }
  if (drawState) drawState->lightGroup = -1;
}

void ShaderUseNone() { gShaderGl.useProgram(0); }
