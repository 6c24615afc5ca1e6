// Camera frames of the cabinet's LED bar rendered through a known homography (screen -> camera),
// each LED as its class's number of spots, for the aim tests and benchmarks.
#pragma once
#include <cmath>
#include <vector>

#include "gunshell/tracker/irt_aim.h"
#include "gunshell/tracker/irt_record.h"

namespace aimtest {

// LED layouts of cabinet types 3 (10 LEDs) and 5 (12 LEDs).
inline const double (*const kType3)[2] = IrtLedTable(3);
inline const double (*const kType5)[2] = IrtLedTable(5);
inline const int kClasses10[10] = {1, 1, 1, 2, 2, 3, 3, 1, 3, 3};
inline const int kClasses12[12] = {1, 1, 1, 2, 2, 2, 1, 2, 1, 2, 2, 1};

const double kSpotStep = 8;  // tracker units between the spots of one LED
const float kCameraScale = 1.25f;
const float kSpotSize = 9;

struct View {
  double G[9];  // screen -> camera (tracker units)
  const double (*leds)[2];
  const int* classes;
  int count, cabinetType;
};

inline void Map(const double G[9], double x, double y, double* cx, double* cy) {
  double w = G[6] * x + G[7] * y + G[8];
  *cx = (G[0] * x + G[1] * y + G[2]) / w;
  *cy = (G[3] * x + G[4] * y + G[5]) / w;
}

// The bar rolled a quarter turn (the rows run down the image, the left column at the bottom),
// rows squeezed so that neighbouring quads look square, with a touch of perspective.
inline View View10(double shiftX = 0, double shiftY = 0, double persp = 4e-5) {
  const double s = 0.55, a = 0.363;
  return {{0, a, 400 + a * 253.7 + shiftX, -s, 0, 300 + s * 391 + shiftY, persp, 0, 1},
          kType3,
          kClasses10,
          10,
          3};
}

// A 12-LED bar rolled the other way (the right column lower).
inline View View12(double shiftX = 0, double shiftY = 0, double persp = 4e-5) {
  const double s = 0.6, a = 0.47;
  return {{0, -a, 400 + a * 973 + shiftX, s, 0, 300 - s * 407 + shiftY, persp, 0, 1},
          kType5,
          kClasses12,
          12,
          5};
}

// Spots {x, y, size} in camera units of the LEDs whose bit is set in mask; each LED's spots lie
// along the image's y axis, centred on the LED.
inline std::vector<float> Render(const View& v, unsigned mask = ~0u) {
  std::vector<float> out;
  for (int i = 0; i < v.count; i++) {
    if (!(mask >> i & 1)) continue;
    double cx, cy;
    Map(v.G, v.leds[i][0], v.leds[i][1], &cx, &cy);
    int k = v.classes[i];
    for (int j = 0; j < k; j++) {
      double y = cy + (j - (k - 1) / 2.0) * kSpotStep;
      out.push_back(float(cx / kCameraScale));
      out.push_back(float(y / kCameraScale));
      out.push_back(kSpotSize);
    }
  }
  return out;
}

// A frame input aiming at screen point (tx, ty) through the view.
inline IrtFrameIn Input(const View& v, const std::vector<float>& spots, double tx, double ty) {
  IrtFrameIn in;
  in.leds = v.leds;
  in.ledCount = v.count;
  in.cabinetType = v.cabinetType;
  double cx, cy;
  Map(v.G, tx, ty, &cx, &cy);
  in.aimOffsetX = float(cx - 400);
  in.aimOffsetY = float(cy - 300);
  in.spots = spots.data();
  in.spotCount = int(spots.size() / 3);
  in.newestX = 400;
  in.newestY = 300;
  return in;
}

}  // namespace aimtest
