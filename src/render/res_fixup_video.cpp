// The video fix-up: the record and a heap copy of its Ogg data, which the decoder reads.
#include <cstring>

#include "core/mem.h"
#include "render/res_fixup.h"
#include "render/res_fixup_local.h"

namespace {

using namespace fixup;

int FixVideo(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7VID_SIZE)) return -1;
  uint32_t size = ResFixupU32(c, Q7VID_SIZE_FIELD);
  if (!ResFixupHas(c, Q7VID_SIZE, size)) return -1;
  auto* d = static_cast<VidData*>(ResFixupAlloc(c, sizeof(VidData)));
  if (!d) return -1;
  d->size = size;
  d->word3 = ResFixupU32(c, Q7VID_WORD3);
  d->heapCopy = static_cast<uint8_t*>(MemAllocZero(size ? size : 1));  // null: none, no message
  if (d->heapCopy) memcpy(d->heapCopy, c->chunk + c->payload + Q7VID_SIZE, size);
  return Q7VID_SIZE;
}

}  // namespace

int ResFixupVideo(ResFixupCtx* c) {
  if (ResType(c->res) != RES_VID) return -1;
  return c->chunk ? FixVideo(c) : Q7VID_SIZE;
}
