// Shader records: a compiled shader (the payload of a "shader" resource, type 21) and a linked
// program (the payload of a "shaderprogram" resource, type 22, whose child list holds its uniform
// caches); the current program, and the vertex arrays the programs' state callbacks enable. The
// release of the records deletes their GL names.
#pragma once
#include <cstdint>

#include "objects/res.h"

struct Obj;
struct DrawState;

// Program callbacks, the draw routines included: (program record, object or bind argument, draw
// state or null, pass argument). The result is ignored by every caller.
typedef int (*ShaderCallback)(Res* program, Obj* obj, DrawState* state, intptr_t extra);

enum : uint8_t { SHADER_VERTEX = 0, SHADER_FRAGMENT = 1 };
enum { SHADER_PATH_SIZE = 64, SHADER_TEXT_SIZE = 64, SHADER_LIGHT_SLOTS = 8 };

struct ShaderSource {
  uint8_t kind;                  // SHADER_VERTEX, SHADER_FRAGMENT
  char path[SHADER_PATH_SIZE];   // the source file's full path
  uint32_t glShader;             // 0: none
};

struct ShaderProgram {
  char description[SHADER_TEXT_SIZE];
  char companion[SHADER_TEXT_SIZE];
  uint32_t glProgram;  // 0: the fixed-function pipeline
  uint8_t sortKey;     // render-list order of programs, compared unsigned
  ShaderCallback bind, unbind, setUniforms, draw, afterDraw;
  int8_t lightSlots[SHADER_LIGHT_SLOTS];  // -1 any, 0 none, 2 directional, 3 point, 4 spot
};

// The payload of a "shaderprogram" record, or null for anything else.
inline ShaderProgram* ShaderPayload(Res* program) {
  return (program && program->lnk.type == N2_RES && program->lnk.sub == RES_SHADERPROGRAM)
             ? static_cast<ShaderProgram*>(program->data)
             : nullptr;
}

// ---- The current program ------------------------------------------------------------------------

// Unbinds the current program (its unbind callback), makes program current (null: the fixed
// pipeline with every client array disabled; a record that is no program: the fixed pipeline too)
// and runs its bind callback; forgets the draw state's light group.
void ShaderUse(Res* program, Obj* bindArg, DrawState* drawState, intptr_t extra);
// glUseProgram(0) alone: the current program stays.
void ShaderUseNone();
Res* ShaderCurrent();
// Forgets the current program without calling GL (a new context, or the tree being released).
void ShaderResetCurrent();

// ---- Vertex arrays ------------------------------------------------------------------------------

enum : int32_t {
  DRAW_ARRAY_VERTEX = 0x1,
  DRAW_ARRAY_COLOUR = 0x2,
  DRAW_ARRAY_NORMAL = 0x4,
  DRAW_ARRAY_TEXCOORD0 = 0x8,     // texture unit n: DRAW_ARRAY_TEXCOORD0 << n, n 0..7
  DRAW_ARRAY_ATTRIB0 = 0x800,     // generic attribute n: DRAW_ARRAY_ATTRIB0 << n, n 0..7
  DRAW_ARRAY_ALL = 0x7FFFF,
};

void DrawEnableArrays(int32_t mask, DrawState* drawState);
// mask 0: the draw state's enabled mask, or every array without a draw state.
void DrawDisableArrays(int32_t mask, DrawState* drawState);
