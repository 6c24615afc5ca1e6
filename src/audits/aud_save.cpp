// Writing audit files. Each copy has a spare beside it ("coin.000.aud.tmp") that holds the copy's
// previous version. A save overwrites the three spares in place, starts their writes out together
// and syncs each, then exchanges each spare with its copy and syncs the folder once: no file is
// created or freed, the syncs share the disk's passes, and at every instant each copy's name holds
// its old or its new whole content.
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

#include "audits/aud_io.h"
#include "audits/aud_local.h"
#include "audits/aud_store.h"

namespace {

// The first thing that went wrong in a save.
struct SaveFault {
  int code;          // Q7_ERR_OPEN or Q7_ERR_WRITE; 0 while nothing failed
  const char* step;  // what failed: "open", "write", "sync", ...
  int sysErr;        // errno right after the failing call; 0 when it set none
  char path[AUD_PATH_MAX];
};

void Fail(SaveFault* fault, int code, const char* step, const char* path, int sysErr) {
  if (fault->code) return;
  fault->code = code;
  fault->step = step;
  fault->sysErr = sysErr;
  snprintf(fault->path, sizeof fault->path, "%s", path);
}

// One file on its way: its path, its spare and the open handle.
struct PendingFile {
  char path[AUD_PATH_MAX];
  char tmp[AUD_PATH_MAX];
  void* file;
  int ok;  // every step so far succeeded
};

// What every file of one save holds.
struct Image {
  const void* data;
  uint32_t length;
  uint32_t crc;
  uint32_t index;
};

int WriteAll(void* f, const void* data, size_t n) {
  return AudGetIo()->write(f, data, n) == (long)n ? 0 : -1;
}

uint32_t VersionOf(uint32_t index) {
  AudBlock* b = AudGetBlock((int)index);
  return b ? b->fileVersion : 0;
}

int WriteBody(void* f, const Image& img) {
  uint8_t header[AUD_HEADER_SIZE] = {'Q', 'N', 'A', 'D'};
  AudPut32(header + AUD_HDR_BLOCK_INDEX, img.index);
  AudPut32(header + AUD_HDR_FORMAT_VERSION, AUD_FORMAT_VERSION);
  AudPut32(header + AUD_HDR_DATA_LENGTH, img.length);
  uint8_t tail[AUD_TAIL_SIZE];
  AudPut32(tail, img.crc);
  AudPut32(tail + 4, VersionOf(img.index));
  if (WriteAll(f, header, sizeof header) < 0) return -1;
  if (img.length && WriteAll(f, img.data, img.length) < 0) return -1;
  return WriteAll(f, tail, sizeof tail);
}

// The folder whose names are known durable: synced with no exchange or rename since. "" for none.
char gDurableDir[AUD_PATH_MAX];

// 1 when the spares of dir may be overwritten in place.
int SparesSafe(const char* dir) {
  if (strcmp(gDurableDir, dir) == 0) return 1;
  if (AudGetIo()->syncDir(dir) < 0) return 0;
  snprintf(gDurableDir, sizeof gDurableDir, "%s", dir);
  return 1;
}

// Opens the spare of one file and writes the whole image into it.
void StartFile(PendingFile* p, const char* dir, const char* name, const Image& img, int reuse,
               SaveFault* fault) {
  p->file = nullptr;
  p->ok = 0;
  char file[AUD_NAME_MAX + 1];
  if (AudFileName(name, file) < 0 || AudJoinPath(dir, file, p->path, sizeof p->path) < 0 ||
      snprintf(p->tmp, sizeof p->tmp, "%s.tmp", p->path) >= (int)sizeof p->tmp) {
    Fail(fault, Q7_ERR_OPEN, "naming", name, 0);
    return;
  }
  if (!reuse) AudGetIo()->remove(p->tmp);
  errno = 0;
  p->file = AudGetIo()->openWrite(p->tmp);
  if (!p->file) {
    Fail(fault, Q7_ERR_OPEN, "open", p->tmp, errno);
    return;
  }
  errno = 0;
  if (WriteBody(p->file, img) < 0 ||
      AudGetIo()->setLength(p->file, AUD_HEADER_SIZE + (size_t)img.length + AUD_TAIL_SIZE) < 0) {
    Fail(fault, Q7_ERR_WRITE, "write", p->tmp, errno);
    return;
  }
  p->ok = 1;
}

// Starts the writes of all files out at once, then waits for each.
void SyncFiles(PendingFile* files, int n, SaveFault* fault) {
  const AudIo* io = AudGetIo();
  if (io->startSync)
    for (int i = 0; i < n; i++)
      if (files[i].ok) io->startSync(files[i].file);
  for (int i = 0; i < n; i++) {
    if (!files[i].ok) continue;
    errno = 0;
    if (io->sync(files[i].file) < 0) {
      files[i].ok = 0;
      Fail(fault, Q7_ERR_WRITE, "sync", files[i].tmp, errno);
    }
  }
}

// Closes every open spare; one that failed any step is removed, so that no torn spare stays.
void CloseFiles(PendingFile* files, int n, SaveFault* fault) {
  const AudIo* io = AudGetIo();
  for (int i = 0; i < n; i++) {
    PendingFile& p = files[i];
    if (!p.file) continue;
    errno = 0;
    if (io->close(p.file) < 0 && p.ok) {
      p.ok = 0;
      Fail(fault, Q7_ERR_WRITE, "close", p.tmp, errno);
    }
    if (!p.ok) io->remove(p.tmp);
  }
}

// Only a whole, synced spare takes its file's place: exchanged with it, or renamed to it where
// the file is missing (or the file system cannot exchange). Returns how many took their places.
int PlaceFiles(PendingFile* files, int n, SaveFault* fault) {
  const AudIo* io = AudGetIo();
  int placed = 0;
  for (int i = 0; i < n; i++) {
    PendingFile& p = files[i];
    if (!p.ok) continue;
    gDurableDir[0] = 0;
    if (io->exchange(p.tmp, p.path) == 0) {
      placed++;
      continue;
    }
    errno = 0;
    if (io->rename(p.tmp, p.path) < 0) {
      p.ok = 0;
      Fail(fault, Q7_ERR_WRITE, "rename", p.tmp, errno);
      io->remove(p.tmp);
      continue;
    }
    placed++;
  }
  return placed;
}

// Writes the files names[0..n) of the first folder of the list: 0, or the code of the first
// failure, which fault describes. Every file is tried even when another fails.
int WriteFiles(const char* const* names, int n, const Image& img, SaveFault* fault) {
  char dir[AUD_PATH_MAX];
  if (AudDirAt(0, dir, sizeof dir) < 0) {
    Fail(fault, Q7_ERR_OPEN, "finding the folder of", AudDirList(), 0);
    return fault->code;
  }
  PendingFile files[AUD_COPIES];
  if (n > AUD_COPIES) n = AUD_COPIES;
  int reuse = SparesSafe(dir);
  for (int i = 0; i < n; i++) StartFile(&files[i], dir, names[i], img, reuse, fault);
  SyncFiles(files, n, fault);
  CloseFiles(files, n, fault);
  // The new files are durable under their names, and the save is reported good, only once the
  // folder is synced.
  if (PlaceFiles(files, n, fault) > 0) {
    errno = 0;
    if (AudGetIo()->syncDir(dir) < 0)
      Fail(fault, Q7_ERR_WRITE, "folder sync", dir, errno);
    else
      snprintf(gDurableDir, sizeof gDurableDir, "%s", dir);
  }
  return fault->code;
}

// ---- The failure log ----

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

void LogFault(const char* name, const SaveFault& f, int32_t failures) {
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

void NoteFailure(const char* name, const SaveFault& f) {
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

void AudSaveReset() {
  for (FailSeries& s : gSeries) s = FailSeries{};
  gDurableDir[0] = 0;
}

int AudWriteFile(const char* name, const void* data, uint32_t length, uint32_t* crcOut,
                 uint32_t index) {
  Image img = {data, length, AudCrc32(data, length), index};
  if (crcOut) *crcOut = img.crc;
  SaveFault fault = {};
  const char* names[1] = {name};
  return WriteFiles(names, 1, img, &fault);
}

int AudSaveNamedFile(const char* name, const void* data, uint32_t length, uint32_t* crcOut,
                     uint32_t index) {
  Image img = {data, length, AudCrc32(data, length), index};
  if (crcOut) *crcOut = img.crc;
  char copies[AUD_COPIES][AUD_NAME_MAX + 1];
  const char* names[AUD_COPIES];
  for (int c = 0; c < AUD_COPIES; c++) {
    if (AudCopyName(name, c, copies[c], sizeof copies[c]) < 0) copies[c][0] = 0;
    names[c] = copies[c];
  }
  SaveFault fault = {};
  if (WriteFiles(names, AUD_COPIES, img, &fault) == 0) {
    NoteSuccess(name);
    return 0;
  }
  NoteFailure(name, fault);
  return AUD_ERR_SAVE;
}
