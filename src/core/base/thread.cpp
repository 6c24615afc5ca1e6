/*
 * Thin wrappers over POSIX threads and mutexes that return small result codes, plus a sleep and a
 * flushed print. ThreadStartDetached hands a heap copy of the start record to ThreadBody, so the
 * caller's record may go out of scope at once.
 */
#include "core/base/thread.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Runs the body, then releases the copy of the start record that the starter handed over.
void* ThreadBody(void* p) {
  ThreadStart* start = static_cast<ThreadStart*>(p);
  start->fn(start->arg);
  free(start);
  return nullptr;
}

}  // namespace

int ThreadStartDetached(pthread_t* thread, const ThreadStart* start) {
  if (!thread || !start || !start->fn) return -1;
  ThreadStart* copy = static_cast<ThreadStart*>(malloc(sizeof(ThreadStart)));
  if (!copy) return -2;
  *copy = *start;
  *thread = 0;
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    rc = pthread_create(thread, &attr, ThreadBody, copy);
    pthread_attr_destroy(&attr);
  }
  // Ownership of the copy passes to the new thread only on success; after a failure no ThreadBody
  // runs to free it.
  if (rc != 0) free(copy);
  return rc;
}

int SleepMs(int ms) {
  return usleep(static_cast<useconds_t>(ms) * 1000);
}

int ConsolePrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vprintf(format, ap);
  va_end(ap);
  // Flushed so that text without a newline shows at once; the result is that of fflush, not the
  // character count.
  return fflush(stdout);
}

int MutexInit(pthread_mutex_t* m) {
  if (!m) return MUTEX_NULL;
  return pthread_mutex_init(m, nullptr) == 0 ? MUTEX_OK : MUTEX_ERROR;
}

int MutexTryLock(pthread_mutex_t* m) {
  if (!m) return MUTEX_NULL;
  switch (pthread_mutex_trylock(m)) {
    case 0: return MUTEX_OK;
    case EBUSY: return MUTEX_BUSY;
    case EINVAL: return MUTEX_NULL;
    default: return MUTEX_ERROR;
  }
}

int MutexUnlock(pthread_mutex_t* m) {
  if (!m) return MUTEX_NULL;
  return pthread_mutex_unlock(m) == 0 ? MUTEX_OK : MUTEX_ERROR;
}

int MutexDestroy(pthread_mutex_t* m) {
  if (!m) return MUTEX_NULL;
  return pthread_mutex_destroy(m) == 0 ? MUTEX_OK : MUTEX_ERROR;
}
