// The public play, stop and volume calls, the players' step of each mixer cycle, markers and the
// signal ring.
#include <cstring>

#include "media/soundlib/kfx_local.h"

namespace {

// One bit per marker, changed by atomic operations so that no lock is needed. The array must cover
// 65536 bits, as numbers are cut to 16 bits.
std::atomic<uint32_t> g_markers[KFX_MARKERS / 32];

std::mutex g_signalLock;  // pushes and pops share it
int16_t g_signals[KFX_SIGNALS];
// The count is kept because the write and read places are equal both when the ring is empty and
// when it is full.
int g_signalWrite, g_signalRead, g_signalCount;

int ClampVolume(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

const kfx_playlist* FindNumber(kfx_bank* b, int number) {
  for (int i = 0; i < b->playlists.count; i++)
    if (b->playlists.items[i].number == number) return &b->playlists.items[i];
  return nullptr;
}

// The last playlist of that name text, in slot order.
const kfx_playlist* LastByName(const char* name) {
  // Overwritten at each match, so a later bank slot wins over an earlier one. Names compare as
  // exact text.
  const kfx_playlist* last = nullptr;
  if (!name) return nullptr;
  for (kfx_bank* b : g_kfx.banks) {
    if (!b) continue;
    for (int i = 0; i < b->playlists.count; i++)
      if (strcmp(b->playlists.items[i].name, name) == 0) last = &b->playlists.items[i];
  }
  return last;
}

// The track must have an owner: the ramp takes a slot of that player and starts at the present
// moment on its clock. With no slot free, the level is set at once.
void SetOrRampTrack(int track, int step, float ramp) {
  kfx_player* owner = g_kfx.tracks[track].owner;
  if (ramp > 0 && kxf_alloc_ramp(owner, float(kfx_player_time(owner)), ramp, track, step) >= 0) return;
  kfx_set_track_volume(track, step);
}

// Five characters and a terminator: a player whose playlist has key 0x12AB34CD shows as "p12AB", a
// free one as dashes.
void UpdateStatus(int i) {
  const kfx_player& p = g_kfx.players[i];
  if (!p.playlist) memcpy(g_kfx.playerStatus[i], "-----", 6);
  else snprintf(g_kfx.playerStatus[i], 6, "p%04X", unsigned(p.playlist->key >> 16));
}

}  // namespace

// The caller holds the player lock. Returns the mask of tracks obtained; 0 means failure, but also
// a playlist that uses no tracks and did run.
int kfx_play_locked(kfx_bank* bank, const kfx_playlist* pl, int volume) {
  kfx_player* p = nullptr;
  for (kfx_player& q : g_kfx.players)
    if (!q.playlist) {
      p = &q;
      break;
    }
  if (!p) {
    KFX_LOG("kfx_play(): ERROR! no free players available\n");
    return 0;
  }
  memset(p, 0, sizeof(*p));
  // 0 is a real track number, so unused places must hold -1.
  for (int& t : p->tracks) t = -1;
  // Has to be set before kfx_alloc_tracks, which reads the number of tracks from the player's
  // playlist.
  p->playlist = pl;
  p->bank = bank;
  p->volume = ClampVolume(volume);
  p->cmd = 0;
  p->priority = pl->priority;
  p->startMs = double(g_kfxSys.clockMs());
  int mask = kfx_alloc_tracks(p, pl->priority, pl->trackmask);
  // Running at time 0 carries out the commands due at the start now, without waiting for the next
  // mixer cycle.
  if (mask || pl->tracksUsed == 0) kfx_player_run(p, 0.0);
  else kfx_player_stop_locked(p);
  return mask;
}

int kfx_play(kfx_bank* bank, int number, int volume) {
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  // Number 0 is taken as "stop everything", so a playlist numbered 0 cannot be started through
  // this call.
  if (number == 0) {
    kfx_stop_all_locked();
    return 0;
  }
  const kfx_playlist* found = nullptr;
  bool anyBank = false;
  if (bank) {
    anyBank = true;
    found = FindNumber(bank, number);
  } else {
    for (kfx_bank* b : g_kfx.banks) {
      if (!b) continue;
      anyBank = true;
      // The first bank holding the number wins, and it becomes the bank the player reads its
      // commands from.
      if ((found = FindNumber(b, number))) {
        bank = b;
        break;
      }
    }
  }
  if (!found) {
    if (anyBank) KFX_LOG("kfx_play(): ERROR! invalid playlist number %d\n", number);
    else KFX_LOG("kfx_play(): invalid bank for sound %d\n", number);
    return 0;
  }
  return kfx_play_locked(bank, found, volume);
}

int kfx_bank_play(const char* path, int number, int volume) {
  kfx_bank* b = kfx_bank_find(path);
  if (!b) {
    KFX_LOG("kfx_bank_play(): ERROR! Bank '%s' not loaded\n", path ? path : "");
    return 0;
  }
  // kfx_play takes the player lock itself, so it must not be held here.
  return kfx_play(b, number, volume);
}

int kfx_bank_play_wrap(const char* path, int number) { return kfx_bank_play(path, number, 255); }

int kfx_bank_play_name(const char* path, const char* name, int volume) {
  kfx_bank* b = kfx_bank_find(path);
  if (!b) {
    KFX_LOG("kfx_bank_play_name(): ERROR! Bank '%s' not loaded\n", path ? path : "");
    return 0;
  }
  // Matches by key, where kfx_play_name_vol compares the name text.
  uint32_t key = kfx_name_key(name);
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  for (int i = 0; i < b->playlists.count; i++)
    if (b->playlists.items[i].key == key) return kfx_play_locked(b, &b->playlists.items[i], volume);
  return 0;
}

int kfx_bank_play_name_wrap(const char* path, const char* name) {
  return kfx_bank_play_name(path, name, 255);
}

int kfx_play_name_vol(const char* name, int volume) {
  if (!name) return 0;
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  for (kfx_bank* b : g_kfx.banks) {
    if (!b) continue;
    for (int i = 0; i < b->playlists.count; i++) {
      if (strcmp(b->playlists.items[i].name, name) != 0) continue;
      // A playlist that gets no tracks does not end the search; the next one of the same name is
      // tried, in this bank or a later one.
      if (int mask = kfx_play_locked(b, &b->playlists.items[i], volume)) return mask;
    }
  }
  return 0;
}

int kfx_play_name(const char* name) { return kfx_play_name_vol(name, 255); }

int kfx_play_key(const char* name) {
  uint32_t key = kfx_name_key(name);
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  for (kfx_bank* b : g_kfx.banks) {
    if (!b) continue;
    for (int i = 0; i < b->playlists.count; i++) {
      if (b->playlists.items[i].key != key) continue;
      if (int mask = kfx_play_locked(b, &b->playlists.items[i], 255)) return mask;
    }
  }
  return 0;
}

// Returns -1 when no playlist has the name, 0 when it owns no track now and 1 when a level was
// changed.
int kfx_set_name_volume(const char* name, int step, float ramp) {
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  const kfx_playlist* list = LastByName(name);
  if (!list) return -1;
  int found = 0;
  for (int t = 0; t < KFX_TRACKS; t++) {
    kfx_player* owner = g_kfx.tracks[t].owner;
    if (!owner || owner->playlist != list) continue;
    SetOrRampTrack(t, step, ramp);
    found = 1;
  }
  return found;
}

int kfx_set_mask_volume(uint16_t mask, int step, float ramp) {
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  int n = 0;
  for (int t = 0; t < KFX_TRACKS; t++) {
    // Tracks without an owner are passed over and not counted, since SetOrRampTrack reads the
    // owner's clock.
    if (!(mask & (1u << t)) || !g_kfx.tracks[t].owner) continue;
    SetOrRampTrack(t, step, ramp);
    n++;
  }
  return n;
}

int kfx_stop_name(const char* name) {
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  const kfx_playlist* list = LastByName(name);
  if (!list) return -1;
  for (int t = 0; t < KFX_TRACKS; t++) {
    kfx_player* owner = g_kfx.tracks[t].owner;
    // Stopping a player clears the owner of its tracks, so it is stopped once even when it holds
    // several. Other players of the same playlist are stopped too.
    if (owner && owner->playlist == list) kfx_player_stop_locked(owner);
  }
  return 0;
}

int kfx_is_name_playing(const char* name) {
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  const kfx_playlist* list = LastByName(name);
  if (!list) return -1;
  for (int t = 0; t < KFX_TRACKS; t++) {
    kfx_player* owner = g_kfx.tracks[t].owner;
    if (!owner || owner->playlist != list) continue;
    // The channel lock is taken inside the player lock; taking them the other way round elsewhere
    // could deadlock. The answer comes from the lowest track the playlist owns.
    std::lock_guard<std::mutex> cl(g_kfx.channelLock);
    return g_kfx.tracks[t].sound ? 1 : 0;
  }
  return 0;
}

int kfx_name_owned_tracks(const char* name) {
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  const kfx_playlist* list = LastByName(name);
  if (!list) return -1;
  int n = 0;
  for (const kfx_track& t : g_kfx.tracks) n += t.owner && t.owner->playlist == list;
  return n;
}

void kfx_stop_all_locked() {
  for (kfx_player& p : g_kfx.players)
    if (p.playlist) kfx_player_stop_locked(&p);
}

// Players point into the bank's playlists and commands, so none may still run from a bank that is
// about to be freed.
void kfx_stop_bank_players_locked(const kfx_bank* bank) {
  for (kfx_player& p : g_kfx.players)
    if (p.playlist && p.bank == bank) kfx_player_stop_locked(&p);
}

void kfx_stop_all() {
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  kfx_stop_all_locked();
}

// Stops the whole player that owns the track, and with it the player's other tracks.
void kfx_stop_track(int track) {
  if (!kfx_track_ok(track)) return;
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  if (kfx_player* owner = g_kfx.tracks[track].owner) kfx_player_stop_locked(owner);
}

void kfx_stop_track_mask(uint16_t mask) {
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  for (int t = 0; t < KFX_TRACKS; t++)
    if ((mask & (1u << t)) && g_kfx.tracks[t].owner) kfx_player_stop_locked(g_kfx.tracks[t].owner);
}

void kfx_player_stop(kfx_player* player) {
  if (!player) return;
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  if (player->playlist) kfx_player_stop_locked(player);
}

// Takes no lock, so the caller must hold the player lock. One clock reading serves the whole pass,
// which keeps the players in step.
void kfx_players_update() {
  double now = double(g_kfxSys.clockMs());
  for (int i = 0; i < KFX_PLAYERS; i++) {
    kfx_player* p = &g_kfx.players[i];
    UpdateStatus(i);
    if (p->playlist) kfx_player_run(p, (now - p->startMs) / 1000.0);
  }
}

// Returns a static buffer that the next call overwrites. The terminator after each five-character
// entry becomes a space; the last one stays to end the text.
const char* kfx_player_status() {
  static char text[KFX_PLAYERS * 6 + 1];
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  for (int i = 0; i < KFX_PLAYERS; i++) memcpy(text + i * 6, g_kfx.playerStatus[i], 6);
  text[KFX_PLAYERS * 6] = 0;
  for (char& c : text)
    if (&c < text + KFX_PLAYERS * 6 && c == 0) c = ' ';
  return text;
}

void kfx_marker_set(int n) {
  // Wraps to 16 bits: marker 40 is bit 8 of word 1, and 65537 is the same as 1.
  unsigned bit = unsigned(n) & 0xFFFF;
  g_markers[bit / 32].fetch_or(1u << (bit % 32));
}

// Tests and clears in one atomic step, so a marker that was set once is handed to one taker only.
int kfx_marker_take(int n) {
  unsigned bit = unsigned(n) & 0xFFFF;
  uint32_t was = g_markers[bit / 32].fetch_and(~(1u << (bit % 32)));
  return (was >> (bit % 32)) & 1;
}

void kfx_events_clear() {
  for (auto& w : g_markers) w = 0;
  std::lock_guard<std::mutex> sl(g_signalLock);
  g_signalWrite = g_signalRead = g_signalCount = 0;
}

void kfx_signal_push(int n) {
  std::lock_guard<std::mutex> sl(g_signalLock);
  // The signal is stored in 16 bits, so larger numbers lose their upper part.
  g_signals[g_signalWrite] = int16_t(n);
  g_signalWrite = (g_signalWrite + 1) % KFX_SIGNALS;
  // A full ring drops its oldest signal.
  if (g_signalCount == KFX_SIGNALS) g_signalRead = (g_signalRead + 1) % KFX_SIGNALS;
  else g_signalCount++;
}

// Gives the oldest signal first and returns -1 when there is none. A null n discards the signal.
int kfx_signal_pop(int* n) {
  std::lock_guard<std::mutex> sl(g_signalLock);
  if (g_signalCount == 0) return -1;
  if (n) *n = g_signals[g_signalRead];
  g_signalRead = (g_signalRead + 1) % KFX_SIGNALS;
  g_signalCount--;
  return 0;
}
