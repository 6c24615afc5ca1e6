// Key-frame animation: finding keys, starting a resource by its start mode, and the per-frame
// step with its holds, outcomes, re-timing, bridges and layers; channel fades.
//
// Every key walk here is bounded: zero durations give an inverse of 0 and are passed in one
// step, a loop of no length holds its pose, and whole loops are skipped in one go, so a large
// jump of the clock or a damaged payload never keeps a step walking.
#include <algorithm>
#include <cmath>

#include "core/qmath.h"
#include "core/sys.h"
#include "objects/anim.h"
#include "objects/obj_local.h"
#include "objects/objects.h"

namespace {

float Speed(const ObjAniRes* a) { return a->speed != 0 ? a->speed : 1.0f; }
float Inverse(float d) { return d != 0 ? 1.0f / d : 0.0f; }
bool Loops(const ObjAniRes* a) { return (a->aniFlags & ANIF_LOOP) != 0; }

float FadeTime(float t) { return t != 0 ? t : float(ANI_BRIDGE_FRAMES) * gObjWorld.bridgeTime; }

bool KanUsable(const KanData* k) { return k && k->keys && k->keyCount > 0; }

const KanData* KanOf(Res* r) {
  if (!r || r->lnk.type != N2_RES || r->lnk.sub != RES_KAN) return nullptr;
  return static_cast<const KanData*>(r->data);
}

int NextKey(const KanData* k, int key) { return key + 1 < k->keyCount ? key + 1 : 0; }

void LerpPose(const KanKey& a, const KanKey& b, float u, ObjPose* out) {
  for (int i = 0; i < 3; i++) {
    out->angles[i] = MathLerpAngle(a.angles[i], b.angles[i], u);
    out->translation[i] = (1 - u) * a.translation[i] + u * b.translation[i];
    out->scale[i] = (1 - u) * a.scale[i] + u * b.scale[i];
  }
}

// out := (1 - w) from + w to, angles the short way where the angle rule takes it.
void MixPose(ObjPose* out, const ObjPose& from, const ObjPose& to, float w) {
  ObjPose r;
  for (int i = 0; i < 3; i++) {
    r.angles[i] = MathLerpAngle(from.angles[i], to.angles[i], w);
    r.translation[i] = (1 - w) * from.translation[i] + w * to.translation[i];
    r.scale[i] = (1 - w) * from.scale[i] + w * to.scale[i];
  }
  *out = r;
}

float Fraction(float t, float segStart, float inv) {
  if (t <= segStart) return 0;
  return std::clamp((t - segStart) * inv, 0.0f, 1.0f);
}

// The scaled length of one pass through the keys; with lastIsZero the last key counts 0.
float LoopLength(const KanData* k, float speed, bool lastIsZero) {
  double sum = 0;
  int n = k->keyCount - (lastIsZero ? 1 : 0);
  for (int i = 0; i < n; i++) sum += k->keys[i].duration;
  return float(sum * speed);
}

// At most this many key steps per walk, on top of the skipped loops: enough for any walk that
// makes progress, a stop for one that cannot (a clock so large that the steps vanish in it).
int WalkBudget(const KanData* k) { return 2 * k->keyCount + 4; }

// ---- Main track -----------------------------------------------------------------------------------

void EnterKey(ObjAniRes* a, int key) {
  const KanData* k = a->playKan;
  a->key = key;
  a->next = NextKey(k, key);
  a->rawDuration = k->keys[key].duration;
  a->segDuration = a->rawDuration * Speed(a);
  a->invSegDuration = Inverse(a->segDuration);
}

void StartSnap(ObjAniRes* a, const KanData* kan, Res* res, float t0) {
  a->playRes = res;
  a->playKan = kan;
  a->elapsedRaw = a->rawAtSegStart = a->loopAtSegStart = a->segStart = 0;
  a->start = t0;
  a->bridgeCount = 0;
  if (KanUsable(kan)) EnterKey(a, 0);
}

void StartLayer(ObjAniRes* a, const KanData* kan, Res* res, float t0) {
  a->aniFlags |= ANIF_LAYERING;
  ObjAniSlot& s = a->layer;
  s.fadeStart = t0;
  s.invDuration = Inverse(FadeTime(a->layerTime) * Speed(a));
  s.res = res;
  s.kan = kan;
  s.start = t0;
  s.segStart = 0;
  s.key = s.next = 0;
  s.segDuration = s.invSegDuration = 0;
  if (!KanUsable(kan)) return;
  s.next = NextKey(kan, 0);
  s.segDuration = kan->keys[0].duration * Speed(a);
  s.invSegDuration = Inverse(s.segDuration);
}

void StartBridge(ObjAniRes* a, const KanData* kan, Res* res, float t0) {
  a->bridgeCount++;
  a->aniFlags |= ANIF_BRIDGING;
  ObjAniSlot& b = a->bridge;
  b.res = a->playRes;
  b.kan = a->playKan;
  b.key = a->key;
  b.next = a->next;
  b.start = a->start;
  b.segStart = a->segStart;
  b.segDuration = a->segDuration;
  b.invSegDuration = a->invSegDuration;
  b.fadeStart = t0;
  b.invDuration = Inverse(FadeTime(a->bridgeTime) * Speed(a));
  int key = 0;
  float keyStart = 0;
  if (a->aniFlags & ANIF_START_SYNC) {
    float v = a->invSegDuration != 0 ? a->invSegDuration : 1.0f;
    if (KanFindKey(kan, (t0 - a->start) + a->timeOffset / v, &key, &keyStart, nullptr) < 0) key = 0;
    a->segStart = keyStart * Speed(a);
  } else {
    a->start = t0;
    a->segStart = 0;
  }
  a->rawAtSegStart = a->loopAtSegStart = a->elapsedRaw = keyStart;
  a->playRes = res;
  a->playKan = kan;
  if (KanUsable(kan)) EnterKey(a, key);
}

// Whole passes of the keys between the segment start and t are skipped at once; the state at a
// pass's end is the state at its beginning.
void SkipLoops(ObjAniRes* a, float tau, float loop) {
  float ahead = tau - a->segStart;
  if (loop <= 0 || !(ahead >= loop)) return;
  double passes = std::floor(double(ahead) / loop);
  a->segStart = float(a->segStart + passes * loop);
  a->rawAtSegStart = float(a->rawAtSegStart + passes * (loop / Speed(a)));
}

enum Walk { WALK_PLAYING, WALK_DONE };

// One key forward. WALK_DONE when the keys ran out without looping.
Walk StepKey(ObjAniRes* a, float tau) {
  const KanData* k = a->playKan;
  int key = a->next;
  bool wrapped = key == 0 && a->key == k->keyCount - 1;
  a->key = key;
  a->segStart += a->segDuration;
  a->rawAtSegStart += a->rawDuration;
  // The loop time counts from the first key of each pass.
  a->loopAtSegStart = wrapped ? 0 : a->loopAtSegStart + a->rawDuration;
  bool last = key == k->keyCount - 1;
  bool applied = (a->aniFlags & ANIF_APPLIED) != 0;
  a->rawDuration = (last && applied) ? 0 : k->keys[key].duration;
  a->segDuration = a->rawDuration * Speed(a);
  a->invSegDuration = Inverse(a->segDuration);
  if (!last) {
    a->next = key + 1;
    return WALK_PLAYING;
  }
  a->aniFlags |= ANIF_ENDED;
  if (!Loops(a)) {
    a->aniFlags |= ANIF_ENDED | ANIF_DONE;
    const KanKey& end = k->keys[key];
    LerpPose(end, end, 0, &a->pose);
    return WALK_DONE;
  }
  a->next = 0;
  SkipLoops(a, tau, LoopLength(k, Speed(a), applied));
  return WALK_PLAYING;
}

Walk WalkMain(ObjAniRes* a, float tau) {
  const KanData* k = a->playKan;
  if (a->segDuration <= 0 && Loops(a) &&
      LoopLength(k, Speed(a), (a->aniFlags & ANIF_APPLIED) != 0) <= 0)
    return WALK_PLAYING;  // a loop of no length holds its pose
  for (int budget = WalkBudget(k); budget > 0 && tau - a->segStart >= a->segDuration; budget--) {
    if (StepKey(a, tau) == WALK_DONE) return WALK_DONE;
    if (a->next == a->key) break;
  }
  return WALK_PLAYING;
}

bool TrackUsable(const ObjAniRes* a) {
  const KanData* k = a->playKan;
  return KanUsable(k) && a->key >= 0 && a->key < k->keyCount && a->next >= 0 &&
         a->next < k->keyCount;
}

// ---- Bridge and layer slots -----------------------------------------------------------------------

bool SlotUsable(const ObjAniSlot& s) {
  return KanUsable(s.kan) && s.key >= 0 && s.key < s.kan->keyCount && s.next >= 0 &&
         s.next < s.kan->keyCount;
}

void SlotStep(ObjAniSlot& s, bool loop, float speed) {
  const KanData* k = s.kan;
  s.key = s.next;
  s.segStart += s.segDuration;
  s.segDuration = k->keys[s.key].duration * speed;
  s.invSegDuration = Inverse(s.segDuration);
  s.next = s.key + 1 < k->keyCount ? s.key + 1 : (loop ? 0 : s.key);
}

// The slot's pose at its local time t; false when the slot has nothing to play.
bool SlotPose(ObjAniSlot& s, float t, bool loop, float speed, ObjPose* out) {
  if (!SlotUsable(s)) return false;
  const KanData* k = s.kan;
  float pass = LoopLength(k, speed, false);
  if (!(s.segDuration <= 0 && loop && pass <= 0)) {
    for (int budget = WalkBudget(k); budget > 0 && t - s.segStart >= s.segDuration; budget--) {
      bool atEnd = s.key == k->keyCount - 1;
      SlotStep(s, loop, speed);
      if (s.next == s.key) break;
      if (atEnd && pass > 0 && t - s.segStart >= pass)
        s.segStart = float(s.segStart + std::floor(double(t - s.segStart) / pass) * pass);
    }
  }
  LerpPose(k->keys[s.key], k->keys[s.next], Fraction(t, s.segStart, s.invSegDuration), out);
  return true;
}

// The fade weight of a slot at now: 0 to 1; a fade of no length is over at once.
float FadeWeight(const ObjAniSlot& s, float now) {
  if (s.invDuration == 0) return 1;
  return (now - s.fadeStart) * s.invDuration;
}

void Bridge(ObjAniRes* a, float now) {
  ObjPose from;
  if (!SlotPose(a->bridge, now - a->bridge.start, Loops(a), Speed(a), &from)) from = a->prevPose;
  float w = FadeWeight(a->bridge, now);
  if (w <= 0) {
    w = 0;
  } else if (w >= 1) {
    a->aniFlags &= ~ANIF_BRIDGING;
    a->bridgeCount = 0;
    w = 1;
  }
  if ((a->aniFlags & ANIF_BRIDGING) && a->bridgeCount > 1) from = a->prevPose;
  MixPose(&a->pose, from, a->pose, w);
}

// The share of the layer's rotation in a rotation-combining layer at fade weight w. A weight of
// 0 stands for 2.
float LayerRotShare(float w, float weight) {
  float s = weight < 0 ? (1 - w) * -weight : std::min(1 - w, w) * 2 * (weight != 0 ? weight : 2.0f);
  return std::clamp(s, 0.0f, 1.0f);
}

void LayerRotate(ObjAniRes* a, const ObjPose& layer, float w) {
  float ml[9], mp[9], c[3];
  Mat3FromEulerVec(ml, layer.angles);
  Mat3FromEulerVec(mp, a->pose.angles);
  Mat3Mul(ml, ml, mp);
  Mat3ToEuler(ml, c);
  float s = LayerRotShare(w, a->layerRotWeight);
  for (int i = 0; i < 3; i++) a->pose.angles[i] = MathLerpAngle(c[i], a->pose.angles[i], 1 - s);
}

void Layer(ObjAniRes* a, float now) {
  ObjPose layer;
  if (!SlotPose(a->layer, now - a->layer.start, Loops(a), Speed(a), &layer)) layer = a->pose;
  float w = std::clamp(FadeWeight(a->layer, now), 0.0f, 1.0f);
  bool rotate = (a->aniFlags & ANIF_LAYER_ROTATE) != 0;
  if (w >= 1) a->aniFlags &= ~(ANIF_LAYERING | ANIF_BRIDGING | ANIF_LAYER_ROTATE);
  if (rotate) LayerRotate(a, layer, w);
  else MixPose(&a->pose, layer, a->pose, w);
}

// ---- Step parts -----------------------------------------------------------------------------------

int Done(ObjAniRes* a) {
  if (a->aniFlags & ANIF_KILL_OWNER) {
    a->aniFlags &= ~ANIF_KILL_OWNER;
    N2* owner = ObjGetParent(&a->h.o.lnk);
    if (ObjIsObj(owner)) ObjKill(reinterpret_cast<Obj*>(owner));
  } else if (a->aniFlags & ANIF_KILL_SELF) {
    ObjKill(&a->h.o);
  } else {
    a->aniFlags |= ANIF_HELD;
  }
  return 0;
}

// The offset holds a wanted raw animation time; it becomes the offset that puts the local time
// there now.
void Retime(ObjAniRes* a, float now) {
  float scaled = a->timeOffset - a->rawAtSegStart;
  float per = a->invSegDuration * a->rawDuration;  // 1 / speed while the key has a length
  scaled = per != 0 ? scaled / per : scaled * Speed(a);
  a->timeOffset = scaled - (now - a->start) + a->segStart;
}

bool Holding(ObjAniRes* a, float now) {
  uint32_t& f = a->aniFlags;
  if (f & ANIF_HELD) {
    if (!(f & ANIF_PAUSED)) {
      a->pauseTime = now - a->start;
      f |= ANIF_PAUSED;
    }
    return true;
  }
  if (f & ANIF_HOLD_REQUEST) f = (f & ~ANIF_HOLD_REQUEST) | ANIF_HELD;
  if (f & ANIF_PAUSED) {
    a->start = now - a->pauseTime;
    f &= ~ANIF_PAUSED;
  }
  return false;
}

int StartPending(ObjAniRes* a, Res* res, float now) {
  if (!(a->aniFlags & ANIF_START_PENDING)) return 0;
  Res* r = res ? res : a->h.res;
  const KanData* kan = KanOf(r);
  if (!kan) return ANI_FAULT_BAD_RESOURCE;
  return ObjAniStart(a, kan, r, now);
}

}  // namespace

