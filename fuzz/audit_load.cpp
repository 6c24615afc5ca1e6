// The audit store's loader on arbitrary files: the input is cut into pieces that become copies of
// a few stores (the coin block, the managed adjustments, the game ring, the unit record), the
// other stores hold the images the loader writes when it finds none, then the whole store loads
// from an in-memory folder. Nothing may read or write outside its buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "audits/audits.h"
#include "audits/aud_io.h"
#include "fuzz_support.h"

namespace {

std::map<std::string, std::string> gFiles;

struct Handle {
  std::string* data;
  size_t pos;
};

std::string Base(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void* OpenRead(const char* path) {
  auto it = gFiles.find(Base(path));
  return it == gFiles.end() ? nullptr : new Handle{&it->second, 0};
}

// Opened to be overwritten from its start, as the store's spares are.
void* OpenWrite(const char* path) { return new Handle{&gFiles[Base(path)], 0}; }

long Read(void* f, void* buf, size_t n) {
  Handle* h = (Handle*)f;
  size_t got = h->pos >= h->data->size() ? 0 : std::min(n, h->data->size() - h->pos);
  memcpy(buf, h->data->data() + h->pos, got);
  h->pos += got;
  return (long)got;
}

long Write(void* f, const void* data, size_t n) {
  Handle* h = (Handle*)f;
  if (h->data->size() < h->pos + n) h->data->resize(h->pos + n);
  memcpy(h->data->data() + h->pos, data, n);
  h->pos += n;
  return (long)n;
}

int SetLength(void* f, size_t length) {
  ((Handle*)f)->data->resize(length);
  return 0;
}

int Sync(void*) { return 0; }
int Close(void* f) {
  delete (Handle*)f;
  return 0;
}
int Rename(const char* from, const char* to) {
  auto it = gFiles.find(Base(from));
  if (it == gFiles.end()) return -1;
  gFiles[Base(to)] = it->second;
  gFiles.erase(Base(from));
  return 0;
}
int Exchange(const char* a, const char* b) {
  auto ia = gFiles.find(Base(a)), ib = gFiles.find(Base(b));
  if (ia == gFiles.end() || ib == gFiles.end()) return -1;
  ia->second.swap(ib->second);
  return 0;
}
int Remove(const char* path) { return gFiles.erase(Base(path)) ? 0 : -1; }
int SyncDir(const char*) { return 0; }

const AudIo kMemIo = {.openRead = OpenRead,
                      .openWrite = OpenWrite,
                      .read = Read,
                      .write = Write,
                      .sync = Sync,
                      .close = Close,
                      .setLength = SetLength,
                      .rename = Rename,
                      .exchange = Exchange,
                      .remove = Remove,
                      .syncDir = SyncDir,
                      .startSync = nullptr};

int64_t FixedUtc() { return 1767225600; }
uint32_t FixedClock() { return 1000; }

const char* const kNames[] = {"coin.000.aud",      "coin.001.aud",     "adjustman.000.aud",
                              "adjustman.002.aud", "gamerec.000.aud",  "GameUnit.001.aud",
                              "op.aud",            "calibration.000.aud"};

// Whether the file belongs to a store the input's pieces fill (the name up to its first '.'):
// every copy of such a store comes from the input alone.
bool Fuzzed(const std::string& file) {
  std::string store = file.substr(0, file.find('.'));
  for (const char* name : kNames) {
    std::string n = name;
    if (n.substr(0, n.find('.')) == store) return true;
  }
  return false;
}

void RunStore() {
  AudHooks hooks = {};
  hooks.timeUtc = FixedUtc;
  hooks.gameClockMs = FixedClock;
  AudSetHooks(&hooks);
  AudSetIo(&kMemIo);
  AudSetDirList("/aud");
  AudResetState();
  AudInit();
  AudLoadAllData();
  AudLoadUnitRecord();
  AudLoadOperatorRecord();
  AudAddGameRecord(5);
  AudLoop();
}

// The other stores as the loader leaves them when it finds none: made once, so that an input
// does not pay for restoring and writing every store it has nothing to do with.
const std::map<std::string, std::string>& Defaults() {
  static const std::map<std::string, std::string> defaults = [] {
    // The store logs through the system log: its lines are dropped, under a private root.
    fuzzsup::PrivateRoot("audit_load");
    fuzzsup::QuietLog();
    gFiles.clear();
    RunStore();
    AudSetIo(nullptr);
    std::map<std::string, std::string> kept;
    for (const auto& f : gFiles)
      if (!Fuzzed(f.first)) kept.insert(f);
    return kept;
  }();
  return defaults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gFiles = Defaults();
  // Pieces are separated by the byte sequence "|#|"; each piece becomes the next file.
  size_t start = 0, k = 0;
  for (size_t i = 0; i <= size && k < sizeof kNames / sizeof *kNames; i++) {
    if (i == size || (i + 3 <= size && memcmp(data + i, "|#|", 3) == 0)) {
      gFiles[kNames[k++]] = std::string((const char*)data + start, i - start);
      start = i + 3;
      i += 2;
    }
  }
  RunStore();
  for (const auto& f : gFiles) {
    if (Defaults().count(f.first)) continue;  // what the loader itself wrote
    AudFileInfo info;
    AudCheckImage((const uint8_t*)f.second.data(), f.second.size(), 0, &info);
  }
  AudSetIo(nullptr);
  return 0;
}
