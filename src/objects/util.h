// Object utilities that the game, the menus, the scenes and the command language share: command
// strings that give back what they made, display objects by name, joint look-ups, text colours,
// small numeric and text helpers, float arguments of a command, light resources, animation and
// transform state copied between objects, parts split off and shattered, copies spread over a
// ring, and effect groups and particle emitters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "objects/obj.h"
#include "objects/partemitter.h"
#include "objects/payload.h"

// Results and fault codes of the utilities.
enum ObjUtilResult : int {
  UTIL_ERR_NOT_FOUND = -1,    // a null or missing object, name, resource, skeleton or vel child
  UTIL_ERR_BAD_NAME = -2,     // a name that cannot go into command text, or is too long
  UTIL_ERR_NO_RESOURCE = -2,  // ObjSetAniByName: no kan of that name
  UTIL_ERR_CONTROL = -3,      // ObjSetAniByName: the animation control failed
  UTIL_ERR_NO_CHANNEL = -2,   // ObjSetChannelMode: the channel cannot be had
  UTIL_ERR_NO_MEMORY = -1,    // ObjEffectPoolInit
};
enum ObjUtilFault : int {
  UTIL_FAULT_OWNER_NOT_OBJECT = 1220,  // ObjHoldOwnerAni: a null or non-object argument
  UTIL_FAULT_OWNER_NO_ANI = 1222,      // ObjHoldOwnerAni: the owner has no applied animation
  UTIL_FAULT_NOT_OBJECT = 1223,        // ObjHoldAni: a null or non-object argument
  UTIL_FAULT_NO_ANI = 1225,            // ObjHoldAni: not a display object, or no applied animation
};

enum {
  UTIL_NAME_SIZE = 128,       // a formatted display-object name
  UTIL_RUN_RECORD = 16,       // cells of a command run record
  UTIL_RUN_OBJECT = 2,        // the run record's cell of the object the text made
  UTIL_RUN_VALUE = 4,         // ... and of its value
  SKEL_JOINT_CACHE = 20,
  UTIL_FLOAT_ARG_SIZE = 64,   // respGetFloatArgs: characters of one argument token
  UTIL_STR_REGISTERS = 8,
  UTIL_PART_NAME_SIZE = 32,   // the names of a dtree resource
  UTIL_DYNAMIC_GROUP = 21,    // ObjMakeDynamic's non-colliding group
};
constexpr float kUtilDynamicMass = 100.0f;
constexpr float kUtilUnbreakable = 2147483648.0f;  // 2^31: a joint that never breaks

// ---- Command strings ------------------------------------------------------------------------------

// Runs the text as a top-level command string with a run record of its own. 0 with the value and
// the object the last command produced (for "create" the display object made); a negative result
// of the run with both outputs 0. Either output may be null.
int ObjExecString(const char* text, intptr_t* value, Obj** obj);

// Where an object made by command text is put.
struct ObjPlacement {
  float translation[3];
  float angles[3];
  float scale[3];   // 1, 1, 1 leaves the vel object's scale as it is
};
// As ObjExecString, then the made object's vel child takes the placement. The run's result; the
// vel (or null) in *vel.
int ObjExecStringSetVel(const char* text, const ObjPlacement* place, ObjVel** vel, intptr_t* value);

// Copies of a display resource spread over the arc from startAngle to endAngle of a ring about
// centre. Each range whose bounds differ is drawn per copy, else its first bound is used.
struct ObjFcpySpec {
  int count;
  const char* resName;     // with variants, the copies are resName1 ... resNameV
  const char* shaderName;
  float centre[3];
  int axis;                // the ring lies about axis 0 (x), 1 (y) or 2 (z)
  float startAngle, endAngle;  // radians
  float radius[2];
  float height[2];         // along the axis
  float scale[2];
  float spin[2];           // about the axis, scaled by 0.01 into the spin rate
  int variants;            // 0: one resource
  int seedOffset;          // added to the random first variant
};
// The number of copies made; UTIL_ERR_BAD_NAME when a name is not a plain word of command text.
int ObjCreateFcpy(const ObjFcpySpec* spec);

