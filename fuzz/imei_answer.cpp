// Any modem answer through the IMEI check: the stored text is always a terminated text of the
// record's size, the digits of the answer's second line, "*" and those digits, or the unreadable
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string answer(reinterpret_cast<const char*>(data), size);  // stops at the first NUL
  char out[GAME_IMEI_SIZE + 8];
  memset(out, 0x5A, sizeof out);
  int failed = -1;
  GameImeiFromAnswer(answer.c_str(), out, GAME_IMEI_SIZE, &failed);
  if (memchr(out, 0, GAME_IMEI_SIZE) == nullptr) abort();
  for (size_t i = GAME_IMEI_SIZE; i < sizeof out; i++)
    if (static_cast<unsigned char>(out[i]) != 0x5A) abort();
  if (failed != 0 && failed != 1) abort();
  if (strcmp(out, "UNABLE TO READ IMEI") != 0) {
    const char* digits = out + (failed ? 1 : 0);
    if (failed && out[0] != '*') abort();
    for (const char* p = digits; *p; p++)
      if (*p < '0' || *p > '9') abort();
  }
  return 0;
}
