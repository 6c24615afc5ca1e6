// The KFX sound library: 16 output tracks mixed on a thread of their own into the ALSA device,
// banks of WAV sounds, playlists of the bank command language and the 32 players that run them.
// Results are 0 or -1, or the mask of output tracks a play call obtained (0: nothing started).
// Every call comes from the main thread except the mixer cycle, which runs on the mixer thread
// (or, in tests, wherever kfxdrvr_cycle is called).
#pragma once
#include <cstddef>
#include <cstdint>

struct kfx_bank;
struct kfx_sound;
struct kfx_player;

enum {
  KFX_TRACKS = 16,
  KFX_PLAYERS = 32,
  KFX_BANKS = 32,
  KFX_CURVE_STEPS = 256,
  KFX_SIGNALS = 1024,
  KFX_VERSION_MAJOR = 1,
  KFX_VERSION_MINOR = 9,
  KFX_VERSION_PATCH = 4,
  KFX_BANK_NAME_SIZE = 32,
  KFX_PLAYLIST_NAME_SIZE = 64,
};

// ---- System services: log, allocation, the sound clock ------------------------------------

// Installed with HookInstall: each non-null member replaces its hook, a null table restores the
// defaults (SysKfxLog, SysKfxAlloc, SysKfxFree, the real millisecond clock, rand, stdout).
struct kfx_sys_hooks {
  int (*log)(const char* format, ...);
  void* (*alloc)(size_t size);
  void (*free)(void* block);
  uint64_t (*clockMs)();  // the sound clock: players count their time on it
  int (*random)();        // 0 .. 2^31 - 1, for group picks
  void (*print)(const char* text);  // the driver's console lines
  // A damaged sound file, told once per file and cause (SysLogDamaged): "<file>: <reason>".
  int (*damaged)(const char* file, int cause, const char* format, ...);
};
// Causes of the damage reports of sound files.
enum kfx_damage_cause : int {
  KFX_DAMAGE_HEADER = 1,  // no RIFF WAVE header, or a chunk cut short before the data
  KFX_DAMAGE_FORMAT,      // a format chunk cut short, or a format that does not play
  KFX_DAMAGE_DATA,        // a data chunk that claims more than the file holds
  KFX_DAMAGE_NAME,        // a sound name of a bank that leaves the bank's folder
};
void kfx_set_sys_hooks(const kfx_sys_hooks* hooks);

// 8-byte name key: h (little-endian) and four zero bytes; kept as h. Null text: 0.
uint32_t kfx_name_key(const char* text);

// ---- Start-up, output tracks, volumes ------------------------------------------------------

int kfx_init(int sampleRate, int mixMultiplier);
// The tables of kfx_init without the device: players, tracks, banks, markers, signals, master
// volume 255. kfx_init calls it; the bank fuzzer and table tests use it alone.
void kfx_init_tables();
int kfxdrvr_init(int sampleRate, int mixMultiplier);
void kfxdrvr_shutdown();
int kfx_set_track_volume(int track, int step);
void kfx_set_master_volume(int level);
int kfx_get_master_volume();
int kfx_channel_busy(int track);
void kfx_get_version(int* major, int* minor, int* patch);
int kfx_curve(int step);           // the volume-curve entry of a step 0-255
const char* kfx_track_status();    // 16 lines "%02i : %s\n"
const char* kfx_player_status();   // 32 entries of 6 characters

// One mixer cycle: players, refills, the mix and one period written. The thread loops over it;
// tests call it directly (with the thread off, see kfxdrvr_set_thread).
void kfxdrvr_cycle();
// With 0, kfxdrvr_init starts no mixer thread. Default 1.
void kfxdrvr_set_thread(int on);
// Called with the period and buffer (frames) the device granted, before they are checked; the
// fn may change them. Null: none.
void kfxdrvr_set_grant_seam(void (*fn)(unsigned long* periodFrames, unsigned long* bufferFrames));

// ---- Banks -----------------------------------------------------------------------------------

kfx_bank* kfx_bank_load(const char* path);
void kfx_bank_free(kfx_bank* bank);
int kfx_bank_unload(const char* path);  // 0, or -1 when no bank has that path
void kfx_bank_free_all();
kfx_bank* kfx_bank_at(int slot);       // 0..31, null when empty
kfx_bank* kfx_bank_find(const char* path);
void kfx_bank_set_name(kfx_bank* bank, const char* name);
const char* kfx_bank_name(const kfx_bank* bank);
void kfx_foreach_playlist(void (*fn)(const char* name, int number));
// Reads up to 16 lines; entry i gets the key of line i's quoted text. Lines read, or -1.
struct kfx_channel_entry {
  uint32_t key[2];
  uint8_t rest[36];
};
static_assert(sizeof(kfx_channel_entry) == 44, "channel table entries are 44 bytes");
int kfx_parse_channels(const char* path, kfx_channel_entry* table);
// Seeks every open stream file by 0 from where it is; how many.
int kfx_touch_streams();

// ---- Players and the public play calls -------------------------------------------------------

int kfx_play(kfx_bank* bank, int number, int volume);
int kfx_bank_play(const char* path, int number, int volume);
int kfx_bank_play_wrap(const char* path, int number);
int kfx_bank_play_name(const char* path, const char* name, int volume);
int kfx_bank_play_name_wrap(const char* path, const char* name);
int kfx_play_name_vol(const char* name, int volume);
int kfx_play_name(const char* name);
int kfx_play_key(const char* name);
int kfx_set_name_volume(const char* name, int step, float rampTime);
// Every owned output track of the mask is set to the step, or ramped over rampTime (> 0) from its
// owner's current time. How many tracks were set.
int kfx_set_mask_volume(uint16_t mask, int step, float rampTime);
int kfx_stop_name(const char* name);
int kfx_is_name_playing(const char* name);  // -1 no such playlist, else 1 or 0
// How many output tracks are owned by players of the last playlist of that name; -1 none.
int kfx_name_owned_tracks(const char* name);
void kfx_stop_all();
void kfx_stop_track(int track);
void kfx_stop_track_mask(uint16_t mask);
void kfx_player_stop(kfx_player* player);
void kfx_players_update();

void kfx_marker_set(int n);
int kfx_marker_take(int n);
void kfx_signal_push(int n);
int kfx_signal_pop(int* n);
