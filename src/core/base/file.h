// The base library's file-system layer: whole files and lines, sizes, copy and move, directory
// walks, make-path and recursive delete, asynchronous file jobs on detached threads and
// non-blocking descriptor transfers. Every absolute path is resolved under the machine root
// (SysRootPath); paths handed to walk callbacks are the caller's own (unresolved) form.
#pragma once
#include <dirent.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/base/alloc.h"

// ---- Whole files and lines ------------------------------------------------------------------

// Reads a whole file. *buffer null: a buffer of the file size (+2 with addNuls) is allocated
// through alloc (null: malloc) and *length receives the size; else *length bytes are read into
// the caller's buffer (which then needs room for *length + 2 with addNuls). With addNuls two zero
// bytes follow the data and *length grows by 2. 0; -1 bad arguments; -2 missing, empty or
// unopenable; -3 no memory; -5 short read. An own buffer is released on failure.
int FileReadAll(const char* path, void** buffer, int* length, AllocFn alloc, FreeFn free,
                int addNuls);
// Creates or replaces the file with length bytes. 0; -1 bad arguments (length <= 0 included);
// -2 cannot create; -4 short write.
int FileWriteAll(const char* path, const void* data, int length);
// Whole file into a new zero-initialised buffer (calloc, released with free). 0; -1.
int FileReadAllCalloc(const char* path, const char* mode, void** buffer, int* count);
int FileWriteInt(const char* path, int32_t value);  // 4 bytes, machine order
int FileReadInt(const char* path, int32_t* value);
int FileWriteText(const char* path, const char* text, int append);  // 1 ok; -1
// Copies line number `line` (from 1; lines read in pieces of at most 255 characters, line break
// kept), without leading blanks when skip is 1, cut to size - 1. 0; -1; -2 cannot open; -3 none.
int FileReadLine(const char* path, char* dest, int size, int line, int skip);
// The first line beginning with key; whole, or with skip 1 from after the key and its blanks.
int FileFindLine(const char* path, char* dest, int size, const char* key, int skip);
// The number of LF characters (a given stream is rewound and its position restored).
int FileCountLines(FILE* stream, const char* path);
// Byte offsets of the line starts from line `first` (0-based) on, at most capacity entries,
// scanning from the stream's position (0 for a path); position restored. 0; -1.
int FileLineOffsets(FILE* stream, const char* path, long* offsets, int capacity, int first);
long FileSize(const char* path);  // -1 cannot open
long FileStreamSize(FILE* stream);  // position kept; 0 for null
int FileIsPlain(const char* path);  // 1 opens and is not a directory
int FileExists(const char* path);   // 0 plain file; -2 otherwise; -1 null
int IsUtf16Bom(uint16_t unit);      // 0xFEFF or 0xFFFE
int FileHasUtf16Bom(const char* path);  // 1; 0 (also when it cannot be opened); -1 null
// 0; -1 bad arguments; -2 cannot open the source; -3 cannot create the destination; -4 write
// error; -5 read error (the partial destination is removed).
int FileCopy(const char* from, const char* to);
// rename, falling back to copy and remove across file systems. 0; -1; or FileCopy's code.
int FileMove(const char* from, const char* to);

// ---- Directories ----------------------------------------------------------------------------

struct DirHandle {
  DIR* dir;
  struct dirent* entry;
  char name[256];
};

int DirOpen(DirHandle* handle, const char* path);  // 0; -1 null handle; -3 no path; -2 cannot open
const char* DirReadName(DirHandle* handle);  // next name ("." and ".." included) or null
int DirClose(DirHandle* handle);             // closedir's result; -1 null handle
int DirExists(const char* path);             // 1 it opens as a directory, else 0
// mkdir 0750; with parents every prefix first. 0; -1 or -2 on failure.
int DirMakePath(const char* path, int parents);
// Deletes the tree bottom-up without following links (a link is unlinked, never entered).
// rmdir's result for the top; -1 cannot open.
int DirRemoveTree(const char* path);
long DirTotalSize(const char* path, int recursive);  // regular files only; 0 cannot open

// Walk callback: the entry's path "%s/%s" in the caller's form. A negative result stops the walk.
typedef int (*DirWalkFn)(const char* path, void* user);
// Entries in directory order; links are reported as entries, never entered. The number of calls;
// a negative result of fn; 0 when the top cannot be opened.
int DirWalk(const char* path, int recursive, int includeDirs, DirWalkFn fn, void* user);
// As DirWalk, passing over (not entering, not reporting) directories named in the table:
// name i starts at names + i * width.
int DirWalkExcluding(const char* path, int recursive, int includeDirs, DirWalkFn fn, void* user,
                     const char* names, int count, int width);
