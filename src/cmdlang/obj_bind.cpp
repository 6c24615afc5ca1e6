// Texture binding and animation set-up of display objects: the GL names of a geometry's main
// texture and layers resolved from their image ids and copied into the object; the key
// animation and collision record of the geometry's name attached as children of the object.
#include "cmdlang/obj_bind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/sys.h"
#include "objects/anim.h"
#include "objects/obj.h"
#include "objects/payload.h"

namespace {

enum : uint32_t {
  DC_NAANI = 0x8,   // no automatic animation
  DC_NACOL = 0x10,  // no collision object
};
enum : uint16_t { GEO_MIPMAPPED_IMAGE = 0x400 };  // the main image builds mipmaps
enum { START_TRIGGER_SIZE = 64, COLD_CELLS = 8, COLD_MODE = 3 };
constexpr char kStartTrigger[] = "start_trigger";
constexpr char kAniName[] = "root";

struct Geo {
  uint16_t* flags;
  GeoTextures* tex;
  const char* optionText;
  bool video;
};

// The geometry payload's texture fields; false for anything but a d2 or d3 with data.
bool GeoOf(ObjDisp* d, Geo* g) {
  Res* r = d->h.res;
  if (!r || !r->data) return false;
  if (r->lnk.sub == RES_D2) {
    auto* p = static_cast<D2Data*>(r->data);
    *g = {&p->flags, &p->textures, p->optionText, (p->flags & GEO_EXTRA_MASK) == GEO_EXTRA_VIDEO};
    return true;
  }
  if (r->lnk.sub == RES_D3) {
    auto* p = static_cast<D3Data*>(r->data);
    *g = {&p->flags, &p->textures, p->optionText, false};
    return true;
  }
  return false;
}

// A picture that is missing is logged once for each geometry and image id: a scene places its
// pieces again at every start, and the terminal is no place for it.
void ReportMissing(ObjDisp* d, uint32_t imageId) {
  static std::set<std::string> told;
  char key[sizeof(d->h.res->name) + 16];
  snprintf(key, sizeof key, "%.*s#%u", int(sizeof(d->h.res->name)), d->h.res->name, imageId);
  if (!told.insert(key).second) return;
  SysLog("failed to resolve texture for obj '%s' (image %d)\n", ObjGetName(&d->h.o), int(imageId));
}

void ResolveMain(ObjDisp* d, const Geo& g) {
  if (g.tex->texture) return;
  Res* img = nullptr;
  uint32_t name = 0;
  if (ResFindById(int(g.tex->imageId), &img, &name) < 0) {
    ReportMissing(d, g.tex->imageId);
    name = 0;
  } else if (img->lnk.sub == RES_IMAGE && img->data &&
             (static_cast<const ImageData*>(img->data)->flags & IMGF_MIPMAPS)) {
    *g.flags |= GEO_MIPMAPPED_IMAGE;
  }
  g.tex->texture = name;
}

void ResolveLayers(const Geo& g) {
  int n = std::clamp(g.tex->layerCount, 0, int(GEO_TEX_SETS - 1));
  for (int k = 0; k < n; k++) {
    if (g.tex->layerTextures[k]) continue;
    Res* img = nullptr;
    uint32_t name = 0;
    if (ResFindById(int(g.tex->layerIds[k]), &img, &name) == 0) g.tex->layerTextures[k] = name;
  }
}

Res* ParentOf(Res* r) {
  N2* n = r->lnk.next;
  while (n && n->type != N2_HEAD) n = n->next;
  if (!n || n == &ResGetState()->root) return nullptr;
  return reinterpret_cast<Res*>(n + 1);
}

// A record of the geometry's name and that type in its group.
Res* Beside(Res* geo, int type) {
  Res* group = ParentOf(geo);
  if (!group || !ResHasKids(group) || NodeListIsEmpty(ResKids(group))) return nullptr;
  char name[sizeof(geo->name) + 1] = {};
  memcpy(name, geo->name, sizeof(geo->name));
  return ResFind(ResKids(group)->next, name, type, nullptr);
}

void AttachKan(ObjDisp* d, Res* kan, const char* optionText) {
  auto* ani = reinterpret_cast<ObjAniRes*>(ObjFindActiveAni(&d->h.o));
  if (!ani) {
    if (!ObjHasKids(&d->h.o.lnk) || ObjAllocT(&ani, OBJ_ANI, OBJA_UNLINKED) < 0) return;
    ObjCopyLevel(&ani->h.o, &d->h.o);
    NodeListAppend(ObjKids(&d->h.o.lnk), &ani->h.o.lnk);
    strcpy(ani->h.name, kAniName);
    ani->aniFlags |= ANIF_APPLIED;
  }
  ObjAniSetRes(ani, kan);
  char trigger[START_TRIGGER_SIZE];
  if (optionText && respFindKeyValue(optionText, kStartTrigger, trigger, sizeof(trigger)) > 0 && trigger[0]) {
    // Held until the trigger fires and a timed event sets its speed.
    ani->speed = 0;
    ObjRefresh(&ani->h.o);
    ani->aniFlags |= ANIF_HELD;
    respGetHooks()->teventSetSplineSpeed(trigger, &ani->h.o, 1.0f);
  }
}

void AttachCollision(ObjDisp* d, Res* col) {
  ObjCold* c = nullptr;
  if (ObjAllocT(&c, OBJ_COLD, OBJA_BUFFER) < 0) return;
  ObjCopyLevel(&c->h.o, &d->h.o);
  c->h.res = col;
  c->data = col->data;
  c->coldFlags |= COLDF_ACTIVE;
  c->cellsX = c->cellsY = COLD_CELLS;
  c->mode = COLD_MODE;
  c->spare = 0;
  c->depth = COLD_CELLS;
}

}  // namespace

