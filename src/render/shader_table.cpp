// The compiled-in tables of the shader programs: the render options of the prelude, the program
// definitions (callbacks, draw routine, sort key, light slots per program name) and the load list.
#include <cstring>

#include "core/text.h"
#include "render/shader.h"

// Holds the fixed tables that describe the shader programs and turns the render options into the
// text of #define lines. kDefs and gSlots list the programs in the same order, so one row index
// means the same program in both; the definitions are read-only, while the load list is handed out
// writable and keeps the loaded program of its row. ShaderFindProgramDef goes from a name to its
// definition, ShaderSlotProgram from a row to its program. ShaderBuildPrelude has to run before
// ShaderPrelude returns any text, since the buffer starts empty.
const int8_t kShaderStandardSlots[SHADER_LIGHT_SLOTS] = {2, 2, 3, 3, 3, 3, 4, 4};
// As long as the standard table, so an unlit program can be indexed like a lit one. The shaderS
// and shaderC rows of kDefs carry a null pointer instead, which a reader must test for.
const int8_t kShaderUnlitSlots[SHADER_LIGHT_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// The order here is the order of the lines in the prelude. An option of 0 is still written, as in
// "#define USE_BLOOM 0", so shader text has to test it with #if; #ifdef would take it as on.
const RenderOption kOptions[SHADER_RENDER_OPTIONS] = {
    {"USE_NOISE_FILTER", 0},     {"USE_BLOOM", 0},
    {"USE_GLOW", 0},             {"USE_BLURD_IMAGE", 0},
    {"USE_ODR_OUTLINES", 0},     {"USE_COLOR_CORRECTION", 0},
    {"USE_MOTION_BLUR", 0},      {"USE_NOISE_TEX", 0},
    {"NOISE_TEX_WIDTH", 256},    {"NOISE_TEX_HEIGHT", 128},
    {"USE_SHADMAPS", 0},         {"NUM_SHADMAP_SPLITS", 2},
    {"NUM_SHADMAP_TEXTURES", 2}, {"SHADMAP_TEX_RES", 2048},
    {"SHADMAP_WIDTH", 2048},     {"SHADMAP_HEIGHT", 2048},
    {"SHADMAP_SPLIT_LAMBDA", 0}, {"SHADMAP_STABLE_CAM", 0},
    {"SHADMAP_HW_PCF", 1},       {"SHADMAP_PCF_X", 8},
    {"BLOOM_BEFORE_PARTICLES", 1}, {"GLOW_BEFORE_BLUR", 1},
};

// In kDefs this comes together with ShaderUniformLights and ShaderAfterDrawLights; a new lit
// program needs all three.
const int8_t* const STD = kShaderStandardSlots;
const int8_t* const UNLIT = kShaderUnlitSlots;

// name, companion, sort key, bind, unbind, uniforms, draw, after draw, light slots.
const ShaderProgramDef kDefs[SHADER_PROGRAMS] = {
    {"shaderS", "shaderS", 128, ShaderBindPos, ShaderUnbindPos, nullptr, DrawMeshShaderS, nullptr, nullptr},
    {"shaderS_sk", "shaderS_sk", 127, ShaderBindPosSk, ShaderUnbindPosSk, nullptr, DrawMeshShaderSSk, nullptr, nullptr},
    {"shaderC", "shaderS", 128, ShaderBindPosCol, ShaderUnbindPosCol, nullptr, DrawMeshShaderC, nullptr, nullptr},
    {"shaderC_sk", "shaderS_sk", 127, ShaderBindPosColSk, ShaderUnbindPosColSk, nullptr, DrawMeshShaderCSk, nullptr, nullptr},
    {"shader0", "shaderS", 128, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader0_sk", "shaderS_sk", 128, ShaderBindTexSk, ShaderUnbindTexSk, nullptr, DrawMeshShader0Sk, nullptr, UNLIT},
    {"shader1", "shaderS", 128, ShaderBindTex, ShaderUnbindTex, ShaderUniformShadow, DrawMeshShader0, nullptr, UNLIT},
    {"shader1_sk", "shaderS_sk", 128, ShaderBindTexSk, ShaderUnbindTexSk, ShaderUniformShadow, DrawMeshShader0Sk, nullptr, UNLIT},
    {"shader2", "shaderS", 255, ShaderBindTex2, ShaderUnbindTex2, ShaderUniformShadow, DrawMeshShader2, nullptr, UNLIT},
    {"shader2_sk", "shaderS", 255, ShaderBindTex2Sk, ShaderUnbindTex2Sk, ShaderUniformShadow, DrawMeshShader2Sk, nullptr, UNLIT},
    {"shader3", "shaderS", 128, ShaderBindLit, ShaderUnbindLit, ShaderUniformLights, DrawMeshShader3, ShaderAfterDrawLights, STD},
    {"shader3_sk", "shaderS_sk", 127, ShaderBindLitSk, ShaderUnbindLitSk, ShaderUniformLights, DrawMeshShader3Sk, ShaderAfterDrawLights, STD},
    {"shader4", "shaderS", 128, ShaderBindLit, ShaderUnbindLit, ShaderUniformLights, DrawMeshShader3, ShaderAfterDrawLights, STD},
    {"shader4_sk", "shaderS_sk", 126, ShaderBindLitSk, ShaderUnbindLitSk, ShaderUniformLights, DrawMeshShader3Sk, ShaderAfterDrawLights, STD},
    {"shader5", "shaderS", 128, ShaderBindLitExtra, ShaderUnbindLitExtra, ShaderUniformLights, DrawMeshShader5, ShaderAfterDrawLights, STD},
    {"shader5_sk", "shaderS_sk", 125, ShaderBindLitExtraSk, ShaderUnbindLitExtraSk, ShaderUniformLights, DrawMeshShader5Sk, ShaderAfterDrawLights, STD},
    {"shader6", "shaderS", 128, ShaderBindLitExtra, ShaderUnbindLitExtra, ShaderUniformLights, DrawMeshShader5, ShaderAfterDrawLights, STD},
    {"shader6_sk", "shaderS_sk", 124, ShaderBindLitExtraSk, ShaderUnbindLitExtraSk, ShaderUniformLights, DrawMeshShader5Sk, ShaderAfterDrawLights, STD},
    {"shader100", "shaderS", 128, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader100, nullptr, UNLIT},
    {"shader100b", "shaderS", 128, ShaderBindTexKeepShade, ShaderUnbindTex, nullptr, DrawMeshShader100, nullptr, UNLIT},
    {"shader101", "shaderS", 254, ShaderBindWater, ShaderUnbindLitExtra, ShaderUniformLights, DrawMeshShader5, ShaderAfterDrawLights, STD},
    {"shader102", "shaderS", 254, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader103", "shaderS", 254, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader103b", "shaderS", 254, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader104", "shaderS", 254, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader105", "shaderS", 254, ShaderBindColorCorrect, ShaderUnbindColorCorrect, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader106", "shaderS", 254, ShaderBindOutline, ShaderUnbindOutline, nullptr, DrawMeshShader3, nullptr, UNLIT},
    {"shader106_sk", "shaderS_sk", 254, ShaderBindOutline, ShaderUnbindOutline, nullptr, DrawMeshShader3Sk, nullptr, UNLIT},
    {"shader107", "shaderS", 254, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader108", "shaderS", 132, ShaderBindGlow, ShaderUnbindGlow, ShaderUniformGlow, DrawMeshShader0, nullptr, UNLIT},
    {"shader108b", "shaderS", 132, ShaderBindGlowVertCol, ShaderUnbindGlowVertCol, nullptr, DrawMeshShaderC, nullptr, UNLIT},
    {"shader109", "shaderS", 128, ShaderBindHeat, ShaderUnbindHeat, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader110", "shaderS", 128, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader100, nullptr, UNLIT},
    {"shader111", "shaderS", 128, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader200", "shaderS", 254, ShaderBindTex, ShaderUnbindTex, nullptr, DrawMeshShader0, nullptr, UNLIT},
    {"shader201", "shaderS", 128, ShaderBindLit, ShaderUnbindLit, ShaderUniformLights, DrawMeshShader3, ShaderAfterDrawLights, STD},
    {"shader202", "shaderS", 128, ShaderBindLit, ShaderUnbindLit, ShaderUniformLights, DrawMeshShader3, ShaderAfterDrawLights, STD},
};

// Keep row i on the same program as kDefs[i]: add or remove a program at the same place in both
// tables and adjust SHADER_PROGRAMS. A surplus row does not compile, but a missing one leaves a
// null name at the end, and in kDefs the strcmp of ShaderFindProgramDef would read it. The array
// is not const because the program pointers start null and are set at run time.
ShaderLoadSlot gSlots[SHADER_PROGRAMS] = {
    {"shaderS", "Verts Only (for shadow map passes)", 1, nullptr},
    {"shaderS_sk", "", 1, nullptr},
    {"shaderC", "", 1, nullptr},
    {"shaderC_sk", "", 1, nullptr},
    {"shader0", "", 1, nullptr},
    {"shader0_sk", "", 1, nullptr},
    {"shader1", "", 1, nullptr},
    {"shader1_sk", "", 1, nullptr},
    {"shader2", "", 1, nullptr},
    {"shader2_sk", "", 1, nullptr},
    {"shader3", "", 1, nullptr},
    {"shader3_sk", "", 1, nullptr},
    {"shader4", "", 1, nullptr},
    {"shader4_sk", "", 1, nullptr},
    {"shader5", "", 1, nullptr},
    {"shader5_sk", "", 1, nullptr},
    {"shader6", "", 1, nullptr},
    {"shader6_sk", "", 1, nullptr},
    {"shader100", "YUV Video", 1, nullptr},
    {"shader100b", "YUV Video w/ Alpha", 1, nullptr},
    {"shader101", "Water FX", 1, nullptr},
    {"shader102", "Quick Bloom Hot Spot Finder", 1, nullptr},
    {"shader103", "GP convolver", 1, nullptr},
    {"shader103b", "Bloom/glow convolver", 1, nullptr},
    {"shader104", "Box blur convolver", 1, nullptr},
    {"shader105", "Color Correction", 1, nullptr},
    {"shader106", "Cell/Outline shader", 1, nullptr},
    {"shader106_sk", "Cell/Outline shader w/ skel anim", 1, nullptr},
    {"shader107", "Shadow convolver", 1, nullptr},
    {"shader108", "Glow Shader", 1, nullptr},
    {"shader108b", "Glow Shader (vert color only)", 1, nullptr},
    {"shader109", "Heat FX Shader", 1, nullptr},
    {"shader110", "Tex color w/ alpha modulate", 1, nullptr},
    {"shader111", "Tex + vert color + B&W", 1, nullptr},
    {"shader200", "Hit FX", 1, nullptr},
    {"shader201", "Blocks", 1, nullptr},
    {"shader202", "Blocks", 1, nullptr},
};

char gPrelude[SHADER_PRELUDE_SIZE];

}  // namespace

// Points at the first of SHADER_PROGRAMS rows; there is no end marker, so a caller has to stop at
// that count.
const ShaderProgramDef* ShaderProgramDefs() { return kDefs; }
ShaderLoadSlot* ShaderLoadSlots() { return gSlots; }

// Null means either a row outside the table or a row whose program is not set; a caller can't tell
// the two apart.
Res* ShaderSlotProgram(int row) {
  return (row >= 0 && row < SHADER_PROGRAMS) ? gSlots[row].program : nullptr;
}

// Compares whole names, case included: "shader10" finds nothing although "shader100" exists. The
// result points into the static table, so it stays valid and must not be freed.
const ShaderProgramDef* ShaderFindProgramDef(const char* name) {
  if (!name) return nullptr;
  for (const ShaderProgramDef& d : kDefs)
    if (strcmp(d.name, name) == 0) return &d;
  return nullptr;
}

// The address stays the same over rebuilds; a later build rewrites the text behind it.
const char* ShaderPrelude() { return gPrelude; }

// Returns what StrFormat gave for the last option, not the length of the whole text.
int ShaderBuildPrelude() {
  // Starting from an empty string makes a second call replace the prelude instead of adding the
  // options again.
  gPrelude[0] = 0;
  int last = 0;
  for (const RenderOption& o : kOptions) {
    // The 32 spare bytes cover "#define " (8), the space, an int of up to 11 characters, the
    // newline and the terminator, 22 in all, beside a name of up to SHADER_TEXT_SIZE characters.
    char line[SHADER_TEXT_SIZE + 32];
    last = StrFormat(line, sizeof(line), "#define %s %d\n", o.name, int(o.value));
    // Finds the terminator of the text so far. The first line, "#define USE_NOISE_FILTER 0" with
    // its newline, has 27 characters, so the second one is written from offset 27, over the
    // terminator.
    size_t used = strlen(gPrelude);
    // The size passed is the room left, terminator included, and shrinks with each line.
    StrCopy(gPrelude + used, line, int(sizeof(gPrelude) - used));
  }
  return last;
}
