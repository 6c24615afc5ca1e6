// The audit folder and the file names in it, and reading: one file, one checked copy, the three
// copies and the single file of a named buffer, and the check that the copies need repair.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audits/aud_check.h"
#include "audits/aud_io.h"
#include "audits/aud_local.h"
#include "audits/aud_saver.h"
#include "core/base/crc32.h"
#include "core/mem.h"
#include "core/root.h"
#include "core/sys.h"

// Maps a buffer name to paths in an ordered list of folders and reads the stored data back through
// the AudIo table. A load by name tries the copies .000, .001 and .002, then the single file
// without suffix, and stops at the first one that passes AudCheckImage. Each open first calls
// AudSaverIdle, so no read overtakes a save. The repair check reads the three copies again and
// compares them with the loaded data, but leaves the rewriting to its caller. The folder list and
// the copy index are plain statics without a lock.
static char gDirList[1024];
static int gDirListSet;

// A null or empty list clears the setting, and AudDirList then falls back to the system state's
// folder and, when that is empty, to the built-in one.
void AudSetDirList(const char* list) {
  gDirListSet = list && list[0];
  snprintf(gDirList, sizeof gDirList, "%s", gDirListSet ? list : "");
}

const char* AudDirList() {
  if (gDirListSet) return gDirList;
  const char* sys = SysGetState()->audDir;
  return sys[0] ? sys : "/ordwynuser/aud";
}

// The idx-th folder of the list (with a trailing '/'), resolved under the root. 0, or -1 when
// there is no such element or it does not fit.
int AudDirAt(int idx, char* out, size_t size) {
  const char* p = AudDirList();
  // Both ';' and ',' separate folders. With "/a;/b" and idx 1, the first pass measures 2
  // characters and steps over the ';', and the second copies "/b" and makes it "/b/".
  for (int i = 0;; i++) {
    size_t n = strcspn(p, ";,");
    if (i == idx) {
      char dir[AUD_PATH_MAX];
      // The 2 leaves room for the added slash and the terminating zero.
      if (n + 2 > sizeof dir) return -1;
      memcpy(dir, p, n);
      // The test of n keeps an empty element from reading before the start of dir.
      if (n > 0 && dir[n - 1] != '/') dir[n++] = '/';
      dir[n] = 0;
      return SysRootPath(dir, out, size) < 0 ? -1 : 0;
    }
    if (!p[n]) return -1;
    p += n + 1;
  }
}

// "<name>.aud" bounded as the settings files are.
int AudFileName(const char* name, char* out) {
  // A slash in the name would lead out of the folder that the path is joined to.
  if (!name || !name[0] || strchr(name, '/')) return -1;
  // out must hold AUD_NAME_MAX + 1 bytes. snprintf returns the length it wanted to write, so a
  // larger n means the name was cut.
  int n = snprintf(out, AUD_NAME_MAX + 1, "%s.aud", name);
  return n < 0 || n > AUD_NAME_MAX ? -1 : 0;
}

// Adds no separator: dir must already end in '/', as AudDirAt leaves it.
int AudJoinPath(const char* dir, const char* file, char* out, size_t size) {
  int n = snprintf(out, size, "%s%s", dir, file);
  return n < 0 || (size_t)n >= size ? -1 : 0;
}

// Opens a file of the audit folder for reading: the first folder of the list that holds it. A read
// sees every save handed over before it.
static void* OpenForRead(const char* name) {
  AudSaverIdle();
  char file[AUD_NAME_MAX + 1], dir[AUD_PATH_MAX], path[AUD_PATH_MAX];
  if (AudFileName(name, file) < 0) return nullptr;
  for (int i = 0; AudDirAt(i, dir, sizeof dir) == 0; i++) {
    // A path that does not fit rules out this folder only; the later ones are still tried.
    if (AudJoinPath(dir, file, path, sizeof path) < 0) continue;
    void* f = AudGetIo()->openRead(path);
    if (f) return f;
  }
  return nullptr;
}

