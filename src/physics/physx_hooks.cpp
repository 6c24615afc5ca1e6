// The physics services that the object layer and the command words (create's actors, the
// placement's materials, the "physx" word) reach through their hook tables.
#include "cmdlang/resp.h"
#include "physics/physx_local.h"

namespace {

// The object utilities ask for a joint that never breaks with break values of 2^31; the scene's
// unbreakable joint has break limit 0.
constexpr float kUnbreakableFrom = 2147483648.0f;

int HookJointsRelease(Obj* joint) {
  if (!joint) return -1;
  PhysXReleaseJointsWithId(joint->oid);  // the object is being freed: no kill
  return 0;
}

int HookAddDynamic(Obj* obj, float mass) { return PhysXAddDynamic(obj, mass); }
int HookNonCollideGroup(Obj* obj, int group) { return PhysXSetNonCollideGroup(obj, group); }

int HookJointCreate(Obj* a, Obj* b, float breakForce, float) {
  float limit = breakForce >= kUnbreakableFrom ? 0.0f : breakForce;
  return PhysXJointCreate(a, b, PHYSX_JOINT_FIXED, PHYSX_NO_VALUE, PHYSX_NO_VALUE, PHYSX_NO_VALUE,
                          limit, 0, 0, 0);
}

// "physx" names no object for the default material.
int HookSetMaterial(Obj* obj, float restitution, float staticFriction, float dynamicFriction) {
  if (!obj) return PhysXSetDefaultMaterial(restitution, staticFriction, dynamicFriction);
  return PhysXSetMaterial(obj, restitution, staticFriction, dynamicFriction);
}

int HookSetGravity(float x, float y, float z) {
  PhysXSetGravity(x, y, z);
  return 0;
}

}  // namespace

void PhysXInstallHooks() {
  const ObjHooks obj = {
      .physJointsRelease = HookJointsRelease,
      .physAddDynamic = HookAddDynamic,
      .physSetNonCollideGroup = HookNonCollideGroup,
      .physJointCreate = HookJointCreate,
      .physXObjHasJoint = PhysXObjHasJoint,
  };
  ObjSetHooks(&obj);
  const RespHooks resp = {
      // create's .pxs, .pxd and .px3, and the material placement gives a geometry's actor.
      .physAddStatic = PhysXAddStatic,
      .physAddDynamic = PhysXAddDynamic,
      .physAddStaticParts = PhysXAddStaticParts,
      .physSetMaterial = HookSetMaterial,
      // The "physx" word.
      .physSetGravity = HookSetGravity,
      .physAddSimple = PhysXAddSimple,
      .physRemove = PhysXRemove,
      .physSetNonCollideGroup = PhysXSetNonCollideGroup,
      .physSetDamping = PhysXSetDamping,
      .physSetVelocity = PhysXSetVelocity,
      .physSetVelocityMagnitude = PhysXSetVelocityMagnitude,
      .physReset = PhysXReset,
  };
  respSetHooks(&resp);
}
