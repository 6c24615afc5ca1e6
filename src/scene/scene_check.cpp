// Checks of the numbers the description readers take, with one report per file and element.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/base/hash.h"
#include "core/cryptstream.h"
#include "core/sys.h"
#include "core/text.h"
#include "core/xml.h"
#include "scene/scene.h"
#include "scene/scene_include.h"

namespace {

enum CheckCause { CAUSE_RANGE = 1, CAUSE_NOT_FINITE = 2, CAUSE_FAULT = 3 };
enum { LABEL_SIZE = SCENE_PATH_SIZE };

char gLabel[LABEL_SIZE] = "scene description";

// The cause of an element's report: its name and the kind of fault, so that each element of a
// file is told once.
int CauseOf(const char* element, CheckCause kind) { return int(TextHash(element) * 4u + unsigned(kind)); }

// The value as the report shows it: trimmed, at most a short line, control characters as spaces.
enum { SHOWN_SIZE = 41 };
const char* Shown(const char* text, char out[SHOWN_SIZE]) {
  while (*text == ' ' || (*text >= 9 && *text <= 13)) text++;
  int n = 0;
  for (; text[n] && n < SHOWN_SIZE - 1; n++) out[n] = (uint8_t(text[n]) < 32) ? ' ' : text[n];
  while (n > 0 && out[n - 1] == ' ') n--;
  out[n] = 0;
  return out;
}

}  // namespace

int SceneReadDataFile(const char* path, char** text, int* length) {
  int why = CRYPT_DATA_OK;
  if (FsReadCipherFileWhy(path, text, length, &why) == 0) return 0;
  // Under the cause of the callers' own "cannot be read" lines, so that the file gets one line.
  if (why != CRYPT_DATA_MISSING)
    SysLogDamaged(path, SCENE_DAMAGE_UNREADABLE, "%s, not read", CryptDataFaultText(why));
  return SCENE_ERR_READ;
}

void SceneCheckSetLabel(const char* label) { StrCopy(gLabel, label ? label : "", int(sizeof gLabel)); }

const char* SceneCheckFile() {
  const char* file = SceneIncludeCurrent();
  return file ? file : gLabel;
}

bool SceneCheckInt(const char* element, const char* text, long lo, long hi, int32_t* out) {
  errno = 0;
  long v = strtol(text, nullptr, 10);
  bool fits = errno != ERANGE && v >= lo && v <= hi;
  if (fits) {
    *out = int32_t(v);
    return true;
  }
  char shown[SHOWN_SIZE];
  SysLogDamaged(SceneCheckFile(), CauseOf(element, CAUSE_RANGE), "%s %s out of range %ld..%ld, not taken",
                element, Shown(text, shown), lo, hi);
  return false;
}

int32_t SceneCheckCount(const char* element, const char* text, long hi) {
  errno = 0;
  long v = strtol(text, nullptr, 10);
  if (errno != ERANGE && v >= 0 && v <= hi) return int32_t(v);
  long kept = (errno == ERANGE ? v > 0 : v > hi) ? hi : 0;
  char shown[SHOWN_SIZE];
  SysLogDamaged(SceneCheckFile(), CauseOf(element, CAUSE_RANGE), "count %s %s out of range 0..%ld, %ld taken",
                element, Shown(text, shown), hi, kept);
  return int32_t(kept);
}

int SceneCheckFloats(const char* element, float* values, int n, float fallback) {
  int bad = 0;
  for (int i = 0; i < n; i++)
    if (!std::isfinite(values[i])) {
      values[i] = fallback;
      bad++;
    }
  if (bad)
    SysLogDamaged(SceneCheckFile(), CauseOf(element, CAUSE_NOT_FINITE), "%s is no finite number, %g taken",
                  element, double(fallback));
  return bad;
}

void SceneCheckFault(const XmlFault& fault) {
  if (!fault.line) return;
  SysLogDamaged(SceneCheckFile(), CAUSE_FAULT, "not well-formed at line %d (%s), read up to there",
                fault.line, fault.message[0] ? fault.message : "no words from the parser");
}