int ObjBindTextures(Obj* obj, int) {
  if (!obj || obj->lnk.sub != OBJ_DISP) return 0;
  auto* d = reinterpret_cast<ObjDisp*>(obj);
  Geo g;
  if (!GeoOf(d, &g)) return 0;
  ObjGetHooks()->deleteDisplayLists(obj);
  d->rd.displayList = d->rd.depthDisplayList = 0;
  d->rd.textures[0] = g.tex->texture;
  ResolveMain(d, g);
  int layers = 0;
  uint32_t planes[GEO_TEX_SETS - 1] = {};
  const uint32_t* names = g.tex->layerTextures;
  if ((*g.flags & GEO_EXTRA_MASK) == GEO_EXTRA_BLOCK) {
    ResolveLayers(g);
    layers = g.tex->layerCount;
  } else if (g.video) {
    layers = respGetHooks()->videoPlaneTextures(g.tex->texture, planes, GEO_TEX_SETS - 1);
    names = planes;
  }
  d->rd.textures[0] = g.tex->texture;
  layers = std::clamp(layers, 0, int(GEO_TEX_SETS - 1));
  for (int k = 0; k < layers; k++) d->rd.textures[1 + k] = names[k];
  return 0;
}

int ObjAttachAnimations(Obj* obj) {
  if (!obj || obj->lnk.sub != OBJ_DISP) return 0;
  auto* d = reinterpret_cast<ObjDisp*>(obj);
  Res* geo = d->h.res;
  if (!geo || !geo->data) return 0;
  Geo g;
  const char* text = GeoOf(d, &g) ? g.optionText : nullptr;
  if (!(d->dispFlags & DC_NAANI))
    if (Res* kan = Beside(geo, RES_KAN)) AttachKan(d, kan, text);
  if (!(d->dispFlags & DC_NACOL))
    if (Res* col = Beside(geo, RES_COL)) AttachCollision(d, col);
  ObjBindTextures(obj, 0);
  if (text) ObjApplyUvAnim(obj, text);
  return 0;
}
