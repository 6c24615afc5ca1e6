// Shader programs: the table of the 37 named GLSL programs and what the engine does around each,
// the prelude of render options put in front of every source, the loading of programs from their
// description files in "/q7/ordwyndata/eshaders", the current program, uniforms set by name
// through a per-program cache, the program-table callbacks, and the vertex-array mask that the
// bind and unbind callbacks keep in the draw state.
//
// Compiled shaders are resource records of type 21 ("shader", payload ShaderSource), linked
// programs records of type 22 ("shaderprogram", payload ShaderProgram) whose child list holds one
// cache record (type 30 "udata", payload ShaderUniformCache) per uniform name set. The release of
// the records deletes their GL objects.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/result.h"

struct Obj;
struct Res;
struct DrawState;

// ---- Records ------------------------------------------------------------------------------------

// Program callbacks, the draw routines included: (program record, object or bind argument, draw
// state or null, pass argument). The result is ignored by every caller.
typedef int (*ShaderCallback)(Res* program, Obj* obj, DrawState* state, intptr_t extra);

enum : uint8_t { SHADER_VERTEX = 0, SHADER_FRAGMENT = 1 };
enum {
  SHADER_TEXT_SIZE = 64,      // names and descriptions
  SHADER_LIGHT_SLOTS = 8,
  SHADER_FILE_NAME_SIZE = 128,  // a "VertShader:" or "FragShader:" value: 127 characters
  // A source's full path: the folder, '/', and a whole file name, never cut.
  SHADER_PATH_SIZE = 24 + SHADER_FILE_NAME_SIZE,
  SHADER_PRELUDE_SIZE = 2200,
  SHADER_PRELUDE_LENGTH = 593,  // with the compiled-in render options
  SHADER_RENDER_OPTIONS = 22,
  SHADER_PROGRAMS = 37,
  SHADER_PROGRAM_SOURCES = 8,   // sources a program keeps track of (a description names 1 to 3)
  SHADER_LINE_MAX = 255,        // description lines are cut to this
  SHADER_WORD_SIZE = 64,        // words inside a value
  SHADER_SORT_KEY_DEFAULT = 128,
};

constexpr char kShaderFolder[] = "/q7/ordwyndata/eshaders";
constexpr char kShaderGroup[] = "shaders";
constexpr char kShaderProgramGroup[] = "shaderprograms";
constexpr char kShaderDefaultCompanion[] = "shaderS";

struct ShaderSource {
  uint8_t kind;                  // SHADER_VERTEX, SHADER_FRAGMENT
  char path[SHADER_PATH_SIZE];   // the source file's full path, terminated
  uint32_t glShader;             // 0: none (or given back once every program using it linked)
  int32_t users;                 // programs it is attached to whose link is still pending
};

// A "UniformData:" line, kept from the load until the program is linked.
struct ShaderInitialUniform {
  char name[SHADER_WORD_SIZE];
  uint8_t isFloat;  // 1: f, 0: i
  int32_t i;
  float f;
};

struct ShaderProgram {
  char description[SHADER_TEXT_SIZE];
  char companion[SHADER_TEXT_SIZE];
  uint32_t glProgram;  // 0: the fixed-function pipeline
  uint8_t sortKey;     // render-list order of programs, compared unsigned
  ShaderCallback bind, unbind, setUniforms, draw, afterDraw;
  int8_t lightSlots[SHADER_LIGHT_SLOTS];  // -1 any, 0 none, 2 directional, 3 point, 4 spot
  // Sources attached and attributes bound, the link left to the first use: linking holds the
  // driver's memory for the program from then on, and most programs are never used.
  uint8_t linkPending;
  char loadName[SHADER_TEXT_SIZE];  // the description file's name, for the failure's line
  int32_t initialCount;
  ShaderInitialUniform* initial;  // MemAlloc'd, freed once linked or released
  // The shader records attached while the link is pending: the link detaches them, and one no
  // pending program uses any more is deleted (the driver keeps a compiled copy of every shader
  // object, 0.1 to 0.3 MB each, apart from the linked program's own).
  Res* sources[SHADER_PROGRAM_SOURCES];
  int32_t sourceCount;
};

