// One camera frame of any spots (up to 255, any floats) through the three aim modes: the first
// byte picks the cabinet (10 or 12 LEDs), the camera type, the flip and the player; the rest are
// {x, y, size} floats. No mode may give a non-finite aim point or centre offset.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gunshell/tracker/irt_aim.h"
#include "gunshell/tracker/irt_record.h"

namespace {
const int kSpotBytes = 12;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static float spots[IRT_MAX_SPOTS * 3];
  int flags = data[0];
  int n = int((size - 1) / kSpotBytes);
  if (n > IRT_MAX_SPOTS) n = IRT_MAX_SPOTS;
  memcpy(spots, data + 1, size_t(n) * kSpotBytes);
  int type = (flags & 1) ? 5 : 3, p = (flags >> 3) & 1;
  IrtFrameIn in;
  in.cabinetType = type;
  in.leds = IrtLedTable(type);
  in.ledCount = IrtLedCountOf(type);
  in.cameraType = (flags & 2) ? 2 : 0;
  in.flip = (flags >> 2) & 1;
  in.spots = spots;
  in.spotCount = n;
  for (int mode = 0; mode < 3; mode++) {
    IrtFrameOut out;
    int r = mode == 0 ? irt_aimMode0Frame(p, &in, &out)
                      : (mode == 1 ? irt_aimMode1Frame(p, &in, &out) : irt_aimMode2Frame(p, &in, &out));
    if (r == IRT_AIM_OK && !(std::isfinite(out.x) && std::isfinite(out.y))) __builtin_trap();
    if (!std::isfinite(out.quality)) __builtin_trap();
    float cx, cy;
    IrtGetCentreOffset(p, &cx, &cy);
    if (!std::isfinite(cx) || !std::isfinite(cy)) __builtin_trap();
    irdecide_getCentreOffset(p, &cx, &cy);
    if (!std::isfinite(cx) || !std::isfinite(cy)) __builtin_trap();
  }
  return 0;
}
