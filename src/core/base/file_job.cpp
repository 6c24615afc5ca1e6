// Asynchronous file jobs on detached workers, and non-blocking descriptor transfers.
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/file.h"
#include "core/base/file_local.h"
#include "core/base/thread.h"

namespace {

// The worker publishes error, count and errno before the state.
void Finish(FileJob* job, int error, int count, int err) {
  job->error = error;
  job->count = count;
  job->savedErrno = err;
  // The release pairs with the acquire in FileJobGetState and FileJobAwait: whoever sees the new
  // state also sees the three fields written above.
  job->state.store(error ? FILEJOB_FAILED : FILEJOB_DONE, std::memory_order_release);
  // A wake on the state's address only: the owner may free the job as soon as it sees the store.
  job->state.notify_all();
}

// Translates the codes of both FileReadAll and FileWriteAll, so FILEJOB_EMISSING also stands for
// an empty file on a load and for a file that cannot be created on a save.
int MapWholeFileCode(int rc) {
  switch (rc) {
    case 0: return FILEJOB_OK;
    case -1: return FILEJOB_EARGS;
    case -2: return FILEJOB_EMISSING;
    case -3: return FILEJOB_ENOMEM;
    case -4: return FILEJOB_EWRITE;
    case -5: return FILEJOB_EREAD;
    default: return FILEJOB_EOTHER;
  }
}

void WholeFileWorker(void* arg) {
  FileJob* job = (FileJob*)arg;
  job->state.store(FILEJOB_RUNNING, std::memory_order_relaxed);
  job->write = job->mode[0] == 'w';
  // FileJobStart accepts length 0 when both hooks are given, so an empty save gets this far and
  // ends as a failed job although the start returned 0.
  if (job->write && job->length == 0) return Finish(job, FILEJOB_EARGS, 0, 0);
  errno = 0;
  int rc;
  if (job->write) {
    rc = FileWriteAll(job->path, job->buffer, job->length);
  } else {
    // Passing the job's own fields lets FileReadAll put the new buffer and its size into the job
    // when the buffer was null. No NULs are added, so the length is the file's size.
    rc = FileReadAll(job->path, &job->buffer, &job->length, job->alloc, job->free, 0);
  }
  // Kept at once, before another call can change it.
  int err = errno;
  Finish(job, MapWholeFileCode(rc), rc == 0 ? job->length : 0, rc == 0 ? 0 : err);
}

void OpenWorker(void* arg) {
  FileJob* job = (FileJob*)arg;
  job->state.store(FILEJOB_RUNNING, std::memory_order_relaxed);
  job->file = FileOpenRooted(job->path, job->mode);
  Finish(job, job->file ? FILEJOB_OK : FILEJOB_EOPEN, 0, job->file ? 0 : errno);
}

void ReadWorker(void* arg) {
  FileJob* job = (FileJob*)arg;
  job->state.store(FILEJOB_RUNNING, std::memory_order_relaxed);
  errno = 0;
  size_t got = fread(job->buffer, 1, (size_t)job->length, job->file);
  bool shortRead = got != (size_t)job->length;
  // Reaching the end of the file early also counts as a failure: asking 100 bytes of a fresh
  // 60-byte file ends as FILEJOB_EREAD with count 60.
  Finish(job, shortRead ? FILEJOB_EREAD : FILEJOB_OK, (int)got, shortRead ? errno : 0);
}

void WriteWorker(void* arg) {
  FileJob* job = (FileJob*)arg;
  job->state.store(FILEJOB_RUNNING, std::memory_order_relaxed);
  errno = 0;
  size_t put = fwrite(job->buffer, 1, (size_t)job->length, job->file);
  bool shortWrite = put != (size_t)job->length;
  // The count is what the stream accepted; some of it may stay in the stream's buffer until a
  // flush or the close.
  Finish(job, shortWrite ? FILEJOB_EWRITE : FILEJOB_OK, (int)put, shortWrite ? errno : 0);
}

int Launch(FileJob* job, void (*fn)(void*)) {
  // Set before the worker exists, so a caller who polls right after the start cannot take the
  // previous step's end for this one's.
  job->state.store(FILEJOB_RUNNING, std::memory_order_relaxed);
  job->error = 0;
  job->count = 0;
  job->savedErrno = 0;
  if (job->inPlace) {  // no worker to start and wake: the step has ended when this returns
    // The 0 returned next says only that the step ran; its outcome is in the job's state and
    // error, as with a worker.
    fn(job);
    return 0;
  }
  pthread_t thread;
  ThreadStart start = {fn, job};
  if (ThreadStartDetached(&thread, &start) != 0) {
    job->error = FILEJOB_ETHREAD;
    // No worker will ever finish this job, so the state is moved out of RUNNING here; otherwise
    // FileJobAwait would block for good.
    job->state.store(FILEJOB_FAILED, std::memory_order_release);
    job->state.notify_all();
    return 3;
  }
  return 0;
}

// Copies a path or mode that fits; a cut path would name another file.
bool CopyField(char* dest, size_t size, const char* src) {
  size_t n = strlen(src);
  // The terminator needs a place too: an 8-byte field takes 7 characters and refuses 8.
  if (n >= size) return false;
  memcpy(dest, src, n + 1);
  return true;
}

// Leaves inPlace alone, so the owner must have set it before the first start. No step may be
// running, and an open file must be closed beforehand, because the pointer is dropped here without
// fclose.
void ClearJob(FileJob* job) {
  job->state.store(FILEJOB_DONE, std::memory_order_relaxed);
  job->path[0] = '\0';
  job->mode[0] = '\0';
  job->buffer = nullptr;
  job->length = 0;
  job->alloc = nullptr;
  job->free = nullptr;
  job->write = 0;
  job->error = 0;
  job->file = nullptr;
  job->count = 0;
  job->savedErrno = 0;
}

// A path or mode too long for the record: the job ends failed with a bad argument.
int RefuseNames(FileJob* job) {
  job->path[0] = '\0';
  job->mode[0] = '\0';
  job->error = FILEJOB_EARGS;
  job->state.store(FILEJOB_FAILED, std::memory_order_release);
  return 1;
}

}  // namespace

