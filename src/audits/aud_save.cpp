// Writing audit files. Each copy has a spare beside it ("coin.000.aud.tmp") that holds the copy's
// previous version. A round overwrites the spares of every store handed over since the last one
// in place, makes them all durable together, then exchanges each spare with its copy and syncs the
// folder once: no file is created or freed, the stores share the disk's passes, and at every
// instant each copy's name holds its old or its new whole content.
//
// A round works relative to a handle on the folder and keeps it, with every spare and copy it
// opened, for the next round, so that a round in the same folder opens and closes nothing. Before
// a kept spare is written over, its name must still hold it: one removed or replaced from outside
// is opened afresh by name. A folder that its path no longer names drops everything kept.
//
// Making the spares durable: where the folder's file system writes an allocated block over in
// place and flushes the device before committing a folder change, each spare that already had its
// length on allocated blocks is only written out (no flush), and one sync of one of them then
// flushes the device once for all; the rest (a new spare, another file system) are synced each.
// The data are on the disk before any exchange is made.
//
// A spare may only be overwritten once no copy name on the disk can still point at it, that is
// once the folder was synced after the last exchange. The store knows that for its own saves;
// after a failed folder sync, and for the first save of a process (an earlier one may have been
// stopped between an exchange and its folder sync), it syncs the folder first, and where that
// fails it removes the spares and starts fresh files.
//
// A failed save is logged with the store name and the error, at most once a minute of the game
// clock per store while it keeps failing; the block stays dirty and the store retries as before.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "audits/aud_io.h"
#include "audits/aud_local.h"
#include "audits/aud_saver.h"
#include "audits/aud_store.h"

void AudFail(AudSaveFault* fault, int code, const char* step, const char* path, int sysErr) {
  if (fault->code) return;
  fault->code = code;
  fault->step = step;
  fault->sysErr = sysErr;
  snprintf(fault->path, sizeof fault->path, "%s", path);
}

