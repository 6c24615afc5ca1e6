// Background file jobs over the compressed stream layer.
#include "core/cryptjob.h"

#include <cstring>

#include "core/base/thread.h"
#include "core/crypt.h"

namespace {
enum Op { kOpen, kRead, kWrite };

struct JobStart {
  CryptJob* job;
  Op op;
};

void Finish(CryptJob* job, int rc) {
  job->error = rc;
  job->result.store(rc == 0 || rc == 5 ? 0 : rc);
  job->state.store(rc == 0 || rc == 5 ? CRYPT_JOB_DONE : CRYPT_JOB_FAILED);
}

void RunOpen(CryptJob* job) {
  int rc = CryptStreamOpen(&job->stream, job->mode, job->kind, job->path, job->key, job->keyLen,
                           job->iv, job->ivLen);
  // Finished or failed, the copies of the material are not needed any more.
  CryptJobWipe(job);
  Finish(job, rc);
}

void RunTransfer(CryptJob* job, Op op) {
  int n = job->count;
  int rc = op == kRead ? CryptStreamRead(&job->stream, job->buffer, &n)
                       : CryptStreamWrite(&job->stream, job->buffer, &n);
  job->done = n;
  if (rc == 5) job->atEnd = 1;
  Finish(job, rc);
}

void Body(void* arg) {
  JobStart* s = (JobStart*)arg;
  CryptJob* job = s->job;
  Op op = s->op;
  delete s;
  if (op == kOpen) RunOpen(job);
  else RunTransfer(job, op);
}

int Start(CryptJob* job, Op op) {
  JobStart* s = new (std::nothrow) JobStart{job, op};
  if (!s) return 3;
  job->state.store(CRYPT_JOB_RUNNING);
  ThreadStart start = {Body, s};
  pthread_t t;
  if (ThreadStartDetached(&t, &start) != 0) {
    delete s;
    job->state.store(CRYPT_JOB_FAILED);
    return 3;
  }
  return 0;
}

uint8_t* CopyOf(CryptJob* job, const uint8_t* src, int len) {
  uint8_t* p = (uint8_t*)AllocHooksAlloc(&job->hooks, (size_t)(len > 0 ? len : 1));
  if (p && len > 0) memcpy(p, src, (size_t)len);
  return p;
}
}  // namespace

void CryptJobSetAllocator(CryptJob* job, AllocFn alloc, FreeFn free) {
  if (!job) return;
  job->hooks.alloc = alloc;
  job->hooks.free = free;
}

int CryptJobOpen(CryptJob* job, const char* path, int mode, unsigned kind, const uint8_t* key,
                 int keyLen, const uint8_t* iv, int ivLen) {
  if (!job) return 1;
  if (!path || !key || !iv || keyLen < 0 || ivLen < 0 || strlen(path) >= CRYPT_JOB_PATH) return 2;
  AllocHooks hooks = job->hooks;
  memset(job->path, 0, sizeof job->path);
  strcpy(job->path, path);
  job->mode = mode;
  job->kind = kind;
  // The lengths go first: a wipe after a failed copy must overwrite the copy that was made.
  job->keyLen = keyLen;
  job->ivLen = ivLen;
  job->key = CopyOf(job, key, keyLen);
  job->iv = CopyOf(job, iv, ivLen);
  job->hooks = hooks;
  if (!job->key || !job->iv) {
    CryptJobWipe(job);
    return 5;
  }
  job->buffer = nullptr;
  job->count = job->done = job->atEnd = job->error = 0;
  job->result.store(0);
  memset(&job->stream, 0, sizeof job->stream);
  job->stream.closed = 1;
  int rc = Start(job, kOpen);
  if (rc != 0) CryptJobWipe(job);
  return rc;
}

static int StartTransfer(CryptJob* job, void* buffer, int count, Op op) {
  if (!job) return 1;
  if (!buffer || count < 0 || job->state.load() == CRYPT_JOB_RUNNING) return 2;
  job->buffer = buffer;
  job->count = count;
  job->done = 0;
  return Start(job, op);
}

int CryptJobRead(CryptJob* job, void* buffer, int count) {
  return StartTransfer(job, buffer, count, kRead);
}

int CryptJobWrite(CryptJob* job, const void* data, int count) {
  return StartTransfer(job, (void*)data, count, kWrite);
}

void CryptJobWipe(CryptJob* job) {
  if (!job) return;
  if (job->key) {
    CryptRandomBytes(job->key, job->keyLen);
    AllocHooksFree(&job->hooks, job->key);
  }
  if (job->iv) {
    CryptRandomBytes(job->iv, job->ivLen);
    AllocHooksFree(&job->hooks, job->iv);
  }
  job->key = job->iv = nullptr;
  job->keyLen = job->ivLen = 0;
}

int CryptJobFinish(CryptJob* job) {
  if (!job) return 1;
  CryptJobWipe(job);
  int rc = CryptStreamClose(&job->stream);
  if (rc != 0) {
    job->state.store(CRYPT_JOB_FAILED);
    job->error = rc;
    job->result.store(9);
    return 9;
  }
  job->state.store(CRYPT_JOB_DONE);
  job->error = 0;
  job->result.store(0);
  return 0;
}

int CryptJobGetState(const CryptJob* job) { return job ? job->state.load() : 2; }
int CryptJobGetResult(const CryptJob* job) { return job ? job->result.load() : 2; }
int CryptJobGetError(const CryptJob* job) { return job ? job->error : 2; }
int CryptJobGetCount(const CryptJob* job) { return job ? job->done : 2; }
int CryptJobAtEnd(const CryptJob* job) { return job ? job->atEnd : 0; }
