// The non-blocking load queue: requests for .q7 files that the frame advances in small steps
// (ResLoadStep), the disk reads running on the base library's file jobs. Requests stay queued
// once complete until their owner releases them, so that status and progress can be read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cmdlang/q7file.h"
#include "cmdlang/res_load.h"
#include "core/base/file.h"
#include "core/n2.h"

// Status of a request, and the results of the queue's calls.
enum NBLoadStatusCode : int {
  NBLOAD_LOADING = 0,
  NBLOAD_LOADED = 1,
  NBLOAD_FAILED = 2,
};
enum NBLoadResult : int {
  NBLOAD_QUEUED = 0,
  NBLOAD_ALREADY_LOADED = 1,  // NBLoadRequest: a group of that name is loaded; the id is 0
  NBLOAD_NO_REQUEST = 2,      // status or release of an id or name no request has
  NBLOAD_NOT_COMPLETE = 3,    // release of a request that is not complete
  NBLOAD_NO_MEMORY = 4,
  NBLOAD_BAD_NAME = 5,        // a name that is no plain file name, or longer than 127 characters
};

// Request states: 0..13 as ResLoadStep's table, 14 released.
enum {
  NBLOAD_STATE_START = 0,
  NBLOAD_STATE_WAIT = 1,
  NBLOAD_STATE_COMPLETE = 13,
  NBLOAD_STATE_RELEASED = 14,
  NBLOAD_NAME_SIZE = 128,
};

struct NBLoadReq;
typedef void (*NBLoadCallback)(NBLoadReq* request);

struct NBLoadReq {
  N2 link;                      // in the queue
  uint32_t id;
  char name[NBLOAD_NAME_SIZE];  // lower-cased, without extension
  int status;                   // NBLOAD_LOADING, LOADED, FAILED
  int state;
  float progress;               // 0, 1, 2, 3 while opening, 99 at the end, 100 complete
  int error;                    // the failure code: a file-job error, RES_ERR_CHUNK, -9398 ...
  NBLoadCallback callback;
  int callbackDue;              // complete: the callback runs at the end of this step
  int busy;                     // inside ResLoadStep
  FileJob job;
  int jobOpen;                  // the job holds an open file
  int nextState;
  int readKind;                 // what the pending read is for (its end-of-file rule)
  uint8_t header[Q7_HEADER_SIZE];
  uint8_t chunkHeader[Q7_CHUNK_HEADER_SIZE];
  uint8_t trailer[Q7_TRAILER_SIZE];
  int separate, temporary;      // the chunk's data lies in a block of its own / freed after parsing
  int chunkCount;
  size_t recordSize;            // bytes allocated for the current group record
  char tag[2];                  // the load tag current when the request was made
  Res* group;                   // the current chunk's group, until it is in the tree
  uint8_t* data;                // where the chunk's data lies
  uint8_t* block;               // its separately allocated block, while the request owns it
  uint32_t chunkSize;
  Res* vboGroup;                // the group whose vertex buffers are being built
  int vboCounter;
  uint32_t vboChanges;          // the tree's change count when the group was last known live
  ResParseCtx parse;
  int64_t fileSize;             // bytes of the file; reads past them are refused before they start
  int64_t filePos;
  // A request over bytes in memory (NBLoadRequestBytes): reads complete at once.
  const uint8_t* mem;
  size_t memSize;
  int memError;
  int memCount;
  int cutTold;                  // the file was reported cut short: its failed read says no more
};

// Causes of the damage reports of .q7 files, one log line per file and cause (SysLogDamaged).
enum ResDamageCause : int {
  RES_DAMAGE_MISSING = 1,  // not on the search path
  RES_DAMAGE_SHORT,        // ends before what its header, chunk or trailer claims
  RES_DAMAGE_HEADER,       // no resource file header
  RES_DAMAGE_CHUNK_MARK,   // a chunk header without its mark
  RES_DAMAGE_END_MARK,     // a chunk without its trailer
  RES_DAMAGE_RECORDS,      // records skipped
  RES_DAMAGE_EXTRA,        // a "tmp" chunk whose records overrun its extra area
  RES_DAMAGE_READ,         // a read or open that failed
  RES_DAMAGE_MEMORY,       // no memory for a chunk
  RES_DAMAGE_VALUES,       // records kept with values their fix-up mended
};

int NBLoadInit();
// 0 queued, NBLOAD_ALREADY_LOADED, NBLOAD_NO_MEMORY, NBLOAD_BAD_NAME. *outId (optional).
int NBLoadRequest(const char* name, NBLoadCallback callback, uint32_t* outId);
// A request over a whole file's bytes in memory (which must outlive it); as NBLoadRequest.
int NBLoadRequestBytes(const char* name, const void* bytes, size_t size, NBLoadCallback callback,
                       uint32_t* outId);
// One step of the oldest request that is not complete: 1, or 0 when there was nothing to do.
int NBLoadStep();
int NBLoadStatus(uint32_t id, float* outProgress);
int NBLoadStatusByName(const char* name, float* outProgress);
int NBLoadStatusOf(NBLoadReq* request, float* outProgress);
int NBLoadRelease(uint32_t id);
int NBLoadReleaseByName(const char* name);
int NBLoadReleaseReq(NBLoadReq* request);
int NBLoadWait(uint32_t id);
int NBLoadWaitByName(const char* name);
int NBLoadWaitReq(NBLoadReq* request);
int NBLoadFlush(int dropUnstarted);
NBLoadReq* NBLoadFindById(uint32_t id);
NBLoadReq* NBLoadFindByName(const char* name);
void NBLoadFail(NBLoadReq* request, int code);

// One step of a request's load state machine. 0.
int ResLoadStep(NBLoadReq* request);

// The frame's use of the queue: NBLoadStep while it reports work, at most NBLOAD_FRAME_STEPS
// calls and until budgetMs have passed since just before the first. The steps made.
enum { NBLOAD_FRAME_STEPS = 102, NBLOAD_FRAME_BUDGET_MS = 1000 };
typedef uint64_t (*NBLoadClockFn)();
int NBLoadFrame(NBLoadClockFn clock, uint32_t budgetMs);