struct RenderOption {
  char name[64];
  int32_t value;
};

struct ShaderProgramDef {
  char name[SHADER_TEXT_SIZE];       // matched exactly
  char companion[SHADER_TEXT_SIZE];
  uint32_t sortKey;                  // 0..255
  ShaderCallback bind, unbind, setUniforms, draw, afterDraw;
  const int8_t* lightSlots;          // 8 entries, or null: every slot takes any kind
};

struct ShaderLoadSlot {
  char name[32];
  char description[SHADER_TEXT_SIZE];
  int32_t load;   // 1: from its description file; 0: a program record without a file
  Res* program;   // the loaded record, or null
};

// ---- Results ------------------------------------------------------------------------------------

// Of ShaderLoadProgram (with Q7_ERR_OPEN, Q7_ERR_READ, Q7_ERR_NO_MEMORY and the allocator's).
enum ShaderLoadResult : int {
  SHADER_ERR_NO_NAME = -9288,  // no "Name:" line
  // A source that does not compile, a missing shader record, a VertData or UniformData line
  // lacking a word, a uniform type neither int nor float, or a failed link.
  SHADER_ERR_BUILD = -9596,
  // A "VertShader:" or "FragShader:" name, or a program name, that would leave the shader folder
  // (absolute, "..", or a separator in a program name): refused as a file that cannot be opened.
  SHADER_ERR_BAD_NAME = Q7_ERR_OPEN,
};
// Of ShaderCompile.
enum ShaderCompileResult : int {
  SHADER_COMPILE_NO_OUT = -1,
  SHADER_COMPILE_NO_OBJECT = -2,
  SHADER_COMPILE_FAILED = -3,
};
// Of ShaderSetUniform; also ShaderGetProgramHandle's -1 and the kernel setters' -1.
enum ShaderUniformResult : int {
  SHADER_ERR_NO_PROGRAM = -1,  // none current, not a program record, or no request
  SHADER_ERR_NO_UNIFORM = -2,  // the program has no uniform of that name
  SHADER_ERR_TYPE = -3,        // a type outside 1..9
  SHADER_ERR_KERNEL = -1,      // a kernel of more than SHADER_KERNEL_MAX taps
};

// ---- Tables -------------------------------------------------------------------------------------

const ShaderProgramDef* ShaderProgramDefs();  // SHADER_PROGRAMS rows
ShaderLoadSlot* ShaderLoadSlots();          // SHADER_PROGRAMS rows, same order
// The load-list row's program record (the passes take their programs from here), or null.
Res* ShaderSlotProgram(int row);
enum ShaderRow : int {
  SHADER_ROW_S = 0, SHADER_ROW_S_SK = 1, SHADER_ROW_C = 2, SHADER_ROW_C_SK = 3,
  SHADER_ROW_0 = 4, SHADER_ROW_1 = 6, SHADER_ROW_2 = 8, SHADER_ROW_3 = 10,
  SHADER_ROW_100 = 18, SHADER_ROW_101 = 20, SHADER_ROW_102 = 21, SHADER_ROW_103 = 22,
  SHADER_ROW_103B = 23, SHADER_ROW_104 = 24, SHADER_ROW_105 = 25, SHADER_ROW_106 = 26,
  SHADER_ROW_107 = 28, SHADER_ROW_108 = 29, SHADER_ROW_108B = 30, SHADER_ROW_109 = 31,
};
extern const int8_t kShaderStandardSlots[SHADER_LIGHT_SLOTS];  // {2, 2, 3, 3, 3, 3, 4, 4}
extern const int8_t kShaderUnlitSlots[SHADER_LIGHT_SLOTS];     // all 0

