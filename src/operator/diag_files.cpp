// Checking data files against their records: one record, the start-up check of every group, and
// the choice of the client certificates among those that pass. A missing file and a damaged one
// are the same failure; nothing is repaired here.
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "cabinet/jamma.h"
#include "core/base/crc32.h"
#include "core/base/file.h"
#include "core/base/thread.h"
#include "core/crypt.h"
#include "core/fs.h"
#include "core/loc.h"
#include "core/sys.h"
#include "game/gcon.h"
#include "operator/diag_local.h"

namespace {

enum {
  kDigestSha1 = 1,
  kGroupPauseMs = 1,
  kProgressSize = 64,
  kGroupFolderSize = 160,
};

const DiagFileTableSet kNoTables = {kDiagDataFolder, {}};
const DiagFileTableSet* gTables = &kNoTables;

char gGamesCert[DIAG_CERT_PATH_SIZE];
char gFilesCert[DIAG_CERT_PATH_SIZE];

// The progress line of the two long groups.
const char* Progress(int group) {
  return group == DIAG_FG_SOUNDS ? "Verifying sound files: %d of %d" : "Verifying .q7 files: %d of %d";
}

// The groups in the order the start-up check takes them.
constexpr int kCheckOrder[] = {DIAG_FG_CF,      DIAG_FG_CERTS,   DIAG_FG_XML,   DIAG_FG_SCENES,
                               DIAG_FG_PROGRAMS, DIAG_FG_CONFIG, DIAG_FG_SHADERS, DIAG_FG_HEADERS,
                               DIAG_FG_TEXTS,   DIAG_FG_GAME_TEXTS, DIAG_FG_RESOURCES, DIAG_FG_SOUNDS};
constexpr int kQuickGroups = DIAG_FG_RESOURCES;  // the quick check's groups: the first ten

// The start-up check's files read and digested ahead, in the check's order, on a thread of its own
// while the rest of the start-up runs. The check takes the results one by one, waiting for any not
// yet there, and keeps its console lines, board polls and pauses. Made once and never freed: a
// check that stops it early does not wait for the file being read.
struct Ahead {
  std::mutex mu;
  std::condition_variable ready;
  const DiagFileTableSet* tables = nullptr;
  std::vector<int> results;  // one per record in the check's order
  size_t done = 0;           // results written
  bool stop = false;         // the check needs no more
  bool claimed = false;      // a check took the results (they serve one check only)
  bool finished = false;     // the thread has ended
};
Ahead* gAhead;

void AheadFiles(Ahead* a) {
  size_t k = 0;
  for (int group : kCheckOrder) {
    const DiagFileTable& t = a->tables->groups[group];
    for (int i = 0; i < t.count; i++, k++) {
      {
        std::lock_guard<std::mutex> lock(a->mu);
        if (a->stop) return;
      }
      int rc = DiagCheckRecord(group, &t.records[i], nullptr, 0);
      std::lock_guard<std::mutex> lock(a->mu);
      a->results[k] = rc;
      a->done = k + 1;
      a->ready.notify_all();
    }
  }
}

void AheadThread(Ahead* a) {
  AheadFiles(a);
  std::lock_guard<std::mutex> lock(a->mu);
  a->finished = true;
  a->ready.notify_all();
}

// The check's hold on the results: whether this check takes them (once, for the tables they were
// made from).
bool AheadClaim() {
  Ahead* a = gAhead;
  if (!a) return false;
  std::lock_guard<std::mutex> lock(a->mu);
  if (a->claimed || a->stop || a->tables != gTables) return false;
  a->claimed = true;
  return true;
}

// Record k's result once it is there; false when the thread ended without it.
bool AheadTake(size_t k, int* result) {
  Ahead* a = gAhead;
  std::unique_lock<std::mutex> lock(a->mu);
  a->ready.wait(lock, [&] { return a->done > k || a->finished; });
  if (a->done <= k) return false;
  *result = a->results[k];
  return true;
}

void AheadStop() {
  if (!gAhead) return;
  std::lock_guard<std::mutex> lock(gAhead->mu);
  gAhead->stop = true;
}

// *next: the record's place in the check's order, when the results were read ahead (else null).
int CheckGroup(int group, int showProgress, size_t* next) {
  const DiagFileTable& t = gTables->groups[group];
  const DiagFileGroupDef& def = kDiagFileGroups[group];
  int failed = 0;
  for (int i = 0; i < t.count; i++) {
    JammaLoop();  // the board's link and watchdog are served between files
    int rc = 0;
    if (!next || !AheadTake((*next)++, &rc)) rc = DiagCheckRecord(group, &t.records[i], nullptr, 0);
    if (rc != 0) {
      failed++;
      if (def.failure) SysLog(def.failure, t.records[i].name);
    }
    if (showProgress) {
      char line[kProgressSize];
      snprintf(line, sizeof line, Progress(group), i + 1, t.count);
      GConReplaceLast(line);
      SleepMs(kGroupPauseMs);
    }
  }
  return failed;
}

}  // namespace

void DiagSetFileTables(const DiagFileTableSet* set) { gTables = set ? set : &kNoTables; }
const DiagFileTableSet* DiagFileTables() { return gTables; }

