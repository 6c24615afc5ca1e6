// The non-blocking load queue: requests for .q7 files that the frame advances in small steps.
// Requests stay queued once complete until their owner releases them, so that status and
// progress can be read.
#pragma once
#include <cstdint>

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

struct NBLoadReq;
typedef void (*NBLoadCallback)(NBLoadReq* request);

int NBLoadInit();
// 0 queued, NBLOAD_ALREADY_LOADED, NBLOAD_NO_MEMORY, NBLOAD_BAD_NAME. *outId (optional).
int NBLoadRequest(const char* name, NBLoadCallback callback, uint32_t* outId);
int NBLoadStatusByName(const char* name, float* outProgress);
int NBLoadReleaseByName(const char* name);
int NBLoadFlush(int dropUnstarted);
