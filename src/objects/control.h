// Object control: lights, attachments and the child makers, animation and bone-animation
// control, colours, the motion of velocity objects, motion queries, render-list entry and small
// per-object helpers. Each acts on one object and its children.
#pragma once
#include <cstdint>

#include "objects/obj.h"

// Faults reported here (SysLockup); the negative ones are also returned.
enum ObjCtlFault : int {
  CTL_FAULT_BAD_RESOURCE = -1,    // a resource that is not a kan, or a missing group
  CTL_FAULT_NO_ANI = -4,          // no animation object, or an op the control does not know
  CTL_FAULT_BAN_JOINT = 1047,     // a joint animation whose resource is not a kan
  CTL_FAULT_SECOND_RES = 1048,    // op 7 without a kan resource
  CTL_FAULT_TYPE_TEXT = 1051,     // "type(" without its closing parenthesis
};

// Results.
enum ObjCtlResult : int {
  CTL_ERR_NOT_FOUND = -1,     // a null or wrong object, a missing channel or resource
  CTL_ERR_NO_FLAGS = -2,      // ObjAniControl: a display object with no display flags
  CTL_ERR_NO_KIDS = -3,       // ObjAniControl: a display object without children
  CTL_ERR_NO_ANI = -4,
  CTL_ERR_NO_NAMED_ANI = -5,  // ObjAniControl: no animation named by the skeleton
  CTL_ERR_OTHER_KIND = -2,    // ObjGetMotion: the motion source is neither ani nor vel
  CTL_ERR_BAN_CHANNEL = -2,   // ObjBanControl: no such channel, or it has no child list
  CTL_ERR_BAN_EMPTY = -3,     // ObjBanControl: the channel holds nothing
  CTL_ERR_BAD_LIST = -6,      // a render list above 6 (or below 0)
};

enum {
  DRAW_LIST_COUNT = 7,
  DRAW_LIST_PARTICLES = 1,  // the first camera's particle list
};

// ---- Lights ---------------------------------------------------------------------------------------

// Initialises a light from its resource once. 0.
int ObjLightInit(ObjLit* light);
// The per-frame step: initialises when needed, then places the light and scales its colour by
// its transform.
void ObjLightStep(ObjLit* light);

// ---- Children that bind objects -------------------------------------------------------------------

// An attachment to the target (by id), at the joint of jointName in the target's skeleton when
// mode is non-zero and the name is not empty, else at jointIndex. Not placed: inserted after
// `after` when given. withVel and withAni give it "offset" children. 0 or the allocation result.
int ObjAttach(ObjAttachment** out, uint32_t targetId, int mode, int jointIndex, const char* jointName,
              int withVel, int withAni, N2* after);
// An effect group made from the named resource, attached to obj. -1 for a missing object or
// name, else 0 (also when the group or the attachment cannot be made).
int ObjAttachFxGroup(Obj* obj, const char* group, int mode, const char* jointName, int jointIndex,
                     const float* position, uint32_t flags);
// A contact callback child (kind 8). 0, CTL_ERR_NOT_FOUND, or the allocation result.
int ObjAddCallback(Obj* obj, ObjContactFn fn);
// An event watcher of the watched object, inserted after `after` when given.
int ObjAddAniAction(ObjAniAction** out, Obj* watched, N2* after);
// An animation channel of a skeleton with one joint animation per joint. 0 or -1.
int ObjAddAniChannel(ObjSk* sk, Res* skeleton, int channel);
int ObjAniChannelSetWeight(Obj* obj, int channel, float start, float target, float time);
int ObjAniChannelSetMode(Obj* obj, int channel, int mode);

// ---- Animation control ----------------------------------------------------------------------------

