// The audit store: twelve fixed memory blocks, each mirrored to three files "<name>.000.aud",
// "<name>.001.aud", "<name>.002.aud" in the audit folder. Every file is a 32-byte "QNAD" header,
// the data, the CRC-32 of the data and a version word (all little-endian). The same format serves
// a few named buffers outside the blocks (coin queue, game records, unit and operator records,
// server addresses). Beside each copy its spare "<name>.00n.aud.tmp" holds the copy's previous
// version; a save overwrites the spares and exchanges them with the copies (aud_save.cpp).
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/base/crc32.h"
#include "core/result.h"

enum {
  AUD_BLK_ADJUSTDEF = 0,
  AUD_BLK_ADJUST = 1,
  AUD_BLK_COIN = 2,
  AUD_BLK_AUDIT = 3,
  AUD_BLK_AUDITADV = 4,
  AUD_BLK_RTIMES = 5,
  AUD_BLK_HISCORES = 6,
  AUD_BLK_BESTTIMES = 7,
  AUD_BLK_TOPSTREAKS = 8,
  AUD_BLK_CALIBRATION = 9,
  AUD_BLK_ADJUSTMAN = 10,
  AUD_BLK_PTRAILID = 11,
  AUD_BLOCK_COUNT = 12,
};

// The failure result of the store's own operations (the file operations return Q7_ERR_*).
enum {
  AUD_ERR_SAVE = -1,  // a save was refused (blocked, or before the load) or a copy failed
  AUD_ERR_CRC = -1,   // a load found copies, but every one failed its CRC
};

enum {
  AUD_FRAME_SAVE = 0x1,  // the per-frame step saves the block
  AUD_MANAGED = 0x2,     // the managed adjustment copy, loaded by its own rule
};

enum {
  AUD_HEADER_SIZE = 32,
  AUD_FORMAT_VERSION = 9,
  AUD_NAME_MAX = 39,  // store name plus ".000.aud"
  // The most data a header may announce where the reader takes the length from it; the largest
  // store ("gamerec") holds 16000 bytes.
  AUD_DATA_MAX = 1 << 20,
};

struct AudBlock {
  const char* blockName;
  void* blockData;
  uint32_t blockSize;
  const void* defaultData;  // null: a reset fills the block with zeros
  uint32_t versionWord;
  float saveIntervalMs;
  uint32_t frameSave;       // AUD_FRAME_SAVE, AUD_MANAGED
  uint8_t dirty;
  uint8_t restored;
  uint8_t saveBlocked;
  uint8_t olderFile;
  int32_t loadErrors;
  int32_t saveErrors;
  uint32_t lastCrc;
  uint32_t lastSaveMs;      // game clock of the last good save
  uint32_t fileVersion;
  uint32_t rejectedVersion;
  uint8_t clearRestoredOnSave;  // an operator reset: restored ends with its first good save
  // Handed over to the saver and not yet booked as saved. dirty is cleared by the hand-over, so
  // that a change made meanwhile sets it again; a failed save sets it again too.
  uint8_t pending;
  uint64_t pendingTicket;  // the newest hand-over
};

// The block with this number (0..11), or null.
AudBlock* AudGetBlock(int block);
// The number of the block with this store name, or -1.
int AudBlockByName(const char* name);

// Clears the game record ring. 0.
int AudInit();
// Loads every block (and the managed adjustments, the game record ring, the pending signal
// counts) at game start. 0, or the error of the managed file's opening or header.
int AudLoadAllData();
// 1 once AudLoadAllData has run.
int AudIsLoaded();

