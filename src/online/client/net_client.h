// The online request client's shared records: the memory pool, the typed payload, the queued
// message and the result, the query table and the record formats with the routines they drive
// (argument text, reply rows, payload comparison), the CRC-checked record files and the result
// cache. The query engine, the message pump and the transfers build on these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

struct CipherFile;

// ---- memory pool: every record, copy, row buffer and list node of the client ----
void* NetPoolAlloc(size_t size);
void NetPoolFree(void* block);  // null is ignored
// Replaces either hook; a null argument keeps the current one. Call before the client's threads
// start.
void NetSetAllocator(void* (*alloc)(size_t), void (*release)(void*));

// The client's seconds clock (time() by default); tests inject their own. Null restores time().
void NetSetTimeSource(time_t (*clock)());
time_t NetNow();

// ---- records ----
enum {
  NET_REQ_RAW = 0,
  NET_REQ_PURGE_CACHE = 1,
  NET_REQ_END_COOLDOWN = 2,
  NET_REQ_FIRST_QUERY = 3,
};

struct NetRequestData {
  int type;       // query id; 0 raw text, 1 purge the cache, 2 end the cool-down
  int lifetime;   // cache seconds; 0 no caching; -1 drop the cached results
  int maxRows;    // 0 = all
  int len;        // payload bytes
  uint32_t crc;   // CRC-32 of the payload, 0 without one
  void* data;
};

enum { NET_KIND_TEXT = 0, NET_KIND_QUERY = 1, NET_KIND_DOWNLOAD = 2 };
enum {
  NET_STATE_NEW = 0,
  NET_STATE_WAITING = 1,
  NET_STATE_SENDING = 2,
  NET_STATE_RESEND = 3,
  NET_STATE_PROVISIONAL = 4,
  NET_STATE_DONE = 5,
  NET_STATE_CANCELLED = 6,
};

struct NetRequest;
typedef int (*NetReplyFn)(NetRequest* message);
typedef void (*NetDoneFn)(NetRequest* message);

struct NetRequest {
  uint32_t id;
  int kind;        // NET_KIND_*
  time_t queued;   // stored in 32 bits in a message file
  int timeout;     // seconds; for a kept message the earliest time of the next attempt
  int priority;
  int keep;
  int state;       // NET_STATE_*
  int finished;
  int onDisk;
  int detached;
  void* payload;   // text, NetRequestData or the transfer job, by kind
  void* result;    // text, NetResult or the download status word, by kind
  NetReplyFn onReply;
  NetDoneFn onDone;
};

enum {
  NET_CLASS_ROWS = 0,
  NET_CLASS_PENDING = 1,     // placeholder, no answer yet
  NET_CLASS_NO_CONNECTION = 2,
  NET_CLASS_IO = 3,          // send or receive error or time-out
  NET_CLASS_SERVER = 4,      // server error text
  NET_CLASS_NO_DATABASE = 5,
  NET_CLASS_BAD_ROWS = 6,
};

struct NetResult {
  NetRequestData request;  // a copy of the request (data: an owned copy of the payload)
  time_t time;             // stored in 32 bits in a record file
  int resultClass;         // NET_CLASS_*
  int rowCount;
  int rowSize;
  int onDisk;
  uint32_t rowsCrc;
  void* rows;              // raw text requests: the reply text with its NUL
};

// 0 ok, -1 null out, -2 no memory for the record, -3 no memory for the copy (or the request's
// copy failed), -4 the rows' copy failed. A failure leaves nothing allocated.
enum {
  NET_REC_NULL = -1,
  NET_REC_NO_MEMORY = -2,
  NET_REC_COPY_FAILED = -3,
  NET_REC_ROWS_FAILED = -4,
};
int NetRequestDataCreate(NetRequestData** out, int type, int lifetime, int maxRows, int len,
                         const void* data, int copy);
int NetRequestDataClone(NetRequestData** out, const NetRequestData* source, int copy);
// Fills dst (a record the caller holds) from source; the copy keeps source's crc.
int NetRequestDataCopy(const NetRequestData* source, NetRequestData* dst, int copy);
void NetRequestDataFree(NetRequestData* record, int freePayload);
int NetResultCreate(NetResult** out, const NetRequestData* request, int copyRequest, time_t time,
                    int resultClass, int rowSize, int rowCount, const void* rows, int copyRows);
int NetResultClone(NetResult** out, const NetResult* result, int copy);
void NetResultFree(NetResult* result, int freePayload, int freeRows);

// ---- query table, type handlers, record formats ----
enum { NET_QUERY_SLOTS = 512, NET_FORMAT_SLOTS = 256, NET_FORMAT_BUILTIN = 8,
       NET_FORMAT_MEMBERS = 127, NET_PROC_MAX = 256 };

struct NetQueryDef {
  int id;
  int requestFormat;
  int replyFormat;  // 0: no reply rows
  char procedure[NET_PROC_MAX];
};