int KanFindKey(const KanData* kan, float time, int* keyOut, float* keyStart, ObjPose* pose) {
  if (!KanUsable(kan)) return -1;
  double c = 0;  // a kan of no length holds its first key
  if (kan->totalLength > 0) {
    double passes = std::trunc(std::trunc(double(time)) / kan->totalLength);
    c = double(time) - std::max(0.0, passes * kan->totalLength);
  }
  double start = 0;
  int key = 0;
  for (; key < kan->keyCount; key++) {
    if (c < start + kan->keys[key].duration) break;
    start += kan->keys[key].duration;
  }
  if (key == kan->keyCount) key = 0;
  if (keyOut) *keyOut = key;
  if (keyStart) *keyStart = float(start);
  if (pose) {
    float d = kan->keys[key].duration;
    float u = d > 0 ? std::clamp(float((c - start) / d), 0.0f, 1.0f) : 0.0f;
    LerpPose(kan->keys[key], kan->keys[NextKey(kan, key)], u, pose);
  }
  return key;
}

int ObjAniSetRes(ObjAniRes* ani, Res* res) {
  const KanData* kan = KanOf(res);
  if (!ani || !kan) {
    SysLockup(ANI_FAULT_BAD_RESOURCE);
    return ANI_FAULT_BAD_RESOURCE;
  }
  ani->h.res = res;
  uint32_t& f = ani->aniFlags;
  f &= ~(ANIF_HOLD_REQUEST | ANIF_HELD | ANIF_DONE | ANIF_PAUSED);
  if ((kan->flags & KAN_LOOP) && !(f & ANIF_NO_LOOP)) f |= ANIF_LOOP;
  if (f & ANIF_START_PENDING) ObjAniStart(ani, kan, res, -1);
  else f |= ANIF_START_PENDING;
  return 0;
}