// The definition row whose name equals name exactly, or null (also for null).
const ShaderProgramDef* ShaderFindProgramDef(const char* name);

// ---- Prelude ------------------------------------------------------------------------------------

const char* ShaderPrelude();
// Empties and rebuilds the prelude: "#define %s %d\n" per render option in table order. The length
// of the last line formatted.
int ShaderBuildPrelude();

// ---- Loading ------------------------------------------------------------------------------------

// Builds the prelude when empty, makes the groups "shaders" and "shaderprograms" and loads every
// row of the load list. 0, or the negative result of a group's creation.
int ShaderInitAll();
// The rows load through the command language's ShaderLoad (cmdlang/resp_render.h), which also
// shows each program as a shader object after the "3da" marker.
// Loads and compiles the program of the description file "<name>.shader"; the link and the initial
// uniforms wait for the program's first use (ShaderLinkProgram). 0 with *out (when given) the new
// program record, or a negative code; a failure is logged as
// "Failed to load shader: %s (ec=%d, shdr=%d, prgm=%d)".
int ShaderLoadProgram(Res** out, const char* name);
// Links a program whose link is pending and sets its initial uniforms; the current GL program is
// given back. 0 (also when nothing was pending) or SHADER_ERR_BUILD, logged as a load failure is:
// the record then stays, as a fixed-pipeline program.
int ShaderLinkProgram(Res* program);
// The same for a program (or null) that may be linked already: 1 when it was linked now (or its
// link failed now), 0 when there was nothing to link. Lets a caller link one program a frame.
int ShaderLinkIfPending(Res* program);
// A program record named name around a GL program object (0: none), filled from the definition
// row of that name. 0 or the allocator's negative code.
int ShaderAddProgram(Res** out, const char* name, const char* description, uint32_t glProgram);
// One GL shader (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) from the prelude followed by source.
// 0 with *out; SHADER_COMPILE_*.
int ShaderCompile(uint32_t* out, const char* source, uint32_t shaderType);
// The shader record of that kind and full path, or null.
Res* ShaderFindSource(int kind, const char* path);
// The glProgram of the program record of that name (linked first), or -1 when none or it has no
// payload.
int ShaderGetProgramHandle(const char* name);
int ShaderGetUniformLocation(uint32_t program, const char* name);
int ShaderGetAttribLocation(uint32_t program, const char* name);
void ShaderUseProgramObject(uint32_t handle);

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
// A program record being released: no longer current, remembered by no callback cache, and gone
// from the load list.
void ShaderForgetProgram(Res* program);
inline ShaderProgram* ShaderPayload(Res* program);

// ---- Uniforms -----------------------------------------------------------------------------------

enum ShaderUniformType : int32_t {
  SHADER_INT = 1, SHADER_FLOAT = 2, SHADER_VEC2 = 3, SHADER_VEC3 = 4, SHADER_VEC4 = 5,
  SHADER_MAT3 = 6, SHADER_MAT3X4 = 7, SHADER_MAT4X3 = 8, SHADER_MAT4 = 9,
};
enum { SHADER_UNIFORM_NAME_SIZE = 32, SHADER_KERNEL_MAX = 64 };

// A request: for a single int or float (count 1) value holds the value itself (the int, or the
// float's bits); otherwise it holds the address of count elements. Pointer-sized.
struct ShaderUniform {
  char name[SHADER_UNIFORM_NAME_SIZE];
  int32_t type;   // ShaderUniformType
  int32_t count;
  intptr_t value;
};
static_assert(sizeof(ShaderUniform::value) == sizeof(void*), "a uniform word holds an address");
// A program's cache record for one uniform name: its location and the request it was made with;
// only value changes afterwards.
struct ShaderUniformCache {
  int32_t location;
  ShaderUniform request;
};

