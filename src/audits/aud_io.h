// The file operations under the audit store. The store writes every copy to a temporary file,
// syncs it, renames it into place and syncs the folder, so a power cut at any moment leaves each
// copy either the old whole file or the new whole file. Tests put a shim here to cut the power.
// Paths are full paths, already resolved under the root.
#pragma once
#include <cstddef>

struct AudIo {
  void* (*openRead)(const char* path);   // null when it cannot be opened
  void* (*openWrite)(const char* path);  // created or truncated; null on failure
  long (*read)(void* file, void* buffer, size_t n);        // bytes read, -1 on error
  long (*write)(void* file, const void* data, size_t n);   // bytes written, -1 on error
  int (*sync)(void* file);                                 // 0, or -1
  int (*close)(void* file);                                // 0, or -1
  int (*rename)(const char* from, const char* to);         // 0, or -1
  int (*remove)(const char* path);                         // 0, or -1
  int (*syncDir)(const char* dir);                         // 0, or -1
};

// Installs a table of file operations; null restores the POSIX one.
void AudSetIo(const AudIo* io);
const AudIo* AudGetIo();
const AudIo* AudPosixIo();
