// A whole file appended to a byte container (std::string or std::vector of bytes): false when it
// cannot be opened or a read fails, so a tool never takes a cut file for the whole.
#pragma once
#include <cstdio>

template <class Bytes>
bool ToolReadAll(const char* path, Bytes* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}