inline intptr_t ShaderFloatWord(float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof(bits));
  return intptr_t(bits);
}
inline float ShaderWordFloat(intptr_t w) {
  uint32_t bits = uint32_t(w);
  float f;
  memcpy(&f, &bits, sizeof(f));
  return f;
}

// Sets a uniform of the current program. 0 (also when an unchanged single int or float is
// skipped), or SHADER_ERR_* / the allocator's code.
int ShaderSetUniform(const ShaderUniform* request);
void ShaderSetUniformF(const char* name, float value);
void ShaderSetUniformI(const char* name, int value);
// "uColor" (four floats) then "uExtrude". 0.
int ShaderSetExtrudeColor(float extrude, const float* colour);
// "uOffsets" and "uCount" of a width x height kernel over a texture of that size; -1 above 64 taps.
int ShaderSetKernelOffsets(int width, int height, float texWidth, float texHeight);
int ShaderSetKernelOffsets2(int width, int height, float texWidth, float texHeight);
// "uKernel": the normalised Gaussian weights of a width x height kernel; -1 above 64 taps.
int ShaderSetGaussKernel(int width, int height, float sigma);
// The kernel of a blur pass that runs inside another one's taps: "uInnerOffsets", "uInnerKernel"
// and "uInnerCount" (0 turns it off); -1 above 64 taps.
int ShaderSetInnerKernel(int width, int height, float texWidth, float texHeight, float sigma);
// A vec4 uniform of the current program from four floats.
void ShaderSetUniform4F(const char* name, const float* values);
// The kernel arrays the setters send, for inspection: n pairs / n weights.
void ShaderKernelOffsets(int width, int height, float texWidth, float texHeight, float* pairs);
void ShaderGaussWeights(int width, int height, float sigma, float* weights);

// Without cache; a negative location does nothing, other component counts do nothing.
void ShaderUniformFvAt(int location, const float* data, int components, int count);
void ShaderUniformIvAt(int location, const int* data, int components, int count);
void ShaderUniformIAt(int location, const int* ints, int components);
void ShaderUniformFAt(int location, const float* floats, int components);
void ShaderUniformMat4At(int location, const float* data, int count);
// By program and name, without cache; a missing uniform is skipped.
void ShaderProgramUniformMat4(const char* name, uint32_t program, const float* data, int count);
void ShaderProgramUniformFv(const char* name, uint32_t program, const float* data, int components,
                            int count);
void ShaderProgramUniformIv(const char* name, uint32_t program, const int* data, int components,
                            int count);
void ShaderProgramUniformI(const char* name, uint32_t program, const int* ints, int components);
void ShaderProgramUniformF(const char* name, uint32_t program, const float* floats, int components);

// ---- Inputs of the callbacks --------------------------------------------------------------------

// Written by the renderer's frame and light set-up and by the post effects; read by the callbacks.
struct ShaderInputs {
  float shadowIntensity;     // "uShadIntensity" of shadow-receiving objects; 0.5
  float glowThresholdScale;  // 0.75
  float glowRampScale;       // 0.25
  float inBlack, inWhite;    // input levels of the colour correction; 0, 1
  uint32_t mainColourTexture, mainDepthTexture;  // MainRT's textures; 0 while it is not made
};
ShaderInputs* ShaderGetInputs();
// The callbacks' caches and the inputs back to their first values.
void ShaderResetCaches();

// Display-object inputs (ObjDisp::dispFlags) the callbacks read.
enum : uint32_t {
  SHADER_DISP_NO_SHADOW_RECEIVE = 0x200,  // noshadrecv
  SHADER_DISP_OWN_LIGHTS = 0x8000,        // the object carries lights of its own
};

