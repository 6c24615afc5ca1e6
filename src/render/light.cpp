// The lights: light objects into the eight GL light slots by the current program's slot map,
// ambient lights summed into the light model, the shadow light, and the release of the slots of
// one owner class.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "cmdlang/resp.h"
#include "core/sys.h"
#include "render/render.h"
#include "render/shader.h"
#include "render/shader_local.h"

namespace {

// Loads light objects into GL's fixed light slots and records in the draw state which slot holds
// what kind for which owner. DrawSetupLightGroup starts afresh: it resets, applies the world's and
// the group's lists, then loads the summed ambient. DrawApplyObjectLights afterwards swaps only
// the object-owned slots, so the others stay loaded between objects. Both go through
// DrawApplyLight, which sorts out ambient and shadow lights before taking a slot. The kind, owner
// and mask fields must change together with GL's enable state.
ObjLit* Light(Obj* o) {
  bool lit = o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_LIT;
  return lit ? reinterpret_cast<ObjLit*>(o) : nullptr;
}

// A zero vector gives zeros instead of a division by 0. For (0, 3, 4) the length is 5 and the
// result (0, 0.6, 0.8).
void Normalised(const float* v, float* out) {
  float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  float k = len > 0 ? 1 / len : 0;
  for (int i = 0; i < 3; i++) out[i] = v[i] * k;
}

// The light's colour at full strength: its colour times its intensity (as the last step left it).
void Colour(const ObjLit* l, float factor, float* out) {
  for (int i = 0; i < 3; i++) out[i] = l->colour[i] * l->intensity * factor;
  out[3] = 0;
}

void ShadowLight(DrawState* ds, const ObjLit* l, uint32_t display) {
  // The first light to set a shadow flag wins; later ones change nothing while either flag stands.
  // DrawResetLights doesn't clear these two flags.
  if (ds->flags & (DRAWF_SHADOW_DIRECTIONAL | DRAWF_SHADOW_POSITIONAL)) return;
  // The display setting comes before the light's own flags: the vector is then taken from the
  // video state, not from the light.
  if (display & VID_DISPLAY_SHADOW_A) {
    const VidState* v = VidGetState();
    if (v->shadow) memcpy(ds->shadowVector, v->shadow->vec, sizeof(ds->shadowVector));
    ds->flags |= (display & VID_DISPLAY_SHADOW_B) ? DRAWF_SHADOW_DIRECTIONAL : DRAWF_SHADOW_POSITIONAL;
  } else if (l->lightFlags & LIGHTO_SHADOW_DIRECTIONAL) {
    ds->shadowVector[0] = l->direction[0];
    ds->shadowVector[1] = -l->direction[1];
    ds->shadowVector[2] = -l->direction[2];
    ds->flags |= DRAWF_SHADOW_DIRECTIONAL;
  } else if (l->lightFlags & LIGHTO_SHADOW_POSITIONAL) {
    memcpy(ds->shadowVector, l->position, sizeof(ds->shadowVector));
    ds->flags |= DRAWF_SHADOW_POSITIONAL;
  }
}

// Gives the lowest free slot that the current shader program accepts for this kind. A map entry of
// -1 accepts any kind, as does having no program. The result is -1 when none fits.
int FreeSlot(const DrawState* ds, int kind) {
  const ShaderProgram* sp = ShaderPayload(ShaderCurrent());
  for (int k = 0; k < DRAW_LIGHT_SLOTS; k++) {
    if (ds->lightKind[k] != DRAW_LIGHT_FREE) continue;
    if (!sp || sp->lightSlots[k] == -1 || sp->lightSlots[k] == kind) return k;
  }
  return -1;
}

void LoadColours(GLenum L, const ObjLit* l, float factor) {
  const VidState* v = VidGetState();
  float diffuse[4], specular[4];
  Colour(l, factor, diffuse);
  memcpy(specular, diffuse, sizeof(specular));
  // Specular follows the light's own colour unless another light is named as its source. An id
  // that finds no light object keeps the own colour.
  if (ObjLit* s = l->specularSource ? Light(ObjFindById(l->specularSource)) : nullptr)
    Colour(s, factor, specular);
  static const float kZero[4] = {0, 0, 0, 0};
  bool noDiffuse = (l->lightFlags & LIGHTO_NO_DIFFUSE) || v->diffuseOff || v->lightingOff;
  bool noSpecular = (l->lightFlags & LIGHTO_NO_SPECULAR) || v->specularOff || v->lightingOff;
  glLightfv(L, GL_DIFFUSE, noDiffuse ? kZero : diffuse);
  glLightfv(L, GL_SPECULAR, noSpecular ? kZero : specular);
  // Ambient light reaches GL through the light model alone, so the slot's share is zeroed.
  glLightfv(L, GL_AMBIENT, kZero);
}

void Attenuation(GLenum L, const ObjLit* l) {
  glLightf(L, GL_CONSTANT_ATTENUATION, l->attenuation[0]);
  glLightf(L, GL_LINEAR_ATTENUATION, l->attenuation[1]);
  glLightf(L, GL_QUADRATIC_ATTENUATION, l->attenuation[2]);
}

// GL transforms positions and spot directions by the modelview matrix current at the call, so that
// matrix must be set before lights are applied.
void LoadPlacement(GLenum L, const ObjLit* l) {
  float d[3], p[4] = {l->position[0], l->position[1], l->position[2], 1};
  Normalised(l->direction, d);
  if (l->lightType == DRAW_LIGHT_DIRECTIONAL) {
    // A w of 0 makes this a direction, and GL expects it to point towards the light, hence the
    // negation: light shining along (0, -1, 0) is given as (0, 1, 0, 0).
    const float pos[4] = {-d[0], -d[1], -d[2], 0};
    glLightf(L, GL_SPOT_CUTOFF, 180);
    glLightfv(L, GL_POSITION, pos);
  } else if (l->lightType == DRAW_LIGHT_POINT) {
    // GL's special value for no cone. It has to be set each time, as the slot may last have held a
    // spot light.
    glLightf(L, GL_SPOT_CUTOFF, 180);
    Attenuation(L, l);
    glLightfv(L, GL_POSITION, p);
  } else {
    Attenuation(L, l);
    glLightf(L, GL_SPOT_EXPONENT, l->exponent * 0.5f);
    // GL takes the angle from the axis to the cone's edge, so the full angle is halved: 60 becomes
    // 30.
    glLightf(L, GL_SPOT_CUTOFF, l->cone[0] * 0.5f);
    glLightfv(L, GL_POSITION, p);
    glLightfv(L, GL_SPOT_DIRECTION, d);
  }
}

// Every light object of a light group's list: counted, applied unless skip.
int ApplyList(DrawState* ds, N2* head, int ownerClass, bool skip) {
  if (!head || !head->next) return 0;
  int count = 0;
  // The list is circular, so the walk ends on return to its head or at any other head node.
  for (N2* n = head->next; n && n != head && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_LIT) continue;
    // Counted before it is applied, so the count includes lights that are skipped, switched off or
    // left without a slot.
    count++;
    if (!skip) DrawApplyLight(ds, reinterpret_cast<Obj*>(n), ownerClass);
  }
  return count;
}

}  // namespace

