// Particle quads: each emitter's particles written as coloured, textured quads of nine floats a
// vertex (position, colour, texture coordinates), facing the camera, lying flat, fixed to the
// emitter, stretched along their velocity, or as streaks along their recent path.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "core/qmath.h"
#include "core/sys.h"
#include "render/render.h"
#include "scene/particle.h"

namespace {

// Particle rotation is kept in degrees; this turns it into the radians passed to
// Mat3FromAxisAngle.
constexpr float kDegrees = kMathPi / 180.0f;
// One unit of motion time is 16 ms of age, so velocities are distances per 16 ms. A streak step of
// 16 ms is therefore exactly one unit, which lets StreakSegments use the same factor to count
// steps.
constexpr float kMotionScale = 0.0625f;
constexpr float kStreakStepMs = 16.0f;
constexpr float kStreakWidth = 0.05f;
enum { QUAD_FLOATS = 4 * PART_VERTEX_FLOATS };

// Borrowed, not owned. While it is null, PartGetCamera falls back to the camera of render list 0.
const ObjCam* gCamera;

const float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A frame: three axes (memory triples of the rotation) and an origin.
struct Frame {
  float axis[3][3];
  float origin[3];
};

// A null origin gives zero, for frames that carry only a rotation.
void FrameFrom(Frame* f, const float* rot9, const float* origin) {
  for (int i = 0; i < 3; i++) memcpy(f->axis[i], rot9 + 3 * i, 3 * sizeof(float));
  for (int i = 0; i < 3; i++) f->origin[i] = origin ? origin[i] : 0;
}

// The particle's turn applied in the base frame: axis i = sum over k of r[i][k] x base axis k.
void Turn(Frame* out, const float* r9, const Frame& base) {
  // Starting from a copy carries the origin over unchanged, and writing to t keeps the base axes
  // intact while they are still being read.
  Frame t = base;
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) {
      float s = 0;
      for (int k = 0; k < 3; k++) s += r9[3 * i + k] * base.axis[k][c];
      t.axis[i][c] = s;
    }
  *out = t;
}

// The transform holds its translation first, in x[0..2], then three axis triples. The result is
// gathered in r before it is written, so v and out may be the same array, as they are in
// PositionAt.
void XformPoint(const float* x, const float* v, float* out) {
  float r[3];
  for (int c = 0; c < 3; c++) r[c] = x[c] + v[0] * x[3 + c] + v[1] * x[6 + c] + v[2] * x[9 + c];
  memcpy(out, r, sizeof r);
}

// The base frame by orientation: the camera's turn (upright without its first angle), the
// emitter's whole transform, or the identity.
void BaseFrame(const PartEmitter* e, Frame* f) {
  const ObjCam* cam = PartGetCamera();
  float m[9];
  // Without a camera the first two orientations drop through to the identity frame. Flat particles
  // use the identity too.
  if ((e->orientation == PART_FACE_CAMERA || e->orientation == PART_UPRIGHT) && cam) {
    Mat3FromEuler(m, e->orientation == PART_UPRIGHT ? 0 : cam->angles[0], cam->angles[1], cam->angles[2]);
    FrameFrom(f, m, nullptr);
  } else if (e->orientation == PART_EMITTER_FIXED) {
    FrameFrom(f, e->transform + 3, e->transform);
  } else {
    FrameFrom(f, kIdentity3, nullptr);
  }
}

// The space transform of the particles' positions, or null.
const float* SpaceOf(const PartEmitter* e, float* buf) {
  // Fixed quads already get the emitter's transform through BaseFrame, so applying it here as well
  // would move them twice.
  if (e->orientation == PART_EMITTER_FIXED) return nullptr;
  if (e->vm_mode == 1) return e->transform;
  if (e->vm_mode != 2) return nullptr;
  // Mode 2 follows the emitter's position but not its turn. The result lives in the caller's buf,
  // which must last as long as the returned pointer is used.
  memcpy(buf, e->transform, 3 * sizeof(float));
  memcpy(buf + 3, kIdentity3, sizeof kIdentity3);
  return buf;
}

