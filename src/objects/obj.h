// The object tree: the object record, ids and the id hash, the current mark and create level,
// find, kill and sweep, the world record with its standing folders, walks, buffers, sequence
// objects and signals.
//
// Objects are never freed where they are killed: ObjKill marks an object and its subtree, and
// the sweep after the frame moves marked objects to the kill list and frees them. A killed object
// stays a valid record, findable by id, until that sweep.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/n2.h"
#include "objects/res.h"

// ---- Kinds and flags ------------------------------------------------------------------------------

enum ObjKind : uint8_t {
  OBJ_NONE = 0, OBJ_DATA = 1, OBJ_CAM = 2, OBJ_STR = 3, OBJ_TXT = 4, OBJ_FUNC = 5, OBJ_DISP = 6,
  OBJ_IMG = 7, OBJ_VID = 8, OBJ_ANI = 9, OBJ_COLD = 10, OBJ_SK = 11, OBJ_COLR = 12, OBJ_BUF = 13,
  OBJ_SEQ = 14, OBJ_LIT = 15, OBJ_MRK = 16, OBJ_VEL = 17, OBJ_COLA = 18, OBJ_GRP = 19,
  OBJ_DSAV = 20, OBJ_DSH = 21, OBJ_LOD = 22, OBJ_FCPY = 23, OBJ_SHADER = 24, OBJ_EXECONTEXT = 25,
  OBJ_PARTEMITTER = 26, OBJ_ATTACHMENT = 27, OBJ_FXPLANE = 28, OBJ_TRANSFORM = 29,
  OBJ_FXGROUP = 30, OBJ_ANIACTION = 31, OBJ_PHYSJOINT = 32, OBJ_ANICHANNEL = 33,
  OBJ_DNDTDATA = 34, OBJ_UVANIM = 35,
  OBJ_KIND_COUNT = 36,
};

// Object flag bits (lnk.flags).
enum : uint16_t {
  OBJF_KIDS = 0x1,         // child list head in front of the header
  OBJF_KIDS_FIRST = 0x2,   // per-frame walks visit the children before the object
  OBJF_INACTIVE = 0x4,
  OBJF_KILLED = 0x8,
  OBJF_LEVEL = 0x30,       // create level 0 to 3
  OBJF_TRANSLUCENT = 0x40,
  OBJF_PERMANENT = 0x80,
  OBJF_ANIMS_ATTACHED = 0x100,  // display objects: ObjAttachAnimations has run for it
  OBJF_STRING_GROUP = 0x400,    // a string group (objects/strgrp.h)
  OBJF_EXECUTED = 0x800,        // the executor has run it at least once
  OBJF_PROBE_LINKED = 0x2000,
};

// ObjAlloc flags: the low four bits are the placement.
enum : uint32_t {
  OBJA_UNLINKED = 0, OBJA_ROOT = 1, OBJA_AFTER_MARK = 2, OBJA_BEFORE_MARK = 3, OBJA_BUFFER = 4,
  OBJA_KIDS = 0x20,
  OBJA_KIDS_FIRST = 0x40,
  OBJA_ZERO_HEADER = 0x80,
};

// Results of the object tree. ObjValidate's say which check failed (and are its LOCKUP codes).
enum ObjResult : int {
  OBJ_ERR_NO_MEMORY = -1046,
  OBJ_ALREADY_KILLED = 9000,  // ObjKill: killed before; not an error
  OBJ_ERR_NOT_OBJECT = -1,    // not an object record (ObjKill: also its LOCKUP)
  OBJ_ERR_WRONG_KIND = -2,
  OBJ_ERR_NEXT_LINK = -3,     // the next node does not point back
  OBJ_ERR_NEXT_NODE = -4,     // the next node is neither an object nor a list head
  OBJ_ERR_PREV_LINK = -5,
  OBJ_ERR_PREV_NODE = -6,
  OBJ_ERR_NOT_FOUND = -1,     // no such name or mark, no usable sequence, or nowhere to link
  OBJ_ERR_NO_RESOURCE = -1,   // ObjSeqGetLocals: the sequence object has no resource (also LOCKUP)
};

// LOCKUP codes of the object tree (SysLockup).
enum ObjLockup : int {
  OBJ_LOCKUP_NO_MEMORY = 1046,        // ObjAlloc: no memory for the record or its id
  OBJ_LOCKUP_KILLED_IN_ROOT = 1049,   // the sweep still met killed objects in the root list
  OBJ_LOCKUP_KILLED_IN_BUFFER = 1050, // ... or in the buffer list
  OBJ_LOCKUP_NO_FIND_NAME = 1124,     // a find name asked of a kind that has none
  OBJ_LOCKUP_CAM_REFRESH = 1163,      // ObjRefresh of a camera: it is placed, but reported
  OBJ_LOCKUP_NOT_OBJECT = -1,         // a kill met a node that is no object
};

enum {
  OBJ_LIGHT_GROUPS = 203,  // "light_groupG" and "light_group0" to "light_group201"
  OBJ_PROBE_LISTS = 4,
};

// ---- Records --------------------------------------------------------------------------------------

struct Obj {
  N2 lnk;          // type 3, sub = kind
  uint32_t oid;
  uint32_t flags;  // the object's own flags word (0x1 in a draw list, 0x2 take the parent's transform)
};
enum : uint32_t {
  OBJO_LISTED = 0x1,   // Obj::flags: entered in a render list
  OBJO_INHERIT = 0x2,  // Obj::flags: the parent's transform comes first
};

// Every object record of this engine begins with this head: the second link (type 6, sub = the
// probe list, linked when OBJF_PROBE_LINKED is set), the resource the object was made from (or
// null) and its own name, which the kind table picks from for the find names.
struct ObjHead {
  Obj o;
  N2 link2;
  Res* res;
  char name[32];
};

struct ObjGrp {
  ObjHead h;
  int32_t number;  // light groups: -1 for "light_groupG", else 0 to 201
};

struct ObjMrk {
  ObjHead h;
};

