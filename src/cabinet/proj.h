// Projector control: one front (the qndn_projector operations) over an Epson projector on USB
// and a Mitsubishi projector on the serial port "/dev/ttyD0". The front detects which one is
// attached (Epson first), dispatches to it and closes the link after any failure, so that the
// next call detects again. One lock around each call: the lamp thread and the menus' statistics
// process share the one link. Calls block for up to seconds.
#pragma once

enum {
  PROJ_FAIL = -999,
  PROJ_NONE = 0,
  PROJ_EPSON = 1,
  PROJ_MITSUBISHI = 2,
};

int qndn_projector();
int qndn_projector_close();
int qndn_projector_reset();
int qndn_projector_type();
int qndn_projector_probe();
int qndn_projector_power_on();
int qndn_projector_power_off();
int qndn_projector_get_power();
int qndn_projector_get_brightness();
int qndn_projector_set_brightness(int value);
int qndn_projector_brightness_up();
int qndn_projector_brightness_down();
int qndn_projector_brightness_min();
int qndn_projector_brightness_max();
int qndn_projector_get_contrast();
int qndn_projector_set_contrast(int value);
int qndn_projector_contrast_up();
int qndn_projector_contrast_down();
int qndn_projector_contrast_min();
int qndn_projector_contrast_max();
int qndn_projector_get_keystone();
int qndn_projector_set_keystone(int value);
int qndn_projector_keystone_up();
int qndn_projector_keystone_down();
int qndn_projector_keystone_min();
int qndn_projector_keystone_max();
int qndn_projector_lamp_normal();
int qndn_projector_lamp_low();
int qndn_projector_get_lamp_mode();
int qndn_projector_get_lamp_hours();
int qndn_projector_get_autokeystone();
int qndn_projector_autokeystone_on();
int qndn_projector_autokeystone_off();
int qndn_projector_set_colour_mode(int mode);
int qndn_projector_get_colour_mode();
int qndn_projector_get_error();
const char* qndn_projector_error_text(int code);

// The Epson value conversions (single precision, halves away from zero).
int ProjEpsonRaw(int value);      // brightness and contrast -24..24 to the projector's 0..255
int ProjEpsonValue(int raw);
int ProjEpsonKeystoneRaw(int value);
int ProjEpsonKeystoneValue(int raw);

// The pauses between reply polls (ms); tests install a shorter one. Null restores SleepMs.
typedef int (*ProjSleepFn)(int ms);
void ProjSetSleep(ProjSleepFn fn);