// Floats 0 to 2 are the position, 3 to 6 the colour and 7 to 8 the texture coordinates. Arrays in
// the drawing code reads the same offsets, so the two must change together.
void Vertex(float* v, const float* p, const float* rgba, float u, float t) {
  memcpy(v, p, 3 * sizeof(float));
  memcpy(v + 3, rgba, 4 * sizeof(float));
  v[7] = u;
  v[8] = t;
}

// p = c + a*x + b*y
void Along(float* out, const float* c, const float* x, float a, const float* y, float b) {
  for (int i = 0; i < 3; i++) out[i] = c[i] + a * x[i] + b * y[i];
}

struct Rect {
  float u, v, du, dv;
};

// Gives the particle's stored rectangle, or the current cell of an animated sheet, counted row by
// row. With 4 columns, 2 rows, 8 frames of 100 ms and age plus phase at 650, steps is 6, so column
// 2 and row 1 give u = 0.5 and v = 0.5.
Rect RectOf(const PartEmitter* e, const Particle* p) {
  Rect r = {p->uOrigin, p->vOrigin, p->du, p->dv};
  // A zero frame time or frame count would divide by zero below, so such an emitter keeps the
  // stored rectangle.
  if (e->animating != 1 || !e->frameTimeMS || !e->numFrames) return r;
  uint32_t cols = e->frameDim[0], rows = e->frameDim[1];
  r.du = cols ? 1.0f / float(cols) : 1.0f;
  r.dv = rows ? 1.0f / float(rows) : 1.0f;
  // Reduced as a float: a long life must not overflow the frame count.
  float steps = std::floor(std::max(0.0f, (p->age + p->phase) / float(e->frameTimeMS)));
  uint32_t frame = uint32_t(std::fmod(steps, float(e->numFrames)));
  uint32_t column = cols ? frame % cols : 0, row = cols ? frame / cols : 0;
  r.u = float(column) * r.du;
  r.v = float(row) * r.dv;
  return r;
}

// The height envelope of a scaled sprite.
float Envelope(const PartEmitter* e, const Particle* p) {
  // Attack and decay are fractions of the life. With 0.25, 0.75 and a life of 1000, age 100 gives
  // 100/250 = 0.4, ages 250 to 750 give 1, and age 900 gives 1 - 150/250 = 0.4.
  float a = e->scaleAttack * p->life, d = e->scaleDecay * p->life;
  if (p->age < a) return a > 0 ? p->age / a : 1;
  if (p->age > d) return p->life > d ? 1 - (p->age - d) / (p->life - d) : 0;
  return 1;
}

void Colour(const Particle* p, float* rgba) {
  rgba[0] = p->r;
  rgba[1] = p->g;
  rgba[2] = p->b;
  rgba[3] = p->a * p->fade;
}

// Writes the corners as bottom left, bottom right, top right, top left along the frame's x and y.
// Back-face culling depends on this order for emitters that are not two-sided.
void Facing(const PartEmitter* e, const Particle* p, const Frame& base, const float* space, float* q) {
  float hw = p->curSize * e->xsize * 0.5f;
  float bottom, top;
  if (e->type == PART_SCALED) {
    // A scaled sprite stands on its particle's position and grows upward from it, while other
    // sprites are centred on it.
    bottom = 0;
    top = p->curSize * e->ysize * Envelope(e, p) * e->scale;
  } else {
    top = p->curSize * e->ysize * 0.5f;
    bottom = -top;
  }
  float r[9];
  // The turn is about the axis perpendicular to the quad: axis 1 for flat quads, which span axes 0
  // and 2, and axis 2 for the rest. Rotation thus spins the sprite within its own plane.
  Mat3FromAxisAngle(r, p->rotation * kDegrees, e->orientation == PART_FLAT ? 1 : 2);
  Frame f;
  Turn(&f, r, base);
  float c[3];
  if (space) XformPoint(space, p->position, c);
  else memcpy(c, p->position, sizeof c);
  const float* x = f.axis[0];
  const float* y = e->orientation == PART_FLAT ? f.axis[2] : f.axis[1];
  Rect t = RectOf(e, p);
  float rgba[4], v[3];
  Colour(p, rgba);
  Along(v, c, x, -hw, y, bottom);
  // The bottom edge takes the larger v, so the texture's v runs downward from the top edge.
  Vertex(q, v, rgba, t.u, t.v + t.dv);
  Along(v, c, x, hw, y, bottom);
  Vertex(q + 9, v, rgba, t.u + t.du, t.v + t.dv);
  Along(v, c, x, hw, y, top);
  Vertex(q + 18, v, rgba, t.u + t.du, t.v);
  Along(v, c, x, -hw, y, top);
  Vertex(q + 27, v, rgba, t.u, t.v);
}