// Camera flags.
enum : uint16_t {
  CAMF_FIXED = 0x1,       // placement stays: no transform chain, no look-at animation
  CAMF_ORTHO = 0x2,
  CAMF_NO_DEPTH = 0x4,    // the layer draws without depth test and writes
  CAMF_PIXELS = 0x10,     // with CAMF_ORTHO: window pixels, y downwards
  CAMF_CLEAR_DEPTH = 0x20,
  CAMF_FROM_VIEW = 0x100, // angles and position are read back from the view transform
  CAMF_ROLL = 0x400,      // the view is rolled by -1.57 rad
};

struct ObjCam {
  ObjHead h;                      // h.res: the cam resource the lens was last set from
  uint16_t camFlags;
  float fov;                      // full vertical field of view, radians
  float aspect;
  float orthoHalfWidth, orthoHalfHeight;  // 0: the window width or height minus 1
  float nearClip, farClip;        // current
  float nearClipRes, farClipRes;  // from the resource
  char lensName[8];
  float tanHalfFov;
  float tanHalfFovAspect;         // tanHalfFov / the screen aspect (ObjCamSet)
  float angles[3];
  float position[3];
  float view[12];                 // world to camera
  float world[12];                // camera to world: the inverse of view
  float viewMatrix[16];           // GL forms, column-major
  float projection[16];
  float inverseProjection[16];
  float viewProjection[16];
  float eyeOffset[2][3];          // added to the eye by the view builder
  float velocity[3];              // units per ms over the last frame
};

// Display flags (ObjDisp::dispFlags).
enum : uint32_t {
  DISPF_COLLIDE = 0x1,
  DISPF_SKIN_COLLIDE = 0x2,   // probes are tested against the skinned collision mesh
  DISPF_RIGID_COLLIDE = 0x4,  // probes are tested against the first colr child
  DISPF_BLENDED = 0x40,       // drawn blended, after the opaque objects and back to front
  DISPF_NO_FOG = 0x80,
  DISPF_LOD = 0x400,
  DISPF_HIDDEN = 0x800,
  // A part of a group display object: its matrix is the identity (the group places it) and
  // its skeleton is the one of the owner's owner.
  DISPF_FROM_OWNER = 0x1000,
  DISPF_SORT_FIRST = 0x2000,  // the render lists draw it before the rest of its kind
  DISPF_SORT_LAST = 0x4000,   // ... or after them
  DISPF_LIGHT_ATTACHED = 0x8000,  // a light follows one of its joints
  DISPF_COPY_10000 = 0x10000, // copied into the render data for the renderer
  DISPF_COPY_20000 = 0x20000,
  DISPF_SKINNED = 0x40000,
  DISPF_TEX_MATRIX = 0x80000, // the texture matrix follows channel 2
  DISPF_SHADOW_GEOMETRY = 0x100000,
  DISPF_OUTLINE = 0x200000,   // drawn with the outline of ObjDisp::outline
  DISPF_NEVER_CULL = 0x800000, // drawn whatever the frustum
};
enum : uint8_t { DISP_KIND_MESH = 0, DISP_KIND_GROUP = 1 };
enum : uint8_t { DISPP_PART = 0x10 };  // ObjDisp::partFlags: a member of a group display object

// One vertex array: a pointer, or a byte offset when a buffer object is bound.
struct ObjArray {
  int32_t components;
  int32_t stride;  // bytes; 0 packed
  const void* data;
};

enum { OBJ_TEXTURE_UNITS = 8, OBJ_ATTRIB_SETS = 8 };

// Everything the renderer reads to draw a display object; built once from the geometry resource
// and refreshed each frame. The renderer only reads it.
struct ObjRenderData {
  float colour[5];
  uint32_t displayList;
  int32_t drawMode;       // GL primitive: 4 triangles, 5 strip, 7 quads
  int32_t drawCount;
  int32_t vertexCount;
  ObjArray positions;
  int32_t boundMarker;    // 1 for d2 meshes and groups, 0 for d3 meshes
  float boundCentre[3];
  float boundRadius;
  float largestScale;
  float world[12];        // the world matrix (Xform)
  float glModel[16];      // its GL form
  int32_t matrixValid;    // transforms applied to world; 0: not placed
  int32_t indexed;
  int32_t compile;        // compile into a display list
  int32_t fromBuffer;
  int32_t indicesFromBuffer;
  uint32_t arrayBuffer;
  uint32_t elementBuffer;
  const void* indices;
  int32_t fog;
  int32_t copyFlag10000;
  int32_t copyFlag20000;
  const float* colourPtr;
  ObjArray colours;
  ObjArray normals;
  uint32_t textures[OBJ_TEXTURE_UNITS];
  ObjArray texCoords[OBJ_TEXTURE_UNITS];
  int32_t texMatrixValid;
  float texMatrix[16];    // row form
  ObjArray attribs[OBJ_ATTRIB_SETS];
  ObjArray jointIndices;
  ObjArray jointWeights;
  char skinUniform[16];   // "uSkelMats": three four-character words and a terminator
  int32_t skinUniformKind;
  int32_t skinJointCount;
  const float* skinMatrices;
  float shininess;
  uint8_t built;
  int32_t matrixMode;     // 0 world follows the chain each frame; else held (-1: not even at build)
  uint32_t updateMs;      // GameClockMs of the last world-matrix update
  uint32_t depthDisplayList;  // the display list of the depth-only draws (0 none yet)
};

struct ObjDisp {
  ObjHead h;            // h.res: the geometry resource (d2 or d3)
  uint32_t dispFlags;   // DISPF_*
  uint8_t dispKind;     // 0 single display object, 1 display group
  uint8_t tag;          // display tag
  uint8_t partFlags;    // 0x10 part of a group display object
  uint8_t drawGroup;
  uint8_t lightGroup;
  char groupName[32];   // the second (group) name
  void* extraBuf;       // owned, freed with the object: the arrays built from a d3 mesh
  Res* part;            // part record (data: DispPartData), or null
  Res* vbo;             // the remembered vbo resource
  ObjRenderData rd;
  void* shader;         // the "shaderprogram" resource (Res) it is drawn with, or null
  uint8_t drawn;        // group members: drawn with the group
  float rootPosition[3];  // skinned groups: where the skeleton's first joint is
  float outline[9];       // the outline settings the renderer draws with DISPF_OUTLINE
  int32_t physMode;       // DISP_PHYS_*: what the physics scene holds of it
  Res* instance;          // the d2i (geometry instance) it was placed from, or null
};
// ObjDisp::physMode. Set to none, the physics step releases the object's actor.
enum : int32_t { DISP_PHYS_NONE = 0, DISP_PHYS_STATIC = 1, DISP_PHYS_DYNAMIC = 2, DISP_PHYS_SKELETON = 3 };

