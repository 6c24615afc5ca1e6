// The non-blocking loader as a stand-in: NBLoadInit has no queue to empty and no id counter to
// reset, and returns 0 so that the start-up chain goes on; NBLoadStatusByName knows no request and
// says so for every name. Resources are loaded by the blocking paths alone; nothing loads in the
// background. The shader check as a stand-in: every shader program fits every geometry.
#include "cmdlang/cmdlang.h"

int NBLoadInit() { return 0; }

int NBLoadStatusByName(const char*, float* progress) {
  if (progress) *progress = 0.f;
  return NBLOAD_NO_REQUEST;
}

int ResCheckShaderData(const char*, Res*) { return 0; }