// The quad is centred on the emitter's origin and lies in its x and y axes. The corners run bottom
// left, top left, top right, bottom right, the opposite way round from Facing.
void Fixed(const PartEmitter* e, const Particle* p, const Frame& base, float* q) {
  float hw = p->curSize * e->xsize * 0.5f, hh = p->curSize * e->ysize * 0.5f;
  float r[9];
  Mat3FromAxisAngle(r, p->rotation * kDegrees, 2);
  Frame f;
  Turn(&f, r, base);
  const float* c = base.origin;
  Rect t = RectOf(e, p);
  float rgba[4], v[3];
  Colour(p, rgba);
  Along(v, c, f.axis[0], -hw, f.axis[1], -hh);
  Vertex(q, v, rgba, t.u, t.v + t.dv);
  Along(v, c, f.axis[0], -hw, f.axis[1], hh);
  Vertex(q + 9, v, rgba, t.u, t.v);
  Along(v, c, f.axis[0], hw, f.axis[1], hh);
  Vertex(q + 18, v, rgba, t.u + t.du, t.v);
  Along(v, c, f.axis[0], hw, f.axis[1], -hh);
  Vertex(q + 27, v, rgba, t.u + t.du, t.v + t.dv);
}

// The head sits at the particle's position and the tail trails behind it against the velocity, by
// curSize times xsize. The side vector has unit length before scaling, so curSize times ysize is
// half the width.
void Stretched(const PartEmitter* e, const Particle* p, float* q) {
  float d[3] = {p->velocity[0], p->velocity[1], p->velocity[2]};
  // A particle at rest has no direction to normalise, so it is given -z and still gets a quad with
  // length.
  if (Vec3Length(d) > 0) Vec3Normalize(d);
  else d[0] = d[1] = 0, d[2] = -1;
  float len = p->curSize * e->xsize;
  float head[3], tail[3], side[3];
  memcpy(head, p->position, sizeof head);
  for (int i = 0; i < 3; i++) tail[i] = head[i] - d[i] * len;
  particle_screen_side(head, tail, side);
  for (float& s : side) s *= p->curSize * e->ysize;
  Rect t = {p->uOrigin, p->vOrigin, p->du, p->dv};
  float rgba[4], v[3];
  Colour(p, rgba);
  for (int i = 0; i < 3; i++) v[i] = head[i] + side[i];
  Vertex(q, v, rgba, t.u, t.v + t.dv);
  for (int i = 0; i < 3; i++) v[i] = tail[i] + side[i];
  Vertex(q + 9, v, rgba, t.u, t.v);
  for (int i = 0; i < 3; i++) v[i] = tail[i] - side[i];
  Vertex(q + 18, v, rgba, t.u + t.du, t.v);
  for (int i = 0; i < 3; i++) v[i] = head[i] - side[i];
  Vertex(q + 27, v, rgba, t.u + t.du, t.v + t.dv);
}

void PositionAt(const Particle* p, float age, const float* space, float* out) {
  float t = age * kMotionScale;
  for (int i = 0; i < 3; i++)
    out[i] = p->origin[i] + p->velocity[i] * t + p->acceleration[i] * t * t * 0.5f;
  if (space) XformPoint(space, out, out);
}