// Collision data (kind 10): a display object's collision record, kept in the buffer list.
enum : uint32_t { COLDF_ACTIVE = 0x1 };
struct ObjCold {
  ObjHead h;            // h.res: the collision record
  const void* data;     // its payload (ColData)
  uint32_t coldFlags;   // COLDF_*
  uint16_t cellsX, cellsY;
  uint8_t mode;
  uint8_t spare;
  uint16_t depth;
};

enum : uint32_t { COLRF_NOT_TESTED = 0x1, COLRF_NO_NEAR_MISS = 0x2 };
struct ObjColr {
  ObjHead h;            // h.res: the collision resource (data: ColData); h.name: its name
  uint32_t colrFlags;   // COLRF_*
  int32_t inPhysics;    // 1: a static actor of the physics scene, never moved
};

enum : uint32_t { FXGROUPF_KILL_WHEN_EMPTY = 0x1 };  // ObjFxGroup::groupFlags
struct ObjFxGroup {
  ObjHead h;
  char name2[32];
  uint32_t groupFlags;  // FXGROUPF_*
};

// Text object (kind 3): textured glyph quads laid out from a byte string with markup. The layout
// writes the first seven characters of the text into h.name.
enum : uint8_t {
  STRF_TRANSLUCENT = 0x1,  // drawn with alpha test or blending
  STRF_NOT_DRAWN = 0x2,
  STRF_HIDDEN = 0x4,       // passed over by the render lists
};
struct ObjGlyph {
  float colour[4];         // alpha 0 is drawn as 1
  float lineStart;         // 1 on a line's first record while the alignment is worked out
  float spare;
  float lineDx, lineDy;    // alignment offsets of the record's line
  float texLeft, texTop, texRight, texBottom;
  float x0, yTop, z0;
  float x1, yBottom, z1;   // z0 and z1 are always -100
};
static_assert(sizeof(ObjGlyph) == 18 * sizeof(float));
struct ObjStr {
  ObjHead h;
  uint8_t strFlags;        // STRF_*
  uint32_t texture;        // GL texture name of the font
  float offsetX, offsetY;  // added to every glyph
  float maxLineWidth;
  float totalHeight;
  float scaleX, scaleY;
  uint16_t used;
  uint16_t capacity;
  ObjGlyph* glyphs;        // capacity records right behind the record
  char subName[8];         // in a string group: "str", "string" or the caller's
};

// Text panel (kind 4): a box of bitmap text over a dark quad, in pixels.
struct ObjTxt {
  ObjHead h;
  const char* text;
  int16_t x, y, width, height;
};

// Light (kind 15): placed by its transform chain, or fixed where its resource puts it.
enum : uint32_t {
  LITF_PARTNER = 0x4,   // another light pairs with this one
  LITF_PAIRS = 0x8,     // cleared once the light has found its partner
  LITF_FOLLOW_KAN = 0x20,  // the light follows the kan resource of its resource's name
};
struct ObjLit {
  ObjHead h;              // h.res: the light resource (data: LightData); h.name: its name
  uint8_t lightType;
  float colour[4];
  float intensity;
  float effective[4];     // colour x intensity x the transform's scale, and 1
  float attenuation[3];   // constant, linear, quadratic
  float cone[2];
  float position[4];      // w 1
  float direction[3];
  uint32_t partnerId;     // the "_sp" light paired with it, 0 none
  uint32_t litFlags;      // LITF_*
  uint8_t fixed;          // placed once from the resource: no transform chain
  uint8_t initialised;
  // Set by the light words, read by the renderer's light set-up.
  uint8_t off;            // 1: switched off, passed over by the light set-up
  int32_t groupNumber;    // the light group it was put into (0..201)
  uint32_t specularSource;  // id of the light whose colour gives the specular one, 0 none
  uint32_t lightFlags;    // LIGHTO_*
  float exponent;         // of a spot light
};
enum : uint32_t {
  LIGHTO_SHADOW_DIRECTIONAL = 0x1,  // casts the planar shadows as a directional light
  LIGHTO_SHADOW_POSITIONAL = 0x2,
  LIGHTO_EXCLUDED = 0x4,            // "off": takes no slot and adds no ambient
  LIGHTO_NO_SPECULAR = 0x8,
  LIGHTO_NO_DIFFUSE = 0x10,
};

// Callback (kind 5). Kinds 1 to 3 are called by the executor and the render lists; kind 8 is a
// contact callback, called by the physics layer as fn(own object, other object, contact).
enum : uint8_t {
  FUNC_CALL_PLAIN = 1, FUNC_CALL_OBJECT = 2, FUNC_CALL_OBJECT_STATE = 3, FUNC_CALL_CONTACT = 8,
};
enum : uint8_t { FUNCF_DRAWS = 0x1 };  // ObjFunc::drawFlags: it draws from a render list
typedef void (*ObjCallbackFn)();       // cast to the form of its call kind
typedef void (*ObjFuncPlainFn)();                  // FUNC_CALL_PLAIN
typedef void (*ObjFuncObjectFn)(Obj* obj);         // FUNC_CALL_OBJECT
typedef void (*ObjFuncObjectStateFn)(Obj* obj, int state);  // FUNC_CALL_OBJECT_STATE, state 0
typedef int (*ObjContactFn)(Obj* own, Obj* other, const void* contact);
struct ObjFunc {
  ObjHead h;
  uint8_t callKind;   // FUNC_CALL_*
  uint8_t drawFlags;  // FUNCF_*
  ObjCallbackFn fn;
  uint16_t number;    // the ".pn=" number; the "nub" routine reads it as its marker kind
};

