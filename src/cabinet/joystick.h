// The joystick: a detached thread samples the two raw axis values every millisecond into a ring
// of 6 samples (from the I/O board's analog inputs 20 and 19 while it is connected, else from the
// spinner's channels 0 and 1); readers turn the ring into two percentages (0..100, 50 at the
// centre) through a three-point calibration per axis kept in the audit store.
#pragma once

struct JoystickSample {
  float first, second, third;  // the sampler leaves the third at 0
};
struct JoystickCalibration {
  float first0, first100, firstCentre, second0, second100, secondCentre;
};
enum { JOYSTICK_RING = 6, JOYSTICK_PERIOD_MS = 1 };

int JoystickThreadInit();  // 0, or -1 when the thread does not start
void JoystickThread();
// One pass of the sampler: reads the source into the ring's next entry (tests call it directly).
void JoystickSampleStep();
void JoystickResetRing();
int JoystickReadRaw(int* first, int* second);
int JoystickSetCalibration(float first0, float first100, float firstCentre, float second0,
                           float second100, float secondCentre);
void JoystickMapAxis(float low, float high, float centre, float* value);
// Each given output as a percentage; -1 without writing when all three are null.
int JoystickGetPosition(float* first, float* second, float* third);