void AudSetDirty(int block);
// Saves a block now and returns once it is on the disk: 0, or -1 (blocked or a copy failed).
int AudSaveBlock(int block);
// Every block, in one round; -1 when one was blocked or failed.
int AudSaveAll();
// Every dirty block, frame-saved or not and whatever its interval, in one round, and waits for it
// (the shutdown calls it before the store closes, so counts in blocks that are not frame-saved
// reach the disk). 0, or minus the number of dirty blocks that were blocked or failed.
int AudFlushAll();
// The per-frame step: books the saves done since the last step, then hands the dirty frame-saved
// blocks that are due over to the saver thread without waiting. -1 when a due block was blocked
// or a save booked now failed, else 0.
int AudLoop();
int AudRestoreDefaults(int block); // 0, or -1

// Saves off the main thread. A hand-over copies the block's bytes (the block may change at once)
// and returns; the saver thread writes every block handed over since its last round in one
// round. A newer hand-over of a block replaces one still waiting. The block is clean from the
// hand-over on unless it changes again or the save fails, which the booking of the result (by
// AudLoop, AudSaveWait or any waiting save) shows as dirty once more.
// Hands one block over: 0, or -1 when it is blocked (or before the load).
int AudQueueBlock(int block);
// Hands every dirty block over: 0, or minus the number that were blocked.
int AudQueueDirty();
// Waits until everything handed over is on the disk or failed and books it: 0, or minus the
// number of block saves booked now that failed.
int AudSaveWait();
// 1 while a block holds changes that are not known to be on the disk: dirty, or handed over and
// not yet booked as saved.
int AudBlockUnsaved(int block);

// Marks a block dirty and saves it at once (a blocked block stays dirty).
int AudTouch(int block);

// One file: name is the file name without ".aud" ("adjust.000"). Write returns 0, -9293, -9294;
// read returns 0, -9293, -9295. A read with *length 0 takes the header's length, and then the
// caller's buffer must hold that many bytes.
int AudWriteFile(const char* name, const void* data, uint32_t length, uint32_t* crcOut,
                 uint32_t index);
int AudReadFile(const char* name, void* buffer, uint32_t* length, uint32_t* crcOut,
                uint32_t* versionOut);
// The same with the buffer's capacity: a header that announces more bytes gives -9295.
int AudReadFileCap(const char* name, void* buffer, uint32_t capacity, uint32_t* length,
                   uint32_t* crcOut, uint32_t* versionOut);

// Three copies of a named buffer. Save: 0, or -1 when any copy failed.
int AudSaveNamedFile(const char* name, const void* data, uint32_t length, uint32_t* crcOut,
                     uint32_t index);
// Copies .000, .001, .002, then the single file: the first whose CRC matches fills the buffer and
// gives 0. Bytes that fail their CRC never reach the buffer, which otherwise stays as it was.
int AudLoadNamedFile(const char* name, void* buffer, uint32_t length, uint32_t* crcOut,
                     uint32_t* versionOut);

// The CRC-32 of the store's files (core's reflected 0xEDB88320 CRC). One-shot over a buffer; or
// running: Begin sets count 0 and register 0xFFFFFFFF (-1 for a null state), Add feeds and counts
// bytes (nothing for a length of 0 or less; -1 for a null state), End gives the complemented
// register and leaves the state as it was (0 for a null state).
typedef Crc32State AudCrc32State;
uint32_t AudCrc32(const void* data, uint32_t length);
int AudCrc32Begin(AudCrc32State* state);
int AudCrc32Add(AudCrc32State* state, const void* data, int length);
uint32_t AudCrc32End(const AudCrc32State* state);
// The CRC-32 of a whole file; 0 when it cannot be opened or read (an empty file gives 0 too).
uint32_t Crc32File(const char* path);

// Writes the three copies of "adjust" without touching its dirty flag, error count or save time.
int AudSaveAdjustments();
int AudNextCopyIndex();

// The audit folder setting: a list of folders separated by ';' or ','. Files are written into
// the first one and read from the first one that holds them. Null or "" restores the default
// "/ordwynuser/aud". The system's folder setting is used when this was never called.
void AudSetDirList(const char* list);
const char* AudDirList();

// Resets every run-time field, the loaded state and the data of all blocks to zeros (tests,
// and a store that is loaded again).
void AudResetState();