// The op word: the op in the low byte, option bits above it.
enum : int {
  ANICTL_SET = 1, ANICTL_SET2 = 2, ANICTL_HOLD = 3, ANICTL_STEP = 4, ANICTL_RUN = 5,
  ANICTL_NOTHING = 6, ANICTL_SECOND = 7, ANICTL_BRIDGE = 8, ANICTL_SKIP_TO = 9, ANICTL_SKIP = 10,
  ANICTL_OP_MASK = 0xFF,
  ANICTL_LOOP = 0x100,
  ANICTL_SNAP = 0x400,
  ANICTL_BRIDGE_MODE = 0x800,
  ANICTL_SYNC = 0x1000,
  ANICTL_BRIDGE_TIME = 0x2000,  // value becomes the bridge time
  ANICTL_LAYER_TIME = 0x4000,   // ... the layer time
  ANICTL_NO_LOOP = 0x8000,
  ANICTL_LAYER_WEIGHT = 0x10000,  // ... the layer rotation weight
};
// Drives the animation of obj (an ani, the ani of a disp, or the first ani below it) with op
// (the low byte) and value; out gets the animation object. 0 or a negative code.
int ObjAniControl(Obj* obj, Res* kan, int op, int value, Obj** out);
// Drives every joint animation of channel 0 (or of the given channel) of a display object.
int ObjBanControl(Obj* disp, Res* ban, int op, float value);
int ObjBanControlChannel(Obj* disp, Res* ban, int op, float value, int channel);

// ---- Colours --------------------------------------------------------------------------------------

enum { COLOR_SET = 0, COLOR_ADD = 1, COLOR_SUB = 2, COLOR_MUL = 3, COLOR_DIV = 4 };
// Applies op to each channel whose pointer is not null. 0, or -1 for an op outside 0 to 4.
int ColorApplyOp(int op, float* r, float* g, float* b, float* a, float vr, float vg, float vb,
                 float va);
int ObjSetColor(Obj* obj, int op, float r, float g, float b, float a);
int ObjGetColor(Obj* obj, float* r, float* g, float* b, float* a);

// ---- Motion ---------------------------------------------------------------------------------------

void ObjVelStep(ObjVel* vel);
void ObjVelReset(ObjVel* vel);
// The pose of obj's motion source (its applied ani, else its vel, else its ani). 0,
// CTL_ERR_NOT_FOUND, or CTL_ERR_OTHER_KIND.
int ObjGetMotion(Obj* obj, float* angles, float* position, float* scale);
int ObjGetMotionVel(Obj* obj, float* angVelocity, float* velocity);
// The pose of an animation at timeMs, the animation left exactly as it was. 0, or -1 for a null
// animation or one without a resource.
int ObjAniPoseAt(const ObjAniRes* ani, float timeMs, float* angles, float* position);

// ---- Helpers --------------------------------------------------------------------------------------

// The text after "type(" in the option text of a colr object's resource, up to its ')' (whose
// position goes to end); null for other kinds or without the word.
const char* ObjColrTypeText(Obj* colr, const char** end);
// Copies a skeleton object's resource, joint count and per-joint arrays into another.
void ObjSkCopy(const ObjSk* from, ObjSk* to);
// Enters obj in render list n (n is the executor's camera count, 0 to 6), or takes it out. 0,
// CTL_ERR_NOT_FOUND, CTL_ERR_BAD_LIST, or the list's result.
int ObjDrawListAdd(Obj* obj, int list);
int ObjDrawListRemove(Obj* obj, int list);
// The executor's entry and removal by its layer (camera count): ObjDrawListAdd and
// ObjDrawListRemove.
int ObjAddToRenderList(Obj* obj, int layer);
int ObjRemoveFromRenderList(Obj* obj, int layer);
// The per-frame step of a collision probe: kills its owner once it expires, else follows the
// ground when asked.
void ObjColaStep(ObjCola* probe);

inline int DigitThousands(int n) { return n / 1000; }
inline int DigitHundreds(int n) { return n / 100 - (n / 1000) * 10; }
inline int DigitTens(int n) { return n / 10 - (n / 100) * 10; }
inline int DigitOnes(int n) { return n % 10; }
