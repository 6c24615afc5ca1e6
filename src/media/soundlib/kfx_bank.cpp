// Sound banks: the 32 slots, loading (first pass, allocation, the parser) and freeing.
#include <cstring>

#include "media/soundlib/kfx_local.h"

namespace {

// Loads bank text files into 32 slots and frees them again. A load reads its file twice:
// kfx_parse_get_stats counts lines, kfx_bank_alloc sizes five arrays from those counts, and the
// parser then fills them. The finished bank enters g_kfx.banks under the player lock, where
// lookups find it by the key of its path. Freeing runs the other way: players, slot and tracks let
// go under both locks before the memory is released.
const char* const kAllocFailure[] = {
    "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank\n",
    "kfx_bank_alloc(): ERROR! Couldn't mem for command data\n",
    "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank playlists\n",
    "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank sound buffers\n",
    "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank group data\n",
    "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank group sound data\n",
};

// Gives an empty array zeroed room for count items. The zeroing matters because release walks and
// frees pointers that may never have been filled in.
template <typename T>
bool AllocArray(kfx_array<T>* a, int count) {
  // A count of 0 still allocates one item, so a null result can only mean failure; cap stays 0 and
  // Full() is true from the start.
  size_t bytes = sizeof(T) * size_t(count > 0 ? count : 1);
  a->items = static_cast<T*>(g_kfxSys.alloc(bytes));
  if (!a->items) return false;
  memset(static_cast<void*>(a->items), 0, bytes);
  a->count = 0;
  a->cap = count;
  return true;
}

template <typename T>
void FreeArray(kfx_array<T>* a) {
  if (a->items) g_kfxSys.free(a->items);
  a->items = nullptr;
  a->count = a->cap = 0;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool HasQuote(const char* line) {
  return strchr(line, '\'') || strchr(line, '\x91');
}

// Keeps the last separator of either kind: "snd/a/x.txt" gives "snd/a/", and a bare file name
// gives an empty folder. out needs room for that prefix and its terminator.
void Folder(const char* path, char* out) {
  const char* slash = strrchr(path, '/');
  const char* back = strrchr(path, '\\');
  const char* last = slash > back ? slash : back;
  size_t n = last ? size_t(last - path + 1) : 0;
  memcpy(out, path, n);
  out[n] = 0;
}

int FreeSlot() {
  for (int i = 0; i < KFX_BANKS; i++)
    if (!g_kfx.banks[i]) return i;
  return -1;
}

}  // namespace

bool kfx_read_line(FILE* f, char* line) {
  return fgets(line, KFX_LINE_MAX, f) != nullptr;
}

// Sizes the arrays by searching for words anywhere in a line, so the counts are upper estimates
// rather than a parse. Every line that is neither blank nor a ';' comment counts as a command,
// whatever it holds.
void kfx_parse_get_stats(FILE* f, int* commands, int* playlists, int* sounds, int* groups,
                         int* groupSounds) {
  *commands = *playlists = *sounds = *groups = *groupSounds = 0;
  char line[KFX_LINE_MAX];
  while (kfx_read_line(f, line)) {
    const char* p = line;
    while (Blank(*p)) p++;
    if (!*p || *p == ';') continue;
    (*commands)++;
    // The order of tests matters: PLAYLIST contains PLAY and has to be caught first, and a
    // PLAYGROUP line counts as a sound, never as a group.
    if (strstr(p, "PLAYLIST")) {
      (*playlists)++;
    } else if (strstr(p, "PLAY") || strstr(p, "SOUND")) {
      (*sounds)++;
      if (!HasQuote(p)) KFX_LOG("bad quote string\n");
    } else if (strstr(p, "GROUP")) {
      (*groups)++;
    }
    // Outside the chain on purpose: a SOUND line takes room both as a sound and as a group member.
    if (strstr(p, "SOUND")) (*groupSounds)++;
  }
  // The parser reads the same FILE from its start.
  rewind(f);
}

kfx_bank* kfx_bank_alloc(int commands, int playlists, int sounds, int groups, int groupSounds) {
  kfx_bank* b = static_cast<kfx_bank*>(g_kfxSys.alloc(sizeof(kfx_bank)));
  if (!b) {
    KFX_LOG("%s", kAllocFailure[0]);
    return nullptr;
  }
  // Null item pointers let kfx_bank_release take a bank whose arrays are only partly allocated.
  memset(static_cast<void*>(b), 0, sizeof(*b));
  // The number doubles as the index into kAllocFailure, so both must keep the same order.
  int failed = 0;
  if (!AllocArray(&b->commands, commands)) failed = 1;
  else if (!AllocArray(&b->playlists, playlists)) failed = 2;
  else if (!AllocArray(&b->sounds, sounds)) failed = 3;
  else if (!AllocArray(&b->groups, groups)) failed = 4;
  else if (!AllocArray(&b->groupSounds, groupSounds)) failed = 5;
  if (failed) {
    KFX_LOG("%s", kAllocFailure[failed]);
    kfx_bank_release(b);
    return nullptr;
  }
  return b;
}

void kfx_bank_release(kfx_bank* b) {
  if (!b) return;
  // The sound records live inside the array, so what they own goes before the array does.
  for (int i = 0; b->sounds.items && i < b->sounds.count; i++) kfx_sound_free(&b->sounds.items[i]);
  FreeArray(&b->commands);
  FreeArray(&b->playlists);
  FreeArray(&b->sounds);
  FreeArray(&b->groups);
  FreeArray(&b->groupSounds);
  g_kfxSys.free(b);
}

// Compares keys only, not the stored path text.
kfx_bank* kfx_bank_find(const char* path) {
  if (!path) return nullptr;
  uint32_t key = kfx_name_key(path);
  for (kfx_bank* b : g_kfx.banks)
    if (b && b->key == key) return b;
  return nullptr;
}

kfx_bank* kfx_bank_load(const char* path) {
  if (!path) return nullptr;
  if (kfx_bank* b = kfx_bank_find(path)) {
    KFX_LOG("kfx_bank_load(): Warning! trying to re-load bank %s\n", path);
    return b;
  }
  // Tested before any work, so a full table leaves nothing to undo.
  if (FreeSlot() < 0) {
    KFX_LOG("kfx_bank_load() no more bank space for %s\n", path);
    return nullptr;
  }
  // At most 255 characters pass, which is what makes the strcpy and Folder below fit their
  // 256-byte fields. A longer path is reported like a file that does not open.
  FILE* f = strlen(path) < KFX_PATH_MAX ? fopen(path, "r") : nullptr;
  if (!f) {
    KFX_LOG("playlist_parse(): ERROR! Couldn't open %s\n", path);
    return nullptr;
  }
  int commands, playlists, sounds, groups, groupSounds;
  kfx_parse_get_stats(f, &commands, &playlists, &sounds, &groups, &groupSounds);
  kfx_bank* b = kfx_bank_alloc(commands, playlists, sounds, groups, groupSounds);
  if (!b) {
    fclose(f);
    return nullptr;
  }
  b->key = kfx_name_key(path);
  strcpy(b->path, path);
  Folder(path, b->folder);
  kfx_parse_bank(b, f);
  fclose(f);
  // The lock is taken only now, so the mixer cycle never waits for the file reading, and the slot
  // never shows a half-parsed bank.
  std::lock_guard<std::mutex> pl(g_kfx.playerLock);
  g_kfx.banks[FreeSlot()] = b;
  return b;
}

void kfx_bank_free(kfx_bank* b) {
  if (!b) return;
  {
    std::lock_guard<std::mutex> pl(g_kfx.playerLock);
    kfx_stop_bank_players_locked(b);
    std::lock_guard<std::mutex> cl(g_kfx.channelLock);
    for (kfx_bank*& slot : g_kfx.banks)
      if (slot == b) slot = nullptr;
    // A track can play a bank's sound for an owner of another bank: it must let go first.
    for (int t = 0; t < KFX_TRACKS; t++)
      if (g_kfx.tracks[t].sound && g_kfx.tracks[t].sound->bank == b) kfx_channel_release_locked(t);
  }
  // Runs after both locks are dropped, once slot and tracks no longer point into the bank.
  kfx_bank_release(b);
}

int kfx_bank_unload(const char* path) {
  kfx_bank* b = kfx_bank_find(path);
  if (!b) return -1;
  kfx_bank_free(b);
  return 0;
}

void kfx_bank_free_all() {
  for (int i = 0; i < KFX_BANKS; i++)
    if (g_kfx.banks[i]) kfx_bank_free(g_kfx.banks[i]);
}

kfx_bank* kfx_bank_at(int slot) {
  return slot >= 0 && slot < KFX_BANKS ? g_kfx.banks[slot] : nullptr;
}

void kfx_bank_set_name(kfx_bank* b, const char* name) {
  if (!b) return;
  snprintf(b->name, sizeof(b->name), "%s", name ? name : "");
}

const char* kfx_bank_name(const kfx_bank* b) { return b ? b->name : ""; }

// fn runs with no lock held and must not free the bank being walked: the loop reads its playlists
// again after each call.
void kfx_foreach_playlist(void (*fn)(const char* name, int number)) {
  if (!fn) return;
  for (kfx_bank* b : g_kfx.banks) {
    if (!b) continue;
    for (int i = 0; i < b->playlists.count; i++) fn(b->playlists.items[i].name, b->playlists.items[i].number);
  }
}

// Entry i belongs to line i, so a line without a quote still uses up an entry, with key 0. The
// table needs room for 16 entries.
int kfx_parse_channels(const char* path, kfx_channel_entry* table) {
  FILE* f = path ? fopen(path, "r") : nullptr;
  if (!f) {
    KFX_LOG(" kfx_parse_channels(): Couldn't open %s\n", path ? path : "");
    return -1;
  }
  char line[KFX_LINE_MAX];
  int n = 0;
  while (n < KFX_TRACKS && kfx_read_line(f, line)) {
    char text[KFX_LINE_MAX] = "";
    const char* open = strpbrk(line, "'\x91");
    if (open) {
      // The text ends at the next quote of either kind or at the line end; a last line with
      // neither runs to its terminator.
      const char* close = strpbrk(open + 1, "'\x91\r\n");
      size_t len = close ? size_t(close - open - 1) : strlen(open + 1);
      memcpy(text, open + 1, len);
      text[len] = 0;
    }
    memset(&table[n], 0, sizeof(table[n]));
    table[n].key[0] = open ? kfx_name_key(text) : 0;
    n++;
  }
  fclose(f);
  return n;
}
