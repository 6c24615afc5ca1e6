// The per-object callbacks of the program table: shadow intensity, lights and their counts, glow,
// and the after-draw release of an object's own lights. Each keeps what it last sent, so that a
// run of objects of one program sends a value only when it changes.
#include <initializer_list>

#include "objects/obj.h"
#include "render/draw_state.h"
#include "render/shader.h"
#include "render/shader_local.h"

namespace {

struct FloatCache {
  Res* program;
  float value;
};
struct CountCache {
  Res* program;
  int counts[3];  // directional, point, spot; -1 not sent for this program
};

constexpr ShaderInputs kInputs = {
    .shadowIntensity = 0.5f,
    .glowThresholdScale = 0.75f,
    .glowRampScale = 0.25f,
    .inBlack = 0.0f,
    .inWhite = 1.0f,
    .mainColourTexture = 0,
    .mainDepthTexture = 0,
};
constexpr char kShadIntensity[] = "uShadIntensity";
constexpr char kShadOn[] = "uShadOn";
constexpr const char* kCountNames[3] = {"uActiveDirLights", "uActivePointLights",
                                        "uActiveSpotLights"};
constexpr uint8_t kCountKinds[3] = {DRAW_LIGHT_DIRECTIONAL, DRAW_LIGHT_POINT, DRAW_LIGHT_SPOT};

ShaderInputs gInputs = kInputs;
FloatCache gShadow = {nullptr, -1.0f};
FloatCache gShadowOn = {nullptr, -1.0f};
CountCache gCounts = {nullptr, {-1, -1, -1}};

ObjDisp* Disp(Obj* obj) {
  bool disp = obj && obj->lnk.type == N2_OBJ && obj->lnk.sub == OBJ_DISP;
  return disp ? reinterpret_cast<ObjDisp*>(obj) : nullptr;
}

// Sends value unless this program was served last with the same value; the program is
// remembered either way.
void SendCached(FloatCache& c, Res* program, const char* name, float value) {
  if (program != c.program || value != c.value) {
    c.value = value;
    ShaderSetUniformF(name, value);
  }
  c.program = program;
}

void ShadowStep(Res* program, const ObjDisp* d) {
  float v = (d->dispFlags & SHADER_DISP_NO_SHADOW_RECEIVE) ? 1.0f : gInputs.shadowIntensity;
  SendCached(gShadow, program, kShadIntensity, v);
}

void ShadowOnStep(Res* program, const ObjDisp* d) {
  float v = (!d || (d->dispFlags & SHADER_DISP_NO_SHADOW_RECEIVE)) ? 0.0f : 1.0f;
  SendCached(gShadowOn, program, kShadOn, v);
}

// The light groups of the object's draw state, and its own lights.
void LightsStep(Res* program, Obj* obj, DrawState* ds, intptr_t extra) {
  ObjDisp* d = Disp(obj);
  if (!ds || !d) return;
  bool changed = false;
  if (int32_t(d->lightGroup) != ds->lightGroup) {
    DrawSetupLightGroup(d->lightGroup, ds);
    changed = true;
  }
  if (d->dispFlags & SHADER_DISP_OWN_LIGHTS) {
    DrawApplyObjectLights(obj, ds);
    ShaderSetLightCounts(program, obj, ds, extra);
  } else if (changed) {
    ShaderSetLightCounts(program, obj, ds, extra);
  }
}

// A display object's glow value: the fifth float of its colour.
float Glow(const ObjDisp* d) { return d->rd.colour[4]; }

}  // namespace

ShaderInputs* ShaderGetInputs() { return &gInputs; }

void ShaderResetCaches() {
  gInputs = kInputs;
  gShadow = {nullptr, -1.0f};
  gShadowOn = {nullptr, -1.0f};
  gCounts = {nullptr, {-1, -1, -1}};
}

// A record freed while current or remembered would be unbound through freed memory by the next
// ShaderUse, and a new record at its address would be taken for it by the caches.
void ShaderForgetProgram(Res* program) {
  if (!program) return;
  if (ShaderCurrent() == program) ShaderResetCurrent();
  for (FloatCache* c : {&gShadow, &gShadowOn})
    if (c->program == program) *c = {nullptr, -1.0f};
  if (gCounts.program == program) gCounts = {nullptr, {-1, -1, -1}};
  ShaderLoadSlot* slots = ShaderLoadSlots();
  for (int i = 0; i < SHADER_PROGRAMS; i++)
    if (slots[i].program == program) slots[i].program = nullptr;
}

int ShaderUniformShadow(Res* program, Obj* obj, DrawState*, intptr_t) {
  ObjDisp* d = Disp(obj);
  if (!d) return -1;
  ShadowStep(program, d);
  return 0;
}

int ShaderUniformLights(Res* program, Obj* obj, DrawState* ds, intptr_t extra) {
  LightsStep(program, obj, ds, extra);
  if (ObjDisp* d = Disp(obj)) ShadowStep(program, d);
  return 0;
}

int ShaderUniformLightsOnly(Res* program, Obj* obj, DrawState* ds, intptr_t extra) {
  LightsStep(program, obj, ds, extra);
  return 0;
}

int ShaderSetLightCounts(Res* program, Obj*, DrawState* ds, intptr_t) {
  if (program != gCounts.program)
    for (int& c : gCounts.counts) c = -1;
  for (int k = 0; k < 3; k++) {
    int n = 0;
    for (int s = 0; ds && s < DRAW_LIGHT_SLOTS; s++) n += ds->lightKind[s] == kCountKinds[k];
    if (n != gCounts.counts[k]) {
      ShaderSetUniformI(kCountNames[k], n);
      gCounts.counts[k] = n;
    }
  }
  gCounts.program = program;
  return 0;
}

int ShaderAfterDrawLights(Res* program, Obj* obj, DrawState* ds, intptr_t extra) {
  ObjDisp* d = Disp(obj);
  if (ds && d && (d->dispFlags & SHADER_DISP_OWN_LIGHTS)) {
    DrawReleaseLights(ds, DRAW_OWNER_OBJECT);
    ShaderSetLightCounts(program, obj, ds, extra);
  }
  return 0;
}

int ShaderUniformGlow(Res*, Obj* obj, DrawState*, intptr_t) {
  ObjDisp* d = Disp(obj);
  if (!d) return -1;
  float glow = Glow(d);
  ShaderSetUniformF("uGlowThreshold", glow * gInputs.glowThresholdScale);
  ShaderSetUniformF("uGlowRamp", glow == 0 ? 0.0f : 1 / (glow * gInputs.glowRampScale));
  return 0;
}

int ShaderUniformCountsShadow(Res* program, Obj* obj, DrawState* ds, intptr_t extra) {
  ShaderSetLightCounts(program, obj, ds, extra);
  return ShaderUniformShadow(program, obj, ds, extra);
}

int ShaderUniformShadowOn(Res* program, Obj* obj, DrawState*, intptr_t) {
  ShadowOnStep(program, Disp(obj));
  return 0;
}

int ShaderUniformCountsShadowOn(Res* program, Obj* obj, DrawState* ds, intptr_t extra) {
  ShaderSetLightCounts(program, obj, ds, extra);
  ShadowOnStep(program, Disp(obj));
  if (ObjDisp* d = Disp(obj)) ShadowStep(program, d);
  return 0;
}