struct NetTypeHandler {
  int id;
  void (*handle)(NetRequest* message);
};

// Member kinds; 8 and above name another format slot (a nested record).
enum {
  NET_MEMBER_NONE = 0,
  NET_MEMBER_PAD = 1,
  NET_MEMBER_CHAR = 2,
  NET_MEMBER_INT16 = 3,
  NET_MEMBER_INT32 = 4,
  NET_MEMBER_UINT32 = 5,
  NET_MEMBER_LONG = 6,  // 32 bits
  NET_MEMBER_FLOAT = 7,
};

struct NetRecordFormat {
  int size;         // bytes of one record
  int memberCount;
  int members[NET_FORMAT_MEMBERS][2];  // kind, count
};

// This system's tables, dense from slot 3 (queries, handlers) and slot 8 (formats).
extern const NetQueryDef kNetQueryDefs[];
extern const int kNetQueryDefCount;
extern const NetRecordFormat kNetRecordFormats[];
extern const int kNetRecordFormatCount;
extern const NetTypeHandler kNetTypeHandlers[];
extern const int kNetTypeHandlerCount;

// Each copies in order into the next free slots; the number copied, -1 for a null table.
// Queries and handlers start at slot 3 after NetResetQueryTables.
int NetAddQueryDefs(int count, const NetQueryDef* table);
int NetAddTypeHandlers(int count, const NetTypeHandler* table);
void NetResetQueryTables();
void NetResetRecordFormats();  // built-in slots 0..7 only
int NetAddRecordFormats(int count, const NetRecordFormat* table);
// Null when the id is out of range or its slot is empty (no procedure).
const NetQueryDef* NetQueryDefGet(int id);
const NetTypeHandler* NetTypeHandlerGet(int id);
// Null when out of range.
const NetRecordFormat* NetRecordFormatGet(int slot);
// Installs this system's three tables (slot counts reset first).
void NetLoadSystemTables();

enum {
  NET_FMT_NULL = -1,
  NET_FMT_RANGE = -2,
  NET_FMT_NO_MEMORY = -3,
  NET_FMT_BAD = -4,       // members that overrun the record, unknown kinds, nesting too deep
  NET_FMT_NO_TEXT = -5,
  NET_FMT_ROWS_MISMATCH = -6,
  NET_FMT_NO_ROOM = -7,   // the argument text does not fit its capacity
  NET_FMT_SHORT = -8,     // the payload is shorter than one record of the format
};

// Text fields one record takes in a reply row (a nested member: its record's fields, once per
// record); a negative NET_FMT_* code for a bad format.
int NetFormatFieldCount(int format);

// The argument list of a procedure call from one record of payloadLen bytes: values in single
// quotes separated by ", ". Inside a text value a quote or backslash is preceded by a backslash,
// and a newline or carriage return is written as backslash n / backslash r, so a value can never
// end its quotes or the call's line. Returns the number of values; a value that does not fit the
// capacity fails the call (NET_FMT_NO_ROOM, text empty), never a cut one.
int NetBuildArgText(int format, const void* payload, int payloadLen, char* text, int capacity);

// Parses a reply (tab-separated fields, one row per line, closed by an empty line) of at most
// textLen bytes, stopping at a NUL, in place. *rows null: a fresh buffer of rows x size bytes
// (NetPoolFree); *rows given: the caller's buffer of maxRows x size bytes, maxRows 0 refused
// (NET_FMT_NULL). Every row, the last included, must have one record's fields, else
// NET_FMT_ROWS_MISMATCH. Records lie at multiples of the format's size. Returns the rows taken.
int NetParseRows(int format, int maxRows, void** rows, char* text, int textLen);

// Two whole records of the format. 0 equal, 1 different, NET_FMT_* codes.
int NetCompareRecords(int format, const void* a, const void* b);

// ---- record files ----
// A block is the bytes followed by their CRC-32 as a 4-byte little-endian word.
enum { NET_BLOCK_SHORT_DATA = -1, NET_BLOCK_SHORT_CRC = -2, NET_BLOCK_BAD_CRC = -3 };
enum { NET_BLOCK_NO_FILE = -1, NET_BLOCK_NOT_COMMITTED = -4 };  // whole files
// File layouts: 24, 52 and 56 bytes, pointer words 0, times in 32 bits.
enum { NET_REQDATA_FILE_SIZE = 24, NET_RESULT_FILE_SIZE = 52, NET_MSG_FILE_SIZE = 56 };

int FileWriteBlockCrc(const void* data, int size, int count, FILE* file);
int FileReadBlockCrc(void* buffer, int size, int count, FILE* file);
// The whole file as one block, written by replacement (see NetResultSave). NET_BLOCK_NO_FILE,
// the block codes, or NET_BLOCK_NOT_COMMITTED (synced or renamed: the old file stays).
int FileWriteCrc(const void* data, int length, const char* path);
int FileReadCrc(void* buffer, int length, const char* path);

