// The system functions the maker's device and sound libraries and the modem driver call by name.
#include <cstdio>

#include "core/core.h"

// The libraries' texts have no length limit of their own: they are cut to the buffer here.
static void LibLog(const char* tag, const char* format, va_list ap) {
  char text[2052];
  int n = vsnprintf(text, sizeof(text), format, ap);
  if (n <= 0) return;
  SysLog("%s: %s", tag, text);
}

int SysJammaLog(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  LibLog("JAMMA", format, ap);
  va_end(ap);
  return 0;
}

int SysKfxLog(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  LibLog("KFX", format, ap);
  va_end(ap);
  return 0;
}

void* SysJammaAlloc(size_t size) { return MemAlloc(size); }
void SysJammaFree(void* block) { MemFree(block); }
void* SysKfxAlloc(size_t size) { return MemAlloc(size); }
void SysKfxFree(void* block) { MemFree(block); }
void* SysModemAlloc(size_t size) { return MemAlloc(size); }
void SysModemFree(void* block) { MemFree(block); }

int64_t SysJammaTimeMs() { return int64_t(int32_t(uint32_t(SysTimeMsRealtime()))); }
