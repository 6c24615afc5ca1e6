// Transforms and world matrices: how an object's kid list (animations, velocity objects,
// attachments, UV animations, each tagged with a transform channel) composes into one Xform, the
// world and GL matrices of display objects, the matrices of cameras and the UV-animation step.
//
// An Xform is 12 floats: a translation, then a 3x3 rotation-and-scale matrix (core/qmath.h).
#pragma once
#include <cstdint>

#include "objects/obj.h"

enum {
  OBJ_CHANNEL_PLACE = 0,    // the channel that places an object
  OBJ_CHANNEL_TEXTURE = 2,  // the texture-coordinate transform
  // Compositions nest through inherited parents and attachment targets at most this deep; an
  // object met again on the way (an attachment cycle) adds nothing.
  OBJ_XFORM_DEPTH = 16,
};

// The transform of channel for obj into out (may be obj's own world matrix), with its position,
// angles and scale; any output may be null. The number of transforms applied (0: none, the
// identity), -1 for a null object.
int ObjGetWorldTransform(int channel, Obj* obj, float* out, float* position, float* angles,
                         float* scale);

// The GL form (column-major, what glMultMatrixf takes) and the row form (texture and skin
// matrices) of an Xform.
void XformToGL(const float* xform, float* out16);
void XformToRows(const float* xform, float* out16);

// Refreshes a display object's world matrix, GL model matrix, largest scale and update time
// from its transform chain, falling back to its part record or its geometry's own placement.
// The update time stored (GameClockMs); 0 without doing anything when the render data is not
// built.
uint32_t ObjUpdateWorldMatrix(ObjDisp* disp);

// Cameras: the placement from the transform chain (or the view), the velocity over the last
// frame; then the view, placement, projection, inverse projection and view-projection matrices.
int ObjCamPlace(ObjCam* cam, ObjAniRes* lookAt);
// Turns camera angles by the roll of a rolled screen (-1.57 rad about Z).
void ObjCamRollAngles(float* angles);
void ObjCamUpdate(ObjCam* cam);

void ObjUvAnimStep(ObjUvAnim* uv, float stepMs);