// Program-table callbacks.
int ShaderUniformShadow(Res* program, Obj* obj, DrawState* ds, intptr_t extra);
int ShaderUniformLights(Res* program, Obj* obj, DrawState* ds, intptr_t extra);
int ShaderUniformGlow(Res* program, Obj* obj, DrawState* ds, intptr_t extra);
int ShaderAfterDrawLights(Res* program, Obj* obj, DrawState* ds, intptr_t extra);
int ShaderSetLightCounts(Res* program, Obj* obj, DrawState* ds, intptr_t extra);
int ShaderUniformLightsOnly(Res* program, Obj* obj, DrawState* ds, intptr_t extra);
int ShaderUniformCountsShadow(Res* program, Obj* obj, DrawState* ds, intptr_t extra);
int ShaderUniformShadowOn(Res* program, Obj* obj, DrawState* ds, intptr_t extra);
int ShaderUniformCountsShadowOn(Res* program, Obj* obj, DrawState* ds, intptr_t extra);

// ---- Vertex arrays and the bind and unbind callbacks --------------------------------------------

enum : int32_t {
  DRAW_ARRAY_VERTEX = 0x1,
  DRAW_ARRAY_COLOUR = 0x2,
  DRAW_ARRAY_NORMAL = 0x4,
  DRAW_ARRAY_TEXCOORD0 = 0x8,     // texture unit n: DRAW_ARRAY_TEXCOORD0 << n, n 0..7
  DRAW_ARRAY_ATTRIB0 = 0x800,     // generic attribute n: DRAW_ARRAY_ATTRIB0 << n, n 0..7
  DRAW_ARRAY_ALL = 0x7FFFF,
  DRAW_ARRAY_SKIN = 0x18000,      // generic attributes 4 and 5
  DRAW_ARRAY_EXTRA = 0x1000,      // generic attribute 1
};
// The generic attribute indices the programs bind their inputs to.
enum { SHADER_ATTRIB_EXTRA = 1, SHADER_ATTRIB_JOINTS = 4, SHADER_ATTRIB_WEIGHTS = 5 };

void DrawEnableArrays(int32_t mask, DrawState* drawState);
// mask 0: the draw state's enabled mask, or every array without a draw state.
void DrawDisableArrays(int32_t mask, DrawState* drawState);

// "uInRangeInv" of the colour correction: 1 / (white - black), the range kept at least one 8-bit
// level wide.
float ShaderInRangeInv(float black, float white);

int ShaderBindPos(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindPosSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindPosCol(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindPosColSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindTex(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindTexKeepShade(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindTexSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindTex2(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindTex2Sk(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindLit(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindLitSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindLitExtra(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindLitExtraSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindWater(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindColorCorrect(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindOutline(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindGlow(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindGlowVertCol(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindHeat(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindPosShadow(Res*, Obj*, DrawState*, intptr_t);
int ShaderBindPosSkShadow(Res*, Obj*, DrawState*, intptr_t);

int ShaderUnbindPos(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindPosSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindPosCol(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindPosColSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindTex(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindTexSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindTex2(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindTex2Sk(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindLit(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindLitSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindLitExtra(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindLitExtraSk(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindColorCorrect(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindOutline(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindGlow(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindGlowVertCol(Res*, Obj*, DrawState*, intptr_t);
int ShaderUnbindHeat(Res*, Obj*, DrawState*, intptr_t);

// ---- Mesh draw routines -------------------------------------------------------------------------

int DrawMeshShaderS(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShaderSSk(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShaderC(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShaderCSk(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShader0(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShader0Sk(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShader2(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShader2Sk(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShader3(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShader3Sk(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShader5(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShader5Sk(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshShader100(Res*, Obj*, DrawState*, intptr_t);
int DrawMeshTexturedArrays(Res*, Obj*, DrawState*, intptr_t);

// ---- Inline -------------------------------------------------------------------------------------

#include "objects/res.h"
inline ShaderProgram* ShaderPayload(Res* program) {
  return (program && program->lnk.type == N2_RES && program->lnk.sub == RES_SHADERPROGRAM)
             ? static_cast<ShaderProgram*>(program->data)
             : nullptr;
}
