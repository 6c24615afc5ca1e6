// Lights: the set-up from the light resource once (type, colour, attenuation, placement or the
// kan it follows, flags, the "_sp" partner), and the per-frame placement and colour.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/qmath.h"
#include "objects/anim.h"
#include "objects/control.h"
#include "objects/obj_local.h"
#include "objects/payload.h"
#include "objects/xform.h"

namespace {

// Sets a light up once from its resource and then, on each step, works out its position, direction
// and shown colour. ObjLightStep calls ObjLightInit until a light resource is there to read, so a
// light may be stepped before it is set up. The order of set-up matters: the default name comes
// before the partner search that uses it, and the payload flags are merged before that search
// clears LITF_PAIRS. A transform found in the object tree overrides the stored placement; without
// one, that placement stays.
enum { RES_NAME_SIZE = sizeof(Res::name) };
constexpr char kPartnerSuffix[] = "_sp";

const LightData* LightOf(const ObjLit* l) {
  Res* r = l->h.res;
  return r && r->lnk.sub == RES_LIGHT ? static_cast<const LightData*>(r->data) : nullptr;
}

void Attenuation(ObjLit* l, const LightData* p) {
  float* a = l->attenuation;
  // A sign of -1 gives (0, 0, 1) and a sign of 1 gives (0, 1, 0); a sign of 0 keeps the
  // coefficients the light already has.
  if (p->type == LIGHT_TYPE_SPOT) {
    l->cone[0] = p->value[0];
    l->cone[1] = p->value[1];
    if (p->sign < 0) a[0] = 0, a[1] = 0, a[2] = 1;
    else if (p->sign > 0) a[0] = 0, a[1] = 1, a[2] = 0;
  } else if (p->type == LIGHT_TYPE_POINT) {
    a[0] = 0, a[1] = p->value[0], a[2] = p->value[1];
  }
  // A point light with values 0.5 and 0.25 ends as (1, 0.5, 0.25), but one with 0 and 0.25 stays
  // (0, 0, 0.25).
  if ((p->type == LIGHT_TYPE_POINT || a[0] != 0) && a[1] != 0 && a[2] != 0) a[0] = 1;
}

// The light follows the kan of its resource's name through its animation child, or is placed
// from the payload: through its vel child, or fixed in place.
void Placement(ObjLit* l, const LightData* p) {
  Res* kan = (l->litFlags & LITF_FOLLOW_KAN) ? gObjHooks.resFind(l->h.res->name, RES_KAN) : nullptr;
  if (kan && ObjHasKids(&l->h.o.lnk)) {
    auto* ani = reinterpret_cast<ObjAniRes*>(ObjFindKid(&l->h.o, OBJ_ANI));
    if (!ani && ObjAllocT(&ani, OBJ_ANI, OBJA_UNLINKED) == 0) {
      ani->aniFlags = ANIF_APPLIED;
      ani->pose.scale[0] = ani->pose.scale[1] = ani->pose.scale[2] = 1;
      NodeListAppend(ObjKids(&l->h.o), &ani->h.o.lnk);
    }
    // With no animation child to carry the kan, control goes on to the payload placement below.
    if (ani) {
      ObjAniSetRes(ani, kan);
      return;
    }
  }
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(&l->h.o));
  if (vel) {
    float dir[3] = {p->direction[0], p->direction[1], p->direction[2]};
    Vec3Normalize(dir);
    std::copy(p->position, p->position + 3, vel->translation);
    Vec3DirToAngles(dir, vel->angles);
    return;
  }
  std::copy(p->position, p->position + 3, l->position);
  std::copy(p->direction, p->direction + 3, l->direction);
  l->position[3] = 1;
  l->fixed = 1;
}

bool NamedLike(const char* name, size_t size, const char* want) {
  // The length test rejects a full, unterminated field that equals only the first characters of a
  // longer wanted name.
  return strncasecmp(name, want, size) == 0 && strnlen(name, size) == strlen(want);
}

// Goes round the light's list from its next sibling for the light named like it with "_sp".
void FindPartner(ObjLit* l) {
  char want[sizeof(l->h.name) + sizeof(kPartnerSuffix)];
  snprintf(want, sizeof(want), "%.31s%s", l->h.name, kPartnerSuffix);
  for (N2* n = l->h.o.lnk.next; n && n != &l->h.o.lnk; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_LIT) continue;
    auto* other = reinterpret_cast<ObjLit*>(n);
    bool named = NamedLike(other->h.name, sizeof(other->h.name), want);
    if (!named && other->h.res) named = NamedLike(other->h.res->name, RES_NAME_SIZE, want);
    if (!named) continue;
    // The first match wins, and the search runs only during set-up, so a partner linked in later
    // is not found.
    l->partnerId = other->h.o.oid;
    l->litFlags &= ~LITF_PAIRS;
    other->litFlags |= LITF_PARTNER;
    return;
  }
}

}  // namespace

int ObjLightInit(ObjLit* l) {
  const LightData* p = l ? LightOf(l) : nullptr;
  if (!p || l->initialised) return 0;
  l->lightType = p->type;
  std::copy(p->colour, p->colour + 3, l->colour);
  l->colour[3] = 1;
  l->intensity = p->intensity;
  float shown = p->colour[0] * p->intensity;  // until the first step places it
  l->effective[0] = l->effective[1] = l->effective[2] = shown;
  l->effective[3] = 1;
  if (!l->h.name[0]) snprintf(l->h.name, sizeof(l->h.name), "%.16s", l->h.res->name);
  Attenuation(l, p);
  Placement(l, p);
  l->litFlags |= p->flags & LIGHTF_PAYLOAD;
  if (p->flags & LIGHTF_GLOBAL_VALUE) gObjHooks.setLightValue(p->value[1]);
  FindPartner(l);
  l->initialised = 1;
  return 0;
}

void ObjLightStep(ObjLit* l) {
  if (!l) return;
  if (!l->initialised) ObjLightInit(l);
  float position[3], angles[3], scale[3] = {1, 1, 1};
  if (ObjGetWorldTransform(OBJ_CHANNEL_PLACE, &l->h.o, nullptr, position, angles, scale) > 0) {
    std::copy(position, position + 3, l->position);
    float dir[3] = {0, 0, -1};
    Vec3RotateEuler(dir, angles);
    std::copy(dir, dir + 3, l->direction);
  } else {
    // The failed call may have written to scale, so it is set back to 1 and cannot tint the light.
    scale[0] = scale[1] = scale[2] = 1;
  }
  l->position[3] = 1;
  // Scale (2, 1, 1), intensity 0.5 and colour (1, 0.8, 0.6) give (1, 0.4, 0.3).
  for (int i = 0; i < 3; i++) l->effective[i] = scale[i] * l->intensity * l->colour[i];
  l->effective[3] = 1;
}
