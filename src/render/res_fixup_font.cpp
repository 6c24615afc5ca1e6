// The font fix-up: the glyph table, with glyphs of no usable size blanked.
#include <cmath>
#include <cstring>

#include "render/res_fixup.h"
#include "render/res_fixup_local.h"

namespace {

using namespace fixup;

// A glyph whose place or size is no usable number draws nothing: laid out, it would put the pen
// and every later glyph out of sight. 1 when it was blanked.
constexpr float kGlyphValueMax = 1.0e6f;
int MendGlyph(FontGlyph* g) {
  const float v[] = {g->texLeft, g->texTop, g->texRight, g->texBottom, g->advance, g->height, g->spacing, g->top};
  for (float f : v)
    if (!std::isfinite(f) || std::fabs(f) > kGlyphValueMax) {
      uint16_t code = g->code;
      *g = FontGlyph{};
      g->code = code;
      return 1;
    }
  return 0;
}

int FixFont(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7FNT_SIZE)) return -1;
  uint16_t count = ResFixupU16(c, Q7FNT_GLYPH_COUNT);
  size_t glyphs;
  int r = ResFixupArray(c, Q7FNT_GLYPHS, count, sizeof(FontGlyph), &glyphs);
  if (r < 0 || (count && r == 0)) return -1;
  auto* d = static_cast<FontData*>(ResFixupAlloc(c, sizeof(FontData) + sizeof(FontGlyph) * count));
  if (!d) return -1;
  d->flags = ResFixupU16(c, Q7FNT_FLAGS) & uint16_t(~FONTF_RESOLVED);  // a file has no GL names
  d->word2 = ResFixupU16(c, 2);
  d->word4 = ResFixupU16(c, 4);
  d->glyphCount = count;
  d->imageId = ResFixupU32(c, Q7FNT_IMAGE_ID);
  auto* g = reinterpret_cast<FontGlyph*>(d + 1);
  memcpy(g, c->chunk + glyphs, sizeof(FontGlyph) * count);
  d->glyphs = count ? g : nullptr;
  int blank = 0;
  for (int i = 0; i < count; i++) blank += MendGlyph(&g[i]);
  if (blank) {
    c->mended = uint32_t(blank);
    c->mendedWhat = "glyphs of no finite size, blanked";
  }
  return Q7FNT_SIZE;
}

}  // namespace

int ResFixupFont(ResFixupCtx* c) { return c->chunk ? FixFont(c) : Q7FNT_SIZE; }
