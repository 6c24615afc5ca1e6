// The saver of the audit store. The main thread hands a snapshot of a store's bytes over (a copy,
// so the block may change at once); save rounds write every store handed over since the last
// round together (aud_save.cpp). A round runs on the saver thread, or on the thread that waits for
// a save when no round is running, and never two at once. A newer snapshot of a store replaces
// one that still waits for its round. The results are booked on the main thread: the blocks'
// dirty flags, error counts and save times, and the failure log.
#pragma once
#include <cstdint>

#include "audits/aud_local.h"

// What went wrong first in the save of one store.
struct AudSaveFault {
  int code;          // Q7_ERR_OPEN or Q7_ERR_WRITE; 0 while nothing failed
  const char* step;  // what failed: "open", "write", "sync", ...
  int sysErr;        // errno right after the failing call; 0 when it set none
  char path[AUD_PATH_MAX];
};
void AudFail(AudSaveFault* fault, int code, const char* step, const char* path, int sysErr);

// One store of a round: its three copies, or one single file.
struct AudRoundItem {
  const char* name;  // the store name ("coin"); with single, the file's name ("coin.000")
  int single;
  const char* dir;   // the folder, resolved under the root; with noDir, the folder list instead
  int noDir;         // the folder list names no folder
  const void* data;
  uint32_t length;
  uint32_t crc;
  uint32_t index;    // written into the header
  uint32_t version;  // written after the CRC
  AudSaveFault fault;  // out: code 0, or the first failure
};
// The folder of a save handed over now into dir: 0; or 1 with the folder list there instead,
// when it names no folder.
int AudSaveDir(char* dir, size_t size);
// Writes every item: each copy's spare overwritten, all made durable together, exchanged with
// their copies, and one folder sync for each folder. Every item is tried even when another fails.
void AudSaveRound(AudRoundItem* items, int n);
// Closes the folder and the files rounds keep open (no round may run).
void AudSaveCloseFiles();
// The failure log of a store's save result (main thread).
void AudNoteSaveResult(const char* name, const AudSaveFault& fault);

// Hands a snapshot over. block >= 0 books the result into that block; async wakes the saver
// thread (else the round waits for a caller that waits, or for the thread's next wake). *crcOut
// gets the data's CRC-32. The ticket of the save (> 0), or 0 when no slot is free.
uint64_t AudSaverPut(const char* name, const void* data, uint32_t length, uint32_t index,
                     uint32_t version, int block, int async, uint32_t* crcOut);
// One snapshot of a hand-over of several, with AudSaverPut's arguments and results.
struct AudSaverPutItem {
  const char* name;
  const void* data;
  uint32_t length, index, version;
  int block;
  uint32_t crc;     // out: the data's CRC-32
  uint64_t ticket;  // out: as AudSaverPut's result
};
// Hands several snapshots over at once: no round takes some of them without the others, so a
// flush of every dirty block is one round whenever the saver thread wakes.
void AudSaverPutAll(AudSaverPutItem* items, int n, int async);
// Waits for the save of a ticket and books what is done: 0, or the save's Q7_ERR_* code.
int AudSaverWaitFor(const char* name, uint64_t ticket);
// The result of a ticket once done (0 or Q7_ERR_*); 1 while it is not done.
int AudSaverResult(const char* name, uint64_t ticket);
// Waits until every snapshot handed over is saved or failed (no booking; any thread). Returns at
// once, without the saver's lock, while nothing is pending: every store read asks.
void AudSaverIdle();
// Books every result not yet booked (main thread). The number of booked block saves that failed.
int AudSaverBook();
// Writes one single file alone, in a round of its own once every other save is done.
int AudSaverWriteAlone(AudRoundItem* item);
// Waits until every snapshot handed over is saved or failed, then closes the files rounds keep
// open (AudSetIo, and the end of the process).
void AudSaverCloseFiles();
// Ends the saver thread once its round is done; the next hand-over starts it again. What is
// handed over meanwhile waits for a caller that waits.
void AudSaverStop();
// Forgets results not yet booked (after AudSaverIdle: a store that is loaded again).
void AudSaverForget();

// Books a block's save result (aud_store.cpp): the newest ticket done, its code, and how many of
// the saves done since the last booking failed.
void AudBookBlockSave(int block, uint64_t ticket, int code, int failures);
