// The file operations under the audit store. A save overwrites the spare file of each copy
// ("<copy>.aud.tmp", the copy's previous version) in place, syncs the three spares side by side,
// exchanges each with its copy and syncs the folder once, so a power cut at any moment leaves each
// copy either the old whole file or the new whole file. Tests put a shim here to cut the power or
// fail an operation. Paths are full paths, already resolved under the root.
#pragma once
#include <cstddef>

struct AudIo {
  void* (*openRead)(const char* path);   // null when it cannot be opened
  // Created, or opened to be overwritten from its start (not truncated); null on failure.
  void* (*openWrite)(const char* path);
  long (*read)(void* file, void* buffer, size_t n);        // bytes read, -1 on error
  long (*write)(void* file, const void* data, size_t n);   // bytes written, -1 on error
  int (*sync)(void* file);                                 // 0, or -1
  int (*close)(void* file);                                // 0, or -1
  int (*setLength)(void* file, size_t length);             // cuts or extends the file; 0, or -1
  int (*rename)(const char* from, const char* to);         // 0, or -1
  // Swaps the two names' files in one step; -1 when either is missing or the folder's file
  // system cannot (the caller then renames).
  int (*exchange)(const char* a, const char* b);
  int (*remove)(const char* path);                         // 0, or -1
  int (*syncDir)(const char* dir);                         // 0, or -1
  // Starts writing a file's data out without waiting, so that the syncs of several files share
  // one pass of the disk. Only a hint: durability still comes from sync. May be null.
  void (*startSync)(void* file);
};

// Installs a table of file operations; null restores the POSIX one.
void AudSetIo(const AudIo* io);
const AudIo* AudGetIo();
const AudIo* AudPosixIo();
