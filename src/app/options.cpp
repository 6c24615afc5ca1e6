// The command line: each argument that begins with '-' is matched on its second character.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "core/core.h"
#include "media/media.h"

// AppParseOptions passes each option to ParseOne, which writes to SysState or directly to the
// fixed step and the sound limits. A value follows its letter without a space, and unknown letters
// are ignored.
#define APP_DEFAULT_STEP_MS 16

static int ParseInt(const char* text) {
  int32_t v = 0;
  StrParseNumber(text, nullptr, 'i', 0, &v);
  return v;
}

// -f<digits> and -w<digits> give that step; anything else after the letter gives 16 ms.
static void FixedStep(const char* value) {
  uint32_t step = isdigit(static_cast<unsigned char>(value[0])) ? uint32_t(ParseInt(value))
                                                                 : APP_DEFAULT_STEP_MS;
  SysSetFixedStep(step);
}

// Nothing is copied: both pointers lie in the argument itself, so its text must outlive their use.
static void Span(const char* value, const char** begin, const char** end) {
  *begin = value;
  *end = value + strlen(value);
}

static void ParseOne(const char* arg, SysState* st) {
  // The caller has checked that arg[1] is not NUL, so this points at worst to the terminator, an
  // empty value.
  const char* value = arg + 2;
  switch (arg[1]) {
    case 'c': st->showCursor = 1; break;
    case 'f':
      // Only the first character decides: "-fs" asks for full screen, "-f33" for a step of 33.
      if (value[0] == 's') st->fullScreen = 1;
      else FixedStep(value);
      break;
    case 'w':
      if (value[0] == 's') st->fullScreen = 0;
      else FixedStep(value);
      break;
    case 'n':
      if (strcasecmp(arg + 1, "nobp") == 0) st->noBreakpoint = 1;
      break;
    case 'p': Span(value, &st->gameParam, &st->gameParamEnd); break;
    case 's':
      Span(value, &st->startCmd, &st->startCmdEnd);
      // Keeps AppFillDefaults from putting its own command here, even after a bare "-s".
      st->startCmdGiven = 1;
      break;
    case 'r': {
      int mode = FbModeByName(value);
      // An unknown name leaves the mode set earlier.
      if (mode >= 0) st->screenMode = mode;
      break;
    }
    case 'v': {
      int upper = ParseInt(value);
      SndVolumeLimits(nullptr, &upper, 1);
      break;
    }
    default: break;
  }
}

void AppParseOptions(int argc, char** argv, SysState* st) {
  st->fullScreen = 1;
  for (int i = 1; i < argc; i++) {
    if (argv[i] && argv[i][0] == '-' && argv[i][1]) ParseOne(argv[i], st);
  }
}
