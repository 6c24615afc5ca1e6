// Shader records: a compiled shader (the payload of a "shader" resource, type 21) and a linked
// program (the payload of a "shaderprogram" resource, type 22, whose child list holds its uniform
// caches); making a program current, and the vertex arrays its state callbacks enable.
#pragma once
#include <cstdint>

#include "objects/res.h"

struct Obj;
struct DrawState;
struct ShaderProgram;

// The callbacks of a program: (program, object or bind argument, draw state, pass argument).
typedef int (*ShaderCallback)(ShaderProgram* program, Obj* obj, DrawState* state, intptr_t extra);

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
  uint8_t sortKey;
  ShaderCallback bind, unbind, setUniforms, draw, afterDraw;
  int8_t lightSlots[SHADER_LIGHT_SLOTS];  // -1 any, 0 none, 2 directional, 3 point, 4 spot
};

// The payload of a "shaderprogram" record, or null for anything else.
inline ShaderProgram* ShaderProgramOf(Res* program) {
  if (!program || program->lnk.type != N2_RES || program->lnk.sub != RES_SHADERPROGRAM) return nullptr;
  return static_cast<ShaderProgram*>(program->data);
}

// Makes a program record current (null: the fixed-function pipeline and every client array
// off), running the unbind callback of the one it replaces and its own bind callback; the draw
// state's light group becomes -1. The current program is VidState::currentProgram.
void ShaderUse(Res* program, intptr_t bindArg, DrawState* ds, intptr_t extra);
// glUseProgram(0) and nothing else: the current program stays.
void ShaderUseNone();

// Vertex arrays by mask: 0x1 positions, 0x2 colours, 0x4 normals, 0x8 << n texture coordinates
// of unit n, 0x800 << n generic attribute n. The draw state (when given) keeps what is enabled;
// DrawDisableArrays with mask 0 disables what it records, or everything without a draw state.
void DrawEnableArrays(int32_t mask, DrawState* ds);
void DrawDisableArrays(int32_t mask, DrawState* ds);
