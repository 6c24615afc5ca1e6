// The transfer's jobs: the reachability probe and the manifest transfer, with the manifest's
// lines, the file checks and the gzip step they use.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/crypt.h"
#include "core/root.h"
#include "online/client/net_xfer_local.h"

namespace {

enum { kRealMax = NET_XFER_PATH_MAX + 512, kShaHexLen = 2 * NET_XFER_SHA1, kFields = 6,
       kDecBase = 10, kFileMode = 0644, kFolderMode = 0750,
       kManifestMax = 64 * 1024 * 1024 };  // an unpacked manifest past this is refused

bool Real(const char* path, char* out) { return SysRootPath(path, out, kRealMax) >= 0; }

void RemoveFile(const char* path) {
  char real[kRealMax];
  if (Real(path, real)) unlink(real);
}

// The regular file's length (not through a link); -1 when there is none.
int64_t FileLength(const char* path) {
  char real[kRealMax];
  struct stat st;
  if (!Real(path, real) || lstat(real, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

bool SyncPath(const char* real, int flags) {
  int fd = open(real, flags | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Syncs the checked file, renames it over the target in one step and syncs the folder: a crash
// leaves the old target or the new one, never neither.
bool Install(const char* temp, const char* target) {
  char from[kRealMax], to[kRealMax];
  if (!Real(temp, from) || !Real(target, to) || !SyncPath(from, O_RDONLY)) return false;
  if (rename(from, to) != 0) return false;
  char* slash = strrchr(to, '/');
  if (slash && slash != to) {
    *slash = 0;
    SyncPath(to, O_RDONLY | O_DIRECTORY);
  }
  return true;
}

// A field of at most max - 1 characters (longer ones are cut) up to the next comma.
const char* Field(const char* p, char* out, int max) {
  const char* end = strchr(p, ',');
  size_t n = end ? size_t(end - p) : strlen(p);
  size_t keep = n < size_t(max - 1) ? n : size_t(max - 1);
  memcpy(out, p, keep);
  out[keep] = 0;
  return end ? end + 1 : nullptr;
}

bool PlainName(const char* s) {
  if (!*s || strcmp(s, ".") == 0 || strcmp(s, "..") == 0) return false;
  for (; *s; s++)
    if (*s == '/' || *s == '\\' || (unsigned char)*s < ' ' || *s == 0x7f) return false;
  return true;
}

bool UnderFolder(const char* path, const char* folder) {
  size_t n = strlen(folder);
  return strncmp(path, folder, n) == 0 && (path[n] == 0 || path[n] == '/');
}

bool ParseSize(const char* s, int* out) {
  long long v = 0;
  if (!*s) return false;
  for (; *s; s++) {
    if (*s < '0' || *s > '9') return false;
    v = v * kDecBase + (*s - '0');
    if (v > INT_MAX) return false;
  }
  *out = int(v);
  return true;
}

// Fetches F/manifest.sha: the digest, or false.
bool GetManifestDigest(const char* folder, uint8_t digest[NET_XFER_SHA1]) {
  char path[NET_XFER_PATH_MAX];
  snprintf(path, sizeof path, "%s/manifest.sha", folder);
  for (int attempt = 0; attempt < NET_XFER_MANIFEST_TRIES; attempt++) {
    if (attempt) NetXferSleep(NET_XFER_RETRY_MS);
    char text[NET_XFER_SHA_TEXT_BUFFER] = {};
    int rc = NetXferGet(path, 0, nullptr, text, sizeof text);
    if (rc == NET_GET_NOT_FOUND) return false;
    if (rc != NET_GET_OK) continue;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
    if (strspn(p, "0123456789abcdefABCDEF") == size_t(kShaHexLen) &&
        CryptHexToBytes(p, kShaHexLen, digest, NET_XFER_SHA1, 0) == 0)
      return true;
  }
  return false;
}

// Brings the local manifest up to the server's digest. Unpacked beside it first, so that the old
// manifest stays until the new one is proven.
bool RefreshManifest(const char* folder, const char* local, const uint8_t digest[NET_XFER_SHA1]) {
  char manifest[NET_XFER_PATH_MAX], gz[NET_XFER_PATH_MAX], fresh[NET_XFER_PATH_MAX],
      path[NET_XFER_PATH_MAX];
  snprintf(manifest, sizeof manifest, "%s/manifest", local);
  if (NetFileCheck(manifest, 0, digest) == 0) return true;
  snprintf(gz, sizeof gz, "%s/manifest.gz", local);
  snprintf(fresh, sizeof fresh, "%s/manifest.new", local);
  snprintf(path, sizeof path, "%s/manifest.gz", folder);
  for (int attempt = 0; attempt < NET_XFER_MANIFEST_TRIES; attempt++) {
    RemoveFile(gz);
    RemoveFile(fresh);
    int rc = NetXferGet(path, 0, gz, nullptr, 0);
    if (rc == NET_GET_NOT_FOUND) break;
    if (rc != NET_GET_OK) {
      NetXferSleep(NET_XFER_RETRY_MS);
      continue;
    }
    if (NetGunzipFile(gz, fresh) != NET_GZ_OK) {
      NetXferCount(NET_XSTAT_GUNZIP_FAILS, NET_XSTAT_GUNZIP_FAIL_TIME);
      continue;
    }
    if (NetFileCheck(fresh, 0, digest) != 0) {
      NetXferCount(NET_XSTAT_MANIFEST_MISMATCH, NET_XSTAT_MANIFEST_MISMATCH_TIME);
      continue;
    }
    RemoveFile(gz);
    if (Install(fresh, manifest)) return true;
    NetXferCount(NET_XSTAT_RENAME_FAILS, NET_XSTAT_RENAME_FAIL_TIME);
    break;
  }
  RemoveFile(gz);
  RemoveFile(fresh);
  return false;
}

// One listed file: fetched into its temporary (resumed when partial), checked, installed.
void FetchLine(const NetManifestLine* line, const char* local, const char* target) {
  if (NetFileCheck(target, line->size, line->digest) == 0) return;
  char temp[NET_XFER_PATH_MAX], path[NET_XFER_PATH_MAX];
  if (snprintf(temp, sizeof temp, "%s/%s.%s", local, line->name, line->digestText) >=
          int(sizeof temp) ||
      snprintf(path, sizeof path, "%s/%s", line->serverFolder, line->name) >= int(sizeof path)) {
    NetXferCount(NET_XSTAT_LINES_REFUSED, -1);
    return;
  }
  bool passed = false;
  for (int attempt = 0; attempt < NET_XFER_FILE_TRIES && !passed; attempt++) {
    NetXferWaitAvailable();
    int64_t have = FileLength(temp);
    int from = 0;
    if (have >= 0 && have < line->size) from = int(have);
    else RemoveFile(temp);
    int rc = NetXferGet(path, from, temp, nullptr, 0);
    if (rc == NET_GET_NOT_FOUND) break;
    if (rc == NET_GET_RANGE) RemoveFile(temp);  // the server's file is shorter: start again
    if (rc != NET_GET_OK) {
      NetXferSleep(NET_XFER_RETRY_MS);
      continue;
    }
    if (NetFileCheck(temp, line->size, line->digest) == 0) {
      passed = true;
    } else {
      RemoveFile(temp);
      NetXferCount(NET_XSTAT_CHECK_FAILS, NET_XSTAT_CHECK_FAIL_TIME);
    }
  }
  if (!passed) return;
  char folder[NET_XFER_PATH_MAX];
  snprintf(folder, sizeof folder, "%s", target);
  *strrchr(folder, '/') = 0;
  if (NetXferMakeFolder(folder) != 0 || !Install(temp, target)) {
    NetXferCount(NET_XSTAT_RENAME_FAILS, NET_XSTAT_RENAME_FAIL_TIME);
    RemoveFile(temp);
  }
}

int Probe() {
  char text[NET_XFER_PROBE_BUFFER];
  return NetXferGet(NET_XFER_PROBE_PATH, 0, nullptr, text, sizeof text) == NET_GET_OK ? 0 : -1;
}

int RunManifest(const NetXferJob* job) {
  const NetXferState* x = NetXferStateGet();
  char local[NET_XFER_PATH_MAX];
  if (!NetCleanPath(job->folder) ||
      snprintf(local, sizeof local, "%s%s", x->downloads, job->folder) >= int(sizeof local) ||
      NetXferMakeFolder(local) != 0)
    return NET_MANIFEST_BAD_JOB;
  uint8_t digest[NET_XFER_SHA1];
  if (!GetManifestDigest(job->folder, digest) || !RefreshManifest(job->folder, local, digest))
    return NET_MANIFEST_NOT_OBTAINED;
  char manifest[NET_XFER_PATH_MAX], real[kRealMax];
  snprintf(manifest, sizeof manifest, "%s/manifest", local);
  FILE* f = Real(manifest, real) ? fopen(real, "rb") : nullptr;
  if (!f) return NET_MANIFEST_UNREADABLE;
  int ad = NetIsAdFolder(job->folder);
  char text[NET_XFER_LINE_MAX + 2];
  while (fgets(text, sizeof text, f)) {
    size_t n = strlen(text);
    if (n == sizeof text - 1 && text[n - 1] != '\n') {
      // Longer than a line may be: skipped whole.
      int c;
      while ((c = fgetc(f)) != EOF && c != '\n') {
      }
      NetXferCount(NET_XSTAT_LINES_REFUSED, -1);
      continue;
    }
    NetManifestLine line;
    char target[NET_XFER_PATH_MAX];
    int rc = NetManifestParseLine(text, local, ad, &line, target, sizeof target);
    if (rc == NET_LINE_FIELDS && strspn(text, " \t\r\n") == strlen(text)) continue;  // blank
    if (rc != NET_LINE_OK) {
      NetXferCount(NET_XSTAT_LINES_REFUSED, -1);
      continue;
    }
    FetchLine(&line, local, target);
  }
  fclose(f);
  return NET_MANIFEST_DONE;
}

}  // namespace

int NetCleanPath(const char* path) {
  if (!path || path[0] != '/') return 0;
  for (const char* p = path; *p; p++)
    if ((unsigned char)*p <= ' ' || *p == 0x7f || *p == '\\' || *p == '?' || *p == '#' ||
        *p == '%')
      return 0;
  const char* p = path;
  while (*p == '/') {
    const char* start = p + 1;
    const char* end = strchr(start, '/');
    size_t n = end ? size_t(end - start) : strlen(start);
    if (n == 0) return 0;  // "//" or a trailing "/"
    if ((n == 1 && start[0] == '.') || (n == 2 && start[0] == '.' && start[1] == '.')) return 0;
    if (!end) break;
    p = end;
  }
  return 1;
}

int NetIsAdFolder(const char* folder) {
  return folder && UnderFolder(folder, NET_XFER_AD_SERVER_FOLDER) &&
         folder[strlen(NET_XFER_AD_SERVER_FOLDER)] == '/';
}

int NetManifestParseLine(const char* text, const char* jobFolder, int adJob, NetManifestLine* out,
                         char* target, int targetSize) {
  if (!text || !jobFolder || !out || !target || targetSize <= 0) return NET_LINE_FIELDS;
  memset(out, 0, sizeof *out);
  target[0] = 0;
  char line[NET_XFER_LINE_MAX + 1];
  snprintf(line, sizeof line, "%s", text);
  size_t n = strlen(line);
  if (n && line[n - 1] == '\n') line[--n] = 0;
  if (n && line[n - 1] == '\r') line[--n] = 0;
  char size[NET_XFER_FOLDER_MAX], unused[NET_XFER_FOLDER_MAX];
  const char* p = line;
  char* fields[kFields] = {out->name, out->serverFolder, out->localFolder, size, unused,
                           out->digestText};
  const int widths[kFields] = {NET_XFER_FOLDER_MAX, NET_XFER_FOLDER_MAX, NET_XFER_FOLDER_MAX,
                               NET_XFER_FOLDER_MAX, NET_XFER_FOLDER_MAX, NET_XFER_DIGEST_TEXT};
  for (int i = 0; i < kFields; i++) {
    if (!p) return NET_LINE_FIELDS;
    p = Field(p, fields[i], widths[i]);
  }
  if (p || !ParseSize(size, &out->size)) return NET_LINE_FIELDS;
  if (strlen(out->digestText) != size_t(kShaHexLen) ||
      strspn(out->digestText, "0123456789abcdefABCDEF") != size_t(kShaHexLen) ||
      CryptHexToBytes(out->digestText, kShaHexLen, out->digest, NET_XFER_SHA1, 0) != 0)
    return NET_LINE_DIGEST;
  if (!PlainName(out->name)) return NET_LINE_NAME;
  if (!NetCleanPath(out->serverFolder)) return NET_LINE_SERVER;
  const char* folder = out->localFolder[0] ? out->localFolder : jobFolder;
  if (!NetCleanPath(folder)) return NET_LINE_LOCAL;
  if (!UnderFolder(folder, jobFolder) && !(adJob && strcmp(folder, NET_XFER_AD_LOCAL_FOLDER) == 0))
    return NET_LINE_LOCAL;
  if (snprintf(target, size_t(targetSize), "%s/%s", folder, out->name) >= targetSize) {
    target[0] = 0;
    return NET_LINE_LOCAL;
  }
  return NET_LINE_OK;
}

int NetXferMakeFolder(const char* path) {
  char real[kRealMax];
  if (!path || !Real(path, real)) return -1;
  size_t rootLen = strlen(SysRootDir());
  // Components from the root on; the root itself is the caller's.
  for (char* p = real + rootLen + 1;; p++) {
    if (*p != '/' && *p != 0) continue;
    char keep = *p;
    *p = 0;
    struct stat st;
    if (lstat(real, &st) != 0) {
      if (errno != ENOENT || (mkdir(real, kFolderMode) != 0 && errno != EEXIST)) return -1;
      if (lstat(real, &st) != 0) return -1;
    }
    if (!S_ISDIR(st.st_mode)) return -1;  // a link or a file in the way
    *p = keep;
    if (!keep) break;
  }
  return 0;
}

int NetFileCheck(const char* path, int size, const uint8_t* digest) {
  if (!path || !digest) return -1;
  int64_t length = FileLength(path);
  if (length < 0) return -2;
  if (size > 0 && length != size) return -2;
  uint8_t have[NET_XFER_SHA1];
  int haveLen = sizeof have;
  if (CryptDigestFile(CRYPT_DIGEST_SHA1, path, have, &haveLen) != 0 || haveLen != NET_XFER_SHA1)
    return -2;
  return memcmp(have, digest, NET_XFER_SHA1) == 0 ? 0 : -3;
}

int NetGunzipFile(const char* source, const char* target) {
  char from[kRealMax], to[kRealMax];
  if (!source || !target || !Real(source, from) || !Real(target, to)) return NET_GZ_NO_SOURCE;
  gzFile in = gzopen(from, "rb");
  if (!in) return NET_GZ_NO_SOURCE;
  int fd = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    gzclose(in);
    return NET_GZ_NO_TARGET;
  }
  char chunk[NET_XFER_GZIP_CHUNK];
  int rc = NET_GZ_OK;
  int64_t total = 0;
  for (;;) {
    int n = gzread(in, chunk, sizeof chunk);
    if (n < 0 || (total += n) > kManifestMax) {
      rc = NET_GZ_READ;
      break;
    }
    if (n == 0) {
      int err = Z_OK;
      gzerror(in, &err);
      if (err != Z_OK && err != Z_STREAM_END) rc = NET_GZ_READ;  // a cut stream
      break;
    }
    if (write(fd, chunk, size_t(n)) != n) {
      rc = NET_GZ_WRITE;
      break;
    }
  }
  gzclose(in);
  if (close(fd) != 0 && rc == NET_GZ_OK) rc = NET_GZ_WRITE;
  return rc;
}

int NetGzipFile(const char* source, const char* target) {
  char from[kRealMax], to[kRealMax];
  if (!source || !target || !Real(source, from) || !Real(target, to)) return NET_GZ_NO_SOURCE;
  FILE* in = fopen(from, "rb");
  if (!in) return NET_GZ_NO_SOURCE;
  gzFile out = gzopen(to, "wb");
  if (!out) {
    fclose(in);
    return NET_GZ_NO_TARGET;
  }
  char chunk[NET_XFER_GZIP_CHUNK];
  int rc = NET_GZ_OK;
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) {
    if (gzwrite(out, chunk, unsigned(n)) != int(n)) {
      rc = NET_GZ_WRITE;
      break;
    }
  }
  if (ferror(in)) rc = NET_GZ_READ;
  fclose(in);
  if (gzclose(out) != Z_OK && rc == NET_GZ_OK) rc = NET_GZ_WRITE;
  return rc;
}

int NetManifestTransfer(const NetXferJob* job) {
  if (!job) return NET_MANIFEST_BAD_JOB;
  int rc = job->kind == NET_XFER_PROBE ? Probe() : RunManifest(job);
  NetXferEndJob();
  return rc;
}