namespace {

enum { kKeptFiles = 64 };  // bounds the descriptors rounds keep open: two a file

// A file of the folder whose spare and copy rounds keep open, so that a round opens and closes
// nothing. After an exchange the two swap roles.
struct KeptFile {
  char name[AUD_NAME_MAX + 1];  // "coin.000.aud"; "" free
  void* spare;  // what "<name>.tmp" held when last seen; null for none
  void* copy;   // what <name> holds since the last exchange; null for none
};

// The folder of the last round: its handle, what is known of it and the files kept open in it.
// Only rounds touch it, and rounds never run side by side; the main thread drops it while no
// round runs.
struct Folder {
  char dir[AUD_PATH_MAX];
  void* handle;  // null while none is open
  int ordered;   // data written out there become durable with the next flush (flushCovers)
  int durable;   // synced with no exchange or rename since: its spares may be written over
  KeptFile files[kKeptFiles];
  int hint;      // where the next look-up starts: rounds name their files in the same order
};
Folder gFolder;

void CloseHandle(void** file) {
  if (*file) AudGetIo()->close(*file);
  *file = nullptr;
}

void CloseKept(KeptFile* k) {
  CloseHandle(&k->spare);
  CloseHandle(&k->copy);
}

void DropFolder() {
  for (KeptFile& k : gFolder.files) {
    CloseKept(&k);
    k.name[0] = 0;
  }
  if (gFolder.handle) AudGetIo()->closeFolder(gFolder.handle);
  gFolder.handle = nullptr;
  gFolder.dir[0] = 0;
  gFolder.durable = 0;
  gFolder.hint = 0;
}

// The handle on dir: the kept one while dir still names its folder, else a new one and nothing
// kept from the old. Null (errno set) when the folder cannot be opened.
void* FolderOf(const char* dir) {
  const AudIo* io = AudGetIo();
  if (gFolder.handle && strcmp(gFolder.dir, dir) == 0 && io->folderIs(gFolder.handle, dir))
    return gFolder.handle;
  DropFolder();
  errno = 0;
  void* h = io->openFolder(dir);
  if (!h) return nullptr;
  gFolder.handle = h;
  snprintf(gFolder.dir, sizeof gFolder.dir, "%s", dir);
  gFolder.ordered = io->writeOut && io->holdsInPlace && io->flushCovers && io->flushCovers(dir);
  return h;
}

// The kept record of a file name, a free one taken for it, or null when all are taken.
KeptFile* Kept(const char* name) {
  KeptFile* unused = nullptr;
  for (int i = 0; i < kKeptFiles; i++) {
    int at = (gFolder.hint + i) % kKeptFiles;
    KeptFile& k = gFolder.files[at];
    if (strcmp(k.name, name) == 0) {
      gFolder.hint = (at + 1) % kKeptFiles;
      return &k;
    }
    if (!k.name[0] && !unused) unused = &k;
  }
  if (unused) snprintf(unused->name, sizeof unused->name, "%s", name);
  return unused;
}

// 1 when the spares of the folder may be overwritten in place.
int SparesSafe(void* folder) {
  if (gFolder.durable) return 1;
  if (AudGetIo()->syncFolder(folder) < 0) return 0;
  gFolder.durable = 1;
  return 1;
}

// One file on its way: its names in the folder and its open spare.
struct PendingFile {
  char name[AUD_NAME_MAX + 1];  // "coin.000.aud"
  char tmp[AUD_NAME_MAX + 5];   // its spare, "coin.000.aud.tmp"
  KeptFile* kept;  // the folder's record; null: own, closed at the round's end
  KeptFile own;
  int ok;       // every step so far succeeded
  int inPlace;  // written over allocated blocks in an ordered folder: written out, flushed once
  AudRoundItem* item;
  const std::vector<uint8_t>* image;  // the item's whole file
  const char* dir;
};

KeptFile& Handles(PendingFile& p) { return p.kept ? *p.kept : p.own; }

size_t FileSize(const AudRoundItem& it) { return AUD_HEADER_SIZE + (size_t)it.length + AUD_TAIL_SIZE; }

// The whole file of an item, as each of its copies holds it: written with one call.
void BuildImage(const AudRoundItem& it, std::vector<uint8_t>* out) {
  out->assign(FileSize(it), 0);
  uint8_t* p = out->data();
  memcpy(p, "QNAD", 4);
  AudPut32(p + AUD_HDR_BLOCK_INDEX, it.index);
  AudPut32(p + AUD_HDR_FORMAT_VERSION, AUD_FORMAT_VERSION);
  AudPut32(p + AUD_HDR_DATA_LENGTH, it.length);
  if (it.length) memcpy(p + AUD_HEADER_SIZE, it.data, it.length);
  AudPut32(p + AUD_HEADER_SIZE + it.length, it.crc);
  AudPut32(p + AUD_HEADER_SIZE + it.length + 4, it.version);
}

// The fault names the file by its full path.
void Fail(PendingFile* p, int code, const char* step, const char* name, int sysErr) {
  p->ok = 0;
  char path[AUD_PATH_MAX];
  if (AudJoinPath(p->dir, name, path, sizeof path) < 0) snprintf(path, sizeof path, "%s", name);
  AudFail(&p->item->fault, code, step, path, sysErr);
}

// Writes the whole image over the spare of one file: the one kept open while its name still
// holds it, else the one the name holds (made fresh when spares are not safe to reuse).
void StartFile(PendingFile* p, void* folder, const char* name, int reuse) {
  const AudIo* io = AudGetIo();
  p->ok = 1;
  p->inPlace = 0;
  p->kept = nullptr;
  p->own = KeptFile{};
  if (AudFileName(name, p->name) < 0 ||
      snprintf(p->tmp, sizeof p->tmp, "%s.tmp", p->name) >= (int)sizeof p->tmp) {
    p->ok = 0;
    p->name[0] = p->tmp[0] = 0;
    AudFail(&p->item->fault, Q7_ERR_OPEN, "naming", name, 0);
    return;
  }
  p->kept = Kept(p->name);
  KeptFile& k = Handles(*p);
  if (k.spare && !(reuse && io->fileIs(folder, p->tmp, k.spare))) CloseHandle(&k.spare);
  if (!k.spare) {
    if (!reuse) io->remove(folder, p->tmp);
    errno = 0;
    k.spare = io->openWrite(folder, p->tmp);
    if (!k.spare) {
      Fail(p, Q7_ERR_OPEN, "open", p->tmp, errno);
      return;
    }
  }
  const std::vector<uint8_t>& image = *p->image;
  p->inPlace = gFolder.ordered && io->holdsInPlace(k.spare, image.size());
  errno = 0;
  // A spare that holds the length already keeps it when written over from its start.
  if (io->write(k.spare, image.data(), image.size()) != (long)image.size() ||
      (!p->inPlace && io->setLength(k.spare, image.size()) < 0))
    Fail(p, Q7_ERR_WRITE, "write", p->tmp, errno);
}

// Starts the writes of all files out at once, then makes each durable: a spare written over in
// place is written out and the one flush after them covers it; any other is synced.
void SyncFiles(PendingFile* files, int n) {
  const AudIo* io = AudGetIo();
  if (io->startSync)
    for (int i = 0; i < n; i++)
      if (files[i].ok) io->startSync(Handles(files[i]).spare);
  PendingFile* flushBy = nullptr;
  for (int i = 0; i < n; i++) {
    PendingFile& p = files[i];
    if (!p.ok) continue;
    errno = 0;
    void* f = Handles(p).spare;
    if (p.inPlace ? io->writeOut(f) < 0 : io->sync(f) < 0)
      Fail(&p, Q7_ERR_WRITE, p.inPlace ? "write-out" : "sync", p.tmp, errno);
    else if (p.inPlace)
      flushBy = &p;
  }
  if (!flushBy) return;
  errno = 0;
  if (io->sync(Handles(*flushBy).spare) == 0) return;
  int err = errno;
  for (int i = 0; i < n; i++)
    if (files[i].ok && files[i].inPlace) Fail(&files[i], Q7_ERR_WRITE, "sync", flushBy->tmp, err);
}

// A spare that failed any step is closed and removed, so that no torn spare stays; one the folder
// does not keep is closed, and fails where its close does.
void SettleFiles(PendingFile* files, int n, void* folder) {
  const AudIo* io = AudGetIo();
  for (int i = 0; i < n; i++) {
    PendingFile& p = files[i];
    void** spare = &Handles(p).spare;
    if (p.ok && !p.kept && *spare) {
      errno = 0;
      if (io->close(*spare) < 0) Fail(&p, Q7_ERR_WRITE, "close", p.tmp, errno);
      *spare = nullptr;
    }
    if (p.ok || !p.name[0]) continue;
    CloseHandle(spare);
    io->remove(folder, p.tmp);
  }
}

// Only a whole, durable spare takes its file's place: exchanged with it (the kept descriptors
// swap too), or renamed to it where the file is missing (or the file system cannot exchange).
// Returns how many took their places.
int PlaceFiles(PendingFile* files, int n, void* folder) {
  const AudIo* io = AudGetIo();
  int placed = 0;
  for (int i = 0; i < n; i++) {
    PendingFile& p = files[i];
    if (!p.ok) continue;
    KeptFile& k = Handles(p);
    gFolder.durable = 0;
    if (io->exchange(folder, p.tmp, p.name) == 0) {
      std::swap(k.spare, k.copy);
      placed++;
      continue;
    }
    errno = 0;
    if (io->rename(folder, p.tmp, p.name) < 0) {
      Fail(&p, Q7_ERR_WRITE, "rename", p.tmp, errno);
      CloseHandle(&k.spare);
      io->remove(folder, p.tmp);
      continue;
    }
    CloseHandle(&k.copy);
    k.copy = k.spare;
    k.spare = nullptr;
    placed++;
  }
  for (int i = 0; i < n; i++)
    if (!files[i].kept) CloseKept(&files[i].own);
  return placed;
}

// The files of one item: its three copies, or its single file.
int NamesOf(const AudRoundItem& it, char names[AUD_COPIES][AUD_NAME_MAX + 1]) {
  if (it.single) {
    snprintf(names[0], sizeof names[0], "%s", it.name);
    return 1;
  }
  for (int c = 0; c < AUD_COPIES; c++)
    if (AudCopyName(it.name, c, names[c], sizeof names[c]) < 0) names[c][0] = 0;
  return AUD_COPIES;
}

// The items of one folder, all at once.
void SaveInDir(AudRoundItem** items, int n, const char* dir) {
  const AudIo* io = AudGetIo();
  void* folder = FolderOf(dir);
  if (!folder) {
    int err = errno;
    for (int i = 0; i < n; i++) AudFail(&items[i]->fault, Q7_ERR_OPEN, "open", dir, err);
    return;
  }
  std::vector<PendingFile> files((size_t)n * AUD_COPIES);
  std::vector<std::vector<uint8_t>> images((size_t)n);
  int reuse = SparesSafe(folder);
  int count = 0;
  for (int i = 0; i < n; i++) {
    BuildImage(*items[i], &images[(size_t)i]);
    char names[AUD_COPIES][AUD_NAME_MAX + 1];
    int k = NamesOf(*items[i], names);
    for (int c = 0; c < k; c++) {
      PendingFile& p = files[(size_t)count++];
      p.item = items[i];
      p.image = &images[(size_t)i];
      p.dir = dir;
      StartFile(&p, folder, names[c], reuse);
    }
  }
  SyncFiles(files.data(), count);
  SettleFiles(files.data(), count, folder);
  // The new files are durable under their names, and the saves are reported good, only once the
  // folder is synced.
  if (PlaceFiles(files.data(), count, folder) == 0) return;
  errno = 0;
  if (io->syncFolder(folder) < 0) {
    int err = errno;
    for (int i = 0; i < n; i++) AudFail(&items[i]->fault, Q7_ERR_WRITE, "folder sync", dir, err);
    return;
  }
  gFolder.durable = 1;
}

}  // namespace

