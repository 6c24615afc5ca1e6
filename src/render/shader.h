// Shader records: a compiled shader (the payload of a "shader" resource, type 21) and a linked
// program (the payload of a "shaderprogram" resource, type 22, whose child list holds its uniform
// caches). Only their GL names are read here: the release of the records deletes them.
#pragma once
#include <cstdint>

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
