// Insides of the KFX library shared by its files, and reachable by its tests and benchmarks.
//
// Locks: the player lock guards the players and the track ownership (owner, priority, duck
// state); the channel lock guards what the mix reads of a track (sound, read position, ring,
// counts, flags) and every stream's file and ring. The player lock is taken first when both are
// needed. The mix itself runs under the channel lock, so a sound started, stopped or freed on the
// main thread never meets a track half mixed. Volumes and gains are atomic words.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "media/soundlib/kfx.h"

// ---- Constants -------------------------------------------------------------------------------

enum {
  KFX_PERIOD_FRAMES = 4096,
  KFX_PERIODS = 2,
  KFX_BUFFER_FRAMES = KFX_PERIOD_FRAMES * KFX_PERIODS,
  KFX_MAX_STREAM_RING = 65536,
  KFX_MIN_STREAM_RING = 256,
  KFX_STREAM_THRESHOLD = 0x200000,  // mode 2 streams data larger than this
  KFX_RAMPS = 10,
  KFX_LOOPS = 16,
  KFX_GROUP_HISTORY = 10,
  KFX_CONSTANTS = 20,
  KFX_CONSTANT_NAME = 52,
  KFX_LINE_MAX = 255,  // lines are read with up to 254 characters
  KFX_PATH_MAX = 256,
  KFX_MARKERS = 65536,
};

// Sound load modes of kfx_parse_addsound.
enum { KFX_LOAD_PRELOAD = 0, KFX_LOAD_STREAM = 1, KFX_LOAD_BY_SIZE = 2 };

// Sound state bits.
enum : uint8_t {
  KFX_SND_PLAYING = 1,
  KFX_SND_END = 2,
  KFX_SND_DRAINING = 4,
  KFX_SND_READ_ERROR = 128,
};

// Playlist opcodes.
enum {
  KFX_OP_NONE = 0,
  KFX_OP_END = 1,
  KFX_OP_PLAY = 2,
  KFX_OP_STOP = 3,
  KFX_OP_SETVOL = 4,
  KFX_OP_LOOPSTART = 5,
  KFX_OP_LOOPEND = 6,
  KFX_OP_DUCK = 7,
  KFX_OP_UNDUCK = 8,
  KFX_OP_WAITFOR = 9,
  KFX_OP_SETPAN = 10,
  KFX_OP_SETFREQ = 11,
  KFX_OP_SIGNAL = 12,
  KFX_OP_GOTO = 13,
  KFX_OP_LABEL = 15,
  KFX_OP_MARKER = 16,
  KFX_OP_PLAYGROUP = 17,
};

enum { KFX_LOOP_FOREVER = -1 };
enum : uint16_t { KFX_NO_TRACK = 0xFFFF };
enum { KFX_BANK_ATTEN = 0x1 };
enum { KFX_DUCK_NONE = 0, KFX_DUCK_RETURNING = 1, KFX_DUCK_DUCKED = 2 };
enum { KFX_RAMP_FREE = 0, KFX_RAMP_VOLUME = 1 };

// ---- Records ---------------------------------------------------------------------------------

struct kfx_wav_format {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t sampleRate;
  uint32_t byteRate;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t subFormat;  // the PCM tag inside an extensible format chunk, else 0
  uint32_t dataBytes;
};

struct kfx_sound {
  uint32_t key;
  uint32_t dataBytes;
  uint8_t loop;
  uint8_t stream;
  uint8_t state;
  uint16_t track;
  uint16_t channels;
  uint32_t sampleRate;
  uint8_t* buffer;
  char path[KFX_PATH_MAX];
  uint32_t ringSize;
  uint32_t fillPos;
  uint32_t drained;
  FILE* file;
  long fileOffset, dataStart, dataEnd;
  kfx_bank* bank;
};

struct kfx_group;

struct kfx_command {
  int opcode;
  float time;
  uint32_t marker;  // 0, or (marker number << 16) | 1
  union {
    struct {
      kfx_group* group;
      kfx_sound* sound;
      int track;
      int repeat;
    } play;
    struct {
      int track;
    } stop;  // STOP, WAITFOR
    struct {
      int16_t track;
      uint16_t volume;
      float ramp;
    } vol;  // SETVOL, DUCK (volume: the amount), UNDUCK
    struct {
      int16_t track;
      int16_t value;
      float ramp;
    } pan;  // SETPAN, SETFREQ
    int count;      // LOOPSTART
    uint32_t key;   // GOTO, LABEL
    int number;     // SIGNAL, MARKER
  } a;
};

struct kfx_playlist {
  uint32_t key;
  char name[KFX_PLAYLIST_NAME_SIZE];
  int number;
  int first;
  int count;
  int tracksUsed;
  uint16_t trackmask;
  int16_t priority;
};

struct kfx_group_sound {
  kfx_sound* sound;
  float weight;
};

struct kfx_group {
  uint32_t key;
  int first;
  int count;
  int avoid;
  int history[KFX_GROUP_HISTORY];
};

// An array the first pass sized: every write checks the count against the capacity.
template <typename T>
struct kfx_array {
  T* items;
  int count;
  int cap;
  bool Full() const { return count >= cap; }
};