// Arguments refused at the top leave the job as it was, while a name that is too long clears it
// and marks it failed. The buffer given must stay valid until the state has left RUNNING.
int FileJobStart(FileJob* job, const char* path, const char* mode, void* buffer, int length,
                 AllocFn alloc, FreeFn free) {
  if (!job) return 2;
  if (!path || !mode || length < 0 || (length > 0 && !buffer) || (length == 0 && (!alloc || !free)))
    return 1;
  ClearJob(job);
  if (!CopyField(job->path, sizeof job->path, path) || !CopyField(job->mode, sizeof job->mode, mode))
    return RefuseNames(job);
  // A buffer given with length 0 is dropped, because FileReadAll allocates only when it finds a
  // null pointer.
  job->buffer = length > 0 ? buffer : nullptr;
  job->length = length;
  job->alloc = alloc;
  job->free = free;
  job->write = mode[0] == 'w';
  return Launch(job, WholeFileWorker);
}

// Wait for the end of this step before reading or writing: the worker sets the job's file, and
// StartTransfer looks at it at once. The file then stays with the job until FileJobClose.
int FileJobOpen(FileJob* job, const char* path, const char* mode) {
  if (!job) return 2;
  if (!path || !mode) return 1;
  ClearJob(job);
  if (!CopyField(job->path, sizeof job->path, path) || !CopyField(job->mode, sizeof job->mode, mode))
    return RefuseNames(job);
  job->write = mode[0] == 'w' || mode[0] == 'a';
  return Launch(job, OpenWorker);
}

// One step at a time: each start overwrites the buffer, length and results that a running worker
// still uses.
static int StartTransfer(FileJob* job, const void* buffer, int length, void (*fn)(void*)) {
  if (!job || !job->file) return 2;
  if (!buffer || length <= 0) return 1;
  // The const is dropped only because reads and writes share the field; WriteWorker does not
  // change the bytes.
  job->buffer = (void*)buffer;
  job->length = length;
  return Launch(job, fn);
}

int FileJobRead(FileJob* job, void* buffer, int length) {
  return StartTransfer(job, buffer, length, ReadWorker);
}

int FileJobWrite(FileJob* job, const void* buffer, int length) {
  return StartTransfer(job, buffer, length, WriteWorker);
}

int FileJobGetState(const FileJob* job) {
  return job ? job->state.load(std::memory_order_acquire) : 2;
}
int FileJobAwait(const FileJob* job) {
  if (!job) return 2;
  for (;;) {
    int s = job->state.load(std::memory_order_acquire);
    if (s != FILEJOB_RUNNING) return s;
    // Sleeps only while the state is still RUNNING, so a job that ends just before this call is
    // not missed. The loop then loads the state again to return it.
    job->state.wait(FILEJOB_RUNNING, std::memory_order_acquire);
  }
}
// The getters read plain fields, so call them only after the state has left RUNNING. The 2 for a
// null job is not one of the FILEJOB error codes.
int FileJobGetError(const FileJob* job) { return job ? job->error : 2; }
int FileJobGetErrno(const FileJob* job) { return job ? job->savedErrno : 2; }
int FileJobGetCount(const FileJob* job) { return job ? job->count : 2; }
int FileJobGetLength(const FileJob* job) { return job ? job->length : 2; }
void* FileJobGetBuffer(const FileJob* job) { return job ? job->buffer : nullptr; }

