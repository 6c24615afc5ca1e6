// The modem's identity answer: the IMEI's Luhn check, the stored text and its report.
#include <cstdio>
#include <cstring>

#include "core/sys.h"
#include "game/game.h"
#include "game/game_local.h"

namespace {

constexpr char kUnreadable[] = "UNABLE TO READ IMEI";
enum { MODEM_ANSWER = 2 };

// Starts as the same text a failed read gives, so a first failure counts as no change and is not
// reported. It must match kUnreadable.
char gImei[GAME_IMEI_SIZE] = "UNABLE TO READ IMEI";

// The answer's second line: after the first line break, up to the next line feed.
bool CutSecondLine(const char* answer, const char** start, size_t* length) {
  if (!answer) return false;
  const char* nl = strchr(answer, '\n');
  if (!nl) return false;
  const char* s = nl + 1;
  const char* e = strchr(s, '\n');
  // For "A\r\n123\r\nOK" the second line is first "123\r", 4 characters long, and 3 once the
  // trailing carriage return is dropped.
  size_t n = e ? size_t(e - s) : strlen(s);
  while (n > 0 && s[n - 1] == '\r') n--;
  *start = s;
  *length = n;
  return n > 0;
}

// Expects digits only, which the caller has checked. Counting from the right, every second digit
// is doubled: "18" gives 8 + 2 = 10 and passes.
bool LuhnPasses(const char* digits, size_t n) {
  int sum = 0;
  for (size_t i = 0; i < n; i++) {
    int d = digits[n - 1 - i] - '0';
    if (i % 2 == 1) {
      d *= 2;
      // Adds the two digits of the product: 8 doubled is 16, which becomes 6 + 1 = 7.
      if (d > 9) d = d % 10 + 1;
    }
    sum += d;
  }
  return sum % 10 == 0;
}

void CopyWithoutLineEnds(char* out, size_t size, const char* in) {
  size_t j = 0;
  for (; *in && j + 1 < size; in++)
    if (*in != '\r' && *in != '\n') out[j++] = *in;
  out[j] = 0;
}

}  // namespace

void GameImeiFromAnswer(const char* answer, char* out, int size, int* failed) {
  *failed = 0;
  const char* s = nullptr;
  size_t n = 0;
  // The 2 spare places hold the star and the terminator, so 15 digits need a size of 17.
  bool ok = CutSecondLine(answer, &s, &n) && n + 2 <= size_t(size);
  for (size_t i = 0; ok && i < n; i++) ok = s[i] >= '0' && s[i] <= '9';
  if (!ok) {
    snprintf(out, size_t(size), "%s", kUnreadable);
    return;
  }
  *failed = LuhnPasses(s, n) ? 0 : 1;
  // A number that fails the check is kept, marked with a star. The precision is needed because s
  // runs on into the rest of the answer.
  snprintf(out, size_t(size), "%s%.*s", *failed ? "*" : "", int(n), s);
}

void GameImeiCallback(int result, const char* answer) {
  char text[GAME_IMEI_SIZE];
  int failed = 0;
  if (result == MODEM_ANSWER) GameImeiFromAnswer(answer, text, sizeof text, &failed);
  else snprintf(text, sizeof text, "%s", kUnreadable);
  char now[GAME_IMEI_SIZE], fresh[GAME_IMEI_SIZE];
  CopyWithoutLineEnds(now, sizeof now, gImei);
  CopyWithoutLineEnds(fresh, sizeof fresh, text);
  if (strcmp(now, fresh) != 0) {
    if (failed) SysLog("IMEI validation failed: %s\n", fresh);
    memcpy(gImei, fresh, sizeof gImei);
    snprintf(SysGetState()->modemId, sizeof SysGetState()->modemId, "%s", gImei);
    gGame.netReqSetImei(gImei);
  }
  // Runs for every answer, changed or not, readable or not, so the modem's work goes on.
  gGame.modemNext();
}

const char* GameImeiText() { return gImei; }
