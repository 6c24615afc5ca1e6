// The stack tree: blocks join it through their contact callback, the walk checks and recounts it
// once a frame and lets tipped, sunk or broken parts go, and release, clear and reset empty it.
#include <cmath>
#include <cstdio>

#include "core/mem.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/obj.h"
#include "objects/sm.h"
#include "physics/physics.h"

// Keeps the tower as a tree of blocks held together by physics joints, with the base block at a
// static root. A contact between a block in the tree and one outside adds a node and walks the
// tree at once. The walk drops broken or tipped branches, steers the remaining blocks and recounts
// height and count from the leaves up. The root's totals select the difficulty values, which set
// the joint limits and steering of the next walk. Nodes are heap memory owned by their parent's
// slot, and GameStackReset has to set the base and tuning before the walk can judge blocks.
GameStackNode GameStackRoot;
GameStackTuning GameStackTune;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2 * kPi;
constexpr float kJointMaxDistance = 0.01f;
enum { kContactPointsMin = 3 };

bool IsRoot(const GameStackNode* n) { return n == &GameStackRoot; }

ObjVel* VelOf(uint32_t oid) {
  Obj* o = ObjFindById(oid);
  return o ? reinterpret_cast<ObjVel*>(ObjFindVel(o)) : nullptr;
}

GameStackNode* InTree(Obj* o) {
  if (o->oid == GameStackRoot.blockId) return &GameStackRoot;
  return GameStackLookup(o->oid);
}

int FreeSlot(const GameStackNode* n) {
  for (int k = 0; k < GAME_STACK_KIDS; k++)
    if (!n->kids[k]) return k;
  return -1;
}

// Frees children before their parent and kills each node's joint, but leaves the block objects
// alone. The caller must already have cleared the slot that points to n.
void FreeTree(GameStackNode* n) {
  for (GameStackNode*& kid : n->kids)
    if (kid) {
      FreeTree(kid);
      kid = nullptr;
    }
  if (Obj* joint = ObjFindById(n->jointId)) PhysXReleaseJointsAndKill(joint);
  MemFree(n);
}

void ReleaseKids() {
  for (GameStackNode* kid : GameStackRoot.kids) GameStackRelease(kid);
}

// The height is that of the branch from this node up, so lower joints hold more. With a base value
// of 10 and height 3, modes 1, 2 and 3 give 30, 60 and 90; other modes give 10.
float BreakLimit(const GameStackNode* n) {
  float v = GameDiffValue0();
  switch (GameStackTune.breakMode) {
    case 1: return v * (float)n->height;
    case 2: return v * 2.0f * (float)n->height;
    case 3: return v * (float)n->height * (float)n->height;
    default: return v;
  }
}

// Prefers the physics velocity, falls back to the object's own record when the base has no actor,
// and leaves zeros when the base is gone.
void BaseVelocity(float* v) {
  v[0] = v[1] = v[2] = 0;
  Obj* base = ObjFindById(GameStackRoot.blockId);
  if (!base) return;
  if (PhysXFindActor(base->oid)) {
    PhysXGetVelocity(base, &v[0], &v[1], &v[2]);
  } else if (ObjVel* bv = reinterpret_cast<ObjVel*>(ObjFindVel(base))) {
    v[0] = bv->velocity[0], v[1] = bv->velocity[1], v[2] = bv->velocity[2];
  }
}

// Steps 2 to 4 of the walk for a node on a parent; false when the node was released.
bool CheckAndSteer(GameStackNode* n, Obj* block) {
  ObjVel* vel = reinterpret_cast<ObjVel*>(ObjFindVel(block));
  ObjVel* pvel = VelOf(n->parent->blockId);
  if (!vel || !pvel) {
    puts("Vel missing!");
    GameStackRelease(n);
    return false;
  }
  // Leaning past the limit or sitting lower than its parent releases the block together with
  // everything stacked on it.
  if (GameStackTilt(block, n->restFace) > GameStackTune.tiltLimit ||
      pvel->translation[1] > vel->translation[1]) {
    GameStackRelease(n);
    return false;
  }
  // Set again on each walk, because the branch height and the difficulty row may have changed
  // since the last one.
  if (Obj* joint = ObjFindById(n->jointId)) PhysXSetJointBreakable(joint, BreakLimit(n));
  PhysXGetVelocity(block, &vel->velocity[0], &vel->velocity[1], &vel->velocity[2]);
  float base[3];
  BaseVelocity(base);
  float k = GameDiffValue1();
  // Only x is drawn towards the base's motion: with k 0.25, a block at 2 over a base at 4 gets
  // 2.5. Falling speed and depth motion stay as physics gave them.
  vel->velocity[0] = vel->velocity[0] * (1 - k) + base[0] * k;
  PhysXSetVelocity(block, vel->velocity[0], vel->velocity[1], vel->velocity[2]);
  return true;
}

}  // namespace

GameStackNode* GameStackFindNode(uint32_t blockId, GameStackNode* subtree) {
  if (!subtree) return nullptr;
  if (subtree->blockId == blockId) return subtree;
  for (GameStackNode* kid : subtree->kids)
    if (GameStackNode* n = GameStackFindNode(blockId, kid)) return n;
  return nullptr;
}

GameStackNode* GameStackLookup(uint32_t blockId) {
  if (blockId == GameStackRoot.blockId) return &GameStackRoot;
  for (GameStackNode* kid : GameStackRoot.kids)
    if (GameStackNode* n = GameStackFindNode(blockId, kid)) return n;
  return nullptr;
}

