// The body of a particle emitter object (kind 26, "partemitter"), its particles, and the particle
// batch the renderer fills from emitters. Emitter definitions of the scenes hold the same body
// and an emitter is made by copying one whole, so the order of the fields is part of the
// definitions' format.
#pragma once
#include <cstdint>

#include "core/base/dlist.h"
#include "objects/obj.h"

enum { PART_NAME_SIZE = 32, PART_FRAMES = 128 };

struct PartEmitter {
  char name[PART_NAME_SIZE];
  char group[PART_NAME_SIZE];
  char res_name[PART_NAME_SIZE];   // the texture: a resource group, a dot and the image's name
  char shader[PART_NAME_SIZE];     // for object particles; "shader1" when empty
  uint32_t textureId;              // GL texture name, resolved on the first update
  int32_t dispersionMode;          // 0 box, 1 ellipsoid surface, else the origin
  float pos[3], posVar[3];
  float baseCentre[3];             // pos as the definition gave it, before any offset
  float vel[3], velVar[3];         // per 16 ms
  float acc[3], accVar[3];         // per (16 ms) squared
  float size, sizeVar;             // the spread is relative
  float sizeVel, sizeVelVar;
  float sizeVelEnd;
  float xsize, ysize;
  float lifetime, lifetimeVar;     // ms
  float thetaVel, thetaVelVar;     // degrees per 16 ms
  float alphaIn, alphaOut;         // fractions of the lifetime
  int32_t ejectionMode;            // 0 by time, 1 by distance
  float ejectionRate;
  int32_t elapsed;                 // ms of emitter time
  float scale, scaleAttack, scaleDecay;
  float disp2rvel[3], disp2rvelvar[3];
  int32_t blendColor;              // 0 fixed, 1 over the particle's life, 2 over the emission count
  float color[4], colorb[4];
  uint32_t maxParticles;
  uint32_t totalParticles;
  uint32_t emitted;
  int32_t looping;
  int32_t lastEmit;                // elapsed time of the last emission; 0 none yet
  float carryDistance;
  int32_t blendmode;               // 0 alpha, 1 additive, 2 reverse-subtractive
  int32_t animating;
  uint32_t numFrames;
  uint32_t frameDim[2];
  uint32_t frameTimeMS;
  int32_t killondone;
  int32_t frames[PART_FRAMES];
  float cellW, cellH;
  int32_t uv_flipx, uv_flipy;
  uint32_t streakLen;
  int32_t delay;                   // ms before the first update step
  int32_t type;                    // 0 sprites, 1 scaled sprites, 2 streaks, 3 object particles
  int32_t orientation;
  int32_t shaderFX;
  int32_t groundCol;
  int32_t twoSided;
  int32_t forceveldir;
  int32_t useCameraIVM;
  int32_t randtheta;
  int32_t randthetavelsign;
  int32_t lightgroup;
  Res* textureNode;
  int32_t unused1;
  DList particles;                 // Particle copies, newest first
  void* renderBuffer;
  int32_t renderCapacity;          // quads
  int32_t renderCount;
  Obj* selfObject;
  int32_t vm_mode;                 // 0 world space, 1 emitter space, 2 emitter translation only
  float transform[12];             // translation, then a rotation stored by rows
  float prevTransform[12];
  int32_t unused2;
  uint32_t ownerGroupId;           // the effects group that launched it, 0 none
};

struct Particle {
  float origin[3], position[3], velocity[3], acceleration[3];
  float unused1[3];
  float life, age, phase;          // ms; a life of 0 or less never ages
  float unused2[2];
  float startSize, growth, curSize;
  float rotation, spin;            // degrees, degrees per 16 ms
  uint32_t objectId;               // of an object particle
  float uOrigin, vOrigin, du, dv;
  float r, g, b, a;
  float fade;
};
static_assert(sizeof(Particle) == 35 * sizeof(float), "a particle is 35 floats");

struct ObjPartEmitter {
  ObjHead h;
  PartEmitter e;
};

// The particle batch: consecutive emitters of the same render state become one draw.
enum { PART_BATCH_QUADS = 10000, PART_QUAD_BYTES = 144 };
struct PartBatch {
  uint32_t unused;
  uint32_t texture;
  int32_t blendmode;
  int32_t shaderFX;
  int32_t twoSided;
  int32_t capacity;       // quads
  int32_t capacityBytes;
  int32_t count;          // quads in the batch
  void* vertices;         // capacityBytes bytes
};
