// The configuration readers.
#include "core/config.h"

#include <cstdio>
#include <cstring>

#include <openssl/crypto.h>

#include "core/base/settings.h"
#include "core/cryptstream.h"
#include "core/fs.h"
#include "core/mem.h"
#include "core/n2.h"
#include "core/sys.h"
#include "core/text.h"

namespace {
// Reads and writes the settings files of three kinds, loads enciphered files and counts list
// items. SettingsFileOp checks the operation, builds the file name from the kind's extension and
// passes it to an open or whole-file helper. Reads hand the kind's entire folder list to
// FsOpenOnPath, while writes go to the first folder of that list. EconfRead and GameLoadEncFile
// bypass the kinds and get their text from FsReadCipherFile.
struct KindInfo {
  const char* ext;
  const char* fallback;
};
// Indexed by kind - 1, so the rows must stay in the order of the SETTINGS_KIND values.
const KindInfo kKinds[] = {
    {".adj", "/ordwynuser/adj"}, {".aud", "/ordwynuser/aud"}, {".cf", "/q7/ordwyndata/ecf"}};

const KindInfo* Kind(int kind) { return kind >= 1 && kind <= 3 ? &kKinds[kind - 1] : nullptr; }

// out needs SETTINGS_NAME_MAX + 1 bytes. The limit of 39 includes the extension, so an ".adj" name
// may have 35 characters.
int FileName(const char* name, const KindInfo* k, char* out) {
  if (!name) return -1;
  // A cut name would open another file (one without its extension): refuse it instead.
  int n = snprintf(out, SETTINGS_NAME_MAX + 1, "%s%s", name, k->ext);
  return n < 0 || n > SETTINGS_NAME_MAX ? -1 : 0;
}

// name in the first folder of the list, with "/" between them.
int FirstFolderPath(const char* list, const char* file, char* out, int size) {
  // The list ends its first entry at ";" or ",": "/a;/b" with "x.adj" gives "/a/x.adj". An empty
  // first entry adds no "/", which leaves the bare file name.
  size_t n = strcspn(list, ";,");
  char folder[256];
  if (n >= sizeof folder) return -1;
  memcpy(folder, list, n);
  folder[n] = 0;
  const char* sep = n > 0 && folder[n - 1] != '/' ? "/" : "";
  int len = snprintf(out, (size_t)size, "%s%s%s", folder, sep, file);
  return len < 0 || len >= size ? -1 : 0;
}

int OpenRead(FsFile* f, const char* file, int kind) {
  return FsOpenOnPath(f, SettingsFolder(kind), file, FS_READ, nullptr, 0);
}

int OpenWrite(FsFile* f, const char* file, int kind) {
  char path[FS_PATH_MAX];
  if (FirstFolderPath(SettingsFolder(kind), file, path, sizeof path) != 0) return Q7_ERR_OPEN;
  return FsOpen(f, path, FS_WRITE | FS_CREATE);
}

// Any result of FsRead that is not negative becomes 0, so the caller does not learn how many bytes
// arrived.
int ReadAll(const char* file, int kind, void* data, int size) {
  if (!data || size < 0) return Q7_ERR_READ;
  FsFile f = {};
  int rc = OpenRead(&f, file, kind);
  if (rc < 0) return rc;
  rc = FsRead(&f, data, (size_t)size);
  FsClose(&f);
  return rc < 0 ? rc : 0;
}

int WriteAll(const char* file, int kind, const void* data, int size) {
  if ((!data && size > 0) || size < 0) return Q7_ERR_WRITE;
  FsFile f = {};
  int rc = OpenWrite(&f, file, kind);
  if (rc < 0) return rc;
  rc = size > 0 ? FsWrite(&f, data, (size_t)size) : 0;
  // The close counts as part of the write: its error is returned when the write itself succeeded,
  // and a write error takes precedence.
  int crc = FsClose(&f);
  if (rc < 0) return rc;
  return crc < 0 ? crc : 0;
}
}  // namespace

