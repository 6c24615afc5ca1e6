// Loads of the dump forms: lines of "path = value", flat XML and lists of records, from 8-bit
// text, wide text or UTF-16 files. Every form is first turned into 32-bit units.
#include <cstring>

#include "objects/sm/dndt_local.h"

namespace {

enum { PATH_MAX_CHARS = 127, VALUE_MAX_CHARS = 127, XML_FIELD_MAX = 128 };

bool FromChars(DndtBuf* b, const char* text) {
  DndtBufText(b, text);
  return !b->failed;
}

bool FromWide(DndtBuf* b, const wchar_t* text) {
  if (*text == 0xFEFF) text++;
  for (; *text; text++) DndtBufUnit(b, static_cast<uint32_t>(*text));
  return !b->failed;
}

// UTF-16 little-endian behind its byte-order mark; pairs of surrogates are joined.
int FromUtf16(DndtBuf* b, const uint8_t* data, size_t length) {
  if (length < 2 || data[0] != 0xFF || data[1] != 0xFE) return DNDT_EREAD;
  for (size_t i = 2; i + 1 < length; i += 2) {
    uint32_t u = data[i] | (data[i + 1] << 8);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < length) {
      uint32_t lo = data[i + 2] | (data[i + 3] << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    if (u == 0) break;
    DndtBufUnit(b, u);
  }
  return b->failed ? DNDT_ENOMEM : DNDT_OK;
}

bool StartsWithText(const uint32_t* p, size_t n, const char* text) {
  size_t k = strlen(text);
  if (k > n) return false;
  for (size_t i = 0; i < k; i++)
    if (p[i] != static_cast<unsigned char>(text[i])) return false;
  return true;
}

// Position of text within [p, p + n), or n.
size_t FindText(const uint32_t* p, size_t n, const char* text) {
  size_t k = strlen(text);
  if (k == 0) return n;
  for (size_t i = 0; i + k <= n; i++)
    if (StartsWithText(p + i, n - i, text)) return i;
  return n;
}

bool IsBlank(uint32_t u) { return u == ' ' || u == '\t' || u == '\r' || u == '\n'; }

// A member path as 8-bit text; false when it does not fit or holds a character outside ASCII.
bool PathText(const uint32_t* p, size_t n, char* out) {
  if (n > PATH_MAX_CHARS) n = PATH_MAX_CHARS;
  for (size_t i = 0; i < n; i++) {
    if (p[i] >= 0x80) return false;
    out[i] = static_cast<char>(p[i]);
  }
  out[n] = 0;
  return true;
}

void SetAt(const DNDataRegistry* reg, const char* typeName, void* base, const char* path, const uint32_t* value,
           size_t n) {
  DndtSpot spot;
  if (DndtResolve(reg, typeName, path, base, &spot) < 0) return;  // unknown paths are skipped
  DndtValueFromUnits(spot.type, spot.member, spot.addr, spot.avail, value, n);
}

struct Line {
  const uint32_t* p;
  size_t n;
};

// Lines split at LF with their CRs dropped, into a scratch run.
struct Lines {
  const DndtBuf* src;
  size_t pos;
  DndtBuf line;
};

bool NextLine(Lines* l, Line* out) {
  if (l->pos >= l->src->n) return false;
  l->line.n = 0;
  while (l->pos < l->src->n && l->src->p[l->pos] != '\n') {
    uint32_t u = l->src->p[l->pos++];
    if (u != '\r') DndtBufUnit(&l->line, u);
  }
  l->pos++;
  out->p = l->line.p;
  out->n = l->line.n;
  return true;
}

// Splits "path<assign>value": the path cut at its first blank, the value at 127 characters.
bool SplitLine(const Line& ln, const char* assign, char* path, const uint32_t** value, size_t* valueLen) {
  size_t at = FindText(ln.p, ln.n, assign);
  if (at >= ln.n) return false;
  size_t s = 0;
  while (s < at && IsBlank(ln.p[s])) s++;
  size_t e = s;
  while (e < at && !IsBlank(ln.p[e])) e++;
  if (!PathText(ln.p + s, e - s, path)) path[0] = 0;
  *value = ln.p + at + strlen(assign);
  *valueLen = ln.n - at - strlen(assign);
  if (*valueLen > VALUE_MAX_CHARS) *valueLen = VALUE_MAX_CHARS;
  return true;
}

int LoadTextUnits(const DNDataRegistry* reg, const DNDataType* type, void* instance, const DndtBuf* text,
                  const char* assign, const char* comment) {
  memset(instance, 0, type->size);
  Lines l = {text, 0, {}};
  DndtBufInit(&l.line, &reg->hooks);
  Line ln;
  while (NextLine(&l, &ln)) {
    if (ln.n == 0 || (*comment && StartsWithText(ln.p, ln.n, comment))) continue;
    char path[PATH_MAX_CHARS + 1];
    const uint32_t* value;
    size_t valueLen;
    if (SplitLine(ln, assign, path, &value, &valueLen)) {
      if (path[0]) SetAt(reg, type->name, instance, path, value, valueLen);
    } else {
      DndtValueFromUnits(type, nullptr, static_cast<uint8_t*>(instance), type->size, ln.p, ln.n);
    }
  }
  bool failed = l.line.failed;
  DndtBufFree(&l.line);
  return failed ? DNDT_ENOMEM : DNDT_OK;
}

int LoadListUnits(const DNDataRegistry* reg, const DNDataType* type, DList* list, const DndtBuf* text,
                  const char* assign, const char* comment) {
  if (type->memberCount == 0 || type->size == 0) return DNDT_EARG;
  Lines l = {text, 0, {}};
  DndtBufInit(&l.line, &reg->hooks);
  Line ln;
  void* record = nullptr;
  int rc = DNDT_OK;
  while (rc == DNDT_OK && NextLine(&l, &ln)) {
    if (ln.n == 0 || (*comment && StartsWithText(ln.p, ln.n, comment))) continue;
    char path[PATH_MAX_CHARS + 1];
    const uint32_t* value;
    size_t valueLen;
    if (!SplitLine(ln, assign, path, &value, &valueLen) || !path[0]) continue;
    if (strcmp(path, type->members[0].name) == 0) {
      DListNode* node = DListPushBack(list, nullptr, static_cast<int>(type->size));
      if (!node) rc = DNDT_ENOMEM;
      record = node ? node->data : nullptr;
    }
    if (record) SetAt(reg, type->name, record, path, value, valueLen);
  }
  if (rc == DNDT_OK && l.line.failed) rc = DNDT_ENOMEM;
  DndtBufFree(&l.line);
  return rc;
}

// The five standard entities back into characters; anything else stays as it stands.
void DecodeEntities(const uint32_t* p, size_t n, DndtBuf* out) {
  static const struct {
    const char* name;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (size_t i = 0; i < n; i++) {
    bool done = false;
    if (p[i] == '&') {
      for (const auto& e : kEntities) {
        if (StartsWithText(p + i, n - i, e.name)) {
          DndtBufUnit(out, static_cast<unsigned char>(e.c));
          i += strlen(e.name) - 1;
          done = true;
          break;
        }
      }
    }
    if (!done) DndtBufUnit(out, p[i]);
  }
}

size_t Find(const uint32_t* p, size_t from, size_t n, uint32_t c) {
  while (from < n && p[from] != c) from++;
  return from;
}

size_t BehindLineEnd(const uint32_t* p, size_t from, size_t n) {
  size_t lf = Find(p, from, n, '\n');
  return lf < n ? lf + 1 : n;
}

int LoadXmlUnits(const DNDataRegistry* reg, const DNDataType* type, void* instance, const DndtBuf* text,
                 bool needLineEnd) {
  memset(instance, 0, type->size);
  const uint32_t* p = text->p;
  size_t n = text->n;
  DndtBuf value;
  DndtBufInit(&value, &reg->hooks);
  int rc = DNDT_OK;
  for (size_t pos = 0; pos < n && rc == DNDT_OK;) {
    uint32_t second = pos + 1 < n ? p[pos + 1] : 0;
    if (second == '?' || second == '!' || second == '/') {
      pos = BehindLineEnd(p, pos, n);
      continue;
    }
    size_t open = Find(p, pos, n, '<');
    if (open >= n) {
      rc = DNDT_EPARSE;
      break;
    }
    size_t close = open + 1;
    while (close < n && p[close] != '>' && p[close] != '\n' && p[close] != '\r') close++;
    if (close >= n || p[close] != '>' || close - open - 1 > XML_FIELD_MAX) {
      pos = BehindLineEnd(p, open, n);
      continue;
    }
    size_t vEnd = close + 1;
    while (vEnd < n && p[vEnd] != '<' && p[vEnd] != '\n') vEnd++;
    char path[PATH_MAX_CHARS + 1];
    if (vEnd < n && p[vEnd] == '<' && PathText(p + open + 1, close - open - 1, path)) {
      size_t len = vEnd - close - 1;
      if (len > XML_FIELD_MAX) len = XML_FIELD_MAX;
      value.n = 0;
      DecodeEntities(p + close + 1, len, &value);
      if (value.failed) rc = DNDT_ENOMEM;
      else SetAt(reg, type->name, instance, path, value.p, value.n);
    }
    pos = BehindLineEnd(p, close, n);
  }
  DndtBufFree(&value);
  if (rc == DNDT_OK && needLineEnd && (n == 0 || p[n - 1] != '\n')) rc = DNDT_EPARSE;
  return rc;
}

enum Form { FORM_TEXT, FORM_XML, FORM_LIST };

struct Request {
  Form form;
  const char* assign;
  const char* comment;
  bool needLineEnd;
};

int Run(const DNDataRegistry* reg, const char* typeName, void* target, const DndtBuf* units, const Request& rq) {
  const DNDataType* type = dndt_find_type(reg, typeName);
  if (!type) return DNDT_ETYPE;
  const char* assign = rq.assign && *rq.assign ? rq.assign : " = ";
  const char* comment = rq.comment ? rq.comment : "#";
  switch (rq.form) {
    case FORM_TEXT: return LoadTextUnits(reg, type, target, units, assign, comment);
    case FORM_XML: return LoadXmlUnits(reg, type, target, units, rq.needLineEnd);
    case FORM_LIST: return LoadListUnits(reg, type, static_cast<DList*>(target), units, assign, comment);
  }
  return DNDT_EARG;
}

int LoadChars(const DNDataRegistry* reg, const char* typeName, void* target, const char* text, const Request& rq) {
  if (!reg || !typeName || !target || !text) return DNDT_EARG;
  DndtBuf units;
  DndtBufInit(&units, &reg->hooks);
  int rc = FromChars(&units, text) ? Run(reg, typeName, target, &units, rq) : DNDT_ENOMEM;
  DndtBufFree(&units);
  return rc;
}

int LoadWide(const DNDataRegistry* reg, const char* typeName, void* target, const wchar_t* text, const Request& rq) {
  if (!reg || !typeName || !target || !text) return DNDT_EARG;
  DndtBuf units;
  DndtBufInit(&units, &reg->hooks);
  int rc = FromWide(&units, text) ? Run(reg, typeName, target, &units, rq) : DNDT_ENOMEM;
  DndtBufFree(&units);
  return rc;
}

int LoadFile(const DNDataRegistry* reg, const char* typeName, void* target, const char* path, bool utf16,
             const Request& rq) {
  if (!reg || !typeName || !target || !path) return DNDT_EARG;
  if (!dndt_find_type(reg, typeName)) return DNDT_ETYPE;
  uint8_t* data = nullptr;
  size_t length = 0;
  int rc = DndtReadFile(path, &reg->hooks, &data, &length);
  if (rc < 0) return rc;
  DndtBuf units;
  DndtBufInit(&units, &reg->hooks);
  if (utf16) rc = FromUtf16(&units, data, length);
  else rc = FromChars(&units, reinterpret_cast<char*>(data)) ? DNDT_OK : DNDT_ENOMEM;
  AllocHooksFree(&reg->hooks, data);
  if (rc == DNDT_OK) rc = Run(reg, typeName, target, &units, rq);
  DndtBufFree(&units);
  return rc;
}

}  // namespace

int dndt_load_text(const DNDataRegistry* reg, const char* typeName, void* instance, const char* text,
                   const char* assign, const char* comment) {
  return LoadChars(reg, typeName, instance, text, {FORM_TEXT, assign, comment, false});
}

int dndt_load_text_file(const DNDataRegistry* reg, const char* typeName, void* instance, const char* path,
                        const char* assign, const char* comment) {
  return LoadFile(reg, typeName, instance, path, false, {FORM_TEXT, assign, comment, false});
}

int dndt_load_wtext(const DNDataRegistry* reg, const char* typeName, void* instance, const wchar_t* text,
                    const char* assign, const char* comment) {
  return LoadWide(reg, typeName, instance, text, {FORM_TEXT, assign, comment, false});
}

int dndt_load_wtext_file(const DNDataRegistry* reg, const char* typeName, void* instance, const char* path,
                         const char* assign, const char* comment) {
  return LoadFile(reg, typeName, instance, path, true, {FORM_TEXT, assign, comment, false});
}

int dndt_load_xml(const DNDataRegistry* reg, const char* typeName, void* instance, const char* text) {
  return LoadChars(reg, typeName, instance, text, {FORM_XML, nullptr, nullptr, true});
}

int dndt_load_xml_file(const DNDataRegistry* reg, const char* typeName, void* instance, const char* path) {
  return LoadFile(reg, typeName, instance, path, false, {FORM_XML, nullptr, nullptr, true});
}

int dndt_load_wxml(const DNDataRegistry* reg, const char* typeName, void* instance, const wchar_t* text) {
  return LoadWide(reg, typeName, instance, text, {FORM_XML, nullptr, nullptr, false});
}

int dndt_load_wxml_file(const DNDataRegistry* reg, const char* typeName, void* instance, const char* path) {
  return LoadFile(reg, typeName, instance, path, true, {FORM_XML, nullptr, nullptr, false});
}

int dndt_load_list(const DNDataRegistry* reg, const char* typeName, DList* list, const char* text,
                   const char* assign, const char* comment) {
  return LoadChars(reg, typeName, list, text, {FORM_LIST, assign, comment, false});
}

int dndt_load_list_file(const DNDataRegistry* reg, const char* typeName, DList* list, const char* path,
                        const char* assign, const char* comment) {
  return LoadFile(reg, typeName, list, path, false, {FORM_LIST, assign, comment, false});
}
