// Detached worker threads, try-lock mutexes, a millisecond sleep and a console print.
// The library has no blocking lock: callers that must wait retry the try-lock.
#pragma once
#include <pthread.h>

// The thread body and its argument. The starter copies the record; the copy belongs to the thread.
struct ThreadStart {
  void (*fn)(void* arg);
  void* arg;
};

// Starts a detached thread running start->fn(start->arg). *thread is 0 before the creation.
// 0 when it runs; -1 null thread out or start record; -2 no memory for the copy; else the error
// number of pthread_create. There is no join: workers report through shared fields.
int ThreadStartDetached(pthread_t* thread, const ThreadStart* start);

int SleepMs(int ms);
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Result codes of the mutex operations.
enum {
  MUTEX_OK = 0,
  MUTEX_ERROR = 1,
  MUTEX_NULL = 4,
  MUTEX_BUSY = 6,
};

int MutexInit(pthread_mutex_t* m);     // 0; 4 null
int MutexTryLock(pthread_mutex_t* m);  // 0 locked; 6 busy; 4 null or invalid; 1 other error
int MutexUnlock(pthread_mutex_t* m);   // 0; 1 error; 4 null
int MutexDestroy(pthread_mutex_t* m);  // 0; 1 error; 4 null
