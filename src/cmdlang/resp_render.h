// Render-state words of the command language and the display-flag words of option texts.
#pragma once
#include <cstdint>

#include "cmdlang/resp.h"

enum { RESP_SHADER_NAME_MAX = 127 };

int respFog(RespCtx* ctx, Res* source);         // "fog": (start end density r g b), or "?"
int respMip(RespCtx* ctx, Res* source);         // "mip": two values, or "?"
int respLoadShader(RespCtx* ctx, Res* source);  // "loadshader(name)"
int respOp(RespCtx* ctx, Res* source);          // "op(...)": read and skipped
void respGetMip(float* out);                    // the two values "mip" stored
void respRenderWordsInstall();

// Loads a shader program by name through the renderer and, when the "3da" marker exists, shows
// it as a shader object right after the marker. 1 without a name; the load's negative result;
// the shader object's allocation result; else the load's result with *out the program record.
int ShaderLoad(Res** out, const char* name);

// The display-flag word of the ".dc(" groups of an option text (several groups add up).
uint32_t ParseDcFlags(const char* text);
// The same with a word table (entry 0 a placeholder, null-ended) and its bits.
uint32_t ParseDcFlagsTable(const char* text, const char* const* names, const uint32_t* values);
// The display-flag words and their bits (the option words of ".dc(").
const char* const* respDispWordTable();
const uint32_t* respDispBitTable();
