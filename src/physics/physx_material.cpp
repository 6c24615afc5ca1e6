// Materials of objects: material 0 for object id 0, an existing material of the same values when
// one is found, else a new one; objects still queued take the values when their actor is built.
#include "physics/physx_local.h"

namespace {

bool Same(SdkMaterial* m, float r, float s, float d) {
  return m && SdkMaterialRestitution(m) == r && SdkMaterialStaticFriction(m) == s &&
         SdkMaterialDynamicFriction(m) == d;
}

void Give(SdkActor* a, SdkMaterial* m) {
  if (SdkShape* s = a ? SdkActorShape(a) : nullptr) SdkShapeSetMaterial(s, SdkMaterialIndex(m));
}

}  // namespace

int PhysXSetDefaultMaterial(float restitution, float staticFriction, float dynamicFriction) {
  if (!gPhysX.scene) return -1;
  SdkMaterial* m0 = SdkSceneMaterial(gPhysX.scene, 0);
  SdkMaterialSetRestitution(m0, restitution);
  SdkMaterialSetStaticFriction(m0, staticFriction);
  SdkMaterialSetDynamicFriction(m0, dynamicFriction);
  return 0;
}

int PhysXSetMaterial(Obj* o, float restitution, float staticFriction, float dynamicFriction) {
  if (!o || !gPhysX.scene) return -1;
  if (o->oid == 0) return PhysXSetDefaultMaterial(restitution, staticFriction, dynamicFriction);
  SdkActor* a = PhysXFindActor(o->oid);
  // The search stops short of the highest index, as the scene's count has always been read.
  uint16_t highest = SdkSceneHighestMaterialIndex(gPhysX.scene);
  if (a)
    for (uint16_t i = 0; i < highest; i++) {
      SdkMaterial* m = SdkSceneMaterial(gPhysX.scene, i);
      if (Same(m, restitution, staticFriction, dynamicFriction)) {
        Give(a, m);
        return 0;
      }
    }
  SdkMaterialDesc d;
  d.restitution = restitution;
  d.staticFriction = staticFriction;
  d.dynamicFriction = dynamicFriction;
  SdkMaterial* m = SdkSceneCreateMaterial(gPhysX.scene, d);
  if (!m) return -1;
  if (a) {  // given at once: a success whether or not commands are queued
    Give(a, m);
    PhysXQueueSetMaterial(o, restitution, staticFriction, dynamicFriction);
    return 0;
  }
  return PhysXQueueSetMaterial(o, restitution, staticFriction, dynamicFriction);
}