void DrawApplyLight(DrawState* ds, Obj* o, int ownerClass) {
  ObjLit* l = Light(o);
  uint32_t display = VidGetDisplayFlags();
  if (!ds || !l || !(display & VID_DISPLAY_LIGHTS) || l->off) return;
  float factor = DrawGetPostFx().globalLightMult;
  if (l->lightType == DRAW_LIGHT_AMBIENT) {
    if (l->lightFlags & LIGHTO_EXCLUDED) return;
    ds->flags |= DRAWF_AMBIENT;
    // Ambient lights add up and take no slot. The sum starts from the zeros set by
    // DrawResetLights.
    for (int i = 0; i < 3; i++) ds->ambient[i] += l->colour[i] * l->intensity * factor;
    return;
  }
  // Runs before the exclusion test, so an excluded light can still provide the shadow vector.
  ShadowLight(ds, l, display);
  // Such a light takes no slot and is not enabled; only its reversed direction is left in light
  // 0's spot direction.
  if (l->lightFlags & LIGHTO_SHADOW_DIRECTIONAL) {
    float d[3];
    Normalised(l->direction, d);
    const float spot[4] = {-d[0], -d[1], -d[2], 0};
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, spot);
    return;
  }
  if (l->lightFlags & LIGHTO_EXCLUDED) return;
  int k = FreeSlot(ds, l->lightType);
  // With no suitable slot the light is dropped without a fault.
  if (k < 0) return;
  // For slot 2 the mask gains 4 and the GL light is GL_LIGHT2.
  ds->lightMask |= 1u << k;
  ds->lightOwner[k] = uint8_t(ownerClass);
  ds->lightKind[k] = l->lightType;
  ds->flags |= DRAWF_LIGHTS_SET;
  GLenum L = GLenum(GL_LIGHT0 + k);
  glEnable(L);
  LoadColours(L, l, factor);
  if (l->lightType < DRAW_LIGHT_DIRECTIONAL || l->lightType > DRAW_LIGHT_SPOT) {
    SysLockup(DRAW_LOCKUP_LIGHT_KIND);
    return;
  }
  LoadPlacement(L, l);
}