// Not while a step is running, since the worker uses the same stream. Closing again, or closing a
// whole-file job that has no stream, does nothing and returns 0.
int FileJobClose(FileJob* job) {
  if (!job) return 2;
  if (job->file) fclose(job->file);
  job->file = nullptr;
  return 0;
}

// ---- Non-blocking descriptor transfers ------------------------------------------------------

static int FdFail(FdTransfer* t, int error) {
  t->error = error;
  t->savedErrno = errno;
  return 2;
}

int FdOpenNonBlocking(FdTransfer* t, const char* path, const char* mode) {
  if (!t || !path || !mode) return 1;
  memset(t, 0, sizeof *t);
  // The cleared record would hold 0, which is a valid descriptor, so closed has to be marked
  // explicitly before the first early return.
  t->fd = -1;
  if (!CopyField(t->path, sizeof t->path, path) || !CopyField(t->mode, sizeof t->mode, mode))
    return 1;
  t->write = mode[0] == 'w' || mode[0] == 'a';
  int flags = (t->write ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
  if (mode[0] == 'a') flags |= O_APPEND;
  char real[FILE_RESOLVED_MAX];
  if (FileResolve(path, real, sizeof real) == 0) t->fd = open(real, flags);
  if (t->fd < 0) {
    t->error = FD_EOPEN;
    t->savedErrno = errno;
    return 4;
  }
  return 0;
}

// Starts a new transfer on the open descriptor from its current position. It does not clear an
// earlier error, so FdPoll goes on returning 2 after a failure until the record is opened anew.
int FdSetTransfer(FdTransfer* t, void* buffer, int length) {
  if (!t) return 2;
  if (!buffer || length <= 0) return 1;
  t->buffer = buffer;
  t->length = length;
  t->done = 0;
  return 0;
}

int FdGetTransfer(const FdTransfer* t, void** buffer, int* length, int* done) {
  if (!t) return 2;
  if (!buffer || !length) return 1;
  *buffer = t->buffer;
  *length = t->length;
  if (done) *done = t->done;
  return 0;
}

// Makes at most one read or write per call, so the caller repeats it until the result is not 0.
// With length 100 and 60 bytes moved, done is 60 and the result 0; the next call starts at byte 60
// and asks for 40.
int FdPoll(FdTransfer* t) {
  if (!t || t->fd < 0 || t->error) return 2;
  if (!t->buffer || t->done >= t->length) return 1;
  // An fd_set has room only for descriptors below FD_SETSIZE; FD_SET on a larger one would write
  // outside it.
  if (t->fd >= FD_SETSIZE) return FdFail(t, FD_ESELECT);
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  FD_SET(t->fd, &rd);
  FD_SET(t->fd, &wr);
  FD_SET(t->fd, &ex);
  // A zero timeout makes select report readiness without waiting.
  struct timeval zero = {0, 0};
  if (select(t->fd + 1, &rd, &wr, &ex, &zero) < 0) return FdFail(t, FD_ESELECT);
  if (!FD_ISSET(t->fd, t->write ? &wr : &rd)) return 0;
  char* at = (char*)t->buffer + t->done;
  size_t left = (size_t)(t->length - t->done);
  ssize_t n = t->write ? write(t->fd, at, left) : read(t->fd, at, left);
  if (n < 0) return FdFail(t, t->write ? FD_EWRITE : FD_EREAD);
  // A read of 0 bytes is the end of the file, and here it came before length was reached.
  if (n == 0 && !t->write) return FdFail(t, FD_EEOF);
  t->done += (int)n;
  return t->done >= t->length ? 1 : 0;
}

int FdClose(FdTransfer* t) {
  if (!t) return 2;
  if (t->fd < 0) return 0;
  int rc = close(t->fd);
  // Marked closed whatever close returned: the number may soon belong to another file, so it must
  // not be closed a second time.
  t->fd = -1;
  if (rc != 0) {
    t->error = FD_ECLOSE;
    t->savedErrno = errno;
    return 8;
  }
  return 0;
}