// Returns the state's own text or the fallback, not a copy. An unknown kind gives "", never null.
const char* SettingsFolder(int kind) {
  const KindInfo* k = Kind(kind);
  if (!k) return "";
  SysState* st = SysGetState();
  const char* set = kind == 1 ? st->adjDir : kind == 2 ? st->audDir : st->cfDir;
  return set[0] ? set : k->fallback;
}

int SettingsFileOp(FsFile* file, const char* name, int kind, int op, void* data, int size) {
  const KindInfo* k = Kind(kind);
  char fname[SETTINGS_NAME_MAX + 1];
  // Only the low byte selects the operation, so 0x102 with the option bit still opens for writing.
  int low = op & 0xFF;
  if ((low == 1 || low == 2) && !file) {
    // Reported, and refused: a null file object is never a successful open.
    SysLockup(low == SETTINGS_OP_OPEN_READ ? SETTINGS_FAULT_READ_NO_FILE
                                           : SETTINGS_FAULT_WRITE_NO_FILE);
    return Q7_ERR_NOT_OPEN;
  }
  switch (low) {
    case SETTINGS_OP_OPEN_READ:
    case SETTINGS_OP_OPEN_WRITE:
    case SETTINGS_OP_READ_ALL:
    case SETTINGS_OP_WRITE_ALL:
      if (!k || FileName(name, k, fname) != 0) return Q7_ERR_OPEN;
      break;
    // Closing needs neither name nor kind, so both may be invalid here.
    case SETTINGS_OP_CLOSE: {
      if (!file) return Q7_ERR_NOT_OPEN;
      int rc = FsClose(file);
      return rc < 0 ? rc : 0;
    }
    default:
      return 0;
  }
  // Only the four operations that passed the name check get here, so fname is filled and the last
  // return can only be the whole-file write.
  if (low == SETTINGS_OP_OPEN_READ) return OpenRead(file, fname, kind);
  if (low == SETTINGS_OP_OPEN_WRITE) return OpenWrite(file, fname, kind);
  if (low == SETTINGS_OP_READ_ALL) return ReadAll(fname, kind, data, size);
  return WriteAll(fname, kind, data, size);
}

int EconfRead(const char* name, HashTable* table) {
  if (!name || !table) return -1;
  char path[256];
  int n = snprintf(path, sizeof path, "/q7/ordwyndata/econf/%s", name);
  if (n < 0 || n >= (int)sizeof path) return Q7_ERR_OPEN;
  // The whole-file reader gives the same codes (open, read, no memory) and also checks the end of
  // the stream, so a damaged tail is never parsed.
  char* text = nullptr;
  int len = 0;
  int rc = FsReadCipherFile(path, &text, &len);
  if (rc != 0) return rc;
  rc = CfgParseText(table, text, "=", "#", nullptr, nullptr);
  // Wipes the deciphered text before its memory is released, also after a parse error. A plain
  // memset just before a free may be optimised away.
  OPENSSL_cleanse(text, (size_t)len);
  MemFree(text);
  return rc < 0 ? rc : 0;
}

// folder and name are joined without a separator, so folder must bring its own trailing "/". The
// path has to fit 127 characters, and on failure *buffer and *size stay untouched.
int GameLoadEncFile(const char* name, const char* folder, char** buffer, int* size) {
  if (!name || !folder || !buffer || !size) return -1;
  char path[128];
  int n = snprintf(path, sizeof path, "%s%s", folder, name);
  if (n < 0 || n >= (int)sizeof path) return -1;
  char* data = nullptr;
  int len = 0;
  if (FsReadCipherFile(path, &data, &len) != 0) return -1;
  *buffer = data;
  *size = len - 1;
  return 0;
}

int ListCountItems(const N2* node) {
  if (!node) return 0;
  const N2* head = node;
  // Find the head from any member; a list always has exactly one.
  for (int guard = 0; head->type != N2_HEAD; guard++) {
    head = head->next;
    // Gives up with 0 when the chain ends or returns to its start without a head; the guard stops
    // a walk caught in a loop that does not include node.
    if (!head || head == node || guard > (1 << 24)) return 0;
  }
  int count = 0;
  for (const N2* n = head->next; n && n != head; n = n->next)
    if (n->type == N2_OBJ && n->sub == 1) count++;
  return count;
}
