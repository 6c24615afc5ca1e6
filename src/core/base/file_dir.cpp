// Directories and walks. Walks and deletes read each entry's own status (never following a
// symbolic link) and open subdirectories relative to their parent with O_NOFOLLOW, so a link can
// neither pull a walk outside its tree nor make a delete remove what the link points at.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/base/file.h"
#include "core/base/file_local.h"

namespace {

void DefaultSkip(const char* path, int reason, int savedErrno, void*) {
  // Indexed by the DIR_SKIP codes, so a new code needs a text at its place here and a wider range
  // test below.
  static const char* const kWhy[] = {"", "no status", "cannot open", "path too long",
                                     "cannot remove"};
  const char* why = (reason >= 1 && reason <= 4) ? kWhy[reason] : "skipped";
  fprintf(stderr, "dir: skipped %s: %s (%s)\n", path, why, strerror(savedErrno));
}

std::atomic<DirSkipFn> g_skipFn{DefaultSkip};
std::atomic<void*> g_skipUser{nullptr};

// Runs the reporter on the thread that is walking, in the middle of the walk.
void ReportSkip(const char* path, int reason, int err) {
  g_skipFn.load()(path, reason, err, g_skipUser.load());
}

// What a walk is asked to do with each entry.
struct Walk {
  int recursive;
  // Called for every entry that is not passed over; a negative result stops the walk.
  int (*visit)(Walk* w, const char* path, const struct stat* st);
  // Null for the size and count walks, whose visitors do not call it.
  DirWalkFn fn;
  void* user;
  // Null switches the exclusion off.
  const char* names;  // excluded directory names
  int count;
  // Distance in bytes from one name to the next.
  int width;
  // Filled by VisitSize; the other visitors leave it alone.
  long total;
  // Read in two ways: VisitUser reports directories in addition to files when it is set, while
  // VisitCount counts directories instead of files.
  int dirsWanted;
};

// Exact, case-sensitive match on the entry's name alone, so an excluded name applies at every
// depth. With width 16, name 2 starts at byte 32.
bool Excluded(const Walk* w, const char* name) {
  for (int i = 0; i < w->count; i++)
    if (strcmp(name, w->names + (size_t)i * (size_t)w->width) == 0) return true;
  return false;
}

DIR* OpenChild(DIR* parent, const char* name) {
  // The entry may have been replaced since its status was read. These flags make the open fail if
  // it is now a link or no longer a directory.
  int fd = openat(dirfd(parent), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* d = fdopendir(fd);
  // After success the descriptor belongs to the DIR and closedir closes it; only on failure is it
  // still ours to close.
  if (!d) close(fd);
  return d;
}

// The entry's joined path and status; false (reported) when it must be skipped.
bool EntryStatus(DIR* d, const char* dirPath, const char* name, char* path, struct stat* st) {
  int n = snprintf(path, 256, "%s/%s", dirPath, name);
  // 255 characters and the NUL just fit. The directory's path is reported because the joined one
  // has been cut.
  if (n < 0 || n >= 256) {
    ReportSkip(dirPath, DIR_SKIP_LENGTH, ENAMETOOLONG);
    return false;
  }
  // The lookup goes by name relative to the open directory. The joined path serves only for
  // reports and callbacks, as it is in the caller's unresolved form.
  if (fstatat(dirfd(d), name, st, AT_SYMLINK_NOFOLLOW) != 0) {
    ReportSkip(path, DIR_SKIP_STAT, errno);
    return false;
  }
  return true;
}

// Must be tested before an entry is used: entering "." or ".." would walk the same directory again
// or climb out of the tree.
bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int WalkDir(Walk* w, DIR* d, const char* dirPath);

// Enters a subdirectory; its count, a negative stop, or 0 when it cannot be opened.
int WalkChild(Walk* w, DIR* d, const char* name, const char* path) {
  DIR* child = OpenChild(d, name);
  if (!child) {
    ReportSkip(path, DIR_SKIP_OPEN, errno);
    return 0;
  }
  int rc = WalkDir(w, child, path);
  closedir(child);
  return rc;
}

// A directory's contents are visited before the directory itself: for top/a/f the calls are
// top/a/f, then top/a. The result is the sum of the visitors' results; a negative one passes up
// unchanged through every level, and each level's DIR is still closed by whoever opened it.
int WalkDir(Walk* w, DIR* d, const char* dirPath) {
  int count = 0;
  struct dirent* e;
  while ((e = readdir(d)) != nullptr) {
    if (IsDots(e->d_name)) continue;
    char path[256];
    struct stat st;
    if (!EntryStatus(d, dirPath, e->d_name, path, &st)) continue;
    if (S_ISDIR(st.st_mode)) {
      // Leaves the entry before both the descent and the visit, so neither the directory nor its
      // contents are reported.
      if (w->names && Excluded(w, e->d_name)) continue;
      if (w->recursive) {
        int sub = WalkChild(w, d, e->d_name, path);
        if (sub < 0) return sub;
        count += sub;
      }
    }
    int rc = w->visit(w, path, &st);
    if (rc < 0) return rc;
    count += rc;
  }
  return count;
}

int WalkTop(Walk* w, const char* path) {
  char real[FILE_RESOLVED_MAX];
  if (!path || FileResolve(path, real, sizeof real) < 0) return 0;
  // The resolved name is opened, but the caller's form goes down into WalkDir and from there to
  // the callbacks.
  DIR* d = opendir(real);
  if (!d) return 0;
  int rc = WalkDir(w, d, path);
  closedir(d);
  return rc;
}

// DirWalk's visitor: files always, directories with the include flag; counts the calls.
int VisitUser(Walk* w, const char* path, const struct stat* st) {
  if (S_ISDIR(st->st_mode) && !w->dirsWanted) return 0;
  int rc = w->fn(path, w->user);
  // Positive results are levelled to 1, so the sum is the number of calls whatever the callback
  // returns.
  return rc < 0 ? rc : 1;
}

int VisitSize(Walk* w, const char*, const struct stat* st) {
  // A link's status is its own and not its target's, so a linked file adds nothing. The sum goes
  // into total because WalkDir's count is only an int.
  if (S_ISREG(st->st_mode)) w->total += st->st_size;
  return 0;
}

int VisitCount(Walk* w, const char*, const struct stat* st) {
  // Without dirsWanted everything that is not a directory counts, links included.
  return (S_ISDIR(st->st_mode) != 0) == (w->dirsWanted != 0) ? 1 : 0;
}

int RemoveContents(DIR* d, const char* dirPath);

// A directory must be emptied before it can be removed. If something inside could not be deleted,
// removing the directory fails and is reported as well, and so on up to the top.
void RemoveEntry(DIR* d, const char* name, const char* path, const struct stat* st) {
  int flags = 0;
  if (S_ISDIR(st->st_mode)) {
    DIR* child = OpenChild(d, name);
    if (!child) {
      ReportSkip(path, DIR_SKIP_OPEN, errno);
      return;
    }
    RemoveContents(child, path);
    closedir(child);
    // unlinkat removes a directory only with this flag, and without it only other entries.
    flags = AT_REMOVEDIR;
  }
  if (unlinkat(dirfd(d), name, flags) != 0) ReportSkip(path, DIR_SKIP_REMOVE, errno);
}

// Carries on after a failed entry. Its result is always 0; what was left behind shows in the
// reports and in the final rmdir.
int RemoveContents(DIR* d, const char* dirPath) {
  struct dirent* e;
  while ((e = readdir(d)) != nullptr) {
    if (IsDots(e->d_name)) continue;
    char path[256];
    struct stat st;
    if (EntryStatus(d, dirPath, e->d_name, path, &st)) RemoveEntry(d, e->d_name, path, &st);
  }
  return 0;
}

}  // namespace

void DirSetSkipReporter(DirSkipFn fn, void* user) {
  // Stored before the function, so a thread that already loads the new function also finds its
  // user pointer.
  g_skipUser.store(user);
  g_skipFn.store(fn ? fn : DefaultSkip);
}

int DirOpen(DirHandle* handle, const char* path) {
  if (!handle) return -1;
  // Reset before any check, so that DirReadName and DirClose can tell after a failed open that
  // nothing is open. Close an open handle before using it again, because its pointer is
  // overwritten here.
  handle->dir = nullptr;
  handle->entry = nullptr;
  handle->name[0] = '\0';
  if (!path || !path[0]) return -3;
  char real[FILE_RESOLVED_MAX];
  if (FileResolve(path, real, sizeof real) < 0) return -2;
  handle->dir = opendir(real);
  return handle->dir ? 0 : -2;
}

// The name is kept in the handle and lasts until the next call. Null stands for the end as well as
// for a read error.
const char* DirReadName(DirHandle* handle) {
  if (!handle || !handle->dir) return nullptr;
  handle->entry = readdir(handle->dir);
  if (!handle->entry) return nullptr;
  snprintf(handle->name, sizeof handle->name, "%s", handle->entry->d_name);
  return handle->name;
}

int DirClose(DirHandle* handle) {
  if (!handle) return -1;
  if (!handle->dir) return -1;
  int rc = closedir(handle->dir);
  handle->dir = nullptr;
  handle->entry = nullptr;
  return rc;
}

int DirExists(const char* path) {
  char real[FILE_RESOLVED_MAX];
  if (!path || FileResolve(path, real, sizeof real) < 0) return 0;
  DIR* d = opendir(real);
  if (!d) return 0;
  closedir(d);
  return 1;
}

static int MakeOne(const char* path) {
  char real[FILE_RESOLVED_MAX];
  if (FileResolve(path, real, sizeof real) < 0) return -1;
  if (mkdir(real, 0750) == 0) return 0;
  // A directory that already exists counts as made; a plain file of that name does not.
  return DirExists(path) ? 0 : -1;
}

// Length of the part no prefix is made for: "/" or a drive prefix "X:/".
static size_t RootPartLength(const char* path, size_t len) {
  if (path[0] == '/') return 1;
  if (len > 3 && path[1] == ':' && path[2] == '/') return 3;
  return 0;
}

int DirMakePath(const char* path, int parents) {
  if (!path || !path[0]) return -1;
  if (!parents) return MakeOne(path);
  size_t len = strlen(path);
  if (len > 511) return -1;
  char prefix[512];
  for (size_t i = RootPartLength(path, len); i < len; i++) {
    // Makes a prefix at each slash that ends a name. For "/a//b/c" these are "/a" and "/a//b", and
    // the full path follows after the loop. Prefixes already made stay when a later one fails.
    if (path[i] != '/' || i == 0 || path[i - 1] == '/') continue;
    memcpy(prefix, path, i);
    prefix[i] = '\0';
    if (MakeOne(prefix) < 0) return -2;
  }
  return MakeOne(path) < 0 ? -2 : 0;
}

int DirRemoveTree(const char* path) {
  char real[FILE_RESOLVED_MAX];
  struct stat st;
  if (!path || FileResolve(path, real, sizeof real) < 0) return -1;
  // The top must be a directory itself: a link to one is not emptied.
  if (lstat(real, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  DIR* d = opendir(real);
  if (!d) return -1;
  RemoveContents(d, path);
  closedir(d);
  return rmdir(real) == 0 ? 0 : -1;
}

long DirTotalSize(const char* path, int recursive) {
  // The values follow the order of Walk's fields, so a field added or moved there must be matched
  // in each of these initialisers.
  Walk w = {recursive, VisitSize, nullptr, nullptr, nullptr, 0, 0, 0, 0};
  WalkTop(&w, path);
  return w.total;
}

int DirWalk(const char* path, int recursive, int includeDirs, DirWalkFn fn, void* user) {
  if (!fn) return 0;
  Walk w = {recursive, VisitUser, fn, user, nullptr, 0, 0, 0, includeDirs};
  return WalkTop(&w, path);
}

int DirWalkExcluding(const char* path, int recursive, int includeDirs, DirWalkFn fn, void* user,
                     const char* names, int count, int width) {
  if (!fn) return 0;
  // An unusable table means no exclusions; the walk itself still runs.
  if (!names || count < 0 || width < 1) count = 0;
  Walk w = {recursive, VisitUser, fn, user, count ? names : nullptr, count, width, 0, includeDirs};
  return WalkTop(&w, path);
}

int DirCountFiles(const char* path, int recursive) {
  Walk w = {recursive, VisitCount, nullptr, nullptr, nullptr, 0, 0, 0, 0};
  return WalkTop(&w, path);
}

int DirCountSubdirs(const char* path, int recursive) {
  Walk w = {recursive, VisitCount, nullptr, nullptr, nullptr, 0, 0, 0, 1};
  return WalkTop(&w, path);
}