// The trail gains a segment every 16 ms until streakLen - 1 is reached. With streakLen 10, age 80
// gives 5 segments and age 400 gives 9.
int StreakSegments(const PartEmitter* e, const Particle* p) {
  int most = int(e->streakLen) - 1;
  return std::max(1, std::min(most, int(p->age * kMotionScale)));
}

// The weight w is 1 at the head and 0 at the tail's end. Mode 2 darkens the particle's own colour
// by w; other modes blend from colorb at the tail to color at the head.
void StreakColour(const PartEmitter* e, const Particle* p, float w, float fade, float* rgba) {
  for (int i = 0; i < 4; i++) {
    // Indexing from r needs r, g, b and a to stay adjacent floats, in that order, in Particle.
    float base = e->blendColor == 2 ? (&p->r)[i] * w : w * e->color[i] + (1 - w) * e->colorb[i];
    rgba[i] = base;
  }
  // Replaces the loop's alpha with one weighted by w again, so the trail thins out as well as
  // changing colour. With w 0.5, alphas 1 and 0.5 and fade 1, it is 0.75 * 0.5 = 0.375.
  rgba[3] = (e->blendColor == 2 ? p->a : w * e->color[3] + (1 - w) * e->colorb[3]) * w * fade;
}

int Needed(const PartEmitter* e) {
  int n = e->particles.count;
  if (e->type == PART_STREAKS) n *= std::max(0, int(e->streakLen) - 1);
  return n;
}

// The emitter's own buffer of at least needed quads; null (logged) when it cannot be had.
float* OwnBuffer(PartEmitter* e, int needed) {
  if (e->renderBuffer && e->renderCapacity >= needed) return static_cast<float*>(e->renderBuffer);
  // The old contents are not copied, because each build writes its quads afresh.
  MemFree(e->renderBuffer);
  e->renderBuffer = nullptr;
  // Sizing for maxParticles at once avoids a new allocation each time the particle count climbs.
  e->renderCapacity = std::max(needed, int(e->maxParticles));
  size_t bytes = size_t(e->renderCapacity) * PART_QUAD_BYTES;
  e->renderBuffer = MemAlloc(bytes);
  if (!e->renderBuffer) {
    SysLog("particle_build_renderdata: malloc failed, couldn't get %d bytes\n", int(bytes));
    // Zero capacity makes particle_draw_emitter clamp its count to zero, so nothing is drawn from
    // the missing buffer.
    e->renderCapacity = 0;
  }
  return static_cast<float*>(e->renderBuffer);
}

}  // namespace

// Only the pointer is kept, so the camera must outlive its use here. Passing null returns to the
// camera of list 0.
void PartSetCamera(const ObjCam* cam) { gCamera = cam; }

const ObjCam* PartGetCamera() {
  if (gCamera) return gCamera;
  if (RenderList* l = DrawGetList(0)) return &l->camera;
  return nullptr;
}

// Perpendicular to the segment and to the line of sight at its middle: on the screen, across the
// segment.
int particle_screen_side(const float* head, const float* tail, float* out) {
  const ObjCam* cam = PartGetCamera();
  float seg[3], sight[3];
  for (int i = 0; i < 3; i++) {
    seg[i] = head[i] - tail[i];
    float eye = cam ? cam->world[i] : 0;
    sight[i] = (head[i] + tail[i]) * 0.5f - eye;
  }
  // The cross product of segment and sight line. It vanishes when the segment has no length or
  // points straight at the eye, and the test below then substitutes +y.
  float s[3] = {seg[1] * sight[2] - seg[2] * sight[1], seg[2] * sight[0] - seg[0] * sight[2],
                seg[0] * sight[1] - seg[1] * sight[0]};
  if (Vec3Length(s) <= 1e-12f) {
    out[0] = 0, out[1] = 1, out[2] = 0;
    return 0;
  }
  Vec3Normalize(s);
  memcpy(out, s, sizeof s);
  return 0;
}