// Reads up to count float arguments of the command being run (ctx: its command context): "sN" or
// "$sN" reads string register N (0 to 7), "$N" argument N of the command's array, anything else
// is a number. The number read.
int respGetFloatArgs(RespCtx* ctx, int count, float* out);

// ---- Display objects by name ----------------------------------------------------------------------

// The first live display object of the world's root list (child lists are not entered) whose name
// matches the pattern formatted from format and its arguments; null when none. A name that comes
// from data is an argument ("%s"), never the format.
Obj* ObjFindDispByName(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Every live top-level display object whose name (ObjKillDispByName) or geometry resource's name
// (ObjKillProgDispByName) matches: its programs get "killProg" and end, and it is killed. The
// number killed.
int ObjKillDispByName(const char* pattern);
int ObjKillProgDispByName(const char* pattern);
// A new vel "root_vel" appended to the named display object's child list; null for an empty or
// unknown name, an object without a child list, or no memory.
ObjVel* ObjAddRootVel(const char* dispName);
// Clears the binding of a video bound to the name, then kills every display object of that name
// in the world, stopping at the first kill that fails. The number killed.
int ObjKillDispWithVideo(const char* pattern);
// Moves everything between the "3da" and "3dz" markers into a new inactive "hidden" group after
// "3da". The "3dz" marker, or null when a marker is missing.
Obj* ObjHide3DArea();

// ---- Children -------------------------------------------------------------------------------------

// The first live light child of exactly that name (any light for null).
ObjLit* ObjFindLightChild(Obj* obj, const char* name);

// Object kind 34: a value of a described type, named by its type and instance.
struct ObjDndtData {
  ObjHead h;
  char typeName[32];
  char instanceName[32];
  void* value;
};
// The value of the first dndtdata child whose type and instance names match without regard to
// case (null matches any); null when none.
void* ObjFindDataValue(Obj* obj, const char* typeName, const char* instanceName);
// The locals of the first sequence child (of that name, or any for null); null when none.
intptr_t* ObjFindSeqLocals(Obj* obj, const char* seqName);
// Gives the signal and its value to every sequence child whose name differs from seqName (all of
// them for null), each by the one-sequence ObjSeqSignal. The number that took it, or the first
// negative result.
int ObjSeqSignal(Obj* obj, int signal, intptr_t value, const char* seqName);

// ---- Joints ---------------------------------------------------------------------------------------

// The index of the joint of that name (compared exactly) in a skeleton payload, through a cache of
// SKEL_JOINT_CACHE entries reused in turn; 0 when not found, for an empty name or a null payload.
int SkelFindJoint(const SkData* sk, const char* name);
void SkelJointCacheClear();
// The cache slot that holds the joint of that name of that payload, or -1 (for diagnostics).
int SkelJointCacheSlot(const SkData* sk, const char* name);
enum { JOINT_MODEL = 0, JOINT_SKIN = 1 };
// A joint's model (JOINT_MODEL) or skin (JOINT_SKIN) transform with its position, angles and
// scale; any output may be null. An index past the joint count gives joint 0; a skeleton without
// its arrays gives the identity. 0, or UTIL_ERR_NOT_FOUND for a null skeleton.
int SkelJointTransform(const ObjSk* sk, int index, int mode, float* xform, float* position,
                       float* angles, float* scale);
// The same for the joint of that name in obj's skeleton child; UTIL_ERR_NOT_FOUND without one.
int ObjGetJointTransform(Obj* obj, const char* joint, int mode, float* xform, float* position,
                         float* angles, float* scale);
// The world transform of the joint that a part's collision child names: obj's world transform o
// that joint's skin transform. Without the part, its collision child or the joint, obj's world
// transform alone and UTIL_ERR_NOT_FOUND.
int ObjGetPartJointTransform(Obj* obj, const char* part, float* xform, float* position,
                             float* angles, float* scale);

// The pose and velocities of the animation that drives an object's skeleton.
struct ObjMotion {
  float angles[3], position[3], scale[3];
  float angVelocity[3], velocity[3];
};
// 0, or UTIL_ERR_NOT_FOUND without a skeleton or an animation driving it.
int ObjSkelRootMotion(Obj* obj, ObjMotion* out);

// ---- Text colours, numbers and words --------------------------------------------------------------

// Sets, adds or subtracts a packed colour (0xAARRGGBB) on every glyph of a text object; the glyph
// past the last, or null for anything but a text object.
ObjGlyph* ObjStrSetColor(Obj* str, uint32_t colour);
ObjGlyph* ObjStrAddColor(Obj* str, uint32_t colour);
ObjGlyph* ObjStrSubColor(Obj* str, uint32_t colour);

// a + a draw of whole thousandths below b - a: a value from a up to b in steps of 0.001 (a when
// the range holds no step).
float RandFloatRange(float a, float b);
// The angle of (x1 - x0, y1 - y0), 0 to 6.28.
float AngleOfVector(float x0, float y0, float x1, float y1);
// Copies the word at text[start] (ending at a blank, a newline, the terminator or end) into buf,
// cut to size - 1 and terminated; the position after it, or -1 for bad arguments.
int StrNextWord(const char* text, int start, int end, char* buf, int size);
// The three digits of value at the decimal offset (0, 3, 6 ...): leading zeros are blanks where
// the value has no more digits. The characters written; 0 (and an empty text) when the value has
// no digits there.
int StrFormatDigits3(char* buf, int size, int value, int offset);
// The value with commas between groups of three digits.
int StrFormatThousands(char* buf, int size, int value);

// ---- Resources ------------------------------------------------------------------------------------

enum { LIGHT_VALUE_COUNT = 14 };
// values: colour r, g, b; position x, y, z; the two values (point: the linear and quadratic
// attenuation; spot: the cone values); spot only: the direction x, y, z and the attenuation sign;
// two unused. Intensity 1. The allocation's result; the record in *out.
int ResCreateLight(Res** out, const char* name, int kind, const float* values);
// Gives the resource of that name a new name shorter than 16 characters. 0, UTIL_ERR_NOT_FOUND,
// or UTIL_ERR_BAD_NAME for a name too long.
int ResRenameByName(const char* name, const char* newName);

// ---- Animation ------------------------------------------------------------------------------------

// Animation control op 1 with the kan of that name: 0, UTIL_ERR_NO_RESOURCE, UTIL_ERR_CONTROL.
int ObjSetAniByName(Obj* ani, const char* kanName);
// Bone-animation control with the group resource of that name (ObjBanControl's result).
int ObjBanByName(Obj* obj, const char* groupName, int op, float hold);
// How ObjSetChannelSpeed starts a channel.
struct ObjChannelSpeed {
  float speed;        // time scale 1 / speed; 0 or less plays at the recorded speed
  const char* group;  // the group resource of the joint animations, or null to keep them
  int loop;
  int hold;           // held at once after the start
  float blend;        // above 0: bridged over this many ms, else snapped
};
int ObjSetChannelSpeed(Obj* obj, const ObjChannelSpeed* speed, int channel);
// Sets a channel's blend mode, making the channel when the object has a skeleton but not the
// channel. 0 or UTIL_ERR_NO_CHANNEL.
int ObjSetChannelMode(Obj* obj, int channel, int mode);
// Copies the camera's position, angles and scale into vel, and its path animation's velocities.
int ObjVelFromCam(ObjCam* cam, ObjVel* vel);
// Hold requested on the first applied animation child of a display object (the object, or its
// owner). 0, or -1 with the fault reported.
int ObjHoldAni(Obj* obj);
int ObjHoldOwnerAni(Obj* obj);
// Kills every animation child and every animation in the object's animation channels. The number.
int ObjKillAnis(Obj* obj);
// Copies the source's animation channels (or one) and their joint animations by joint name into
// the target, making the target's channels where missing. The number of animations copied.
int ObjCopyAniState(Obj* from, Obj* to);
int ObjCopyChannelState(Obj* from, Obj* to, int channel);
// Copies vel, attachment and applied animation children; with replace the target's own are killed
// first. The number copied.
int ObjCopyXformChildren(Obj* from, Obj* to, int replace);

// ---- Motion and geometry --------------------------------------------------------------------------

// The first vel child looks along dir, turned upright by up. 0, or 1 without a vel child.
int ObjVelLookAlong(Obj* obj, const float* dir, const float* up);
// The first vel child turns about the geometry's centre. 0, or UTIL_ERR_NOT_FOUND.
int ObjSetPivotToCentre(Obj* disp);
// Replaces the display object's geometry with the resource of that name (the same type, else the
// other of d2 and d3) and rebuilds its render data. The old resource type, or UTIL_ERR_NOT_FOUND.
int ObjSwapGeometry(const char* resName, Obj* disp);
// The same with the geometry resource itself (d2 or d3): 0, or UTIL_ERR_NOT_FOUND.
int ObjSetGeometry(Obj* disp, Res* geometry);

// ---- Parts ----------------------------------------------------------------------------------------

// A dtree resource (type 28): count names of UTIL_PART_NAME_SIZE characters.
struct DtreeData {
  int32_t count;
  const char (*names)[UTIL_PART_NAME_SIZE];
};
// Moves the parts named by the pattern ("*" every part; at most limit when limit > 0), or by the
// names of the dtree resource, from one object's "parts" group into another's. The number moved.
int ObjPartsMoveByName(Obj* from, const char* pattern, Obj* to, int limit);
int ObjPartsMoveByTree(Obj* from, const char* treeName, Obj* to);
// The parts whose collision joints lie below the named part's joint in the skeleton's joint tree,
// at most max of them into out. The number.
int ObjPartsCollectByTree(Obj* obj, const char* part, Obj** out, int max);
// A dynamic body of mass 100 in non-colliding group 21: the physics result.
int ObjMakeDynamic(Obj* obj);
// Joins obj to the part of owner that obj's dtree resource names first, with a joint that never
// breaks. The physics result, or UTIL_ERR_NOT_FOUND.
int ObjJoinPartByTree(Obj* obj, Obj* owner);
// A new part group named newName holding some of obj's parts: with treeFlag those of the dtree
// resource named treeOrPart, else those named treeOrPart (newName for null), at most value. It
// takes obj's vel, attachment and applied animation children, animation state and skeleton.
// Null when nothing could be split off.
Obj* ObjSplitPart(Obj* obj, const char* newName, int treeFlag, const char* treeOrPart, int value);
// Each part takes the group's display flags (less 0x2 and 0x4, keeping its own 0x1000) and part
// record. The number of parts.
int ObjCopyPartsSkin(Obj* group);
int ObjCopyPartsPose(Obj* group);
// Every part of the group becomes a free display object after anchor (or after the group), held
// where its joint puts it, entered in the physics scene; with join, first joined to the part its
// dtree names. The number.
int ObjShatterParts(Obj* group, Obj* anchor, int join);

// ---- Sound and scenes -----------------------------------------------------------------------------

// Numbered sounds to play one of at random, never the last one twice in a row (but for a set of
// one, which plays its sound again).
struct ObjSoundSet {
  int32_t count;
  const int32_t* numbers;
  int32_t last;  // index of the last one played; -1 none
};
// The sound's number, or UTIL_ERR_NOT_FOUND for an empty set.
int ObjPlayRandomSound(ObjSoundSet* set);
// The number of the current scene's objects whose resource name matches.
int SceneCountMatches(const char* pattern);

// ---- Effect groups and particle emitters ----------------------------------------------------------

void FxGroupRestart(PartEmitter* emitter);
int ObjRestartEmitters(Obj* obj);
void EmitterMove(PartEmitter* emitter, const float* offset);
int ObjMoveEmitters(Obj* obj, const float* offset);
// Kills the effect groups attached to the target: with a mask only their emitters whose slot bit
// is in it, and a group when no emitter is left. The number of groups killed.
int ObjKillAttachedFx(uint32_t targetId, uint32_t mask);
// 1 and the first emitter object of exactly that name in the world, else 0.
int ObjFindEmitterByName(const char* name, ObjPartEmitter** out);

// The effect pool: the renderer's particle batch of 10000 quads.
int ObjEffectPoolInit();   // 0, or UTIL_ERR_NO_MEMORY
void ObjEffectPoolReset(); // count and state 0, the buffer kept
void ObjEffectPoolFree();
PartBatch* ObjGetEffectPool();
// The same pool as the renderer's particle batch: set up when the world is built, emptied
// (count and state) before each render list is drawn.
int PartBatchInit();
void PartBatchReset();
