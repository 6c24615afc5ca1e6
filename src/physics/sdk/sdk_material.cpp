// Materials by index. Bullet has one friction coefficient per body: a shape's body takes its
// material's static friction (what decides whether blocks stay put) and its restitution; the
// dynamic friction is kept and reported.
#include <cmath>

#include "physics/sdk/sdk_local.h"

namespace {

// Keeps a scene's materials in an array where a material's index is its slot. Slot 0 holds the
// default, which must be made first and cannot be released; a lookup that finds nothing can fall
// back to it. Shapes store only the index, so a change to restitution or static friction is pushed
// out by searching the actors for shapes that carry it. Released slots become null and are filled
// again by later materials.
constexpr uint32_t kMaxMaterials = 0x10000;

// Negative, infinite and NaN values are refused; a restitution above 1 passes.
bool SdkMaterialValid(const SdkMaterialDesc& d) {
  return std::isfinite(d.restitution) && std::isfinite(d.staticFriction) &&
         std::isfinite(d.dynamicFriction) && d.restitution >= 0 && d.staticFriction >= 0 &&
         d.dynamicFriction >= 0;
}

// Every shape on the material takes its values again.
void SdkMaterialReach(SdkScene* scene, uint16_t index) {
  // An actor whose shape was released has a null shape and is passed over.
  for (int i = 0; i < scene->actors.size(); i++) {
    SdkShape* s = scene->actors[i]->shape;
    if (s && s->material == index) SdkShapeApplyMaterial(s);
  }
}

}  // namespace

bool SdkMaterialsInit(SdkScene* scene) {
  // The default material: index 0, no restitution, both frictions 0.5.
  SdkMaterial* m = new (std::nothrow) SdkMaterial{scene, 0, 0, 0.5f, 0.5f};
  if (!m) return false;
  scene->materials.push_back(m);
  return true;
}

void SdkMaterialsFree(SdkScene* scene) {
  for (int i = 0; i < scene->materials.size(); i++) delete scene->materials[i];
  scene->materials.clear();
}

const SdkMaterial* SdkMaterialOrDefault(const SdkScene* scene, uint16_t index) {
  const SdkMaterial* m = SdkSceneMaterial(scene, index);
  return m ? m : scene->materials[0];
}

SdkMaterial* SdkSceneCreateMaterial(SdkScene* scene, const SdkMaterialDesc& d) {
  if (!scene || !SdkMaterialValid(d)) return nullptr;
  // Takes the lowest free slot above the default: with slots 0, 1, null, 3 the new material gets
  // 2, and with no gap it is appended.
  int index = 1;
  while (index < scene->materials.size() && scene->materials[index]) index++;
  // The last index allowed is 65535, the largest a uint16_t holds.
  if (uint32_t(index) >= kMaxMaterials) return nullptr;
  SdkMaterial* m = new (std::nothrow)
      SdkMaterial{scene, uint16_t(index), d.restitution, d.staticFriction, d.dynamicFriction};
  if (!m) return nullptr;
  if (index == scene->materials.size())
    scene->materials.push_back(m);
  else
    scene->materials[index] = m;
  return m;
}

SdkMaterial* SdkSceneMaterial(const SdkScene* scene, uint16_t index) {
  if (!scene || index >= scene->materials.size()) return nullptr;
  return scene->materials[index];
}

uint16_t SdkSceneHighestMaterialIndex(const SdkScene* scene) {
  return scene ? uint16_t(scene->materials.size() - 1) : 0;
}

int SdkSceneReleaseMaterial(SdkScene* scene, SdkMaterial* m) {
  if (!scene || !m || m->scene != scene || m->index == 0) return SDK_FAIL;
  uint16_t index = m->index;
  // Null slots at the end are then dropped, so the last slot is a live material and gives the
  // highest index. The loop stops at slot 0 at the latest, since the default is never released.
  scene->materials[index] = nullptr;
  delete m;
  while (!scene->materials[scene->materials.size() - 1]) scene->materials.pop_back();
  // Shapes left on this index would silently take on whichever material is next created in the
  // slot, so they move to the default now.
  for (int i = 0; i < scene->actors.size(); i++) {
    SdkShape* s = scene->actors[i]->shape;
    if (s && s->material == index) {
      s->material = 0;
      SdkShapeApplyMaterial(s);
    }
  }
  return SDK_OK;
}

uint16_t SdkMaterialIndex(const SdkMaterial* m) { return m ? m->index : 0; }

void SdkMaterialSetRestitution(SdkMaterial* m, float v) {
  if (!m || !std::isfinite(v) || v < 0) return;
  m->restitution = v;
  SdkMaterialReach(m->scene, m->index);
}

void SdkMaterialSetStaticFriction(SdkMaterial* m, float v) {
  if (!m || !std::isfinite(v) || v < 0) return;
  m->staticFriction = v;
  SdkMaterialReach(m->scene, m->index);
}

void SdkMaterialSetDynamicFriction(SdkMaterial* m, float v) {
  if (!m || !std::isfinite(v) || v < 0) return;
  m->dynamicFriction = v;
}

float SdkMaterialRestitution(const SdkMaterial* m) { return m ? m->restitution : 0; }
float SdkMaterialStaticFriction(const SdkMaterial* m) { return m ? m->staticFriction : 0; }
float SdkMaterialDynamicFriction(const SdkMaterial* m) { return m ? m->dynamicFriction : 0; }
