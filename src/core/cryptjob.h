// Background file jobs: open, read or write a compressed enciphered stream on a detached thread.
// The caller polls the job's state; one operation runs at a time per job.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/base/alloc.h"
#include "core/cryptstream.h"

enum { CRYPT_JOB_RUNNING = 0, CRYPT_JOB_DONE = 1, CRYPT_JOB_FAILED = 2 };
enum { CRYPT_JOB_PATH = 256 };

struct CryptJob {
  char path[CRYPT_JOB_PATH];
  int mode;       // CRYPT_STREAM_READ or CRYPT_STREAM_WRITE
  unsigned kind;
  uint8_t* key;   // copies, wiped with random bytes and freed once the open has run
  int keyLen;
  uint8_t* iv;
  int ivLen;
  void* buffer;   // the transfer of a read or write
  int count;
  int done;       // bytes moved by the last transfer
  AllocHooks hooks;
  CryptStream stream;
  std::atomic<int> state;
  std::atomic<int> result;
  int error;      // the stream's (or the close's) code
  int atEnd;
};

// Sets the allocation pair of a job's key copies (null members: malloc / free).
void CryptJobSetAllocator(CryptJob* job, AllocFn alloc, FreeFn free);
// Starts an open. 0, 1 no record, 2 bad arguments, 5 no memory for the copies, 3 no thread.
int CryptJobOpen(CryptJob* job, const char* path, int mode, unsigned kind, const uint8_t* key,
                 int keyLen, const uint8_t* iv, int ivLen);
// Starts a read into buffer or a write of data on an opened job. 0, 1, 2, 3.
int CryptJobRead(CryptJob* job, void* buffer, int count);
int CryptJobWrite(CryptJob* job, const void* data, int count);
// Overwrites the key and IV copies with random bytes and frees them.
void CryptJobWipe(CryptJob* job);
// Wipes the key material and closes the stream: a close failure gives state 2, the close's code
// as the error and result 9; else state 1 and codes 0. Returns the result.
int CryptJobFinish(CryptJob* job);

int CryptJobGetState(const CryptJob* job);   // 2 for null
int CryptJobGetResult(const CryptJob* job);  // 2 for null
int CryptJobGetError(const CryptJob* job);   // 2 for null
int CryptJobGetCount(const CryptJob* job);   // bytes moved by the last transfer; 2 for null
int CryptJobAtEnd(const CryptJob* job);      // 0 for null
