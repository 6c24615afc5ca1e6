// Command text: the token reader, the keyword and option tables, and the argument readers.
#include <cstring>

#include "cmdlang/resp.h"
#include "core/sys.h"
#include "core/text.h"

namespace {

// Splits command text into tokens and maps words to keyword codes or option bits. ReadToken does
// the scanning: it moves ctx->pos forward and returns a code with a range that points into the
// text, without copying. respNextToken adds the keyword look-up, respNextWord leaves it out, and
// the argument readers and skippers are built on these two. Keyword codes are positions in the
// table below, found through a hash table that is filled on the first look-up. Option words are
// found by table number and index, and index 0 means no match throughout.
const char* const kKeywords[] = {
    "",           "geo",        "gnd",           "loop",          "dontloop",  "fog",
    "dc",         "help",       "blend",         "min",           "mag",       "mip",
    "lights",     "lightcreate", "anis",         "q",             "disp",      "cam",
    "grid",       "joints",     "pause",         "step",          "deer",      "ban",
    "ran",        "nul",        "hold",          "run",           "set",       "cat",
    "cfg",        "flags",      "kill",          "seq",           "ani",       "frame",
    "alloc",      "size",       "bin",           "load",          "loadshader", "add",
    "wire",       "time",       "wave",          "off",           "if",        "level",
    "vers",       "info",       "log",           "before",        "cleanup",   "start",
    "print",      "fc",         "br",            "sleep",         "nbload_sleep", "trigger_sleep",
    "rtsleep",    "sloop",      "find",          "signal",        "signals",   "return",
    "swatch",     "fail",       "flag",          "create",        "tag",       "send",
    "sendorkill", "obj",        "mark",          "mem",           "nop",       "tool",
    "keymacro",   "dbg",        "game",          "sub",           "elf",       "col",
    "str",        "sound",      "shad",          "dontcull",      "curs",      "gunspeed",
    "op",         "mintri",     "minquad",       "findname",      "bozoret",   "vsync",
    "addcurlnk",  "vidplay",    "vidstop",       "vidready",      "viddone",   "vidalink",
    "creatert",   "trigger",    "restag",        "nbload",        "dispgroup", "physx",
    "light",      "create_light", "attach",      "group",         "unload",    "(",
    ")",          "?",          ".",             "-",             nullptr,
};
// This catches a wrong count but not a wrong order. Moving a word changes its code, and other code
// relies on fixed numbers, such as 6 for "dc" and 38 for "bin".
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == RESP_WORD_COUNT + 1,
              "117 command words, the empty entry and the end");

// words ends with null and bits runs parallel to it without an end mark, so a new word needs its
// bits at the same position.
struct OptTable {
  const char* const* words;
  const uint32_t* bits;  // null: the bit is the index
};

const char* const kAniWords[] = {"", "loop", "dontloop", "freeze", "frozen", "done", "endkill",
                                 "primekill", "root", "skel", "gcol", "noscale", "nopitch",
                                 "snap", "syncan", "sync", nullptr};
// Bits are listed rather than derived from the index because the values have gaps and "syncan" and
// "sync" share 0x8000.
const uint32_t kAniBits[] = {0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200,
                             0x800, 0x1000, 0x2000, 0x8000, 0x8000};
const char* const kVelWords[] = {"", "scale", "gcol", nullptr};
const uint32_t kVelBits[] = {0, 0x2, 0x20};
const char* const kDispWords[] = {"", "dcol", "scol", "pcol", "naani", "nacol", "blend",
                                  "nofog", "noshadcast", "noshadrecv", "billboardy",
                                  "doublesided", "shadgeo", "sortfirst", "sortlast", nullptr};
// "shadgeo" is 0x100200, which contains the 0x200 of "noshadrecv"; clearing by its mask clears
// that bit too.
const uint32_t kDispBits[] = {0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x40, 0x80, 0x100, 0x200,
                              0x10000, 0x20000, 0x100200, 0x2000, 0x4000};
// "-loop" is a word of its own with its own bit, so a lookup in this table needs the whole word,
// with the '-' left on.
const char* const kBanWords[] = {"", "loop", "snap", "bridge", "bridges", "syncan", "sync",
                                 "-loop", "chk", nullptr};
const uint32_t kBanBits[] = {0, 0x100, 0x400, 0x800, 0x800, 0x1000, 0x1000, 0x8000, 0x20000};
const char* const kLightWords[] = {"", "nol", "shadpos", "shaddir", nullptr};
const uint32_t kLightBits[] = {0, 0x4, 0x2, 0x1};
const char* const kVideoWords[] = {"", "loop", "kill", "ignore", nullptr};
const uint32_t kVideoBits[] = {0, 0x1, 0x2, 0x4};
const char* const kStepWords[] = {"", "nul", "-", "step", "hold", "run", "skipto", "skip",
                                  nullptr};

