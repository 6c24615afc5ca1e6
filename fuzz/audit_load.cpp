// The audit store's loader on arbitrary files: the input is cut into pieces that become copies of
// a few stores (the coin block, the managed adjustments, the game ring, the unit record), the
// other stores hold the images the loader writes when it finds none, then the whole store loads
// from an in-memory folder. Nothing may read or write outside its buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audits/audits.h"
#include "audits/aud_io.h"
#include "audit_store.h"
#include "fuzz_support.h"

namespace {

// ---- The in-memory folder -------------------------------------------------------------------------
// One slot a file name. A file's bytes are seen where they lie (a default image, a piece of the
// input) until the store writes to it, which gives it bytes of its own. Every input starts with
// the same files present; the slots and their buffers stay from one input to the next, so an
// input allocates only where a file outgrows every earlier one (libFuzzer runs an input whose
// allocations outnumber its frees a second time, to look for a leak).

constexpr size_t kNameSize = 64;   // a file name, longer than any the store makes
constexpr size_t kMaxFiles = 128;  // the slots reserved: more names than the store ever makes

struct File {
  char name[kNameSize] = {};
  uint64_t key = 0;            // the name's hash, compared first
  const char* seen = nullptr;  // bytes not owned: a default image or a piece of the input
  size_t seenSize = 0;
  std::string own;             // bytes of its own, once written
  bool owned = false;
  bool present = false;
  bool image = false;          // a default image's name: the store wrote it, nothing to check

