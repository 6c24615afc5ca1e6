// The game's sound layer: start-up, the volume within its range, aliases, playlists by name and
// number, track and playlist volumes and the version text.
#include <cstdlib>
#include <cstring>

#include "core/base/bstr.h"
#include "core/base/hash.h"
#include "core/base/settings.h"
#include "core/config.h"
#include "core/text.h"
#include "media/media.h"
#include "media/snd_local.h"
#include "media/soundlib/kfx.h"

namespace {

// Sits between the game and the kfx library, keeping the operator's volume range and the alias
// table and passing clamped values on. Start-up has to come first, since it resets the state,
// starts the library and then reads the aliases. An alias is turned into a playlist name and a
// volume before it is played, while the other play calls go to the library directly. The master
// volume is worked out only when a level is set, from that level and the master scale.
struct SndState {
  int level;
  int minimum;
  int maximum;
  float masterScale;
  int version[3];
};
// The level is 0 until SndSetVolume is called.
SndState g_snd = {0, 0, 255, 1.0f, {0, 0, 0}};
HashTable g_aliases;

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

// The old table is dropped first, so an alias removed from the file is gone after a reload.
int SndReadAliases() {
  HashFree(&g_aliases);
  memset(&g_aliases, 0, sizeof(g_aliases));
  int rc = EconfRead(SND_ALIAS_FILE, &g_aliases);
  return rc < 0 ? rc : 0;
}

// The value "boom.200" gives playlist "boom" at 200, plain "boom" gives 255, and "boom.300" is
// clamped to 255. The outputs are not written when the alias is unknown.
int SndAliasLookup(const char* alias, char* playlist, int size, int* volume) {
  if (!alias || !HashFindName(&g_aliases, alias)) return -1;
  const char* value = CfgGetString(&g_aliases, alias, "");
  int len = int(strlen(value));
  int next = TextGetField(value, 0, len, playlist, size, '.');
  const char* dot = strchr(value, '.');
  *volume = dot ? Clamp255(atoi(value + next)) : 255;
  return 0;
}

int SndInit() {
  g_snd = {0, 0, 255, 1.0f, {0, 0, 0}};
  if (kfx_init(SND_SAMPLE_RATE, SND_MIX_MULTIPLIER) != 0) return -1;
  kfx_get_version(&g_snd.version[0], &g_snd.version[1], &g_snd.version[2]);
  return SndReadAliases();
}

int SndShutdown() {
  kfxdrvr_shutdown();
  HashFree(&g_aliases);
  memset(&g_aliases, 0, sizeof(g_aliases));
  return 0;
}

int SndGetVolume() { return g_snd.level; }

// The maximum is applied last and wins if the limits cross. Level 200 at scale 0.5 stores and
// returns 200 but sends 100 to the library.
int SndSetVolume(int level) {
  if (level < g_snd.minimum) level = g_snd.minimum;
  if (level > g_snd.maximum) level = g_snd.maximum;
  g_snd.level = level;
  kfx_set_master_volume(int(float(level) * g_snd.masterScale));
  return level;
}

// Goes to 0 even when the minimum is higher.
void SndMute() {
  g_snd.level = 0;
  kfx_set_master_volume(0);
}

// A level already set is not brought into the new range until the next SndSetVolume.
int SndVolumeLimits(int* lower, int* upper, int set) {
  if (set == 1) {
    if (lower) g_snd.minimum = *lower;
    if (upper) g_snd.maximum = *upper;
  } else {
    if (lower) *lower = g_snd.minimum;
    if (upper) *upper = g_snd.maximum;
  }
  if (g_snd.minimum < 0) g_snd.minimum = 0;
  if (g_snd.maximum > 255) g_snd.maximum = 255;
  return 0;
}

// Takes effect at the next SndSetVolume.
void SndSetMasterScale(float scale) { g_snd.masterScale = scale > 1 || scale < 0 ? 1.0f : scale; }

int SndPlay(const char* alias) {
  char playlist[KFX_PLAYLIST_NAME_SIZE];
  int volume;
  if (SndAliasLookup(alias, playlist, sizeof(playlist), &volume) != 0) return -1;
  kfx_play_name_vol(playlist, volume);
  return 0;
}

int SndPlayVol(const char* name, int volume) {
  kfx_play_name_vol(name, Clamp255(volume));
  return 0;
}

int SndPlayNumVol(int number, int volume) {
  volume = Clamp255(volume);
  kfx_play(nullptr, number, volume);
  return volume;
}

int SndPlayNum(int number) {
  kfx_play(nullptr, number, 255);
  return 0;
}

void SndStopAll() { kfx_stop_all(); }

int SndSetTracksVolume(const char* maskText, int step, float rampTime) {
  if (!maskText) return 0;
  // Only the low 16 bits count, and text that is not hexadecimal gives an empty mask.
  uint16_t mask = uint16_t(strtoul(maskText, nullptr, 16));
  kfx_set_mask_volume(mask, step, rampTime);
  return 0;
}

int SndSetVolumeByName(const char* name, int step, float rampTime) {
  return kfx_set_name_volume(name, step, rampTime);
}

int SndIsPlaying(const char* name) {
  int n = kfx_name_owned_tracks(name);
  return n < 0 ? -1 : n > 0 ? 1 : 0;
}

int SndGetVersionText(int flag, char* buffer, int size) {
  if (flag != 1 || !buffer || size <= 0) return -1;
  StrFormat(buffer, size, "%d.%d.%d", g_snd.version[0], g_snd.version[1], g_snd.version[2]);
  return 0;
}
