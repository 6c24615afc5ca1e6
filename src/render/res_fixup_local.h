// Insides of the fix-ups: carving one native block, and the arrays and texts of a chunk.
#pragma once
#include <bit>
#include <cstring>

#include "cmdlang/q7file.h"
#include "render/res_fixup.h"

static_assert(std::endian::native == std::endian::little, "file arrays are copied as they lie");

namespace fixup {

// One block, carved front to back: structures first (8-byte aligned), then floats and ints, then
// texts. Sizes are summed before the block is made, so a carve never runs past it.
struct Carve {
  uint8_t* p;
  template <typename T>
  T* Take(size_t n) {
    T* r = reinterpret_cast<T*>(p);
    p += n * sizeof(T);
    return r;
  }
};

// An array of floats in the chunk, or none.
struct Floats {
  size_t pos = 0;
  size_t count = 0;  // floats
  bool present = false;
};

// The array at the ref: count floats. False when it does not fit in the chunk.
inline bool GetFloats(const ResFixupCtx* c, size_t refOff, size_t count, Floats* out) {
  *out = Floats{};
  size_t pos;
  int r = ResFixupArray(c, refOff, count, sizeof(float), &pos);
  if (r < 0) return false;
  if (r > 0 && count) *out = Floats{pos, count, true};
  return true;
}

inline const float* CopyFloats(const ResFixupCtx* c, Carve& k, const Floats& f) {
  if (!f.present) return nullptr;
  float* out = k.Take<float>(f.count);
  memcpy(out, c->chunk + f.pos, f.count * sizeof(float));
  return out;
}

struct Text {
  size_t pos = 0;
  size_t length = 0;
  bool present = false;
};

inline bool GetText(const ResFixupCtx* c, size_t refOff, Text* out) {
  *out = Text{};
  int r = ResFixupText(c, refOff, &out->pos, &out->length);
  out->present = r > 0;
  return r >= 0;
}

inline const char* CopyText(const ResFixupCtx* c, Carve& k, const Text& t) {
  if (!t.present) return nullptr;
  char* out = k.Take<char>(t.length + 1);
  memcpy(out, c->chunk + t.pos, t.length);
  out[t.length] = 0;
  return out;
}

// Refs that are not read must still be 0 or inside the chunk.
inline bool RefsValid(const ResFixupCtx* c, size_t first, int count) {
  size_t pos;
  for (int i = 0; i < count; i++)
    if (ResFixupRef(c, first + Q7_REF_SIZE * size_t(i), &pos) < 0) return false;
  return true;
}

}  // namespace fixup
