// The skeleton fix-up: the joints with their bind poses and names, and the skin weights.
#include <cstring>

#include "render/res_fixup.h"
#include "render/res_fixup_local.h"

namespace {

using namespace fixup;

// Copies one joint at a chunk offset into a cleared record. The fields go over as raw bytes, so
// the angles, translation and matrix keep the file's layout.
void ReadJoint(const ResFixupCtx* c, size_t at, SkJoint* j) {
  *j = SkJoint{};
  const uint8_t* p = c->chunk + at;
  memcpy(j->bindAngles, p + Q7JOINT_ANGLES, 12);
  memcpy(j->bindTranslation, p + Q7JOINT_TRANSLATION, 12);
  memcpy(j->bindXform, p + Q7JOINT_XFORM, 48);
  memcpy(j->name, p + Q7JOINT_NAME, SK_NAME_SIZE);
  memcpy(j->parentName, p + Q7JOINT_PARENT, SK_NAME_SIZE);
  // Forces an end on both names, since a file name that fills its field has none.
  j->name[SK_NAME_SIZE - 1] = j->parentName[SK_NAME_SIZE - 1] = 0;
}

int FixSkeleton(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7SK_SIZE)) return -1;
  uint16_t joints = ResFixupU16(c, Q7SK_JOINT_COUNT);
  int32_t rows = int32_t(ResFixupU32(c, Q7SK_WEIGHT_ROWS));
  size_t jointPos;
  int rj = ResFixupArray(c, Q7SK_JOINTS, joints, Q7JOINT_SIZE, &jointPos);
  // No joints at all is valid, but a count without an array is refused. Negative rows must stop
  // here: the size_t cast below would make them huge.
  if (rj < 0 || (joints && rj == 0) || rows < 0) return -1;
  Floats weights;
  if (!GetFloats(c, Q7SK_WEIGHTS, size_t(rows) * joints, &weights)) return -1;
  // One block holds the record, then the joints, then the weights. With 3 rows and 20 joints the
  // tail is 60 floats, 240 bytes.
  auto* d = static_cast<SkData*>(
      ResFixupAlloc(c, sizeof(SkData) + sizeof(SkJoint) * joints + 4 * weights.count));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  d->flags = ResFixupU16(c, Q7SK_FLAGS) & uint16_t(~SK_BIND_INVERTED);
  d->jointCount = joints;
  SkJoint* out = k.Take<SkJoint>(joints);
  for (size_t i = 0; i < joints; i++) ReadJoint(c, jointPos + i * Q7JOINT_SIZE, &out[i]);
  d->joints = joints ? out : nullptr;
  d->weights = CopyFloats(c, k, weights);
  // Rows stay 0 without weights, so a non-zero count implies an array.
  d->weightRows = d->weights ? rows : 0;
  memcpy(d->weightsName, c->chunk + c->payload + Q7SK_MESH, sizeof(d->weightsName));
  d->weightsName[sizeof(d->weightsName) - 1] = 0;
  return Q7SK_SIZE;
}

}  // namespace

int ResFixupSkeleton(ResFixupCtx* c) { return c->chunk ? FixSkeleton(c) : Q7SK_SIZE; }
