// Animation channels and their evaluation, animation events, skeletons and skinning.
//
// An animation object (ObjAniRes) plays one kan resource on its owner: each step turns the game
// clock into a position among the keys and writes an interpolated pose. Changing the resource can
// snap, cross-fade from the old animation (bridge), keep the old one's phase (sync) or layer a
// second animation over the first. Skeleton objects (ObjSk) take each joint's pose from the
// animations of the owner's animation channels and build model and skin transforms.
#pragma once
#include <cstdint>

#include "objects/obj.h"
#include "objects/payload.h"

// Fault codes reported by this module (SysLockup) and returned where the call has a result.
enum ObjAniFault : int {
  ANI_FAULT_BAD_RESOURCE = -1,  // missing, not a kan resource, or no payload
  ANI_FAULT_NO_KEY = -1,        // a step found no next key (an empty payload)
};

// The default bridge and layer time is this many frames of the world's bridge time.
enum { ANI_BRIDGE_FRAMES = 16 };

// ---- Key frames ---------------------------------------------------------------------------------

// The key at time (ms, taken modulo the total length) with its start time and the interpolated
// pose; key and pose may be null. The key index, or -1 for a payload without keys.
int KanFindKey(const KanData* kan, float time, int* key, float* keyStart, ObjPose* pose);

// ---- Animation objects --------------------------------------------------------------------------

// Sets the kan resource to play; it starts at the next step, or at once when a start is already
// pending. 0, or -1 (fault -1) for a missing resource, another type or no payload.
int ObjAniSetRes(ObjAniRes* ani, Res* res);
// Starts kan by the start-mode flags (snap, layer, bridge, sync) at startMs (negative: now).
int ObjAniStart(ObjAniRes* ani, const KanData* kan, Res* res, float startMs);
// The per-frame step at nowMs. 0, or -1 (fault -1) when nothing can play.
int ObjAniEvaluate(ObjAniRes* ani, Res* res, float nowMs);
// The velocity and angular velocity of the current key segment, per ms; zeros when held, done
// or not playing. 0, or -1 for a null animation.
int ObjAniVelocity(const ObjAniRes* ani, float* velocity, float* angVelocity);

// The executor's steps: a channel's weight fade, and an event watcher (once a frame each).
void ObjAniChannelFadeStep(ObjAniChannel* channel, float stepMs);
void ObjAniActionStep(ObjAniAction* watcher);
// Fires the SOUND and FXGROUP items of one event text.
void AniActionRunText(const char* text, const ObjAniRes* ani, const ObjAniAction* watcher);

// ---- Skeletons ----------------------------------------------------------------------------------

// A skeleton object whose arrays hold jointCount joints, placed by allocFlags (ObjAlloc).
int ObjSkAlloc(ObjSk** out, uint16_t jointCount, uint32_t allocFlags);
// Replaces every bind transform by its inverse, once per payload.
void SkInvertBindPose(SkData* sk);
// Local poses, model transforms, skin transforms and skin matrices of a skeleton object from
// its owner's animation channels. 0.
int ObjSkelPose(const void* mesh, ObjSk* sk);
// Linear blend skinning of a mesh by a posed skeleton into positions (three floats a vertex),
// normals (or null) and extra vectors (four floats a vertex and set, or null). Weights come
// from the skeleton object's skin-weight resource, else from the sk payload's dense table.
void SkSkinVertices(const D3Data* mesh, const ObjSk* sk, float* positions, float* normals,
                    const D3VectorSets* sets, float* vectors);
