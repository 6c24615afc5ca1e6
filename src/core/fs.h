// The engine's file wrapper over a stdio stream: open-mode bits, a writable flag that guards
// writes, fixed negative result codes, and an open that searches a list of folders. Absolute
// paths are resolved under the root (SysRootPath). An FsFile holds no heap memory of its own;
// zero-initialise it before first use.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/result.h"

struct FsFile {
  uint16_t flags;  // FS_FLAG_*
  FILE* file;
};

enum {
  FS_FLAG_OPEN = 0x1,
  FS_FLAG_WRITABLE = 0x20,
};

// Open bits. 16 is passed by some callers and changes nothing.
enum {
  FS_READ = 1,
  FS_CREATE = 2,  // truncate
  FS_WRITE = 4,
  FS_APPEND = 8,
};

enum { FS_PATH_MAX = 2048 };  // longest path FsOpenOnPath builds, terminator included

// Module hooks of the start-up and shutdown chains; nothing to set up. 0.
int FsInit();
int FsReset(int arg);
int FsReset2(int arg);
int FsShutdown();

// Without FS_WRITE: "rb"; write and append: "a+b"; write and create: "w+b"; write alone: "r+b"
// (update of an existing file). 0, or Q7_ERR_OPEN.
int FsOpen(FsFile* file, const char* path, int bits);
// Tries name in each folder of a list split at ';' or ',' (an empty element tries the bare name).
// The path found (unresolved) goes to found when given. Q7_ERR_NOT_OPEN for a null file, list or
// name; Q7_ERR_OPEN when no folder works.
int FsOpenOnPath(FsFile* file, const char* list, const char* name, int bits, char* found,
                 int foundSize);
// Results: Q7_OK or the shared codes of core/result.h.
int FsRead(FsFile* file, void* buffer, size_t n);       // exactly n bytes; NOT_OPEN, READ
int FsWrite(FsFile* file, const void* data, size_t n);  // NOT_OPEN, NOT_WRITABLE, WRITE
int FsSeek(FsFile* file, int64_t offset);               // absolute; NOT_OPEN, SEEK
// Size in bytes, position unchanged; Q7_ERR_NOT_OPEN or Q7_ERR_SEEK on failure (never a false 0).
int64_t FsSize(FsFile* file);
int FsFlush(FsFile* file);  // NOT_OPEN, WRITE
int FsSync(FsFile* file);   // flush and fsync a writable file; NOT_OPEN, WRITE
int FsClose(FsFile* file);  // flush, close; NOT_OPEN, WRITE
int FsRename(const char* from, const char* to);  // 0, or Q7_ERR_RENAME
int FsRemove(const char* path);                  // 0, or Q7_ERR_REMOVE
// Creates every folder of the path (mode 0750); existing folders are fine. 0, or -1.
int FsMakePath(const char* path);

// Replacing a file whole: Begin reserves a temporary file beside dst (tmp for the engine's
// functions, which resolve it under the root; tmpReal for direct system calls); the caller writes
// it and closes it; Commit syncs it, renames it over dst and syncs the folder, so a failure at any
// point leaves the old dst (or none), never a partial one. Abort removes the temporary.
struct FsReplace {
  char tmp[FS_PATH_MAX];
  char tmpReal[FS_PATH_MAX];
  char dstReal[FS_PATH_MAX];
  int active;  // the temporary exists and is ours
};
int FsReplaceBegin(FsReplace* r, const char* dst);  // 0, or Q7_ERR_OPEN (folder missing, ...)
// The same with a "."-prefixed temporary in dst's folder, for folders whose scans skip such names.
int FsReplaceBeginHidden(FsReplace* r, const char* dst);
// 0; Q7_ERR_WRITE (sync failed) or Q7_ERR_RENAME, the temporary removed; Q7_ERR_NOT_OPEN when
// nothing was begun.
int FsReplaceCommit(FsReplace* r);
void FsReplaceAbort(FsReplace* r);  // safe to repeat, and after a commit