float GameStackTilt(Obj* block, int face) {
  float a = PhysXTiltAngle(block, (unsigned)face);
  if (a == PHYSX_NO_VALUE) return a;  // no actor: counts as tipped
  // Folds the angle so that leaning either way counts alike: 350 degrees, in radians, becomes 10.
  return a > kPi ? kTwoPi - a : a;
}

// Faces 0 to 2 are the negative x, y and z sides and 3 to 5 the positive ones, taken from the
// anchor's largest component. An anchor of (0.1, -0.9, 0.2) gives 1, and (0, 0.9, 0) gives 4.
// Without a usable joint or anchor the answer is 3.
int GameBlockRestFace(uint32_t blockId, uint32_t jointId) {
  Obj* o = ObjFindById(jointId);
  if (!o || o->lnk.sub != OBJ_PHYSJOINT) return 3;
  auto* j = reinterpret_cast<PhysXJointObj*>(o);
  const float* a = j->oidA == blockId ? j->anchorA : j->anchorB;
  if (a[0] == 0 && a[1] == 0 && a[2] == 0) return 3;
  int axis = 0;
  for (int k = 1; k < 3; k++)
    if (std::fabs(a[k]) > std::fabs(a[axis])) axis = k;
  return axis + (a[axis] > 0 ? 3 : 0);
}

int GameBlockContact(Obj* block, Obj* other, const void* contact) {
  if (!block || !other || !contact) return 0;
  const auto* c = static_cast<const PhysXContactInfo*>(contact);
  GameStackNode* a = InTree(block);
  GameStackNode* b = InTree(other);
  // Exactly one of the two must be in the tree: two members are already placed, and two outsiders
  // have nothing to stand on.
  if ((a != nullptr) == (b != nullptr)) return 0;
  GameStackNode* parent = a ? a : b;
  Obj* child = a ? other : block;
  // Fewer than three points means the blocks touch at a corner or edge, not on a face, so they do
  // not join.
  if (c->pointCount < kContactPointsMin) return 0;
  GameColEvent ev = {other->oid, {c->point[0], c->point[1], c->point[2]}};
  ObjDoEventActions(block, "col", &ev);
  int jid = PhysXJointCreate(block, other, PHYSX_JOINT_DISTANCE, c->point[0], c->point[1], c->point[2], 0,
                             kJointMaxDistance, 0, 1);
  if (jid <= 0) return 0;
  int slot = FreeSlot(parent);
  if (slot < 0) {
    if (Obj* joint = ObjFindById((uint32_t)jid)) PhysXReleaseJointsAndKill(joint);
    return 0;
  }
  auto* n = static_cast<GameStackNode*>(MemAllocZero(sizeof(GameStackNode)));
  if (!n) return 0;
  n->jointId = (uint32_t)jid;
  n->blockId = child->oid;
  n->parent = parent;
  n->height = n->count = 1;
  n->restFace = GameBlockRestFace(child->oid, (uint32_t)jid);
  parent->kids[slot] = n;
  // Brings the root's height up to date straight away. The walk may release the new node, so n
  // must not be used after it.
  GameStackWalk(&GameStackRoot, 0);
  return 0;
}

void GameStackWalk(GameStackNode* node, int depth) {
  if (!node) return;
  Obj* block = ObjFindById(node->blockId);
  if (!block) return;
  if (!IsRoot(node)) {
    Obj* joint = ObjFindById(node->jointId);
    int present = joint && PhysXObjHasJoint(joint);
    // A missing joint counts as broken only once it has been seen present, so a node whose joint
    // is not live yet is kept.
    if (present && !node->jointed) node->jointed = 1;
    if (!present && node->jointed) {
      GameStackRelease(node);
      return;
    }
  }
  // A false result means the node's memory is already freed, so nothing below may touch it. The
  // root has no parent and skips the check.
  if (node->parent && !CheckAndSteer(node, block)) return;
  node->depth = depth;
  for (GameStackNode* kid : node->kids) GameStackWalk(kid, depth + 1);
  // Counted after the children's walks, which empty the slots of released ones. Children with
  // heights 2 and 1 and counts 2 and 1 give count 4 and height 3.
  int count = 1, height = 0;
  for (GameStackNode* kid : node->kids)
    if (kid) {
      count += kid->count;
      if (kid->height > height) height = kid->height;
    }
  node->count = count;
  node->height = 1 + height;
  if (IsRoot(node)) PhysXForEachActor(PhysXClampSpeedWord, PhysXSpeedWord(GameStackTune.speedLimit));
}

void GameStackRelease(GameStackNode* node) {
  if (!node || IsRoot(node)) return;
  // The parent's slot is cleared before the memory goes, so no later walk can follow a dead
  // pointer.
  if (GameStackNode* p = node->parent)
    for (GameStackNode*& kid : p->kids)
      if (kid == node) kid = nullptr;
  FreeTree(node);
}

void GameStackClear() {
  ReleaseKids();
  GameStackRoot.blockId = 0;
  GameStackRoot.height = GameStackRoot.count = 0;
  GameStackRoot.parent = nullptr;
  GameStackRoot.jointId = 0;
}

void GameStackReset(uint32_t baseId) {
  ReleaseKids();
  GameStackRoot.blockId = baseId;
  // The base counts as the first level, so a lone base has height 1; GameStackClear leaves 0
  // instead.
  GameStackRoot.height = GameStackRoot.count = 1;
  GameStackRoot.parent = nullptr;
  GameStackRoot.jointId = 0;
  GameStackTune.tiltLimit = GAME_TILT_LIMIT;
  GameStackTune.breakMode = GAME_BREAK_MODE;
  GameStackTune.speedLimit = GAME_SPEED_LIMIT;
  PhysXSetGravity(0, -20, 0);
  PhysXSetPairFlags();
}