struct kfx_bank {
  uint32_t key;
  char name[KFX_BANK_NAME_SIZE];
  uint32_t flags;
  char path[KFX_PATH_MAX];
  char folder[KFX_PATH_MAX];
  kfx_array<kfx_sound> sounds;
  kfx_array<kfx_playlist> playlists;
  kfx_array<kfx_command> commands;
  kfx_array<kfx_group> groups;
  kfx_array<kfx_group_sound> groupSounds;
};

struct kfx_track {
  // Ownership, under the player lock.
  kfx_player* owner;
  int16_t priority;
  int16_t duck;
  int16_t saved;
  // Volume: single words.
  std::atomic<int> curve;
  std::atomic<int> step;
  std::atomic<float> gain;
  // Mixing state, under the channel lock.
  kfx_sound* sound;
  const int16_t* readPos;  // null: silent
  const int16_t* ringStart;
  const int16_t* ringEnd;
  int remaining;
  int loopLen;
  uint8_t loop;
  uint8_t stereo;
};

struct kfx_ramp {
  int kind;
  int obj;
  float start, end;
  int startLevel, endLevel;
  int track;
};

struct kfx_loop {
  int cmd;
  int count;  // 0 free, negative for ever
};

struct kfx_player {
  const kfx_playlist* playlist;  // null: free
  kfx_bank* bank;
  double startMs;
  int cmd;
  int tracks[KFX_TRACKS];
  int priority;
  kfx_ramp ramps[KFX_RAMPS];
  kfx_loop loops[KFX_LOOPS];
  int volume;
};

// ---- Library state ---------------------------------------------------------------------------

struct kfx_state {
  kfx_track tracks[KFX_TRACKS];
  kfx_player players[KFX_PLAYERS];
  kfx_bank* banks[KFX_BANKS];
  std::atomic<int> masterLevel;
  std::atomic<float> masterGain;
  int mixMultiplier;
  std::mutex playerLock;
  std::mutex channelLock;
  char playerStatus[KFX_PLAYERS][6];
};
extern kfx_state g_kfx;
extern kfx_sys_hooks g_kfxSys;

#define KFX_LOG(...) g_kfxSys.log(__VA_ARGS__)

inline bool kfx_track_ok(int t) { return t >= 0 && t < KFX_TRACKS; }

// ---- Functions between the library's files ---------------------------------------------------

// Wave data (channel lock held by the callers of the starred ones).
// path names the file in the damage reports (null: none are made).
int read_wav_header(FILE* file, long* dataStart, kfx_wav_format* fmt, const char* path = nullptr);
kfx_sound* kfx_parse_addsound(const char* quoted, kfx_bank* bank, int mode);
int create_and_preload_buffer(const kfx_wav_format* fmt, kfx_sound* sound);
int copy_to_dsbuf(kfx_sound* sound, int wanted, int* copied);       // *
int kfx_fill_buffer(kfx_sound* sound);                               // *
int kfx_channel_start(kfx_sound* sound, int track);                  // *
int kfx_channel_play(kfx_sound* sound, int track);                   // takes the channel lock
int sound_stopbuf(kfx_sound* sound);                                 // *
int kfx_channel_release_locked(int track);                           // *
int kfx_channel_release(int track);                                  // takes the channel lock
void kfx_sound_free(kfx_sound* sound);
size_t kfx_read_mono_as_stereo(void* buffer, size_t n, size_t count, FILE* file);
// True for a quoted sound name that stays below its bank's folder.
bool kfx_sound_name_safe(const char* name);

// Mixer (channel lock held).
void kfx_refill_channels();
void kfx_mix(int16_t* out, int bytes);

// Banks and the parser.
int kfx_parse_bank(kfx_bank* bank, FILE* file);
void kfx_parse_get_stats(FILE* file, int* commands, int* playlists, int* sounds, int* groups,
                         int* groupSounds);
kfx_bank* kfx_bank_alloc(int commands, int playlists, int sounds, int groups, int groupSounds);
void kfx_bank_release(kfx_bank* bank);  // frees its sounds and arrays (no locks, no slot)
// Reads one line of up to 254 characters; false at the end of the file.
bool kfx_read_line(FILE* file, char* line);
int kfx_eval_expr(const char* text, int* value, const char** end);

// Players (player lock held).
int kfx_play_locked(kfx_bank* bank, const kfx_playlist* playlist, int volume);
void kfx_player_stop_locked(kfx_player* player);
void kfx_player_run(kfx_player* player, double t);
int kfx_alloc_tracks(kfx_player* player, int priority, uint16_t trackmask);
int kxf_alloc_ramp(kfx_player* player, float start, float rampTime, int track, int target);
void kfx_player_ramp_update(kfx_player* player, double t);
kfx_sound* kfx_group_pick(kfx_group* group, kfx_bank* bank);
double kfx_player_time(const kfx_player* player);  // seconds since its start
void kfx_stop_all_locked();
void kfx_stop_bank_players_locked(const kfx_bank* bank);
void kfx_events_clear();  // markers and the signal ring
