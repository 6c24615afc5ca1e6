// The fix-ups of cameras and lights: the placement, the lens or light values and the option
// text, which runs each time the record is loaded when its run flag is set.
#include "render/res_fixup.h"
#include "render/res_fixup_local.h"

namespace {

using namespace fixup;

int FixCamera(ResFixupCtx* c) {
  Text text;
  if (!ResFixupHas(c, 0, Q7CAM_SIZE) || !GetText(c, Q7CAM_TEXT, &text)) return -1;
  if (!ResFixupU16(c, Q7CAM_TEXT_LENGTH)) text = Text{};  // a length of 0: no text
  auto* d = static_cast<CamData*>(ResFixupAlloc(c, sizeof(CamData) + text.length + 1));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  d->flags = ResFixupU16(c, Q7CAM_FLAGS);
  d->runText = ResFixupU16(c, Q7CAM_RUN);
  ResFixupFloats(c, Q7CAM_ANGLES, d->angles, 3);
  ResFixupFloats(c, Q7CAM_POSITION, d->position, 3);
  d->fov = ResFixupF32(c, Q7CAM_FOV);
  d->orthoWidth = ResFixupF32(c, Q7CAM_ORTHO_WIDTH);
  d->nearClip = ResFixupF32(c, Q7CAM_NEAR);
  d->farClip = ResFixupF32(c, Q7CAM_FAR);
  d->text = CopyText(c, k, text);
  d->textLength = d->text ? uint16_t(text.length) : 0;
  return Q7CAM_SIZE;
}

int FixLight(ResFixupCtx* c) {
  Text text;
  if (!ResFixupHas(c, 0, Q7LIT_SIZE) || !GetText(c, Q7LIT_TEXT, &text)) return -1;
  auto* d = static_cast<LightData*>(ResFixupAlloc(c, sizeof(LightData) + text.length + 1));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  d->type = uint8_t(ResFixupU16(c, Q7LIT_TYPE) & 0xFF);
  d->flags = ResFixupU16(c, Q7LIT_TYPE) >> 8;
  d->runText = ResFixupU16(c, Q7LIT_RUN);
  ResFixupFloats(c, Q7LIT_POSITION, d->position, 3);
  ResFixupFloats(c, Q7LIT_DIRECTION, d->direction, 3);
  ResFixupFloats(c, Q7LIT_COLOUR, d->colour, 3);
  d->intensity = ResFixupF32(c, Q7LIT_INTENSITY);
  ResFixupFloats(c, Q7LIT_VALUE, d->value, 2);
  d->sign = ResFixupF32(c, Q7LIT_SIGN);
  d->optionText = CopyText(c, k, text);
  return Q7LIT_SIZE;
}

// The text of a camera or light runs each time the record is loaded.
void RunIfFlagged(Res* r, uint16_t run, const char* text) {
  if (run && text) ResFixupRunText(r, text);
}

}  // namespace

int ResFixupCamera(ResFixupCtx* c) {
  if (c->chunk && FixCamera(c) < 0) return -1;
  auto* d = static_cast<CamData*>(c->res->data);
  if (d) RunIfFlagged(c->res, d->runText, d->text);
  return Q7CAM_SIZE;
}

int ResFixupLight(ResFixupCtx* c) {
  if (c->chunk && FixLight(c) < 0) return -1;
  auto* d = static_cast<LightData*>(c->res->data);
  if (d) RunIfFlagged(c->res, d->runText, d->optionText);
  return Q7LIT_SIZE;
}
