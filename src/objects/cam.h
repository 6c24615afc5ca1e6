// Cameras and picking: a camera's lens, clip planes, starting view and path animation from a
// camera resource; the distance from an object to the camera that governs it; and the display
// object under a point of the screen, found by a ray from the camera through the skinned
// collision meshes of the world's display objects.
#pragma once
#include <cstdint>

#include "objects/obj.h"

enum ObjCamResult : int {
  CAM_DONE = 0,
  CAM_CLEARED = 1,          // a null camera, or no resource: the camera's lens and path are gone
  CAM_ERR_RESOURCE = -1,    // not a camera resource, or not loaded
  PICK_NOTHING = -1,        // ObjPickScreenRay: no camera to cast from, or nothing hit
};

enum {
  // The logical screen that pick coordinates address: the 1366 x 768 design screen, whose
  // tenths are the 136.6 x 76.8 units of the 2-D layers.
  PICK_LOGICAL_WIDTH = 1366,
  PICK_LOGICAL_HEIGHT = 768,
};
constexpr float kPickRayLength = 100.0f;
constexpr float kPickNearDepth = 0.95f;
constexpr float kPickFarDepth = 1.0f;
constexpr float kPickMaxDistance = 9999.0f;  // a hit must lie nearer than this to the ray's origin
constexpr float kObjCamNoCamera = -1.0f;     // ObjCamDistance in a world without cameras

// Sets the camera's lens, clip planes and starting view from a camera resource (type 6), runs
// the resource's command text with the camera as owner, and, unless the camera is fixed, gives
// it a path animation "cam" from the kan resource of the same name (pathSpeed > 0 sets its time
// scale to 1 / pathSpeed). flags become the camera flags (CAMF_ORTHO from the resource) and the
// animation's flags. A null resource clears the lens and kills the path animations.
int ObjCamSet(ObjCam* cam, Res* res, uint32_t flags, float pathSpeed);

// The distance from the object's world position to the eye of the camera that governs it: the
// nearest camera before it in its list or in the lists of its owners. An object before every
// camera is drawn by the world's first camera, which then counts; kObjCamNoCamera when the world
// has none.
float ObjCamDistance(Obj* obj);

// The display object under (x, y) of the logical screen: PICK_NOTHING (and *oid 0) when nothing
// is hit, else 0 with the id of the hit nearest to the ray's origin (of a part, its owner's).
int ObjPickScreenRay(int x, int y, uint32_t* oid);

// The placement that ObjRaySkinnedMesh puts the mesh's joints in (an Xform); the pick sets it
// to each tested object's world transform.
float* ObjPickTransform();
// The ray origin + t dir (t of either sign) against the triangles of a skinned collision mesh,
// each moved by the pick transform and the skin transform of its joint: 1 with the inside point
// nearest to the origin written to hit, or 0 (also for a mesh of the rigid kind).
int ObjRaySkinnedMesh(const ObjSk* sk, const ObjColr* colr, const float* dir, const float* origin,
                      float* hit);
