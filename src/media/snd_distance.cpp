// Distance-attenuated sounds: the gain by the first camera's distance to a point or an object.
#include <algorithm>
#include <cmath>

#include "core/qmath.h"
#include "media/media.h"
#include "media/snd_local.h"
#include "media/soundlib/kfx.h"
#include "objects/obj.h"
#include "objects/xform.h"

namespace {

// Plays sounds at a volume that falls with the distance from the first camera to a point or an
// object. Each play call first obtains both positions, then turns their distance into a gain and
// passes the resulting volume to the library.
bool CameraPosition(float* out) {
  Obj* cam = ObjFindFirstCam();
  if (!cam) return false;
  const ObjCam* c = reinterpret_cast<const ObjCam*>(cam);
  for (int i = 0; i < 3; i++) out[i] = c->position[i];
  return true;
}

bool ObjectPosition(Obj* obj, float* out) {
  return ObjGetWorldTransform(OBJ_CHANNEL_PLACE, obj, nullptr, out, nullptr, nullptr) >= 0;
}

// At distance 200 the gain is log10(5.75), about 0.76, which gives volume 193.
int VolumeAt(float distance) {
  if (distance > SND_DISTANCE_FAR) return 0;
  if (distance <= SND_DISTANCE_NEAR) return 255;
  return int(SndDistanceGain(distance) * 255.0f);
}

}  // namespace

float SndDistanceGain(float d) {
  if (d > SND_DISTANCE_FAR) return 0.0f;
  if (d <= SND_DISTANCE_NEAR) return 1.0f;
  // Held at 0 between 390 and 400, so the logarithm's argument never drops below 1 and the gain
  // never below 0.
  float left = std::max(SND_DISTANCE_SILENT - d, 0.0f);
  return log10f(left / SND_DISTANCE_FAR * 10.0f + 1.0f);
}

int SndPlayAtPoint(const char* name, const float* point) {
  float cam[3];
  if (!point || !CameraPosition(cam)) return -1;
  kfx_play_name_vol(name, VolumeAt(Vec3Distance(cam, point)));
  return 0;
}

int SndPlayAtObject(const char* name, uint32_t oid) {
  Obj* obj = ObjFindById(oid);
  if (!obj) return -1;
  float cam[3], pos[3];
  if (!CameraPosition(cam)) return 0;
  if (!ObjectPosition(obj, pos)) return -1;
  kfx_play_name_vol(name, VolumeAt(Vec3Distance(cam, pos)));
  return 0;
}

int SndPlayAt(const char* alias, Obj* obj, uint32_t oid) {
  // The id is looked up only when no object is given.
  if (!obj) obj = ObjFindById(oid);
  if (!obj) return -1;
  float cam[3], pos[3];
  // Without a camera there is no distance to attenuate by: nothing plays.
  if (!CameraPosition(cam) || !ObjectPosition(obj, pos)) return -1;
  char playlist[KFX_PLAYLIST_NAME_SIZE];
  int volume;
  // An unknown alias plays nothing and still returns 0.
  if (SndAliasLookup(alias, playlist, sizeof(playlist), &volume) != 0) return 0;
  kfx_play_name_vol(playlist, int(float(volume) * SndDistanceGain(Vec3Distance(cam, pos))));
  return 0;
}
