// Insides shared by the file, directory, job and settings files of the base library.
#pragma once
#include <climits>
#include <cstdio>

enum { FILE_RESOLVED_MAX = PATH_MAX };

// The path under the machine root; 0, or -1 when it does not fit (out is then "").
int FileResolve(const char* path, char* out, int size);
// fopen of the resolved path; null when it cannot be resolved or opened.
FILE* FileOpenRooted(const char* path, const char* mode);