// The table number indexes this array directly, so the rows must keep the order of the RESP_OPT_
// values. The step words have no bits: "hold" yields its index, 4.
const OptTable kOpt[RESP_OPT_COUNT] = {
    {kAniWords, kAniBits},   {kVelWords, kVelBits},     {kDispWords, kDispBits},
    {kBanWords, kBanBits},   {kLightWords, kLightBits}, {kVideoWords, kVideoBits},
    {kStepWords, nullptr},
};

// The default token set. '=' and the parentheses are left out, so "wave=5" reads as "wave", "="
// and "5", while '-' and '.' keep "-3.5" whole.
bool IsWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '@' || c == '$' || c == '-' || c == '.' || c == '?' || c == '*';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters a token may hold under a delimiter set: "+chars" lists them, any other set lists
// the characters that end a token. Built once per token, so each character is one bit test
// rather than a search of the set.
struct TokenChars {
  uint64_t bits[4] = {};
  explicit TokenChars(const char* delims) {
    bool listed = delims[0] == '+';
    for (const char* d = listed ? delims + 1 : delims; *d; d++) Set(static_cast<unsigned char>(*d));
    // Inverting also admits the zero byte, which does no harm because the scan tests for the
    // terminator first.
    if (!listed)
      for (uint64_t& w : bits) w = ~w;
  }
  void Set(unsigned char c) { bits[c >> 6] |= uint64_t(1) << (c & 63); }
  bool Has(char c) const {
    // Plain char may be signed; without the cast a byte above 127 could give a negative index.
    unsigned char u = static_cast<unsigned char>(c);
    return (bits[u >> 6] >> (u & 63)) & 1;
  }
};

// From the opening quote: past the closing one, or at the terminator when it is not closed.
const char* SkipQuoted(const char* p) {
  for (p++; *p; p++) {
    // An escaped quote does not close the string. The p[1] test keeps a backslash at the very end
    // from carrying the scan past the terminator.
    if (*p == '\\' && p[1]) {
      p++;
      continue;
    }
    if (*p == '"') return p + 1;
  }
  return p;
}

// InToken(c): whether c may be part of the token.
template <typename InToken>
const char* ScanTokenWith(const char* p, InToken inToken) {
  while (*p) {
    // A quoted part is taken whole under any delimiter set, so a"b c"d is one token, blank
    // included.
    if (*p == '"') p = SkipQuoted(p);
    else if (*p == '\\') p += p[1] ? 2 : 1;
    else if (inToken(*p)) p++;
    else break;
  }
  return p;
}

const char* ScanToken(const char* p, const char* delims) {
  if (!delims)
    return ScanTokenWith(p, [](char c) { return IsWordChar(static_cast<unsigned char>(c)); });
  const TokenChars chars(delims);
  return ScanTokenWith(p, [&](char c) { return chars.Has(c); });
}

// Reads one token; lookup chooses the keyword index for plain words.
int ReadToken(RespCtx* ctx, const char** outStart, const char** outEnd, const char* delims,
              bool lookup) {
  const char* p = ctx->pos;
  while (true) {
    while (IsBlank(*p)) p++;
    if (!*p) {
      ctx->pos = p;
      return Q7_END_OF_TEXT;
    }
    const char* start = p;
    const char* end = ScanToken(p, delims);
    // A character outside the set becomes a token of its own. This is how "(" and ")" are read,
    // and it guarantees that each read moves forward.
    if (end == start) end = start + 1;
    // Comments are recognised only at the start of a token. With the default set "a//b" gives "a"
    // and then a comment; a set that admits '/' keeps it as one token.
    if (start[0] == '/' && start[1] == '/') {
      const char* eol = start + 2;
      while (*eol && *eol != '\r' && *eol != '\n') eol++;
      if (!*eol) {
        ctx->pos = eol;
        return Q7_END_OF_TEXT;
      }
      p = eol + 1;
      if ((*p == '\r' || *p == '\n') && *p != *eol) p++;
      continue;
    }
    ctx->pos = end;
    // The length test keeps a lone quote at the end of the text from counting as both ends. Text
    // such as "ab"cd does not end in a quote, so it stays a plain word with its quotes.
    if (end - start >= 2 && start[0] == '"' && end[-1] == '"') {
      if (outStart) *outStart = start + 1;
      if (outEnd) *outEnd = end - 1;
      return RESP_TOK_STRING;
    }
    if (outStart) *outStart = start;
    // The label's range includes the ':', so a caller that wants the bare name must drop the last
    // character.
    if (*end == ':') {
      ctx->pos = end + 1;
      if (outEnd) *outEnd = end + 1;
      return RESP_TOK_LABEL;
    }
    if (outEnd) *outEnd = end;
    return lookup ? respKeywordIndex(start, end) : RESP_TOK_WORD;
  }
}

}  // namespace

