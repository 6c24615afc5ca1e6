// audcheck [--show] FILE|FOLDER...: prints the header, length, CRC and version of each audit file
// and whether the store's loader would take it, by the check the loader itself uses; a folder
// stands for its ".aud" files (those of other formats that the online client keeps beside the
// stores, named as none of the store's blocks, are listed as skipped). With --show it then prints the counted words of the coin and
// audit blocks by name (credits, coins, games, tickets won and owed), from the copy the loader
// would take. Exit status 1 when any file would be rejected, 2 for bad arguments.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "audits/aud_check.h"
#include "audits/aud_store.h"
#include "words.h"

#include "tool_file.h"

namespace {

enum { kExitOk = 0, kExitRejected = 1, kExitUsage = 2 };
// The loader's order of the copies: "<name>.000.aud" to ".002.aud", then the single file.
enum { kSingleCopy = 3 };

struct GoodCopy {
  int copy;
  std::string path;
  std::vector<uint8_t> data;
};

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder's ".aud" files by name (the saves' ".aud.tmp" spares are not read by the loader).
std::vector<std::string> AudFiles(const std::string& folder) {
  std::vector<std::string> files;
  DIR* d = opendir(folder.c_str());
  if (!d) return files;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (EndsWith(name, ".aud")) files.push_back(folder + "/" + name);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

int CopyIndex(const std::string& path) {
  for (int c = 0; c < kSingleCopy; c++) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, ".%03d.aud", c);
    if (EndsWith(path, suffix)) return c;
  }
  return kSingleCopy;
}

// The whole file, or null with the reason.
const char* ReadAll(const char* path, std::vector<uint8_t>* bytes) {
  if (ToolReadAll(path, bytes)) return nullptr;
  return access(path, R_OK) != 0 ? "cannot open" : "read error";
}

// A file of the folder that is no audit store: not in the store's format, and not named as one of
// its blocks (whose copies, however damaged, are always checked).
bool ForeignFile(const char* path, const std::vector<uint8_t>& bytes) {
  static const char kMagic[] = "QNAD";
  const size_t magicSize = sizeof kMagic - 1;
  bool storeFormat = bytes.size() >= magicSize && memcmp(bytes.data(), kMagic, magicSize) == 0;
  char store[AUD_NAME_MAX + 1];
  return !storeFormat && AudStoreNameOf(path, store, sizeof store) == 0 && AudBlockByName(store) < 0;
}

// Checks one file; a good copy of a store with words is kept in `good` when it comes earlier in
// the loader's order than the one kept so far. A file found in a folder that is no store is
// listed and passed over.
int CheckOne(const char* path, bool fromFolder, std::map<std::string, GoodCopy>* good) {
  std::vector<uint8_t> bytes;
  if (const char* fault = ReadAll(path, &bytes)) {
    printf("%s: %s\n", path, fault);
    return kExitRejected;
  }
  AudFileInfo info;
  int r = AudCheckFile(path, bytes.data(), bytes.size(), &info);
  if (fromFolder && ForeignFile(path, bytes)) {
    printf("%s: not an audit store, skipped\n", path);
    return kExitOk;
  }
  printf("%s: %s; index %u, format %u, %u data bytes (%u read), CRC %08X (data %08X), version 0x%X",
         path, AudCheckText(r), info.blockIndex, info.formatVersion, info.dataLength,
         info.checkedLength, info.storedCrc, info.dataCrc, info.version);
  if (info.trailingBytes) printf(", %llu trailing bytes ignored", (unsigned long long)info.trailingBytes);
  printf("\n");
  if (r != AUD_CHECK_OK) return kExitRejected;
  char store[AUD_NAME_MAX + 1];
  if (AudStoreNameOf(path, store, sizeof store) == 0 && AudShowHasWords(store)) {
    int copy = CopyIndex(path);
    auto at = good->find(store);
    if (at == good->end() || copy < at->second.copy) {
      const uint8_t* data = bytes.data() + AUD_HEADER_SIZE;
      (*good)[store] = GoodCopy{copy, path, std::vector<uint8_t>(data, data + info.checkedLength)};
    }
  }
  return kExitOk;
}

void Show(const std::map<std::string, GoodCopy>& good) {
  for (const char* store : {"coin", "audit"}) {
    auto at = good.find(store);
    if (at == good.end()) {
      printf("\n%s: no good copy given\n", store);
      continue;
    }
    printf("\n%s (%s):\n", store, at->second.path.c_str());
    AudShowWords(store, at->second.data.data(), at->second.data.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool show = false;
  std::vector<std::string> files;
  std::vector<bool> fromFolder;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--show") {
      show = true;
    } else if (IsFolder(a)) {
      std::vector<std::string> in = AudFiles(a);
      if (in.empty()) fprintf(stderr, "audcheck: no .aud files in %s\n", a.c_str());
      files.insert(files.end(), in.begin(), in.end());
      fromFolder.resize(files.size(), true);
    } else {
      files.push_back(a);
      fromFolder.push_back(false);
    }
  }
  if (files.empty()) {
    fprintf(stderr, "usage: audcheck [--show] FILE|FOLDER...\n");
    return kExitUsage;
  }
  int bad = kExitOk;
  std::map<std::string, GoodCopy> good;
  for (size_t i = 0; i < files.size(); i++) bad |= CheckOne(files[i].c_str(), fromFolder[i], &good);
  if (show) Show(good);
  return bad;
}