// Walks back from the current age in 16 ms steps, writing one quad per step, and returns the
// number written. A particle of age zero writes none.
int particle_build_streak(PartEmitter* e, const Particle* p, float* q, const float* space) {
  if (!e || !p || !q || p->age <= 0) return 0;
  float fade = PartFade(e, p);
  int segments = StreakSegments(e, p);
  float a = p->age, head[3], tail[3], side[3] = {0, 1, 0};
  PositionAt(p, a, space, head);
  for (int i = 0; i < segments; i++) {
    // The clamp matters for a particle younger than one step: at age 10 its single segment ends at
    // the birth point instead of at age -6.
    PositionAt(p, std::max(a - kStreakStepMs, 0.0f), space, tail);
    // The side is found once, from the newest segment, and reused, so neighbouring quads share
    // their edge exactly.
    if (i == 0) particle_screen_side(head, tail, side);
    // The width and colour weights fall evenly along the trail. With 4 segments the first quad
    // runs from 1 to 0.75 and the last from 0.25 to 0, each tail weight matching the next head
    // weight.
    float wh = 1 - float(i) / float(segments), wt = 1 - float(i + 1) / float(segments);
    float hw = wh * e->size * kStreakWidth, tw = wt * e->size * kStreakWidth;
    // Longer streaks get a narrowed tip: with 4 segments the relative widths run 0.5, 0.75, 0.5,
    // 0.25, 0.
    if (i == 0 && e->streakLen > 3) hw *= 0.5f;
    float ch[4], ct[4], v[3];
    StreakColour(e, p, wh, fade, ch);
    StreakColour(e, p, wt, fade, ct);
    float* o = q + i * QUAD_FLOATS;
    Along(v, head, side, hw, side, 0);
    Vertex(o, v, ch, 0, 0);
    Along(v, tail, side, tw, side, 0);
    Vertex(o + 9, v, ct, 0, 0);
    Along(v, tail, side, -tw, side, 0);
    Vertex(o + 18, v, ct, 0, 0);
    Along(v, head, side, -hw, side, 0);
    Vertex(o + 27, v, ch, 0, 0);
    memcpy(head, tail, sizeof head);
    a -= kStreakStepMs;
  }
  return segments;
}

int particle_build_streaks(PartEmitter* e, float* dest, int freeQuads) {
  if (!e || !dest || freeQuads < Needed(e)) return PART_ERR_DOES_NOT_FIT;
  float buf[12];
  const float* space = SpaceOf(e, buf);
  // Counts quads, not particles, since a streak may yield several or none; the next one is written
  // right after the last.
  int n = 0;
  for (DListNode* d = e->particles.first; d; d = d->next)
    n += particle_build_streak(e, static_cast<Particle*>(d->data), dest + n * QUAD_FLOATS, space);
  return n;
}

// Fills dest when given, otherwise the emitter's own buffer, and returns the number of quads. The
// count is not stored in renderCount here.
int particle_build_renderdata(PartEmitter* e, void* dest, int freeQuads) {
  if (!e) return PART_ERR_DOES_NOT_FIT;
  int needed = Needed(e);
  float* q = static_cast<float*>(dest);
  if (q && freeQuads < needed) return PART_ERR_DOES_NOT_FIT;
  if (!q) {
    q = OwnBuffer(e, needed);
    if (!q) return PART_ERR_DOES_NOT_FIT;
  }
  if (e->type == PART_STREAKS) return particle_build_streaks(e, q, needed);
  Frame base;
  // The frame and the space transform depend on the emitter and camera only, so they are worked
  // out once for all its particles.
  BaseFrame(e, &base);
  float buf[12];
  const float* space = SpaceOf(e, buf);
  int n = 0;
  for (DListNode* d = e->particles.first; d; d = d->next, n++) {
    const auto* p = static_cast<const Particle*>(d->data);
    float* o = q + n * QUAD_FLOATS;
    if (e->orientation == PART_EMITTER_FIXED) Fixed(e, p, base, o);
    else if (e->orientation == PART_STRETCHED) Stretched(e, p, o);
    else Facing(e, p, base, space, o);
  }
  return n;
}
