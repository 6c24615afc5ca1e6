// The file operations under the audit store. A save round overwrites the spare file of each copy
// ("<copy>.aud.tmp", the copy's previous version) in place, makes the spares durable side by side,
// exchanges each with its copy and syncs the folder once, so a power cut at any moment leaves each
// copy either the old whole file or the new whole file. Tests put a shim here to cut the power or
// fail an operation. Reads take full paths, already resolved under the root; a round works
// relative to a handle on its folder, which it keeps from round to round together with the open
// spares and copies. The operations of one round run on one thread, never beside another round or
// a read.
#pragma once
#include <cstddef>

struct AudIo {
  void* (*openRead)(const char* path);   // null when it cannot be opened
  long (*read)(void* file, void* buffer, size_t n);        // bytes read, -1 on error
  // Writes n bytes over the file from its start, wherever earlier writes left it; n, or -1.
  long (*write)(void* file, const void* data, size_t n);
  int (*sync)(void* file);                                 // 0, or -1
  int (*close)(void* file);                                // 0, or -1
  int (*setLength)(void* file, size_t length);             // cuts or extends the file; 0, or -1
  // A handle on a folder (dir, with a trailing '/'), for the operations relative to it; null
  // when it cannot be opened.
  void* (*openFolder)(const char* dir);
  void (*closeFolder)(void* folder);
  // 1 while dir still names the folder of the handle (not removed, replaced or remounted), else 0.
  int (*folderIs)(void* folder, const char* dir);
  // 1 while name in the folder holds the open file (not removed, not replaced), else 0.
  int (*fileIs)(void* folder, const char* name, void* file);
  // Created, or opened to be overwritten from its start (not truncated); null on failure.
  void* (*openWrite)(void* folder, const char* name);
  int (*rename)(void* folder, const char* from, const char* to);  // 0, or -1
  // Swaps the two names' files in one step; -1 when either is missing or the folder's file
  // system cannot (the caller then renames).
  int (*exchange)(void* folder, const char* a, const char* b);
  int (*remove)(void* folder, const char* name);           // 0, or -1
  int (*syncFolder)(void* folder);                         // 0, or -1
  // Starts writing a file's data out without waiting, so that the syncs of several files share
  // one pass of the disk. Only a hint: durability still comes from sync. May be null.
  void (*startSync)(void* file);
  // Writes the file's data out to the device and waits for them, without flushing the device's
  // cache. For a file overwritten in place in a folder whose file system orders writes (below),
  // the next cache flush then makes them durable. 0, or -1. May be null: every file is synced.
  int (*writeOut)(void* file);
  // 1 when the open file already holds length bytes on allocated blocks, so that writing it over
  // changes no metadata; else 0.
  int (*holdsInPlace)(void* file, size_t length);
  // 1 when, in this folder, data written out become durable with the next cache flush (which a
  // sync of any one file gives) and before any later folder change can: journaling ext2/3/4 and
  // XFS, which write over allocated blocks in place. Else 0; may be null (never).
  int (*flushCovers)(const char* dir);
};

// Installs a table of file operations; null restores the POSIX one. The files a round keeps open
// are closed first, through the table that opened them.
void AudSetIo(const AudIo* io);
const AudIo* AudGetIo();
const AudIo* AudPosixIo();