// Animation flags (ObjAniRes::aniFlags).
enum : uint32_t {
  ANIF_LOOP = 0x1,
  ANIF_NO_LOOP = 0x2,
  ANIF_HOLD_REQUEST = 0x4,    // becomes ANIF_HELD at the next step
  ANIF_HELD = 0x8,            // time stands still
  ANIF_DONE = 0x10,
  ANIF_KILL_SELF = 0x20,      // when done
  ANIF_KILL_OWNER = 0x40,     // when done
  ANIF_APPLIED = 0x80,        // the pose places the owner; the last key ends the sequence
  ANIF_JOINT = 0x100,         // drives the joint of its name
  ANIF_GROUND = 0x200,        // follows the ground
  ANIF_GROUND_KEEP_PITCH = 0x1000,
  ANIF_START_SNAP = 0x2000,
  ANIF_START_LAYER = 0x4000,
  ANIF_START_SYNC = 0x8000,   // bridge keeping the phase
  ANIF_START_BRIDGE = 0x10000,
  ANIF_EVALUATED = 0x20000,   // this frame
  ANIF_LAYER_ROTATE = 0x40000,
  ANIF_START_PENDING = 0x80000,
  ANIF_ENDED = 0x100000,      // the keys reached their end at least once
  ANIF_PAUSED = 0x200000,     // the pause time is noted
  ANIF_RETIME = 0x400000,
  ANIF_BRIDGING = 0x800000,
  ANIF_LAYERING = 0x1000000,
  ANIF_START_MODES = ANIF_START_SNAP | ANIF_START_LAYER | ANIF_START_SYNC | ANIF_START_BRIDGE,
};

struct KanData;

struct ObjPose {
  float angles[3];
  float translation[3];
  float scale[3];
};

// A second animation running beside the main one: the one being faded out (bridge) or the one
// mixed in (layer).
struct ObjAniSlot {
  Res* res;
  const KanData* kan;
  int32_t key, next;
  float start;           // game-clock ms its local time counts from
  float segStart;        // local time the current key began
  float segDuration;
  float invSegDuration;  // 0 for a zero duration
  float invDuration;     // of the fade; 0 for a fade of no length
  float fadeStart;       // game-clock ms the fade began
};

struct ObjAniRes {
  ObjHead h;          // h.res: the kan resource set to play
  uint8_t channel;    // transform channel
  uint32_t aniFlags;  // ANIF_*
  ObjPose pose;
  ObjPose prevPose;
  float start;        // game-clock ms
  float speed;        // duration factor; 0 means 1
  float timeOffset;   // ms
  int32_t bridgeCount;
  Res* playRes;       // the resource playing, with its payload
  const KanData* playKan;
  int32_t key, next;
  float segStart, segDuration, invSegDuration;
  float rawAtSegStart, rawDuration;  // unscaled key durations
  float loopAtSegStart, loopTime;
  float elapsedRaw;
  ObjAniSlot bridge;
  ObjAniSlot layer;
  float groundPitch, groundPitchRate;
  float bridgeTime;   // ms; 0: 16 x the world's bridge time
  float layerTime;    // ms; 0: the same default
  float layerRotWeight;
  float pauseTime;
  const char* jointName;  // joint animations: the joint they drive
  Res* secondRes;         // a kan resource kept for later (animation control op 7)
  float rate;             // the rate field of the obj word's "rm"
};

// Animation channel (kind 33): joint animations are its children and mix by its blend mode
// (0 rotate, 1 translate, 2 both, 3 replace) with the current weight.
struct ObjAniChannel {
  ObjHead h;
  uint8_t channel;
  int32_t blendMode;
  float fadeStart, fadeTarget, fadeElapsed, fadeDuration, weight;
};

// Animation-event watcher (kind 31).
enum : uint8_t { ANIACT_NO_SOUND = 0x2, ANIACT_NO_FXGROUP = 0x4 };
enum { ANIACT_PREFIX_SIZE = 64 };
struct ObjAniAction {
  ObjHead h;
  uint8_t options;        // ANIACT_*
  uint32_t watchedId;     // the animation object
  uint32_t eventObjId;    // handed to the sound and effect calls
  Res* lastRes;
  char prefix[ANIACT_PREFIX_SIZE];  // "<group above>.<group>" of the watched resource
  float lastFrame;
};

// Velocity/transform flags (ObjVel::velFlags).
enum : uint32_t {
  VELF_STARTED = 0x1,
  VELF_SCALE = 0x2,
  VELF_NO_SKIN_COLLIDE = 0x4,
  VELF_GROUND = 0x20,
  VELF_GROUND_KEEP_PITCH = 0x40,
  VELF_DISABLED = 0x80,
  VELF_FROZEN = 0x100,
  VELF_PIVOT = 0x200,         // translate by -pivot after the placement
  VELF_PIVOT_BEFORE = 0x400,  // with VELF_PIVOT: and by +pivot before it
  // The twelve limits (ObjVel::limits) in force.
  VELF_MIN_TRANSLATION = 0x1000, VELF_MIN_VELOCITY = 0x2000, VELF_MIN_ANGLES = 0x4000,
  VELF_MIN_ANG_VELOCITY = 0x8000, VELF_MIN_SCALE = 0x10000, VELF_MIN_SCALE_VELOCITY = 0x20000,
  VELF_MAX_TRANSLATION = 0x40000, VELF_MAX_VELOCITY = 0x80000, VELF_MAX_ANGLES = 0x100000,
  VELF_MAX_ANG_VELOCITY = 0x200000, VELF_MAX_SCALE = 0x400000, VELF_MAX_SCALE_VELOCITY = 0x800000,
  VELF_SECOND_STEP = 0x1000000,
};

enum {
  VEL_MIN_TRANSLATION, VEL_MAX_TRANSLATION, VEL_MIN_ANGLES, VEL_MAX_ANGLES, VEL_MIN_SCALE,
  VEL_MAX_SCALE, VEL_MIN_VELOCITY, VEL_MAX_VELOCITY, VEL_MIN_ANG_VELOCITY, VEL_MAX_ANG_VELOCITY,
  VEL_MIN_SCALE_VELOCITY, VEL_MAX_SCALE_VELOCITY, VEL_LIMITS,
};

struct ObjVel {
  ObjHead h;
  uint8_t channel;
  uint32_t velFlags;  // VELF_*
  float angles[3];
  float translation[3];
  float scale[3];
  float pivot[3];
  float velocity[3], acceleration[3];
  float angVelocity[3], angAcceleration[3];
  float scaleVelocity[3], scaleAcceleration[3];
  int32_t delay;      // frames
  uint32_t updateMs;
  float elapsed, life, lastStep;
  float limits[VEL_LIMITS][3];
  float groundPitch, groundPitchRate;
  int32_t physGroup;     // non-colliding group the actor takes when it is built (0 none)
  float physComOffset[3];  // the actor's centre of mass less its position, when built
};