// The stream a record is read from or written to: an open cipher file or a plain file. left
// bounds what the file can still hold, so that no length read from it allocates past its end.
struct NetRecordIo {
  CipherFile* cf;
  FILE* plain;
  int64_t left;  // bytes the file can still deliver (reading)
};
void NetRecordIoCipher(NetRecordIo* io, CipherFile* cf, int64_t fileSize);
void NetRecordIoPlain(NetRecordIo* io, FILE* file);  // left from the file's size and position

// 0 ok, the cipher file's code (5 = end of data), or the block codes.
int NetRecordWrite(const void* data, int size, int count, NetRecordIo* io);
int NetRecordRead(void* buffer, int size, int count, NetRecordIo* io);

enum {
  NET_FILE_OK = 0,
  NET_FILE_ARGS = 1,    // bad arguments, or a record that already holds buffers
  NET_FILE_WRITE = 3,
  NET_FILE_READ = 4,    // read or CRC failure, a length past the file's end
  NET_FILE_NO_MEMORY = 5,
  NET_FILE_OPEN = 6,
  NET_FILE_CLOSE = 7,   // closing, syncing or renaming failed: the old file stays
  NET_FILE_FOLDER = 8,
  NET_FILE_END = 9,
};
int NetRequestDataWrite(const NetRequestData* record, NetRecordIo* io);
int NetResultWrite(const NetResult* result, NetRecordIo* io);
int NetMsgWriteRecord(const NetRequest* message, NetRecordIo* io);
int NetRequestDataRead(NetRequestData* record, NetRecordIo* io);
int NetResultRead(NetResult* result, NetRecordIo* io);
// Sets onDisk and detached, clears finished and the four pointer words; a query message gets a
// fresh NetRequestData.
int NetMsgReadRecord(NetRequest* message, NetRecordIo* io);

// The record files' 32-byte key and 16-byte mixing material, derived from the seed material.
// 0, -6 the key, -7 the mixing material could not be derived.
enum { NET_KEYS_KEY_FAILED = -6, NET_KEYS_MIX_FAILED = -7 };
int NetRecordKeysDerive(const void* seed, int seedLen);
void NetRecordKeysClear();
// The initialisation vector of an enciphered file from its path; the older one that message files
// are also read with. 0, or -1 for a null path.
int NetRecordVector(const char* path, uint8_t iv[16]);
int NetRecordOldVector(const char* path, uint8_t iv[16]);

// Enciphered record files (absolute paths under the root). Saving writes a "."-prefixed
// temporary beside the target under the target's vector, syncs it, renames it over the target
// and syncs the folder: a failure leaves the old file whole. NET_FILE_* codes.
int NetResultSave(const char* path, const NetResult* result);
int NetMsgSave(const char* path, const NetRequest* message);
int NetRequestDataSave(const char* path, const NetRequestData* record);
int NetResultLoad(const char* path, NetResult* result);
// Reads with the older vector first, then with the current one.
int NetMsgLoad(const char* path, NetRequest* message);
int NetRequestDataLoad(const char* path, NetRequestData* record);

// ---- result cache (owned by the query engine thread) ----
enum { NET_CACHE_PATH_MAX = 1024 };
// The cache folder (default "/ordwynuser/querycache"); -1 when the name is too long.
int NetCacheSetFolder(const char* folder);
const char* NetCacheFolder();
// Asked before disk work; null allows it always.
void NetCacheSetAvailability(int (*available)());
int NetCacheDiskAvailable();  // the callback's answer, 1 without one

// 0 same query id and equal payload, -1 otherwise.
int NetRequestEqual(const NetRequestData* a, const NetRequestData* b);
int NetCacheStore(NetResult* result);  // takes ownership; 0, or -1 (freed)
NetResult* NetCacheLookup(const NetRequestData* request);  // a copy, or null
int NetCacheRemove(const NetRequestData* request);  // 1 removed, 0 none
NetResult* NetCacheFind(const NetRequestData* request);  // from the folder; caller owns it
void NetCacheFilePath(const NetResult* result, char* buffer, int size);
int NetCacheWriteFile(NetResult* result);  // NET_FILE_* codes
int NetCacheDeleteFile(const NetResult* result);  // 0, or -1
int NetCacheDeleteAll(const NetRequestData* request);  // files removed
int NetCacheFlush();  // files written
void NetCacheTrimMemory();
void NetCacheTrimFolder();
int NetCacheClearMemory();
int NetCacheWipeFolder(int files, int folders);
void NetCachePurge();
// The memory level's entries and counted bytes; the folder's files and bytes (0 when missing).
int NetCacheMemoryCount();
int64_t NetCacheMemoryBytes();
int NetCacheFolderUsage(int* files, int64_t* bytes);
