// Any bytes as marked-up text: laid out into a new object (the bytes not NUL-terminated, the end
// given), laid out again into that object with alignment and a small capacity, measured for the
// widest line and for one line, and read as wide-text markup. Two synthetic fonts, so that f tags
// switch between them and to names that find none. No crash, no read past the text, no leak, no
// glyph record written beyond the capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdlang/cmdlang.h"
#include "cmdlang/res.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "render/font.h"
#include "fuzz_support.h"

namespace {

// A font over an image record carrying a texture name, so that selecting it resolves.
void AddFont(const char* name, float scale, uint32_t imageId) {
  Res* img = nullptr;
  if (ResAlloc(&img, RES_IMAGE, sizeof(Res) + sizeof(ImageData), RESA_NO_REGISTER, name) != 0) abort();
  auto* d = reinterpret_cast<ImageData*>(img + 1);
  d->imageId = imageId;
  d->texture = imageId;
  img->data = d;
  ResRegister(img, 0);
  const uint16_t codes[] = {0, 'A', 'B', '<', '>', 'x', '0', '1', '.'};
  constexpr int n = sizeof codes / sizeof codes[0];
  Res* r = nullptr;
  if (ResAlloc(&r, RES_FONT, sizeof(Res) + sizeof(FontData) + sizeof(FontGlyph) * n, 0, name) != 0) abort();
  auto* f = reinterpret_cast<FontData*>(r + 1);
  auto* g = reinterpret_cast<FontGlyph*>(f + 1);
  for (int i = 0; i < n; i++) g[i] = FontGlyph{codes[i], 0, 0, 0, 1, 1, (i + 1) * scale, 10 * scale, float(i % 3), 8};
  f->glyphCount = n;
  f->imageId = imageId;
  f->glyphs = g;
  r->data = f;
}

bool Setup() {
  fuzzsup::PrivateRoot("font_text");
  fuzzsup::QuietLog();
  ProcInit();
  ObjWorldReset(0);
  ResInit();
  ResTreeInit(0);
  FontInit();
  AddFont("one", 1, 1);
  AddFont("two", 2, 2);
  return true;
}

void Free(ObjStr* s) {
  if (!s) return;
  if (s->used > s->capacity) abort();
  N2 head;
  NodeListInit(&head);
  NodeListAppend(&head, &s->h.o.lnk);
  ObjFreeList(&head);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  if (size > 4096) return 0;
  // An exact-size copy, so that reading past the given end is caught.
  std::vector<char> text(data, data + size);
  const char* begin = text.data();
  const char* end = begin + size;
  std::string terminated(begin, size);
  FontSelect("one", nullptr);
  FontSetColor(0xFFFFFFFF);
  ObjStr* s = nullptr;
  if (FontCreateTextEx(begin, end, FONT_CREATE | FONT_H_CENTRE, 1.5f, 0.5f, 10, 0, &s) == 0) {
    FontCreateTextEx(begin, end, FONT_H_RIGHT | FONT_V_CENTRE, 1, 1, 0, 0, &s);
    FontCreateTextEx(begin, end, FONT_CAPACITY | (3u << FONT_CAPACITY_SHIFT) | FONT_V_BOTTOM, 1, 1, 0, 0, &s);
    Free(s);
  } else if (s) {
    abort();  // a failed layout hands out nothing
  }
  FontSelect("two", nullptr);
  float w = 0, h = 0;
  FontMeasureText(begin, end, 0, 1, 1, &w, &h, -1);
  FontMeasureText(terminated.c_str(), nullptr, 0, 1, 1, &w, &h, 1);
  ObjStr* wide = nullptr;
  if (FontCreateTextW(terminated.c_str(), L"AB x\n1", FONT_H_CENTRE, 1, 1, 0, 0, &wide) == 0) Free(wide);
  return 0;
}