namespace {

// Keyword look-up by a small open-addressed table of folded words, filled on first use: the
// interpreter looks up every statement word, so a walk of 117 entries would dominate a run.
enum { KW_SLOTS = 512, KW_MAX_LEN = 16 };
// Zero marks a free slot, which works because keyword codes start at 1. A code must fit in a byte.
uint8_t gKwSlots[KW_SLOTS];
bool gKwReady;

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Letters are folded before mixing, so "Kill" and "kill" start at the same slot.
uint32_t KwHash(const char* s, int n) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < n; i++) h = (h ^ uint8_t(Fold(s[i]))) * 16777619u;
  return h;
}

// Only the text is folded, so table words must be lower case. The final test refuses a mere
// prefix: "send" does not match "sendorkill".
bool KwEqual(const char* s, int n, const char* word) {
  for (int i = 0; i < n; i++)
    if (!word[i] || Fold(s[i]) != word[i]) return false;
  return word[n] == 0;
}

// Collisions move on to the next free slot. The 117 words leave most of the 512 slots empty, and
// the search in respKeywordIndex needs an empty slot to stop at.
void KwFill() {
  for (int code = 1; code < RESP_WORD_COUNT; code++) {
    const char* w = kKeywords[code];
    uint32_t h = KwHash(w, int(strlen(w))) % KW_SLOTS;
    while (gKwSlots[h]) h = (h + 1) % KW_SLOTS;
    gKwSlots[h] = uint8_t(code);
  }
  gKwReady = true;
}

}  // namespace

// A null end means the word runs to its terminator. Words longer than KW_MAX_LEN give 0 without a
// search, so a longer keyword added to the table would not be found.
int respKeywordIndex(const char* start, const char* end) {
  if (!start) return 0;
  int n = 0;
  while ((!end || start + n < end) && start[n] && n <= KW_MAX_LEN) n++;
  if (n == 0 || n > KW_MAX_LEN) return 0;
  if (!gKwReady) KwFill();
  for (uint32_t h = KwHash(start, n) % KW_SLOTS; gKwSlots[h]; h = (h + 1) % KW_SLOTS)
    if (KwEqual(start, n, kKeywords[gKwSlots[h]])) return gKwSlots[h];
  return 0;
}

const char* respKeyword(int code) {
  return (code >= 1 && code < RESP_WORD_COUNT) ? kKeywords[code] : "";
}

const char* const* respDispWordTable() { return kDispWords; }
const uint32_t* respDispBitTable() { return kDispBits; }

int respOptIndex(int table, const char* start, const char* end) {
  if (table < 0 || table >= RESP_OPT_COUNT || !start) return 0;
  return StrTableIndex(kOpt[table].words, start, end);
}

uint32_t respOptBits(int table, int index) {
  if (table < 0 || table >= RESP_OPT_COUNT || index <= 0) return 0;
  // The words are counted because only that list has an end mark; the count then bounds the index
  // into bits.
  int n = 0;
  while (kOpt[table].words[n]) n++;
  if (index >= n) return 0;
  return kOpt[table].bits ? kOpt[table].bits[index] : uint32_t(index);
}

int respNextToken(RespCtx* ctx, const char** start, const char** end, const char* delims) {
  return ReadToken(ctx, start, end, delims, true);
}

int respNextWord(RespCtx* ctx, const char** start, const char** end, const char* delims) {
  return ReadToken(ctx, start, end, delims, false);
}

// The value runs to a blank or ")", so characters such as '=' and '/' stay in it. size has two
// meanings: the buffer size for 's', the number base for numeric letters. 'S' stores a pointer
// into the command text, with neither an end nor a terminator.
int respGetArg(RespCtx* ctx, int letter, int size, void* out) {
  const char* s = nullptr;
  const char* e = nullptr;
  int code = respNextWord(ctx, &s, &e, " )\t\n\r");
  if (code < 0) return code;
  if (code == RESP_TOK_LABEL) e--;  // a trailing ':' belongs to the label, not to the value
  if (letter == 'S') {
    *static_cast<const char**>(out) = s;
  } else if (letter == 's') {
    if (out && size > 0) StrCopyRange(static_cast<char*>(out), s, e, size);
  } else {
    int base = size == 0 ? 10 : size;
    // A "0x" prefix with at least one character after it overrides the base the caller asked for.
    if (e - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16;
    StrParseNumber(s, e, letter, base, out);
  }
  return 0;
}

int respExpectToken(RespCtx* ctx, int code) {
  // The token is consumed even when it is not the expected one.
  int got = respNextToken(ctx, nullptr, nullptr, nullptr);
  if (got == code) return got;
  SysLockup(RESP_LOCKUP_EXPECTED);
  return Q7_ERR_SYNTAX;
}

int respSkipArgs(RespCtx* ctx) {
  // The caller has already read the opening parenthesis. For "a (b) c) d" the depth goes 1, 2, 1,
  // 0 and reading stops before "d". Quoted parentheses come back as strings and do not count.
  int depth = 1;
  while (depth > 0) {
    int code = respNextToken(ctx, nullptr, nullptr, nullptr);
    if (code == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
    if (code == RW_OPEN) depth++;
    else if (code == RW_CLOSE) depth--;
  }
  return 0;
}