void AudSaveRound(AudRoundItem* items, int n) {
  std::vector<AudRoundItem*> group;
  group.reserve((size_t)n);
  std::vector<char> done((size_t)n, 0);
  for (int i = 0; i < n; i++) {
    if (done[(size_t)i]) continue;
    if (items[i].noDir) {
      AudFail(&items[i].fault, Q7_ERR_OPEN, "finding the folder of", items[i].dir, 0);
      continue;
    }
    group.clear();
    for (int j = i; j < n; j++)
      if (!done[(size_t)j] && !items[j].noDir && strcmp(items[j].dir, items[i].dir) == 0) {
        group.push_back(&items[j]);
        done[(size_t)j] = 1;
      }
    SaveInDir(group.data(), (int)group.size(), items[i].dir);
  }
}

// ---- The failure log ----

namespace {

enum { kFailLogIntervalMs = 60000, kSeriesSlots = 32 };

// A store whose saves keep failing.
struct FailSeries {
  char name[AUD_NAME_MAX + 1];  // "" for a free slot
  uint32_t lastLogMs;           // game clock of the last line
  int32_t failures;             // failed saves since the series began
};

FailSeries gSeries[kSeriesSlots];

FailSeries* FindSeries(const char* name) {
  for (FailSeries& s : gSeries)
    if (s.name[0] && strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

FailSeries* NewSeries(const char* name) {
  for (FailSeries& s : gSeries) {
    if (s.name[0]) continue;
    snprintf(s.name, sizeof s.name, "%s", name);
    s.failures = 0;
    return &s;
  }
  return nullptr;  // more failing stores than slots: those lines are not limited
}

void LogFault(const char* name, const AudSaveFault& f, int32_t failures) {
  char sys[128] = "";
  if (f.sysErr) {
    char buf[96];
    snprintf(sys, sizeof sys, " (%s)", strerror_r(f.sysErr, buf, sizeof buf));
  }
  if (failures <= 1)
    AudLog("AudSave: error, %s not saved: %s of %s failed%s, result %d; it is retried.\n", name,
           f.step, f.path, sys, f.code);
  else
    AudLog("AudSave: error, %s still not saved after %d tries: %s of %s failed%s, result %d.\n",
           name, (int)failures, f.step, f.path, sys, f.code);
}

void NoteFailure(const char* name, const AudSaveFault& f) {
  uint32_t now = AudGameClock();
  FailSeries* s = FindSeries(name);
  if (s) {
    s->failures++;
    if (now - s->lastLogMs < (uint32_t)kFailLogIntervalMs) return;
  } else if ((s = NewSeries(name)) != nullptr) {
    s->failures = 1;
  }
  LogFault(name, f, s ? s->failures : 1);
  if (s) s->lastLogMs = now;
}

void NoteSuccess(const char* name) {
  FailSeries* s = FindSeries(name);
  if (!s) return;
  AudLog("AudSave: %s saved again after %d failed tries.\n", name, (int)s->failures);
  s->name[0] = 0;
}

}  // namespace

void AudNoteSaveResult(const char* name, const AudSaveFault& fault) {
  if (fault.code == 0)
    NoteSuccess(name);
  else
    NoteFailure(name, fault);
}

int AudSaveDir(char* dir, size_t size) {
  if (AudDirAt(0, dir, size) == 0) return 0;
  snprintf(dir, size, "%s", AudDirList());
  return 1;
}

void AudSaveReset() {
  for (FailSeries& s : gSeries) s = FailSeries{};
  DropFolder();
}

void AudSaveCloseFiles() { DropFolder(); }

int AudWriteFile(const char* name, const void* data, uint32_t length, uint32_t* crcOut,
                 uint32_t index) {
  char dir[AUD_PATH_MAX];
  AudBlock* b = AudGetBlock((int)index);
  AudRoundItem item = {name, 1, dir, AudSaveDir(dir, sizeof dir), data, length,
                       AudCrc32(data, length), index, b ? b->fileVersion : 0, {}};
  if (crcOut) *crcOut = item.crc;
  return AudSaverWriteAlone(&item);
}

int AudSaveNamedFile(const char* name, const void* data, uint32_t length, uint32_t* crcOut,
                     uint32_t index) {
  AudBlock* b = AudGetBlock((int)index);
  uint64_t ticket = AudSaverPut(name, data, length, index, b ? b->fileVersion : 0, -1, 0, crcOut);
  if (!ticket) return AUD_ERR_SAVE;
  return AudSaverWaitFor(name, ticket) == 0 ? 0 : AUD_ERR_SAVE;
}
