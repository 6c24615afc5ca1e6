// Named banks of the sound folder: "<folder><name>.txt", loaded, found, unloaded and reloaded
// by the name the game gave them.
#include <cstdio>
#include <cstring>

#include "cmdlang/resp.h"
#include "core/root.h"
#include "core/sys.h"
#include "core/text.h"
#include "media/media.h"
#include "media/snd_local.h"
#include "media/soundlib/kfx.h"

namespace {

// Keeps sound banks under the names the game gave them and maps each name to a text file in the
// sound folder. Loading and unloading take plain names only and look through the library's bank
// slots for a match. Reloading works from a copy of the names and ends by reading the aliases
// again.
const char kDefaultSoundDir[] = "/q7/ordwyndata/snd";

bool Plain(const char* name) { return name && respIsPlainName(name, name + strlen(name)); }

// The real path of a bank file: folder (with its separator), name and ".txt", under the root.
bool BankPath(const char* name, char* out, size_t size) {
  // An empty folder setting selects the default folder.
  const char* dir = SysGetState()->sndDir[0] ? SysGetState()->sndDir : kDefaultSoundDir;
  size_t n = strlen(dir);
  const char* sep = n && (dir[n - 1] == '/' || dir[n - 1] == '\\') ? "" : "/";
  char path[512];
  // A path that would be cut short is refused, so a truncated name cannot open another file.
  if (snprintf(path, sizeof(path), "%s%s%s.txt", dir, sep, name) >= int(sizeof(path))) return false;
  return SysRootPath(path, out, size) >= 0;
}

bool Matches(const char* pattern, const kfx_bank* bank) {
  const char* name = kfx_bank_name(bank);
  return StrWildMatch(pattern, nullptr, name, nullptr) == 0;
}

kfx_bank* Load(const char* name) {
  char path[512];
  if (!BankPath(name, path, sizeof(path))) return nullptr;
  kfx_bank* b = kfx_bank_load(path);
  // Finding and reloading go by this name, not by the path.
  if (b) kfx_bank_set_name(b, name);
  return b;
}

}  // namespace

kfx_bank* SndFindBank(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < KFX_BANKS; i++)
    if (kfx_bank* b = kfx_bank_at(i); b && Matches(name, b)) return b;
  return nullptr;
}

int SndLoadBank(const char* name) {
  if (!Plain(name)) return -1;
  if (SndFindBank(name)) return 1;
  return Load(name) ? 0 : -1;
}

int SndUnloadBank(const char* name) {
  kfx_bank* b = Plain(name) ? SndFindBank(name) : nullptr;
  if (!b) return 1;
  kfx_bank_free(b);
  return 0;
}

// Names are copied out first because freeing and loading change the slots being walked.
int SndReloadBanks() {
  char names[KFX_BANKS][KFX_BANK_NAME_SIZE];
  int count = 0;
  for (int i = 0; i < KFX_BANKS; i++)
    if (kfx_bank* b = kfx_bank_at(i)) snprintf(names[count++], KFX_BANK_NAME_SIZE, "%s", kfx_bank_name(b));
  for (int i = 0; i < count; i++) {
    kfx_bank* old = nullptr;
    // Compared exactly, unlike SndFindBank, so that a wildcard match cannot free another bank.
    for (int s = 0; s < KFX_BANKS && !old; s++)
      if (kfx_bank* b = kfx_bank_at(s); b && strcmp(kfx_bank_name(b), names[i]) == 0) old = b;
    kfx_bank_free(old);
    // Stopping here leaves this bank freed, the later ones as they were and the aliases unread.
    if (!Load(names[i])) return -1;
  }
  SndReadAliases();
  return 0;
}

int SndListBanks(char* buffer, int size) {
  if (!buffer || size <= 0) return 1;
  StrFormat(buffer, size, "<-cat>sound banks loaded:\n");
  for (int i = 0; i < KFX_BANKS; i++)
    if (kfx_bank* b = kfx_bank_at(i)) StrFormat(buffer, size, "<-cat>%s\n", kfx_bank_name(b));
  return 0;
}
