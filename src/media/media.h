// Subsystem 11, sound and video: the game's sound layer over the KFX library (media/soundlib):
// start-up and shutdown, the volume within its operator range, aliases from "sounds.txt",
// playlists by name and number, distance-attenuated sounds and the named banks of the sound
// folder.
#pragma once
#include <cstdint>

struct Obj;
struct kfx_bank;

// Starts the library (44100 Hz, mix multiplier 10) and reads "sounds.txt". 0; -1 when the
// library does not start; a negative read result.
int SndInit();
int SndShutdown();  // 0

int SndGetVolume();
// Raised to the minimum, lowered to the maximum, stored; the library's master volume becomes
// level x master scale. Returns the level used.
int SndSetVolume(int level);
void SndMute();
// With set 1 stores the non-null limits, with set 0 reads them; then keeps lower >= 0 and
// upper <= 255. Returns 0.
int SndVolumeLimits(int* lower, int* upper, int set);
// 0 to 1 is used as it is; anything else gives 1.
void SndSetMasterScale(float scale);

// The alias's playlist (the text before the first "." of its value) at its volume (the number
// after it; 255 when the value has none). 0; -1 for an alias "sounds.txt" does not define.
int SndPlay(const char* alias);
int SndPlayVol(const char* name, int volume);   // a playlist by name; 0
int SndPlayNumVol(int number, int volume);       // the volume used, clamped to 0-255
int SndPlayNum(int number);                      // at 255; 0
void SndStopAll();

// Distance attenuation from the first camera: 1 within 10 units, 0 beyond 400, a log10 fall-off
// between (slightly above 1 just past 10 units, 0 from 390).
float SndDistanceGain(float distance);
// The playlist at a volume by the camera's distance to the point: 0, or -1 without a camera.
int SndPlayAtPoint(const char* name, const float* point);
// The same from an object's world position: 0; -1 when no object has the id (0 without a camera).
int SndPlayAtObject(const char* name, uint32_t oid);
// The alias at its volume times the distance gain of the object (the one given, else the one
// with the id): 0; -1 when neither names an object, or when there is no camera (nothing plays).
int SndPlayAt(const char* alias, Obj* obj, uint32_t oid);

// maskText: a hexadecimal 16-bit mask of output tracks. Every owned track of it is set to the
// step, or ramped to it over rampTime seconds (> 0). 0.
int SndSetTracksVolume(const char* maskText, int step, float rampTime);
int SndSetVolumeByName(const char* name, int step, float rampTime);  // -1 unknown, 1 found, 0
int SndIsPlaying(const char* name);  // -1 unknown, 1 when a track's owner runs it, else 0

// Banks are the files <sound folder><name>.txt; names are plain (no separator, no "..").
// 0 loaded; 1 a loaded bank's name already matches (case-insensitive wildcards); -1 failed.
int SndLoadBank(const char* name);
int SndUnloadBank(const char* name);  // 0 freed the first match; 1 none matched
kfx_bank* SndFindBank(const char* name);
int SndReloadBanks();  // 0, or -1 at the first bank that fails; "sounds.txt" is read again
// Appends "sound banks loaded:\n" and a line per bank name (the engine's "<-cat>" print).
// 0; 1 for no buffer or size 0.
int SndListBanks(char* buffer, int size);
int SndGetVersionText(int flag, char* buffer, int size);  // flag 1: "%d.%d.%d", 0; else -1