// Attachment (kind 27): places its owner at a target object, optionally at a joint.
enum { ATTACH_JOINT_NONE = 0, ATTACH_JOINT_MODEL = 1, ATTACH_JOINT_SKIN = 2 };
enum : uint32_t {
  ATTACHF_NO_TRANSLATION = 0x2,
  ATTACHF_NO_ROTATION = 0x4,
  ATTACHF_SCREEN = 0x8,  // the target's screen position
  // What the executor does besides killing the attachment once its target is gone:
  ATTACHF_KILL_OWNER = 0x1,        // kill the owner too
  ATTACHF_RESTART_EMITTERS = 0x10, // else restart the emitters of an owning effect group
};
struct ObjAttachment {
  ObjHead h;
  uint8_t channel;
  uint32_t targetId;
  int32_t jointMode;    // ATTACH_JOINT_*
  int32_t jointIndex;
  uint32_t attachFlags; // ATTACHF_*
};

// UV animation (kind 35): steps through the cells of a texture grid.
struct ObjUvAnim {
  ObjHead h;
  uint8_t channel;
  float rate;              // frames per ms
  float elapsed;           // ms
  int32_t frameCount;
  const int32_t* frameTable;  // frameCount cell indices, or null
  int32_t rows, columns;
  int32_t loops;
  int32_t loopLimit;       // 0 or less: endless
  float xform[12];
};

// Skeleton object (kind 11): its arrays follow the record, sized for jointCount joints
// (ObjSkAlloc).
struct ObjSk {
  ObjHead h;               // h.res: the sk resource
  Res* skw;                // skin weights, or null
  uint16_t jointCount;     // capacity of the arrays
  ObjPose* local;
  float (*model)[12];
  float (*skin)[12];
  float (*skinMatrix)[16]; // row form
};

// Collision probe flags (ObjCola::probeFlags).
enum : uint16_t {
  COLAF_HIT = 0x1,
  COLAF_KIND = 0x70,
  COLAF_KIND_SKINNED = 0x10,
  COLAF_KIND_RIGID = 0x20,
  COLAF_KIND_GROUND = 0x30,
  COLAF_KIND_TRIANGLES = 0x40,
  COLAF_EXACT = 0x100,      // a near miss is recorded where it happened, not at the centroid
  COLAF_CALLBACK = 0x2,     // with COLAF_HIT: ObjPreFrame calls the hit callback
};
// The hit callback of a probe, called by ObjPreFrame with COLA_CALLBACK_HIT.
enum { COLA_CALLBACK_HIT = 2 };
struct ObjCola;
typedef void (*ObjColaCallbackFn)(ObjCola* probe, int code);
// A shot's hit handler: the event (COLA_CALLBACK_HIT in its low byte) and the probe.
typedef int (*ObjColaHitFn)(int event, ObjCola* probe);
enum : uint16_t { COLAG_GROUND = 0x1 };  // ObjCola::groundFlags: tested against the ground

// Collision probe (kind 18): a ray, thickened by a radius, linked into a probe list through
// h.link2 (ObjColListAdd). Keeps the nearest hit of the frame.
struct ObjCola {
  ObjHead h;
  uint16_t probeFlags;  // COLAF_*
  uint16_t groundFlags; // COLAG_*
  float origin[3];
  float direction[3];   // unit
  float length;
  float offset[3];      // added to the origin
  float radius;         // 0: a thin ray
  float hitPoint[3];
  float hitNormal[3];
  float hitDistance;    // along the direction; meaningful with COLAF_HIT
  int32_t hitPart;
  Obj* hitObj;
  int32_t hitId;        // the cell's id + 3
  int32_t hitJoint;
  float hitPointJoint[3], hitNormalJoint[3];  // in the joint's model space
  float hitPointBind[3], hitNormalBind[3];    // in the joint's bind space
  const char* hitType;  // "type(gnd)" for ground hits
  float position[3];
  ObjVel* vel;          // the velocity object it rides on
  ObjVel* carrier;
  uint32_t targetId;
  float steerRate;
  uint32_t expiryMs;    // GameClockMs; 0 never
  ObjColaCallbackFn hitCallback;  // or null
  // A gun shot's probe: the firing player, the damage kind it carries and the handler its hit
  // callback hands the hit to.
  uint8_t owner;
  int32_t damageKind;
  ObjColaHitFn hitHandler;
};

// Levels of detail (kind 22).
struct D3Data;
enum { OBJ_LOD_LEVELS = 3 };
struct ObjLodLevel {
  float distance;
  const D3Data* mesh;
  Res* skeleton;
};
struct ObjLod {
  ObjHead h;
  uint32_t word;
  const D3Data* mesh;      // current
  Res* skeleton;           // current
  int32_t jointCapacity;   // joints of the skeleton the object was built with
  ObjLodLevel level[OBJ_LOD_LEVELS];
};

// Buffer record (kind 13, in the buffer list): reserved entries start with {kind, 0, size16}.
struct ObjBuf {
  ObjHead h;
  uint16_t used;
  uint16_t reserved;
  uint32_t capacity;
  uint32_t bufFlags;  // bit 0: persistent (not emptied each frame)
  uint8_t* data;      // capacity bytes right behind the record
};

// Sequence flags.
enum : uint32_t {
  SEQF_STOPPED = 0x8,
  SEQF_FINISHED = 0x10,
  SEQF_KILL_SELF = 0x20,
  SEQF_KILL_OWNER = 0x40,
  SEQF_INPUT_BREAKABLE = 0x2000000,  // the current wait may be broken by player input
  SEQF_INPUT_SEEN = 0x4000000,       // the input-break check found input since it was armed
  SEQF_INPUT_BROKEN = 0x8000000,     // the last wait was broken by input
};

enum { OBJ_SEQ_INPUT_MARKS = 8 };

