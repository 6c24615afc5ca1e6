// The fix-ups of the types the command language itself reads from files: key animations (their
// keys copied out whole) and compiled sequences (checked through before they can ever run).
#include <cstring>

#include "cmdlang/q7file.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"

namespace {

int FixupKan(ResFixupCtx* c) {
  if (!c->chunk) return 0;
  if (!ResFixupHas(c, 0, Q7KAN_KEYS)) return -1;
  uint16_t count = ResFixupU16(c, Q7KAN_KEY_COUNT);
  size_t keyBytes = size_t(count) * Q7KAN_KEY_SIZE;
  if (!ResFixupHas(c, Q7KAN_KEYS, keyBytes)) return -1;
  static_assert(sizeof(KanKey) == Q7KAN_KEY_SIZE, "keys keep their file layout");
  auto* k = static_cast<KanData*>(ResFixupAlloc(c, sizeof(KanData) + keyBytes));
  if (!k) return -1;
  k->flags = ResFixupU16(c, Q7KAN_FLAGS);
  k->keyCount = count;
  k->word = ResFixupU32(c, Q7KAN_WORD);
  k->totalLength = ResFixupF32(c, Q7KAN_LENGTH);
  auto* keys = reinterpret_cast<KanKey*>(k + 1);
  for (size_t i = 0; i < count; i++) {
    size_t at = Q7KAN_KEYS + i * Q7KAN_KEY_SIZE;
    KanKey& key = keys[i];
    key.duration = ResFixupF32(c, at);
    key.aux = ResFixupU32(c, at + 4);
    ResFixupFloats(c, at + 8, key.angles, 3);
    ResFixupFloats(c, at + 20, key.translation, 3);
    ResFixupFloats(c, at + 32, key.scale, 3);
  }
  k->keys = count ? keys : nullptr;
  return int(Q7KAN_KEYS + keyBytes);
}

// A text offset of the head: 0 is none, else inside the text.
bool InText(uint16_t at, uint16_t textSize) { return at < textSize; }

// Every target of a label or a signal entry lands inside the text.
bool TargetsInText(const uint8_t* blob, const RespSeqHead& h) {
  const uint8_t* text = blob + sizeof(RespSeqHead);
  const uint8_t* labels = text + h.textSize;
  for (int i = 0; i < h.labelCount; i++) {
    const uint8_t* field = labels + i * sizeof(RespLabel) + offsetof(RespLabel, target);
    int64_t at = (field - text) + int32_t(Q7Get32(field));
    if (at < 0 || at >= h.textSize) return false;
  }
  const uint8_t* signals = labels + h.labelCount * sizeof(RespLabel);
  for (int i = 0; i < 3 * h.signalCount; i++) {
    const uint8_t* field = signals + 4 * i;
    int32_t off = int32_t(Q7Get32(field));
    int64_t at = (field - text) + off;
    if (off && (at < 0 || at >= h.textSize)) return false;
  }
  return true;
}

int FixupSeq(ResFixupCtx* c) {
  if (!c->chunk) return 0;
  if (!ResFixupHas(c, 0, sizeof(RespSeqHead))) return -1;
  const uint8_t* blob = c->chunk + c->payload;
  RespSeqHead h;
  memcpy(&h, blob, sizeof(h));  // the head's fields are u16, little-endian like the file
  size_t size = sizeof(RespSeqHead) + h.textSize + h.labelCount * sizeof(RespLabel) +
                size_t(h.signalCount) * RESP_SIGNAL_ENTRY_SIZE;
  if (!ResFixupHas(c, 0, size) || !h.textSize) return -1;
  if (!InText(h.beforeAt, h.textSize) || !InText(h.cleanupAt, h.textSize) ||
      !InText(h.bodyAt, h.textSize))
    return -1;
  if (!memchr(blob + sizeof(RespSeqHead), 0, h.textSize)) return -1;  // text ends inside it
  if (!TargetsInText(blob, h)) return -1;
  void* copy = ResFixupAlloc(c, size);
  if (!copy) return -1;
  memcpy(copy, blob, size);  // every offset counts from its own field: the copy keeps them valid
  return int(size);
}

}  // namespace

void ResInstallCmdFixups() {
  ResSetFixupHook(RES_KAN, FixupKan);
  ResSetFixupHook(RES_SEQUENCE, FixupSeq);
}