int DiagFileGroupFolder(int group, char* out, int size) {
  if (!out || size <= 0 || group < 0 || group >= DIAG_FILE_GROUPS) return -1;
  const DiagFileGroupDef& def = kDiagFileGroups[group];
  const char* lang = def.language == DIAG_NO_LANGUAGE ? "" : localizationGetLanguageDirByIndex(def.language);
  int n = snprintf(out, size_t(size), "%s/%s%s", gTables->dataFolder, def.folder, lang ? lang : "");
  if (n < 0 || n >= size) {
    out[0] = 0;
    return -1;
  }
  return 0;
}

int DiagCheckFile(const char* path, const DiagFileRecord* record) {
  if (!path || !record) return DIAG_FILE_FAILED;
  // The size first: a short or long file is never read whole.
  long size = FileSize(path);
  if (size < 0 || uint64_t(size) != record->size) return DIAG_FILE_FAILED;
  int status = 0;
  uint32_t crc = FileCrc32(path, &status);
  if (status != 0 || crc != record->crc) return DIAG_FILE_FAILED;
  uint8_t expected[DIAG_FILE_SHA1_BYTES], actual[DIAG_FILE_SHA1_BYTES];
  int length = int(sizeof actual);
  if (CryptHexToBytes(record->digest, int(strnlen(record->digest, sizeof record->digest)), expected,
                      DIAG_FILE_SHA1_BYTES, 0) != 0)
    return DIAG_FILE_FAILED;
  if (CryptDigestFile(kDigestSha1, path, actual, &length) != 0 || length != DIAG_FILE_SHA1_BYTES)
    return DIAG_FILE_FAILED;
  return CryptCompareBytes(expected, actual, DIAG_FILE_SHA1_BYTES) == 0 ? 0 : DIAG_FILE_FAILED;
}

int DiagCheckRecord(int group, const DiagFileRecord* record, char* found, int foundSize) {
  char folder[kGroupFolderSize];
  char path[FS_PATH_MAX];
  if (!record || DiagFileGroupFolder(group, folder, sizeof folder) != 0) return DIAG_FILE_FAILED;
  FsFile f{};
  if (FsOpenOnPath(&f, folder, record->name, FS_READ, path, sizeof path) != 0) return DIAG_FILE_FAILED;
  FsClose(&f);
  if (found && foundSize > 0) snprintf(found, size_t(foundSize), "%s", path);
  return DiagCheckFile(path, record);
}

void DiagReadAheadStartupCheck() {
  if (gAhead) return;
  auto* a = new Ahead;
  a->tables = gTables;
  size_t total = 0;
  for (int group : kCheckOrder) total += size_t(gTables->groups[group].count > 0 ? gTables->groups[group].count : 0);
  a->results.assign(total, DIAG_FILE_FAILED);
  gAhead = a;
  std::thread(AheadThread, a).detach();
}

void DiagReadAheadStop() {
  Ahead* a = gAhead;
  if (!a) return;
  std::unique_lock<std::mutex> lock(a->mu);
  a->stop = true;
  a->ready.wait(lock, [a] { return a->finished; });
}

int DiagCheckAllFiles(int quick) {
  int failed = 0;
  size_t place = 0;
  size_t* next = AheadClaim() ? &place : nullptr;
  for (int i = 0; i < kQuickGroups; i++) {
    int g = kCheckOrder[i];
    GConPrintf("%s", kDiagFileGroups[g].heading);
    failed += CheckGroup(g, 0, next);
    SleepMs(kGroupPauseMs);
  }
  if (quick) {
    AheadStop();
    return failed;
  }
  for (int i = kQuickGroups; i < int(sizeof kCheckOrder / sizeof kCheckOrder[0]); i++) {
    int g = kCheckOrder[i];
    GConPrintf("%s", kDiagFileGroups[g].heading);
    failed += CheckGroup(g, 1, next);
  }
  AheadStop();
  return failed;
}

int NetFindCertPaths() {
  gGamesCert[0] = gFilesCert[0] = 0;
  const DiagFileTable& t = gTables->groups[DIAG_FG_CERTS];
  char folder[kGroupFolderSize];
  if (DiagFileGroupFolder(DIAG_FG_CERTS, folder, sizeof folder) != 0) return 0;
  const char* games = localizationGetGamesCert();
  const char* files = localizationGetFilesCert();
  for (int i = 0; i < t.count; i++) {
    JammaLoop();
    const DiagFileRecord& r = t.records[i];
    if (DiagCheckRecord(DIAG_FG_CERTS, &r, nullptr, 0) == 0) {
      char path[FS_PATH_MAX];
      snprintf(path, sizeof path, "%s/%s", folder, r.name);
      // A path too long for its slot is no path: a cut one would name another file.
      bool fits = strlen(path) < DIAG_CERT_PATH_SIZE;
      if (fits && games && strcmp(path, games) == 0) snprintf(gGamesCert, sizeof gGamesCert, "%s", path);
      if (fits && files && strcmp(path, files) == 0) snprintf(gFilesCert, sizeof gFilesCert, "%s", path);
    }
    SleepMs(kGroupPauseMs);
  }
  return 0;
}

const char* NetGamesCertPath() { return gGamesCert; }
const char* NetFilesCertPath() { return gFilesCert; }