int ObjAniStart(ObjAniRes* ani, const KanData* kan, Res* res, float t0) {
  if (!ani) return 0;
  if (t0 < 0) t0 = GameClockMsFloat;
  uint32_t& f = ani->aniFlags;
  f &= ~(ANIF_START_PENDING | ANIF_ENDED | ANIF_BRIDGING);
  const uint32_t fading = ANIF_START_LAYER | ANIF_START_SYNC | ANIF_START_BRIDGE;
  if ((f & ANIF_START_SNAP) || !(f & fading)) StartSnap(ani, kan, res, t0);
  else if (f & ANIF_START_LAYER) StartLayer(ani, kan, res, t0);
  else StartBridge(ani, kan, res, t0);
  return 0;
}

int ObjAniEvaluate(ObjAniRes* a, Res* res, float now) {
  if (!a) return ANI_FAULT_NO_KEY;
  a->prevPose = a->pose;
  if (Holding(a, now)) return 0;
  if (a->aniFlags & ANIF_DONE) return Done(a);
  int started = StartPending(a, res, now);
  a->aniFlags &= ~ANIF_START_MODES;
  if (started < 0 || !TrackUsable(a)) {
    SysLockup(ANI_FAULT_NO_KEY);
    return ANI_FAULT_NO_KEY;
  }
  if (a->aniFlags & ANIF_RETIME) {
    Retime(a, now);
    a->aniFlags &= ~ANIF_RETIME;
  }
  float tau = a->timeOffset + (now - a->start);
  if (WalkMain(a, tau) == WALK_DONE) return Done(a);
  float u = Fraction(tau, a->segStart, a->invSegDuration);
  a->loopTime = u * a->rawDuration + a->loopAtSegStart;
  a->elapsedRaw = u * a->rawDuration + a->rawAtSegStart;
  LerpPose(a->playKan->keys[a->key], a->playKan->keys[a->next], u, &a->pose);
  if (a->aniFlags & ANIF_BRIDGING) Bridge(a, now);
  if (a->aniFlags & ANIF_LAYERING) Layer(a, now);
  a->aniFlags |= ANIF_EVALUATED;
  return 0;
}