// length goes both ways: 0 on entry takes the length from the header and hands it back. The CRC is
// returned as stored in the file and is not compared with the data here.
int AudReadFileCap(const char* name, void* buffer, uint32_t capacity, uint32_t* length,
                   uint32_t* crcOut, uint32_t* versionOut) {
  const AudIo* io = AudGetIo();
  void* f = OpenForRead(name);
  if (!f) return Q7_ERR_OPEN;
  uint8_t header[AUD_HEADER_SIZE];
  uint8_t tail[AUD_TAIL_SIZE];
  int r = 0;
  if (io->read(f, header, sizeof header) != (long)sizeof header || memcmp(header, "QNAD", 4)) {
    r = Q7_ERR_READ;
  } else {
    if (*length == 0) *length = AudGet32(header + AUD_HDR_DATA_LENGTH);
    // Checked before the data is read, so a damaged length in the header cannot overrun the
    // buffer.
    if (*length > capacity) {
      r = Q7_ERR_READ;
    } else if ((*length && io->read(f, buffer, *length) != (long)*length) ||
               io->read(f, tail, sizeof tail) != (long)sizeof tail) {
      r = Q7_ERR_READ;
    } else {
      if (crcOut) *crcOut = AudGet32(tail);
      if (versionOut) *versionOut = AudGet32(tail + 4);
    }
  }
  // A failed close spoils a good read, but does not replace an earlier error.
  if (io->close(f) < 0 && r == 0) r = Q7_ERR_READ;
  return r;
}

int AudReadFile(const char* name, void* buffer, uint32_t* length, uint32_t* crcOut,
                uint32_t* versionOut) {
  return AudReadFileCap(name, buffer, *length ? *length : UINT32_MAX, length, crcOut, versionOut);
}

int AudPeekHeader(const char* name, uint32_t* dataLength) {
  void* f = OpenForRead(name);
  if (!f) return Q7_ERR_OPEN;
  uint8_t header[AUD_HEADER_SIZE];
  int r = 0;
  if (AudGetIo()->read(f, header, sizeof header) != (long)sizeof header || memcmp(header, "QNAD", 4))
    r = Q7_ERR_READ;
  else
    *dataLength = AudGet32(header + AUD_HDR_DATA_LENGTH);
  if (AudGetIo()->close(f) < 0) r = Q7_ERR_READ;
  return r;
}

static const char* const kCopySuffix[3] = {".000", ".001", ".002"};

// Copy 1 of "coin" is "coin.001", which AudFileName later turns into "coin.001.aud"; copy 3 is the
// single file and keeps the bare name.
int AudCopyName(const char* name, int copy, char* out, size_t size) {
  int n = snprintf(out, size, "%s%s", name, copy < 3 ? kCopySuffix[copy] : "");
  return n < 0 || (size_t)n >= size ? -1 : 0;
}

// The return value tells whether the file could be read, *check whether its content holds. *check
// is set only when 0 is returned. A short read is no error here: the byte count goes to
// AudCheckImage, which judges it.
int AudReadCopy(const char* file, uint32_t length, uint8_t* image, int* check, AudFileInfo* info) {
  const AudIo* io = AudGetIo();
  void* f = OpenForRead(file);
  if (!f) return Q7_ERR_OPEN;
  long got = io->read(f, image, AUD_HEADER_SIZE + (size_t)length + AUD_TAIL_SIZE);
  int r = got < 0 ? Q7_ERR_READ : 0;
  if (io->close(f) < 0) r = Q7_ERR_READ;
  if (r == 0) *check = AudCheckImage(image, (size_t)got, length, info);
  return r;
}

static const char* ReadFault(int result, int check) {
  if (result == Q7_ERR_OPEN) return "missing";
  if (result != 0) return "unreadable";
  return check == AUD_CHECK_OK ? nullptr : AudCheckText(check);
}