int DirCountFiles(const char* path, int recursive);    // non-directory entries
int DirCountSubdirs(const char* path, int recursive);

// Walks and deletes report every entry they must skip instead of guessing what it is.
enum {
  DIR_SKIP_STAT = 1,     // the entry's status cannot be read (vanished, no permission)
  DIR_SKIP_OPEN = 2,     // a directory that cannot be opened: not entered
  DIR_SKIP_LENGTH = 3,   // the joined path would reach 256 characters
  DIR_SKIP_REMOVE = 4,   // DirRemoveTree could not delete it
};
typedef void (*DirSkipFn)(const char* path, int reason, int savedErrno, void* user);
// Installs the reporter for every thread (null: the default, which writes one line to stderr).
void DirSetSkipReporter(DirSkipFn fn, void* user);

// ---- Asynchronous file jobs -----------------------------------------------------------------

enum {
  FILEJOB_RUNNING = 0,
  FILEJOB_DONE = 1,
  FILEJOB_FAILED = 2,
};

enum {
  FILEJOB_OK = 0,
  FILEJOB_EARGS = 1,
  FILEJOB_ETHREAD = 3,
  FILEJOB_EMISSING = 4,
  FILEJOB_ENOMEM = 5,
  FILEJOB_EOPEN = 6,
  FILEJOB_EREAD = 7,
  FILEJOB_EWRITE = 8,
  FILEJOB_EOTHER = 9,
};

// Shared by the caller and one worker: the worker writes error, count and errno, then the state
// (release); the caller reads them only after the state has left RUNNING.
struct FileJob {
  std::atomic<int> state;
  char path[256];
  char mode[8];
  void* buffer;
  int length;
  AllocFn alloc;
  FreeFn free;
  int write;
  int error;
  FILE* file;
  int count;
  int savedErrno;
  // Set by the owner: the job's steps run on the calling thread, within the call that starts
  // each one, for an owner that would only wait for them. Kept when the job is opened anew.
  int inPlace;
};

// Whole-file load (mode not beginning with 'w') or save. Length 0 on a load allocates through the
// hooks; the job's buffer and length then hold the file (the caller owns it). 0 started; 2 null
// job; 1 bad arguments (also a path of 256 characters or more); 3 the worker did not start.
int FileJobStart(FileJob* job, const char* path, const char* mode, void* buffer, int length,
                 AllocFn alloc, FreeFn free);
int FileJobOpen(FileJob* job, const char* path, const char* mode);  // 0; 2; 1; 3
int FileJobRead(FileJob* job, void* buffer, int length);   // 0; 2 no job or file; 1; 3
int FileJobWrite(FileJob* job, const void* buffer, int length);
int FileJobGetState(const FileJob* job);  // 2 for a null job
// Blocks until the job has left RUNNING (at once for a null job); its state.
int FileJobAwait(const FileJob* job);
int FileJobGetError(const FileJob* job);
int FileJobGetErrno(const FileJob* job);
int FileJobGetCount(const FileJob* job);
int FileJobGetLength(const FileJob* job);
void* FileJobGetBuffer(const FileJob* job);
int FileJobClose(FileJob* job);  // 0; 2 null job

// ---- Non-blocking descriptor transfers ------------------------------------------------------

enum {
  FD_EOPEN = 4,
  FD_ESELECT = 5,
  FD_EREAD = 6,
  FD_EWRITE = 7,
  FD_ECLOSE = 8,
  FD_EEOF = 9,
};

struct FdTransfer {
  char path[256];
  char mode[8];
  int fd;  // -1 when closed
  void* buffer;
  int length;
  int done;
  int write;
  int error;
  int savedErrno;
};

// Opens read-only, or write-only for "w"/"a" modes ("a" appends); never creates or truncates.
int FdOpenNonBlocking(FdTransfer* t, const char* path, const char* mode);  // 0; 4; 1
int FdSetTransfer(FdTransfer* t, void* buffer, int length);               // 0; 1; 2
int FdGetTransfer(const FdTransfer* t, void** buffer, int* length, int* done);  // 0; 1; 2
int FdPoll(FdTransfer* t);   // 1 complete; 0 in progress; 2 failed
int FdClose(FdTransfer* t);  // 0; 8; 2