int ObjAniVelocity(const ObjAniRes* a, float* velocity, float* angVelocity) {
  float v[3] = {0, 0, 0}, w[3] = {0, 0, 0};
  if (!a) return -1;
  bool still = (a->aniFlags & (ANIF_HELD | ANIF_DONE)) != 0;
  if (!still && TrackUsable(a) && a->segDuration != 0) {
    const KanKey& k = a->playKan->keys[a->key];
    const KanKey& n = a->playKan->keys[a->next];
    for (int i = 0; i < 3; i++) {
      v[i] = (n.translation[i] - k.translation[i]) / a->segDuration;
      w[i] = (MathLerpAngle(k.angles[i], n.angles[i], 1) - k.angles[i]) / a->segDuration;
    }
  }
  if (velocity) std::copy(v, v + 3, velocity);
  if (angVelocity) std::copy(w, w + 3, angVelocity);
  return 0;
}

void ObjAniChannelFadeStep(ObjAniChannel* c, float dt) {
  if (!c || c->fadeDuration <= 0) return;
  if (dt != 0) c->fadeElapsed = std::max(0.0f, c->fadeElapsed + dt);  // a step back stops at 0
  float f = c->fadeElapsed / c->fadeDuration;
  if (f >= 1) {
    c->fadeDuration = c->fadeElapsed = 0;
    c->weight = c->fadeTarget;
    return;
  }
  c->weight = c->fadeTarget * f + c->fadeStart * (1 - f);
}