// Reads into a separate image and copies to buffer only after the check passed, so a rejected file
// leaves the caller's data as it was. A missing file is not logged.
int AudLoadCopy(const char* file, void* buffer, uint32_t length, uint32_t* crcOut,
                uint32_t* versionOut, int* crcBad) {
  uint8_t* image = (uint8_t*)MemAlloc(AUD_HEADER_SIZE + (size_t)length + AUD_TAIL_SIZE);
  if (!image) return Q7_ERR_NO_MEMORY;
  int check = AUD_CHECK_OK;
  AudFileInfo info;
  int r = AudReadCopy(file, length, image, &check, &info);
  if (r == 0 && check == AUD_CHECK_OK) {
    memcpy(buffer, image + AUD_HEADER_SIZE, length);
    if (crcOut) *crcOut = info.storedCrc;
    if (versionOut) *versionOut = info.version;
  } else if (r != Q7_ERR_OPEN) {
    AudLog("AudLoadNamedFile: file %s.aud rejected: %s.\n", file, ReadFault(r, check));
    if (r == 0 && check == AUD_CHECK_CRC) {
      *crcBad = 1;
      // Just a nonzero result: crcBad tells AudLoadNamedFile not to take it for an error code.
      r = 1;
    } else if (r == 0) {
      r = Q7_ERR_READ;
    }
  }
  MemFree(image);
  return r;
}

// A length of 0 is taken from the first header that reads; every copy is then read with it.
static int FirstHeaderLength(const char* name, uint32_t* length) {
  int r = Q7_ERR_OPEN;
  for (int c = 0; c <= 3 && r != 0; c++) {
    char file[AUD_NAME_MAX + 1];
    if (AudCopyName(name, c, file, sizeof file) == 0) r = AudPeekHeader(file, length);
  }
  if (r == 0 && (*length == 0 || *length > AUD_DATA_MAX)) r = Q7_ERR_READ;  // nothing sane to load
  return r;
}

int AudLoadNamedFile(const char* name, void* buffer, uint32_t length, uint32_t* crcOut,
                     uint32_t* versionOut) {
  if (length == 0) {
    int r = FirstHeaderLength(name, &length);
    if (r != 0) return r;
  }
  // Returned only when the single file fails its CRC or its name does not fit. Three missing
  // copies and a bad CRC in the single file give Q7_ERR_OPEN; four bad CRCs give AUD_ERR_CRC.
  int lastErr = AUD_ERR_CRC;
  for (int c = 0; c <= 3; c++) {
    char file[AUD_NAME_MAX + 1];
    if (AudCopyName(name, c, file, sizeof file) < 0) {
      lastErr = Q7_ERR_OPEN;
      continue;
    }
    int crcBad = 0;
    int r = AudLoadCopy(file, buffer, length, crcOut, versionOut, &crcBad);
    if (r == 0) return 0;
    if (c == 3 && !crcBad) return r;  // the single file's own read error
    if (!crcBad) lastErr = r;
  }
  return lastErr;
}

// Returns 1 when at least one of the three copies is missing, damaged or different, so data that
// came from the single file alone also asks for its copies. Without memory for the image it
// returns 0 and no repair starts.
int AudNamedFileNeedsRepair(const char* name, const void* data, uint32_t length) {
  uint8_t* image = (uint8_t*)MemAlloc(AUD_HEADER_SIZE + (size_t)length + AUD_TAIL_SIZE);
  if (!image) return 0;
  int repair = 0;
  for (int c = 0; c < 3; c++) {
    char file[AUD_NAME_MAX + 1];
    if (AudCopyName(name, c, file, sizeof file) < 0) {
      repair = 1;
      continue;
    }
    int check = AUD_CHECK_OK;
    AudFileInfo info;
    int r = AudReadCopy(file, length, image, &check, &info);
    const char* fault = ReadFault(r, check);
    // A copy can be whole and still hold an older state, which only this comparison shows.
    if (!fault && memcmp(image + AUD_HEADER_SIZE, data, length) != 0) fault = "holds other data";
    if (!fault) continue;
    AudLog("AudLoadNamedFile: copy %s.aud %s; rewriting it from the good copy.\n", file, fault);
    repair = 1;
  }
  MemFree(image);
  return repair;
}

static int gCopyIndex;
int AudNextCopyIndex() {
  // Cycles through 0, 1 and 2; the first call after start returns 1.
  gCopyIndex = (gCopyIndex + 1) % 3;
  return gCopyIndex;
}

void AudLog(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  SysVLog(format, ap);
  va_end(ap);
}
