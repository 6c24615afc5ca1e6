// The system functions the maker's device and sound libraries and the modem driver call by name.
#include <cstdio>
#include <cstring>

#include "core/core.h"

// The libraries' texts have no length limit of their own: they are cut to what one log line
// holds here, keeping the line's end so that the next line does not run on.
static void LibLog(const char* tag, const char* format, va_list ap) {
  char text[2052];
  int n = vsnprintf(text, sizeof(text), format, ap);
  if (n <= 0) return;
  size_t len = strlen(text);
  if (len == 0) return;
  size_t flen = strlen(format);
  bool newline = text[len - 1] == '\n' || (flen > 0 && format[flen - 1] == '\n');
  size_t room = 1023 - strlen(tag) - 2 - (newline ? 1 : 0);
  if (len > room) {
    text[room] = 0;
    if (newline) strcat(text, "\n");
  }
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
