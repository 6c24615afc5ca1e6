// Post effects: the named presets of "etool2/postfx.xml", the current values the renderer reads
// every frame, and a linear blend from the current values to a selected preset.
#pragma once

enum { POSTFX_NAME_SIZE = 64, POSTFX_BLENDED = 19 };  // blended floats, rgb as three

struct PostFxPreset {
  char name[POSTFX_NAME_SIZE];
  float brightness, contrast;
  float rgb[3];
  float bloomThreshold, bloomScale, bloomKernelSize, bloomSTD, bloomAlpha;
  float noiseScale, noiseHoldTime;
  float levelsInBlack, levelsInWhite;
  float FocusNear, FocusMid, FocusFar, FocusBlur;
  float GlobalLightMult;
  // Not in the file and never blended.
  float glowThresholdFactor, glowRampFactor, glowLevel;
};
static_assert(sizeof(PostFxPreset) == POSTFX_NAME_SIZE + (POSTFX_BLENDED + 3) * sizeof(float),
              "the blended parameters are one run of floats");

constexpr char kPostFxPath[] = "/q7/ordwyndata/etool2/postfx.xml";
enum PostFxResult : int {
  POSTFX_ERR = -1,  // a null argument, an unknown preset, or a missing file
};

// Empties the table, sets the defaults as current and reads the file (a missing or unreadable
// one is logged). 0.
int PostFxInit();
int PostFxSelect(const char* name, float blendTimeMs);
int PostFxUpdate(float stepMs);
int PostFxFind(const char* name, const PostFxPreset** out);
int PostFxAdd(const PostFxPreset* preset);
int PostFxRemove(const char* name);
int PostFxPresetDefaults(const char* name, PostFxPreset* out);
// Reads presets from path (null: the default file) into the table; current is left alone.
// 0, POSTFX_ERR when the file does not exist, Q7_ERR_NO_MEMORY when it cannot be read.
int PostFxReload(const char* path);
int PostFxReset();
int PostFxClose();
// The presets of a text into the table: the number read.
int PostFxReadText(const char* text);
const PostFxPreset* PostFxCurrent();
// Whether a blend is running.
bool PostFxBlending();
