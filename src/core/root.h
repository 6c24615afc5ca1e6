// One root for the machine's own files. Every absolute path the system opens for its data, user
// state, system settings or devices is resolved under QUENDLE_ROOT (unset: "/"), so tests and the
// bundled data tree can stand in for a real cabinet's disk. "/proc" and "/sys" have a root of their
// own each, so tests can point them at fixture folders.
#pragma once
#include <cstddef>

// Writes root + path into out (size bytes, terminator included). A relative path is copied as it
// is. Returns the length written, or -1 when the result would not fit (out then holds "").
int SysRootPath(const char* path, char* out, size_t size);

// The root currently in force: QUENDLE_ROOT without a trailing '/', "" for "/". Read each call so
// that a test may change the variable between cases.
const char* SysRootDir();

// "/proc/<rel>" and "/sys/<rel>" under their fixture roots (default "/proc" and "/sys").
int SysProcPath(const char* rel, char* out, size_t size);
int SysSysfsPath(const char* rel, char* out, size_t size);
void SysSetProcRoot(const char* dir);   // null restores "/proc"
void SysSetSysfsRoot(const char* dir);  // null restores "/sys"