int DrawSetupLightGroup(int group, DrawState* ds) {
  // The groups end at 201: a larger number would index past the world's light-group heads.
  if (!ds || group < 0 || group > DRAW_LIGHT_GROUP_LAST) return 0;
  DrawResetLights(ds);
  const VidState* v = VidGetState();
  ObjWorld* w = ObjGetWorldRecord();
  int count = 0;
  if (w) {
    // World lights go first and so get slots ahead of the group's. Entry 0 is the world's list,
    // which puts group g at entry 1 + g.
    count += ApplyList(ds, w->lightGroup[0], DRAW_OWNER_WORLD, v->lightingOff);
    count += ApplyList(ds, w->lightGroup[1 + group], DRAW_OWNER_GROUP, v->lightingOff || v->groupLightsOff);
  }
  // Added last, and not included in the returned count.
  if (Obj* shadow = ObjFindNextLight()) DrawApplyLight(ds, shadow, DRAW_OWNER_WORLD);
  float ambient[4] = {ds->ambient[0], ds->ambient[1], ds->ambient[2], 1};
  // With lighting off the slots give no colour, so full ambient shows surfaces at their own
  // material colour. This test takes precedence over noAmbient.
  if (v->lightingOff) ambient[0] = ambient[1] = ambient[2] = 1;
  else if (v->noAmbient) ambient[0] = ambient[1] = ambient[2] = ambient[3] = 0;
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  // Set after the reset, which puts -1 here.
  ds->lightGroup = group;
  return count;
}

int DrawApplyObjectLights(Obj* obj, DrawState* ds) {
  if (!ds) return 0;
  // The previous object's lights go first, even when this object has none, so they neither light
  // it nor hold its slots.
  DrawReleaseLights(ds, DRAW_OWNER_OBJECT);
  if (!obj || !ObjHasKids(&obj->lnk)) return 0;
  N2* head = ObjKids(obj);
  return ApplyList(ds, head, DRAW_OWNER_OBJECT, VidGetState()->lightingOff);
}

int DrawReleaseLights(DrawState* ds, int ownerClass) {
  if (!ds) return 0;
  int released = 0;
  for (int k = 0; k < DRAW_LIGHT_SLOTS; k++) {
    // Slots of other owner classes are passed over and keep their GL settings.
    if (ds->lightKind[k] == DRAW_LIGHT_FREE || ds->lightOwner[k] != ownerClass) continue;
    ds->lightKind[k] = ds->lightOwner[k] = 0;
    ds->lightMask &= ~(1u << k);
    glDisable(GLenum(GL_LIGHT0 + k));
    released++;
  }
  return released;
}

// Switches off all the slots whoever owns them, unlike DrawReleaseLights. The group of -1 matches
// no valid group number.
void DrawResetLights(DrawState* ds) {
  for (int k = 0; k < DRAW_LIGHT_SLOTS; k++) glDisable(GLenum(GL_LIGHT0 + k));
  ds->flags &= uint16_t(~DRAWF_AMBIENT);
  ds->lightMask = 0;
  ds->lightGroup = -1;
  memset(ds->lightKind, 0, sizeof(ds->lightKind));
  memset(ds->lightOwner, 0, sizeof(ds->lightOwner));
  memset(ds->ambient, 0, sizeof(ds->ambient));
}
