// The display settings as the command language's display word reaches them.
#include "cmdlang/resp.h"
#include "core/text.h"
#include "render/render.h"

namespace {

// Stores the value in the one field that which selects. A code other than these three changes
// nothing and is not reported.
void DisplayValue(int which, int value) {
  VidState* v = VidGetState();
  if (which == RESP_DISP_CURSOR) v->cursor = value;
  else if (which == RESP_DISP_MINTRI) v->minTri = value;
  else if (which == RESP_DISP_MINQUAD) v->minQuad = value;
}

// A null name is stored as an empty string, and the copy is bounded by the size of the field.
void FindName(const char* name) { StrCopy(VidGetState()->findName, name ? name : "", sizeof(VidState::findName)); }

void TextureCounts(int32_t* count, int32_t* bytes) {
  const RenderStats* s = RenderGetStats();
  *count = s->texAllocs;
  *bytes = s->texMem;
}

}  // namespace

void VidInstallDisplayHooks() {
  // Zeroed first, so hooks not set below stay null.
  RespHooks h = {};
  h.getDisplayFlags = VidGetDisplayFlags;
  h.setDisplayFlags = VidSetDisplayFlags;
  h.setDisplayValue = DisplayValue;
  h.setFindName = FindName;
  h.textureCounts = TextureCounts;
  respSetHooks(&h);
}
