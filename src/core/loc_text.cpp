// Text-table files: UTF-16 text of comma-separated lines "key,message,second text".
#include <cstring>

#include "core/base/hash.h"
#include "core/cryptstream.h"
#include "core/loc.h"
#include "core/mem.h"

namespace {
enum { kKeyMax = 127 };

// Wide characters from UTF-16 units of either byte order (surrogate pairs joined).
struct Utf16 {
  const uint8_t* p;
  int units;
  int at;
  bool bigEndian;

  bool End() const { return at >= units; }
  uint32_t Unit(int i) const {
    const uint8_t* u = p + 2 * i;
    return bigEndian ? (uint32_t)(u[0] << 8 | u[1]) : (uint32_t)(u[1] << 8 | u[0]);
  }
  // The unit ahead of the position: enough for comparing with ASCII characters.
  uint32_t Peek(int ahead = 0) const { return at + ahead < units ? Unit(at + ahead) : 0; }
  uint32_t Next() {
    uint32_t c = Unit(at++);
    if (c >= 0xD800 && c < 0xDC00 && at < units) {
      uint32_t lo = Unit(at);
      if (lo >= 0xDC00 && lo < 0xE000) {
        at++;
        return 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
      }
    }
    return c;
  }
};

bool IsBlank(uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsInlineBlank(uint32_t c) { return c == ' ' || c == '\t' || c == '\r'; }

void SkipBlanks(Utf16* in) {
  while (!in->End() && IsBlank(in->Peek())) in->Next();
}

// Between the fields of one line: a line feed there ends the line, it is never skipped into the
// next one (a last field left empty would otherwise swallow the next line's key).
void SkipInlineBlanks(Utf16* in) {
  while (!in->End() && IsInlineBlank(in->Peek())) in->Next();
}

void SkipLine(Utf16* in) {
  while (!in->End() && in->Next() != '\n') {
  }
}

// Reads one field into out (cap characters with the terminator; longer texts are cut). The field
// ends at a comma outside quotes, and for the last field also at a line feed (left unread).
// Returns 1 when the field was ended so, 0 when the text ended first.
int ReadField(Utf16* in, wchar_t* out, int cap, bool escapes, bool last) {
  int n = 0;
  int kept = 0;  // blanks inside quotes are the text's own (" OR ", ", "): never trimmed
  bool quoted = false;
  int ended = 0;
  while (!in->End()) {
    if (last && !quoted && in->Peek() == '\n') {
      ended = 1;
      break;
    }
    uint32_t c = in->Next();
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && c == ',') {
      ended = 1;
      break;
    }
    if (escapes && c == '\\' && in->Peek() == 'n') {
      in->Next();
      c = '\n';
    }
    if (n < cap - 1) out[n++] = (wchar_t)c;
    if (quoted) kept = n;
  }
  while (n > kept && IsBlank((uint32_t)out[n - 1])) n--;
  out[n] = 0;
  return ended;
}

bool IsComment(const Utf16* in) {
  uint32_t c = in->Peek();
  return c == '#' || (c == '"' && in->Peek(1) == '#');
}
}  // namespace

int localizationParseText(HashTable* table, const uint8_t* bytes, int length) {
  if (!table || !bytes || length < 2) return LOC_LOAD_NO_MARK;
  Utf16 in = {bytes, length / 2, 0, false};
  uint32_t mark = in.Unit(0);
  if (mark == 0xFFFE) in.bigEndian = true;  // the mark read byte-swapped: big-endian text
  else if (mark != 0xFEFF) return LOC_LOAD_NO_MARK;
  in.at = 1;
  int stored = 0;
  LocRecord* rec = (LocRecord*)MemAllocZero(sizeof(LocRecord));
  if (!rec) return LOC_LOAD_UNREADABLE;
  wchar_t key[kKeyMax + 1];
  int rc = 0;
  for (;;) {
    SkipBlanks(&in);
    if (in.End()) break;
    if (IsComment(&in)) {
      SkipLine(&in);
      continue;
    }
    memset(rec, 0, sizeof *rec);
    if (!ReadField(&in, key, kKeyMax + 1, false, false)) {
      rc = LOC_LOAD_UNREADABLE;  // the text ended inside the key
      break;
    }
    SkipInlineBlanks(&in);
    if (!ReadField(&in, rec->text, LOC_TEXT_MAX, true, false)) {
      rc = LOC_LOAD_UNREADABLE;  // the text ended inside the message
      break;
    }
    SkipInlineBlanks(&in);
    ReadField(&in, rec->text2, LOC_TEXT_MAX, true, true);
    char name[kKeyMax + 1];
    int i = 0;
    for (; key[i]; i++) name[i] = (char)(key[i] & 0xFF);
    name[i] = 0;
    if (HashSetName(table, name, rec, (int)sizeof *rec) == 0) stored++;
    SkipLine(&in);
  }
  MemFree(rec);
  return rc < 0 ? rc : stored;
}

int localizationLoadFileWhy(HashTable* table, const char* path, const char** why) {
  if (why) *why = nullptr;
  if (!table || !path) return LOC_LOAD_UNREADABLE;
  if (strstr(path, "/.")) return 0;
  char* text = nullptr;
  int len = 0;
  int fault = CRYPT_DATA_OK;
  if (FsReadCipherFileWhy(path, &text, &len, &fault) != 0) {
    if (why) *why = CryptDataFaultText(fault);
    return fault == CRYPT_DATA_MISSING ? LOC_LOAD_MISSING : LOC_LOAD_UNREADABLE;
  }
  int rc = localizationParseText(table, (const uint8_t*)text, len - 1);
  MemFree(text);
  if (why && rc == LOC_LOAD_NO_MARK) *why = "no byte-order mark (not UTF-16 text)";
  if (why && rc == LOC_LOAD_UNREADABLE) *why = "the text ends inside a field";
  if (why && rc == 0) *why = "no entries";
  return rc;
}

int localizationLoadFile(HashTable* table, const char* path) {
  int rc = localizationLoadFileWhy(table, path, nullptr);
  return rc == LOC_LOAD_MISSING ? LOC_LOAD_UNREADABLE : rc;
}
