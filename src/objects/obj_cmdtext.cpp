// Command strings that give back what they made: a plain run, a run that places the made object,
// copies of a display resource spread over a ring, and the float arguments of a command.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/rand.h"
#include "core/result.h"
#include "core/text.h"
#include "objects/util_local.h"

namespace {

bool IsOne(const float* s) { return s[0] == 1 && s[1] == 1 && s[2] == 1; }

float Draw(const float* range) { return range[0] != range[1] ? RandRange(range[0], range[1]) : range[0]; }

// The copy's offset from the centre on the ring about the axis, at radius r and height h.
void RingPoint(int axis, float r, float h, float a, float* out) {
  float c = r * std::cos(a), s = r * std::sin(a);
  switch (axis) {
    case 0: out[0] = h, out[1] = c, out[2] = s; break;
    case 1: out[0] = c, out[1] = h, out[2] = s; break;
    default: out[0] = c, out[1] = s, out[2] = h; break;
  }
}

// The command text of copy i, or false when it does not fit.
bool CopyText(const ObjFcpySpec* s, int i, int first, char* text, size_t size) {
  int n;
  if (s->variants > 0) {
    int variant = (i + first) % s->variants + 1;
    n = snprintf(text, size, "create(%s%d .f=d2 .v .s=%s)", s->resName, variant, s->shaderName);
  } else {
    n = snprintf(text, size, "create(%s .f=d2 .v .s=%s)", s->resName, s->shaderName);
  }
  return n > 0 && size_t(n) < size;
}

void PlaceCopy(const ObjFcpySpec* s, ObjVel* v, float angle) {
  int axis = s->axis >= 0 && s->axis <= 2 ? s->axis : 2;
  float offset[3];
  RingPoint(axis, Draw(s->radius), Draw(s->height), angle, offset);
  for (int k = 0; k < 3; k++) v->translation[k] = s->centre[k] + offset[k];
  v->angles[axis] = angle;
  float scale = Draw(s->scale);
  v->scale[0] = v->scale[1] = v->scale[2] = scale;
  v->velFlags |= VELF_SCALE;
  v->angVelocity[axis] = Draw(s->spin) * 0.01f;
}

// A float from a token of respGetFloatArgs: "s3" and "$s3" string registers, "$3" the command's
// array, else a number.
float TokenValue(const char* tok, const intptr_t* array, int size) {
  float v = 0;
  const char* p = tok[0] == '$' ? tok + 1 : tok;
  if (p[0] == 's' && p[1] >= '0' && p[1] <= '9') {
    int32_t n = 0;
    StrParseInt(p + 1, &n);
    const char* text = n < UTIL_STR_REGISTERS ? gObjHooks.strVar(n) : nullptr;
    if (text) StrParseNumber(text, nullptr, 'f', 10, &v);
    return v;
  }
  if (tok[0] == '$' && tok[1] >= '0' && tok[1] <= '9' && array) {
    int32_t n = 0;
    StrParseInt(tok + 1, &n);
    if (n >= 0 && n < size) {
      uint32_t bits = uint32_t(array[n]);  // the cells hold a float's bits
      memcpy(&v, &bits, sizeof(v));
    }
    return v;
  }
  StrParseNumber(tok, nullptr, 'f', 10, &v);
  return v;
}

}  // namespace

int ObjExecString(const char* text, intptr_t* value, Obj** obj) {
  intptr_t run[UTIL_RUN_RECORD] = {UTIL_RUN_RECORD, 2};
  int r = text ? gObjHooks.execStringEx(nullptr, run, nullptr, text) : Q7_ERR_SYNTAX;
  if (value) *value = r < 0 ? 0 : run[UTIL_RUN_VALUE];
  if (obj) *obj = r < 0 ? nullptr : reinterpret_cast<Obj*>(run[UTIL_RUN_OBJECT]);
  return r;
}

int ObjExecStringSetVel(const char* text, const ObjPlacement* place, ObjVel** vel, intptr_t* value) {
  if (vel) *vel = nullptr;
  Obj* made = nullptr;
  int r = ObjExecString(text, value, &made);
  if (r < 0 || !ObjIsObj(made ? &made->lnk : nullptr)) return r;
  auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(made));
  if (!v) return r;
  if (place) {
    memcpy(v->translation, place->translation, sizeof(v->translation));
    memcpy(v->angles, place->angles, sizeof(v->angles));
    if (!IsOne(place->scale)) {
      memcpy(v->scale, place->scale, sizeof(v->scale));
      v->velFlags |= VELF_SCALE;
    }
  }
  if (vel) *vel = v;
  return r;
}

int ObjCreateFcpy(const ObjFcpySpec* s) {
  if (!s || s->count <= 0) return 0;
  // The names go into command text: only plain words, so that neither can end the argument list
  // or add a statement.
  if (!gObjHooks.isWord(s->resName) || !gObjHooks.isWord(s->shaderName)) return UTIL_ERR_BAD_NAME;
  int first = s->variants > 0 ? int(RandInt(uint32_t(s->variants))) + s->seedOffset : 0;
  if (first < 0) first = 0;
  float step = (s->endAngle - s->startAngle) / float(s->count);
  int made = 0;
  for (int i = 0; i < s->count; i++) {
    char text[UTIL_NAME_SIZE];
    if (!CopyText(s, i, first, text, sizeof(text))) return made ? made : UTIL_ERR_BAD_NAME;
    float angle = s->startAngle + step * float(i) + step * 0.5f + RandRange(-step * 0.5f, step * 0.5f);
    Obj* obj = nullptr;
    if (ObjExecString(text, nullptr, &obj) < 0 || !obj || !ObjIsObj(&obj->lnk)) continue;
    made++;
    if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(obj))) PlaceCopy(s, v, angle);
  }
  return made;
}

int respGetFloatArgs(RespCtx* ctx, int count, float* out) {
  if (!out || count <= 0) return 0;
  intptr_t* array = nullptr;
  int size = gObjHooks.getParam(ctx, 1, &array);
  if (size < 0) array = nullptr, size = 0;
  int read = 0;
  for (; read < count; read++) {
    char tok[UTIL_FLOAT_ARG_SIZE] = {};
    if (gObjHooks.getArg(ctx, 's', sizeof(tok), tok) < 0) break;
    out[read] = TokenValue(tok, array, size);
  }
  return read;
}