  FUZZ_BOOKKEEPING size_t Size() const { return owned ? own.size() : seenSize; }
  FUZZ_BOOKKEEPING const char* Data() const { return owned ? own.data() : seen; }
  FUZZ_BOOKKEEPING void Own() {
    if (owned) return;
    own.assign(seen ? seen : "", seenSize);
    owned = true;
  }
  FUZZ_BOOKKEEPING void Take(File& from) {
    seen = from.seen;
    seenSize = from.seenSize;
    own.swap(from.own);
    owned = from.owned;
    present = from.present;
  }
  FUZZ_BOOKKEEPING void Drop() {
    seen = nullptr;
    seenSize = 0;
    own.clear();  // the buffer stays for the next file here
    owned = present = false;
  }
};

std::vector<File> gFiles;
size_t gStandingFiles;  // the slots every input starts with: the default images', then the input's

// FNV-1a, and the names compared here rather than by the C library, whose comparisons libFuzzer
// records as the engine's.
FUZZ_BOOKKEEPING uint64_t KeyOf(const char* name) {
  const uint64_t kBasis = 14695981039346656037ull, kPrime = 1099511628211ull;
  uint64_t h = kBasis;
  for (const char* c = name; *c; c++) h = (h ^ uint8_t(*c)) * kPrime;
  return h;
}

FUZZ_BOOKKEEPING bool SameName(const char* a, const char* b) {
  for (; *a; a++, b++)
    if (*a != *b) return false;
  return *b == 0;
}

// The slots by name: open addressing on the hash, each entry a slot's index + 1 (0 is free).
constexpr size_t kIndexSize = 2 * kMaxFiles;
static_assert((kIndexSize & (kIndexSize - 1)) == 0, "the index is probed by a mask");
uint16_t gIndex[kIndexSize];

FUZZ_BOOKKEEPING void IndexSlots() {
  memset(gIndex, 0, sizeof gIndex);
  for (size_t i = 0; i < gFiles.size(); i++) {
    size_t at = gFiles[i].key & (kIndexSize - 1);
    while (gIndex[at]) at = (at + 1) & (kIndexSize - 1);
    gIndex[at] = uint16_t(i + 1);
  }
}

// The file of a full path's last part; made (absent) when `make` asks and a slot is free. The
// slots never move, so an open handle keeps its file.
FUZZ_BOOKKEEPING File* Find(const char* path, bool make) {
  const char* base = path;
  size_t length = 0;
  for (const char* c = path; *c; c++) {
    length++;
    if (*c == '/') {
      base = c + 1;
      length = 0;
    }
  }
  uint64_t key = KeyOf(base);
  size_t at = key & (kIndexSize - 1);
  for (; gIndex[at]; at = (at + 1) & (kIndexSize - 1)) {
    File& f = gFiles[gIndex[at] - 1];
    if (f.key == key && SameName(f.name, base)) return &f;
  }
  if (!make || gFiles.size() == gFiles.capacity() || length >= kNameSize) return nullptr;
  File& f = gFiles.emplace_back();
  memcpy(f.name, base, length + 1);
  f.key = key;
  gIndex[at] = uint16_t(gFiles.size());
  return &f;
}

struct Handle {
  File* file;
  size_t pos;
  bool used;
};
// Files the store has open at once, at most: a round keeps a spare and a copy open for each of
// its files from round to round.
constexpr int kHandles = 160;
Handle gHandles[kHandles];

FUZZ_BOOKKEEPING void* NewHandle(File* f) {
  for (Handle& h : gHandles)
    if (!h.used) {
      h = {f, 0, true};
      return &h;
    }
  return nullptr;
}

FUZZ_BOOKKEEPING void* OpenRead(const char* path) {
  File* f = Find(path, false);
  return f && f->present ? NewHandle(f) : nullptr;
}

// Opened to be overwritten from its start, as the store's spares are. Names are folder-relative:
// the store keeps one folder, and the files are known by their names alone.
FUZZ_BOOKKEEPING void* OpenWrite(void*, const char* path) {
  File* f = Find(path, true);
  if (!f) return nullptr;
  f->present = true;
  return NewHandle(f);
}

FUZZ_BOOKKEEPING long Read(void* h, void* buf, size_t n) {
  Handle* k = static_cast<Handle*>(h);
  size_t size = k->file->Size();
  size_t got = k->pos >= size ? 0 : std::min(n, size - k->pos);
  memcpy(buf, k->file->Data() + k->pos, got);
  k->pos += got;
  return long(got);
}

FUZZ_BOOKKEEPING long Write(void* h, const void* data, size_t n) {
  Handle* k = static_cast<Handle*>(h);
  File* f = k->file;
  f->Own();
  k->pos = 0;  // every write goes over the file from its start
  if (f->own.size() < k->pos + n) f->own.resize(k->pos + n);
  memcpy(f->own.data() + k->pos, data, n);
  k->pos += n;
  return long(n);
}

FUZZ_BOOKKEEPING int SetLength(void* h, size_t length) {
  File* f = static_cast<Handle*>(h)->file;
  f->Own();
  f->own.resize(length);
  return 0;
}

FUZZ_BOOKKEEPING int Sync(void*) { return 0; }
FUZZ_BOOKKEEPING int Close(void* h) {
  static_cast<Handle*>(h)->used = false;
  return 0;
}
FUZZ_BOOKKEEPING int Rename(void*, const char* from, const char* to) {
  File* a = Find(from, false);
  if (!a || !a->present) return -1;
  File* b = Find(to, true);
  if (!b) return -1;
  if (a == b) return 0;
  b->Take(*a);
  a->Drop();
  return 0;
}
FUZZ_BOOKKEEPING int Exchange(void*, const char* a, const char* b) {
  File* x = Find(a, false);
  File* y = Find(b, false);
  if (!x || !y || !x->present || !y->present) return -1;
  File t;
  t.Take(*x);
  x->Take(*y);
  y->Take(t);
  return 0;
}
FUZZ_BOOKKEEPING int Remove(void*, const char* path) {
  File* f = Find(path, false);
  if (!f || !f->present) return -1;
  f->Drop();
  return 0;
}
FUZZ_BOOKKEEPING int SyncFolder(void*) { return 0; }

// One folder, always there; a handle follows its name's slot, so after an exchange the store's
// check finds it no longer named and opens the file afresh.
int gFolderToken;
FUZZ_BOOKKEEPING void* OpenFolder(const char*) { return &gFolderToken; }
FUZZ_BOOKKEEPING void CloseFolder(void*) {}
FUZZ_BOOKKEEPING int FolderIs(void*, const char*) { return 1; }
FUZZ_BOOKKEEPING int FileIs(void*, const char* name, void* h) {
  File* f = Find(name, false);
  return f && f->present && static_cast<Handle*>(h)->file == f ? 1 : 0;
}

const AudIo kMemIo = {.openRead = OpenRead,
                      .read = Read,
                      .write = Write,
                      .sync = Sync,
                      .close = Close,
                      .setLength = SetLength,
                      .openFolder = OpenFolder,
                      .closeFolder = CloseFolder,
                      .folderIs = FolderIs,
                      .fileIs = FileIs,
                      .openWrite = OpenWrite,
                      .rename = Rename,
                      .exchange = Exchange,
                      .remove = Remove,
                      .syncFolder = SyncFolder,
                      .startSync = nullptr};

// Whether the file belongs to a store the input's pieces fill (the name up to its first '.'):
// every copy of such a store comes from the input alone.
FUZZ_BOOKKEEPING bool Fuzzed(const std::string& file) {
  std::string store = file.substr(0, file.find('.'));
  for (const char* name : fuzzaud::kPieces) {
    std::string n = name;
    if (n.substr(0, n.find('.')) == store) return true;
  }
  return false;
}

void RunStore() { fuzzaud::RunStore(&kMemIo); }

// The other stores as the loader leaves them when it finds none: made once, so that an input
// does not pay for restoring and writing every store it has nothing to do with.
std::vector<std::pair<std::string, std::string>> gDefaults;

bool Setup() {
  // The store logs through the system log: its lines are dropped, under a private root.
  fuzzsup::PrivateRoot("audit_load");
  fuzzsup::QuietLog();
  gFiles.reserve(kMaxFiles);
  RunStore();
  AudSetIo(nullptr);
  for (const File& f : gFiles)
    if (f.present && !Fuzzed(f.name)) gDefaults.emplace_back(f.name, std::string(f.Data(), f.Size()));
  gFiles.clear();
  IndexSlots();
  for (const auto& d : gDefaults) Find(d.first.c_str(), true)->image = true;
  for (const char* name : fuzzaud::kPieces) Find(name, true);  // their slots stand too: no name is made per input
  gStandingFiles = gFiles.size();
  return true;
}

// Every file as the set-up left it: the default images present, the rest absent.
FUZZ_BOOKKEEPING void StartFiles() {
  // Names the store made up stay as absent files; should they ever fill the slots, they go.
  if (gFiles.size() == gFiles.capacity()) {
    gFiles.resize(gStandingFiles);
    IndexSlots();
  }
  for (size_t i = 0; i < gFiles.size(); i++) {
    File& f = gFiles[i];
    f.Drop();
    if (i < gDefaults.size()) {
      f.seen = gDefaults[i].second.data();
      f.seenSize = gDefaults[i].second.size();
      f.present = true;
    }
  }
}

// Files the store left open are closed.
FUZZ_BOOKKEEPING void EndFiles() {
  for (Handle& h : gHandles) h.used = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Setup();
  (void)ready;
  StartFiles();
  // Pieces are separated by the byte sequence "|#|"; each piece becomes the next file.
  constexpr size_t kSep = sizeof fuzzaud::kPieceSeparator - 1;
  size_t start = 0, k = 0;
  for (size_t i = 0; i <= size && k < fuzzaud::kPieceCount; i++) {
    if (i == size || (i + kSep <= size && memcmp(data + i, fuzzaud::kPieceSeparator, kSep) == 0)) {
      File* f = Find(fuzzaud::kPieces[k++], true);
      f->seen = reinterpret_cast<const char*>(data) + start;
      f->seenSize = i - start;
      f->present = true;
      start = i + kSep;
      i += kSep - 1;
    }
  }
  RunStore();
  for (const File& f : gFiles) {
    if (f.image || !f.present) continue;  // what the loader itself wrote
    AudFileInfo info;
    AudCheckImage(reinterpret_cast<const uint8_t*>(f.Data()), f.Size(), 0, &info);
  }
  AudSetIo(nullptr);
  EndFiles();
  return 0;
}