struct ObjSeq {
  ObjHead h;             // h.res: the sequence resource
  void* program;         // the compiled program of the resource, null when none
  uint32_t seqFlags;
  intptr_t signalData;   // data handed in with the last signal
  uint64_t startMs;
  int32_t wait;
  const char* pos;       // current position in the program text; null before the first step
  const char* pendingAfter;  // 'a' text of the last signal
  const char* killText;
  void* regs;            // register record for the kill text (null when the program has no locals)
  intptr_t* locals;      // {count, reserved, values...} in pointer-sized cells; null when none
  const char* frameText; // run before the program at every step, or null
  int32_t inputBreakValue;  // the number of a wait's "-t=" argument
  uint32_t inputMarks[OBJ_SEQ_INPUT_MARKS];  // input event counts that break an armed wait
};

// ---- The world record -----------------------------------------------------------------------------

struct ObjWorld {
  uint8_t setUp;
  uint8_t killPending;
  N2 root;    // root, buffer and kill heads follow each other: the parent rule relies on it
  N2 buffer;
  N2 kill;
  N2 probe[OBJ_PROBE_LISTS];
  uint32_t created;
  Obj* mark;
  struct HashTable* ids;
  ObjGrp* dispatchers;
  ObjCam* camera;
  ObjGrp* lights;
  N2* lightGroup[OBJ_LIGHT_GROUPS];  // child-list heads: [0] light_groupG, [1 + n] light_group<n>
  ObjMrk* mark3da;
  ObjMrk* mark3dz;
  ObjMrk* markCam2;
  struct HashTable* aniActions;      // the animation-event table
  float bridgeTime;
};

ObjWorld* ObjGetWorldRecord();

// ---- Module ---------------------------------------------------------------------------------------

int ObjInit();               // clears the world, loads "aniactions.txt"; the reader's error
int ObjWorldReset(int arg);  // 0: frees the world when set up, makes it new and empty
int ObjClose();              // frees the world's lists and the id hash

// ---- Node helpers ---------------------------------------------------------------------------------

inline bool ObjIsObj(const N2* n) { return n && n->type == N2_OBJ; }
inline bool ObjHasKids(const N2* n) {
  return n && (n->type == N2_OBJ || n->type == N2_RES) && (n->flags & OBJF_KIDS);
}
// The child-list head in front of a node with OBJF_KIDS.
inline N2* ObjKids(N2* n) { return n - 1; }
inline N2* ObjKids(Obj* o) { return &o->lnk - 1; }
inline N2* ObjFirstKid(N2* n) { return ObjHasKids(n) ? ObjKids(n)->next : nullptr; }

// ---- Allocation, ids, mark, levels, names ---------------------------------------------------------

int ObjAlloc(Obj** out, int sub, size_t size, uint32_t flags);
template <typename T>
inline int ObjAllocT(T** out, int sub, uint32_t flags, size_t extra = 0) {
  return ObjAlloc(reinterpret_cast<Obj**>(out), sub, sizeof(T) + extra, flags);
}
Obj* ObjFindById(uint32_t oid);
// The id counter: the last id given. The game's world clear sets it to 1000.
void ObjSetIdCounter(uint32_t value);
uint32_t ObjGetIdCounter();

int ObjSetMarkObj(Obj* obj);
Obj* ObjGetMark();
int ObjSetMark(const char* name);     // 0, or OBJ_ERR_NOT_FOUND when null or nothing is found
Obj* ObjFindMark(const char* name);   // the first "mrk" of that name, else the first "cam"

int ObjSetCreateLevel(int level);     // the previous level
int ObjGetCreateLevel();
uint16_t ObjGetNewFlags();            // the flag word new objects and resources take
int ObjSetLevel(Obj* obj, int level);
int ObjGetLevel(const Obj* obj);
int ObjCopyLevel(Obj* obj, const Obj* from);
void ObjSetDefaultDispTag(uint8_t tag);
uint8_t ObjGetDefaultDispTag();

const char* ObjNameText(N2* node, const char** end);
const char* ObjResNameText(N2* node, const char** end);
const char* ObjGetName(Obj* obj);
const char* ObjKindName(int sub);     // "" beyond the table
N2* ObjGetParent(N2* node);
int ObjCountTree(N2* first);

// ---- Find -----------------------------------------------------------------------------------------

enum : uint32_t {
  OBJFIND_KIND_MASK = 0xFFFF,
  OBJFIND_KIND = 0x10000,
  OBJFIND_PRED = 0x20000,
  OBJFIND_NAME = 0x40000,
  OBJFIND_OWNER = 0x100000,
  OBJFIND_FIRST = 0x200000,
  OBJFIND_SETUP_ONLY = 0x400000,
  OBJFIND_NO_DESCENT = 0x800000,
  OBJFIND_STOP_AT_START = 0x1000000,
  OBJFIND_KIDS = 0x2000000,
  OBJFIND_RESNAME = 0x4000000,
};
enum { OBJFIND_DEPTH = 8 };

struct ObjFindCtx;
typedef int (*ObjFindPred)(ObjFindCtx* ctx, N2* node);  // 0 accepts
struct ObjFindCtx {
  N2* stack[OBJFIND_DEPTH];
  int depth;
  N2* stop;
  ObjFindPred pred;
  intptr_t word;
  const char* pattern;
  const char* patternEnd;
};

N2* ObjFind(ObjFindCtx* ctx, uint32_t mask, N2* start);
Obj* ObjFindByName(const char* pattern, int kind);
Obj* ObjFindByTypeName(N2* start, int kind, const char* name, int n);
Obj* ObjFindKidById(Obj* obj, uint32_t oid);
Obj* ObjFindByResName(const char* name);
N2* ObjFindParent(N2* node);
Obj* ObjSeqGetOwner(Obj* seq);
Obj* ObjSeqGetOwnerVel(Obj* seq);
Obj* ObjGetPartOwner(Obj* obj);
Obj* ObjFindFirstCam();
Obj* ObjFindKid(Obj* obj, int kind);
int ObjCountByName(const char* pattern, int kind);
// Moves the first "str" met from obj (itself, its subtree, its later siblings, round its list)
// by dx, dy through the font layer's hook; that object, or null.
Obj* ObjMoveFirstStr(N2* obj, float dx, float dy);
Obj* ObjFindVel(Obj* obj);
Obj* ObjFindSk(Obj* obj);
Obj* ObjFindColr(Obj* obj);
Obj* ObjFindGrp(Obj* obj);
Obj* ObjFindAttachment(Obj* obj);
Obj* ObjFindAniAction(Obj* obj);
Obj* ObjFindExeContext(Obj* obj);
Obj* ObjFindCam(Obj* obj);
Obj* ObjFindActiveAni(Obj* obj);
Obj* ObjFindAniChannel(Obj* obj, int channel);
Obj* ObjFindChannelAni(Obj* obj, int channel);

