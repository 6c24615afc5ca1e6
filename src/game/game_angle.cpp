// The game's angle wrap: an angle brought into (-pi, pi], or into (-2 pi, 0] when it is not
// positive.
#include <cmath>

#include "game/difficulty.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

}  // namespace

// fmod gives what the repeated steps of 2 pi give, without their loop (endless for a huge angle).
float GameWrapAngle(float angle) {
  if (!std::isfinite(angle)) return angle;
  if (angle > 0.0f) {
    float a = std::fmod(angle, kTwoPi);
    return a > kPi ? a - kTwoPi : a;
  }
  return std::fmod(angle, kTwoPi);
}