// ---- Kill, sweep ----------------------------------------------------------------------------------

int ObjKill(Obj* obj);  // 0; OBJ_ALREADY_KILLED; OBJ_ERR_NOT_OBJECT
// Frees the killed objects, unless a hold is on: then they stay, marked, for the next sweep.
int ObjSweep();
// While a kill, an executor walk or a text run on an object's behalf is under way, the objects it
// stands on must not be freed under it: each hold defers sweeps until it is released (holds nest).
void ObjSweepHold();
void ObjSweepRelease();
int ObjCollectKilled(N2* first, N2* dest);
void ObjFreeList(N2* head);
void ObjRelease(Obj* obj);
// What the free path runs on each object before its block goes back: ObjRelease (the kind's own
// data, the id and standing references, every render list).
void ObjReleaseData(Obj* obj);
int ObjKillById(uint32_t oid);
int ObjKillRef(Obj** ref);
int ObjKillAllByName(const char* pattern, int kind);
int ObjKillAllOfType(N2* start, int kind, int deep);
int ObjKillLevel(int level);
int ObjKillLights();
int ObjKillByTag(int tag);
int ObjKillGroup(const char* name);
int ObjKillColrByName(const char* name);
int ObjKillFxGroupByName(const char* name);
int ObjSignalOrKill(Obj* obj, int signal, intptr_t data);

// ---- World set-up, walks, buffers -----------------------------------------------------------------

int ObjWorldSetup();
N2* ObjGetWorld();        // the first member of the root list (the head when empty)
N2* ObjColList(int n);    // the first member of probe list n, null above 3
N2* ObjGetBufList();      // the first member of the buffer list
typedef int (*ObjWalkFn)(Obj* obj, void* data);
int ObjForEach(ObjWalkFn fn, void* data, int levels, int options);
int ObjForEachBuf(ObjWalkFn fn, void* data, int options);
enum { OBJWALK_SKIP_KILLED = 0x1, OBJWALK_LEVELS = 4 };
int ObjHideGroup(const char* group, uint32_t bits);
int ObjShowGroup(const char* group, uint32_t bits);
int ObjSetColrFlags(const char* name, uint32_t bits);
int ObjClearColrFlags(const char* name, uint32_t bits);
int ObjMakeHidden(Obj* after, Obj* until, Obj** out);
int ObjValidate(Obj* obj, int kind);

int ObjBufCreate(uint32_t capacity, int persistent, ObjBuf** out);
void* ObjBufAlloc(uint32_t size, int kind, ObjBuf** out);
void ObjPreFrame();

// ---- Sequences and signals ------------------------------------------------------------------------

int ObjCreateSeq(N2* parent, Res* res, ObjSeq** out);
int ObjCreateSeqByName(Obj* obj, const char* name, ObjSeq** out);
// One step of a sequence object: started at its text on the first, its program run by
// ObjProgramStep, and its end handled (the owner or the sequence killed, or it stops). The
// program is the sequence's own (seq->program, which every caller passes). 0, or the run's error.
int ObjSeqStep(ObjSeq* seq, void* program);
// Runs a sequence object's program from where it stopped until a word waits or the text ends,
// with the time since the sequence started (the command language's runner, through the seqRun
// hook). The runner's result: 1 once the text has finished, 0 while it runs or waits, or its
// error; OBJ_ERR_NOT_FOUND for anything but a sequence object.
int ObjProgramStep(Obj* obj);
int ObjRefresh(Obj* obj);
void ObjSeqJump(ObjSeq* seq, const char* text);
int ObjSeqGetLocals(ObjSeq* seq, intptr_t** out);
int ObjSeqSignal(ObjSeq* seq, int signal, intptr_t data);
int ObjSignal(Obj* obj, int signal, intptr_t data);
int ObjSignalByTag(int tag, int signal, intptr_t data);

// ---- Services of the layers above -----------------------------------------------------------------
// The command language, renderer, scenes, physics and state machines install these at init; the
// defaults do the least their callers need.

struct ObjSeqInfo {
  const char* startText;  // run once before the object is made
  const char* killText;
  const char* text;       // start of the program text
  void* program;          // compiled program, null when none
  uint32_t programFlags;  // bit 0: runnable
  uint32_t localsSize;    // bytes of 4-byte words in the file; one cell per word in memory
  void* regs;             // register area when the program has locals
  int signalCount;        // 0: no signal entries
};

enum { OBJ_SIGNAL_ENTRY_SET = 0, OBJ_SIGNAL_ENTRY_UNSET = 1, OBJ_SIGNAL_OUT_OF_RANGE = -1 };

struct RespCtx;      // the command language's run state, opaque here
struct PartEmitter;  // the particle emitter record a partemitter object carries

struct ObjHooks {
  // Command language.
  // run: the run's result block, 16 pointer-sized cells {8, 2, 0...}, so an object or resource
  // the text leaves in it comes back whole.
  int (*execStringEx)(Obj* owner, intptr_t* run, void* regs, const char* text);
  int (*execObjString)(ObjSeq* seq, void* program, const char* text);
  // OBJ_SIGNAL_ENTRY_SET and *out, OBJ_SIGNAL_ENTRY_UNSET or OBJ_SIGNAL_OUT_OF_RANGE. kind: 'b'
  // (before), 'a' (after), 's' (the jump target).
  int (*seqSignalEntry)(void* program, int signal, int kind, const char** out);
  int (*seqInfo)(Res* res, ObjSeqInfo* out);  // 0, or negative when res is no usable sequence
  // Runs the text for the time elapsed: 1 finished, 0 not yet, negative error.
  int (*seqRun)(ObjSeq* seq, void* program, uint64_t elapsedMs);
  Res* (*resFind)(const char* name, int type);
  // Renderer.
  int (*drawListsInit)();
  int (*drawListRemove)(int list, Obj* obj);
  void (*deleteDisplayLists)(Obj* disp);
  int (*camUtilInit)();
  // Scenes, physics, state machines.
  int (*particleEmitterFree)(Obj* emitter);
  int (*physJointsRelease)(Obj* joint);
  void (*smInstanceRelease)(Obj* context);
  void (*fxplaneClear)(Obj* plane);
  // Probe callback of ObjPreFrame.
  void (*probePreFrame)(Obj* probe);
  // Font layer: adds dx, dy to a text object's position.
  void (*strMove)(Obj* str, float dx, float dy);
  // Renderer: its global display-flags word (OBJ_RENDER_ROLL rolls every camera).
  uint32_t (*renderFlags)();
  // Sound and effects of the animation events.
  void (*sndPlayVol)(const char* name, int volume);
  void (*sndPlayAtObject)(const char* name, uint32_t oid);
  void (*fxgroupLaunchAtNode)(const char* group, const char* node, const float* offset, uint32_t oid);
  // Renderer: enters an object in render list 0 to 6.
  int (*drawListAdd)(int list, Obj* obj);
  // Renderer: drops the display lists of a display object and resolves the texture ids of its
  // geometry.
  int (*bindTextures)(Obj* disp, int flag);
  // Command language: makes the animation object of a display object from its display resource.
  int (*attachAnimations)(Obj* disp);
  // Video: the texture ids of a video's planes into ids (at most max); their count.
  int (*videoPlaneTextures)(int video, uint32_t* ids, int max);
  // Effects: an effect group made from the named resource. 0 or negative.
  int (*fxgroupCreate)(const char* name, Obj* owner, Obj** out, const float* position, int flag);
  // Renderer: the global light value (its shadow intensity).
  void (*setLightValue)(float value);
  // Renderer: the standard shader program ("shader1") and the one the overlay layers draw it
  // with instead ("shader0"); null when none is loaded.
  void* (*shaderStandard)();
  void* (*shaderOverlay)();
  // Triggers (id, or 0 and a name): fire, making the trigger when the name has none (1, or -1);
  // the fired bit (1 or 0); mark done (0, or -1 when there is no such trigger).
  int (*trigFire)(uint32_t id, const char* name);
  int (*trigIsFired)(uint32_t id, const char* name);
  int (*trigMarkDone)(uint32_t id, const char* name);
  // Command language: the command being run (ctx is its context, opaque here): its argument
  // array (respGetParam: kind 1 gives the array and its size) and its next argument token
  // (respGetArg: a negative value when none is left); string register n (0 to 7), or null.
  int (*getParam)(RespCtx* ctx, int kind, void* out);
  int (*getArg)(RespCtx* ctx, int letter, int size, void* out);
  const char* (*strVar)(int n);
  // Resource tree: a new record (ResAlloc, RESA_* flags; the caller sets its payload), and a
  // record found by name (ResFindByName).
  int (*resAlloc)(Res** out, int type, size_t size, int flags, const char* name);
  Res* (*resFindByName)(N2* start, const char* name, int* nth, int maxDepth);
  // Command language: text that may stand as one word of command text (respIsWord).
  bool (*isWord)(const char* text);
  // Sound: plays playlist n of any loaded bank.
  int (*sndPlayNum)(int n);
  // Video: clears the binding of the playing video bound to objects of that name; 1 when one was.
  int (*videoUnbind)(const char* pattern);
  // Physics: a dynamic body of that mass; a non-colliding group; a joint between two objects
  // (break values of 2^31 make it unbreakable). Negative on failure.
  int (*physAddDynamic)(Obj* obj, float mass);
  int (*physSetNonCollideGroup)(Obj* obj, int group);
  int (*physJointCreate)(Obj* obj, Obj* other, float breakForce, float breakTorque);
  // Scenes: how many of the current scene's objects have a resource name matching the pattern.
  int (*sceneCountMatches)(const char* pattern);
  // Renderer: the screen aspect (height over width); a screen point in ten-pixel units (y from
  // the top, z the depth) back into the world through the current camera: 0, or negative when
  // there is no usable camera.
  float (*screenAspect)();
  int (*unprojectScreen)(const float* screen, float* out);
  // Command language: a text in a fresh top-level context (0, or negative); a text run on
  // behalf of a source record, stopping where *stop says.
  int (*execString)(const char* text);
  int (*runTextFrom)(Res* source, const char* text, const char** stop);
  // Resource tree: the "shaderprogram" resource that fits a geometry (null for none), and
  // whether the named program fits it (negative: it does not).
  Res* (*resPickShader)(Res* geometry);
  int (*resCheckShaderData)(const char* shader, Res* geometry);
  // Renderer: copies a camera into render slot 0 to 6.
  void (*camCopy)(int slot, ObjCam* cam);
  // Scenes: one particle emitter advanced by ms of game time (0, or -1); a zone sensor's step.
  int (*particleEmitterUpdate)(PartEmitter* emitter, float ms);
  void (*zoneSensorUpdate)(Obj* plane);
  // Physics: a joint of the physics scene carries the object's id (non-zero).
  int (*physXObjHasJoint)(Obj* obj);
  // Font layer: marked-up text laid out into a new text object (0, or negative with *out null),
  // and measured in the current font (0, or non-zero with both sizes 0).
  int (*fontCreateTextEx)(const char* text, const char* end, uint32_t flags, float scaleX,
                          float scaleY, float x, float y, ObjStr** out);
  int (*fontMeasureText)(const char* text, const char* end, uint32_t flags, float scaleX,
                         float scaleY, float* outWidth, float* outHeight, int line);
};
enum : uint32_t {
  OBJ_RENDER_DISPLAY_OBJECTS = 0x40000,  // the executor steps and lists display objects
  OBJ_RENDER_ROLL = 0x2000000,
};
// The screen aspect the cameras are built for: height over width of the 1366 x 768 design screen,
// whatever the screen mode.
constexpr float kObjScreenAspect = 0.5622255f;

// Each non-null member replaces its hook; null restores every default.
void ObjSetHooks(const ObjHooks* hooks);
const ObjHooks* ObjGetHooks();
