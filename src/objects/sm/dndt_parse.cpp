// The C-header parser: typedef'd structures, typedefs of basic types, #define constants and both
// comment forms. Structures are laid out as x86-64 g++ does: each member at a multiple of its
// alignment (capped by the registry's packing), the structure aligned to its largest member.
#include <cstdio>
#include <cstring>

#include "core/cryptstream.h"
#include "core/mem.h"
#include "objects/sm/dndt_parse_local.h"

namespace {

DndtAlias g_aliases[DNDT_MAX_ALIASES];
int g_aliasCount;

struct Const {
  char name[DNDT_NAME_MAX];
  int value;
};
Const g_consts[DNDT_MAX_CONSTS];
int g_constCount;

// A declaration's text after comments are removed is at most this long.
enum { DECL_MAX = 1024, MAX_DIMS = 8, ALIAS_DEPTH = 4 };
const uns32 MAX_STRUCT_BYTES = 1u << 30;

struct Span {
  const char* p;
  const char* end;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool StartsWith(const char* p, const char* end, const char* word) {
  size_t n = strlen(word);
  return static_cast<size_t>(end - p) >= n && memcmp(p, word, n) == 0;
}

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) p++;
  return p;
}

const char* SkipLineBlanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  return p;
}

const char* Find(const char* p, const char* end, char c) {
  while (p < end && *p != c) p++;
  return p;
}

// The closing "*/" of a block comment whose star is at star; null when unclosed. A slash, a star
// and a slash in a row make a whole comment.
const char* CommentEnd(const char* star, const char* end) {
  for (const char* q = star; q + 1 < end; q++)
    if (q[0] == '*' && q[1] == '/') return q + 2;
  return nullptr;
}

// Copies an identifier into out (size bytes). Returns its end, or null when there is none or it
// does not fit.
const char* ReadWord(const char* p, const char* end, char* out, size_t size) {
  size_t n = 0;
  while (p + n < end && IsWordChar(p[n])) n++;
  if (n == 0 || n >= size) return nullptr;
  memcpy(out, p, n);
  out[n] = 0;
  return p + n;
}

bool CopyText(char* out, size_t size, const char* text) {
  size_t n = strlen(text);
  if (n >= size) return false;
  memcpy(out, text, n + 1);
  return true;
}

// Bracket contents with whitespace removed, or "1" without brackets.
bool ReadCountText(const char* p, const char* end, char* out, size_t size, const char** after) {
  p = SkipBlanks(p, end);
  *after = p;
  if (p >= end || *p != '[') return CopyText(out, size, "1");
  const char* close = Find(p, end, ']');
  if (close >= end) return false;
  size_t n = 0;
  for (const char* q = p + 1; q < close; q++) {
    if (IsBlank(*q)) continue;
    if (n + 1 >= size) return false;
    out[n++] = *q;
  }
  out[n] = 0;
  *after = close + 1;
  return true;
}

int EvalCount(const char* text, int* count) {
  if (dndt_eval(text, 0, count) < 0 || *count < 0) return DNDT_EPARSE;
  return DNDT_OK;
}

// ---- alias typedefs and constants ----

// "typedef BASE [*...] ALIAS[COUNT];" with p behind the typedef word. Returns where scanning goes on.
const char* ParseAlias(const char* p, const char* end, int* rc) {
  char base[DNDT_ALIAS_MAX] = "", word[DNDT_NAME_MAX] = "", alias[DNDT_ALIAS_MAX] = "";
  char count[DNDT_COUNT_TEXT_MAX] = "1";
  const char* q = ReadWord(p, end, base, sizeof(base));
  if (q && strcmp(base, "struct") == 0) q = ReadWord(SkipBlanks(q, end), end, base, sizeof(base));
  if (q && strcmp(base, "unsigned") == 0) {
    const char* w = ReadWord(SkipBlanks(q, end), end, word, sizeof(word));
    const char* next = w ? SkipBlanks(w, end) : end;
    if (w && next < end && (IsWordChar(*next) || *next == '*')) {
      snprintf(base, sizeof(base), "unsigned %s", word);
      q = w;
    } else {
      CopyText(base, sizeof(base), "unsigned int");
    }
  }
  if (q) {
    q = SkipBlanks(q, end);
    size_t n = strlen(base);
    for (; q < end && (*q == '*' || IsBlank(*q)); q++)
      if (*q == '*' && n + 1 < sizeof(base)) base[n++] = '*', base[n] = 0;
    const char* a = ReadWord(q, end, alias, sizeof(alias));
    const char* after = nullptr;
    if (a && ReadCountText(a, end, count, sizeof(count), &after)) {
      after = SkipBlanks(after, end);
      if (after < end && *after == ';') *rc = DndtAliasSet(alias, base, count);
    }
  }
  const char* semi = Find(p, end, ';');
  return semi < end ? semi + 1 : end;
}

// Value text of a #define: the rest of the line, block comments removed, cut at "//".
void DefineValue(const char* p, const char* lineEnd, char* out, size_t size) {
  size_t n = 0;
  while (p < lineEnd && n + 1 < size) {
    if (p + 1 < lineEnd && p[0] == '/' && p[1] == '/') break;
    if (p + 1 < lineEnd && p[0] == '/' && p[1] == '*') {
      const char* e = CommentEnd(p + 1, lineEnd);
      if (!e) break;
      p = e;
      out[n++] = ' ';
      continue;
    }
    out[n++] = *p++;
  }
  out[n] = 0;
}

// "#define NAME value" with p behind "#define".
const char* ParseDefine(const char* p, const char* end, int* rc) {
  const char* lineEnd = Find(p, end, '\n');
  char name[DNDT_NAME_MAX];
  const char* q = SkipLineBlanks(p, lineEnd);
  const char* w = ReadWord(q, lineEnd, name, sizeof(name));
  if (!w) return lineEnd;
  q = SkipBlanks(w, lineEnd);
  if (q >= lineEnd) return lineEnd;
  char value[129];
  DefineValue(q, lineEnd, value, sizeof(value));
  const char* v = SkipBlanks(value, value + strlen(value));
  int result = 0;
  if (*v && dndt_eval(v, 0, &result) >= 0) *rc = DndtConstSet(name, result);
  return lineEnd;
}

// ---- structure definitions ----

// Scans the body from behind '{' to its '}', counting declarators (one per ';' or ','). Null
// when a comment is unclosed, a brace nests or the '}' is missing.
const char* ScanBody(const char* p, const char* end, int* declCount) {
  int n = 0;
  while (p < end) {
    if (p + 1 < end && p[0] == '/' && p[1] == '/') {
      const char* lf = Find(p, end, '\n');
      if (lf >= end) return nullptr;
      p = lf + 1;
    } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
      p = CommentEnd(p + 1, end);
      if (!p) return nullptr;
    } else if (*p == '{') {
      return nullptr;
    } else if (*p == '}') {
      *declCount = n;
      return p;
    } else {
      if (*p == ';' || *p == ',') n++;
      p++;
    }
  }
  return nullptr;
}

// The body's text with comments replaced by blanks, into a block of the registry's.
char* StripComments(const DNDataRegistry* reg, const char* p, const char* end, size_t* length) {
  size_t cap = static_cast<size_t>(end - p) + 1;
  char* out = static_cast<char*>(AllocHooksAlloc(&reg->hooks, cap));
  if (!out) return nullptr;
  size_t n = 0;
  while (p < end) {
    if (p + 1 < end && p[0] == '/' && p[1] == '/') {
      p = Find(p, end, '\n');
      out[n++] = ' ';
    } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
      const char* e = CommentEnd(p + 1, end);
      p = e ? e : end;
      out[n++] = ' ';
    } else {
      out[n++] = *p++;
    }
  }
  out[n] = 0;
  *length = n;
  return out;
}

struct Layout {
  const DNDataRegistry* reg;
  DNDataMember* members;
  int capacity;
  int count;
  uns32 running;
  uns32 maxAlign;
};

// Resolves a declared type (aliases, stars) to a registered one; the element count the aliases
// add multiplies into *factor.
int ResolveType(const DNDataRegistry* reg, const char* declared, int stars, char* typeName,
                const DNDataType** type, int64_t* factor) {
  char name[DNDT_ALIAS_MAX];
  if (!CopyText(name, sizeof(name), declared)) return DNDT_EPARSE;
  *factor = 1;
  for (int i = 0; i < ALIAS_DEPTH; i++) {
    const DndtAlias* a = DndtAliasFind(name);
    if (!a || strcmp(a->base, name) == 0) break;
    int c = 1;
    if (EvalCount(a->count, &c) < 0) return DNDT_EPARSE;
    if (c != 1) *factor *= c;
    if (*factor > MAX_STRUCT_BYTES) return DNDT_EPARSE;
    CopyText(name, sizeof(name), a->base);
  }
  size_t n = strlen(name);
  for (int i = 0; i < stars && n + 1 < sizeof(name); i++) name[n++] = '*', name[n] = 0;
  const DNDataType* t = dndt_find_type(reg, name);
  if (!t && DndtIsPointerName(name)) {
    t = dndt_find_type(reg, "void*");
    CopyText(name, sizeof(name), "void*");
  }
  if (!t) return DNDT_ETYPE;
  if (!CopyText(typeName, DNDT_NAME_MAX, name)) return DNDT_EPARSE;
  *type = t;
  return DNDT_OK;
}

int AddMember(Layout* lay, const char* typeName, const DNDataType* type, const char* name, int count) {
  if (lay->count >= lay->capacity) return DNDT_EPARSE;
  uns32 align = type->align ? type->align : 1;
  if (align > lay->reg->alignment) align = lay->reg->alignment ? lay->reg->alignment : 1;
  uint64_t bytes = static_cast<uint64_t>(type->size) * static_cast<uint64_t>(count);
  uns32 aligned = (lay->running + align - 1) / align * align;
  if (aligned != lay->running && lay->count > 0) lay->members[lay->count - 1].size += aligned - lay->running;
  if (aligned + bytes > MAX_STRUCT_BYTES) return DNDT_EPARSE;
  DNDataMember* m = &lay->members[lay->count++];
  CopyText(m->typeName, sizeof(m->typeName), typeName);
  m->typeHash = DndtHash(m->typeName);
  CopyText(m->name, sizeof(m->name), name);
  m->nameHash = DndtHash(m->name);
  m->count = count;
  m->size = static_cast<int>(bytes);
  lay->running = aligned + static_cast<uns32>(bytes);
  if (align > lay->maxAlign) lay->maxAlign = align;
  return DNDT_OK;
}

// The base type words of a declaration: qualifiers skipped, "unsigned" joined with its word.
const char* ReadDeclType(const char* p, const char* end, char* type, size_t size) {
  char word[DNDT_ALIAS_MAX];
  for (;;) {
    p = SkipBlanks(p, end);
    const char* w = ReadWord(p, end, word, sizeof(word));
    if (!w) return nullptr;
    if (strcmp(word, "const") && strcmp(word, "volatile") && strcmp(word, "struct")) {
      p = w;
      break;
    }
    p = w;
  }
  if (strcmp(word, "unsigned") != 0) return CopyText(type, size, word) ? p : nullptr;
  char next[DNDT_NAME_MAX];
  const char* w = ReadWord(SkipBlanks(p, end), end, next, sizeof(next));
  const char* after = w ? SkipBlanks(w, end) : end;
  if (w && after < end && (IsWordChar(*after) || *after == '*')) {
    snprintf(type, size, "unsigned %s", next);
    return w;
  }
  return CopyText(type, size, "unsigned int") ? p : nullptr;
}

// One declarator: stars, a name and any number of [count] dimensions, up to ',' or the end.
const char* ReadDeclarator(const char* p, const char* end, int* stars, char* name, int* count) {
  *stars = 0;
  p = SkipBlanks(p, end);
  while (p < end && (*p == '*' || IsBlank(*p))) {
    if (*p == '*') (*stars)++;
    p++;
  }
  p = ReadWord(p, end, name, DNDT_NAME_MAX);
  if (!p) return nullptr;
  int64_t total = 1;
  for (int dims = 0;; dims++) {
    char text[129];
    const char* after;
    p = SkipBlanks(p, end);
    if (p >= end || *p != '[') break;
    if (dims >= MAX_DIMS || !ReadCountText(p, end, text, sizeof(text), &after)) return nullptr;
    int c;
    if (EvalCount(text, &c) < 0) return nullptr;
    total *= c;
    if (total > MAX_STRUCT_BYTES) return nullptr;
    p = after;
  }
  *count = static_cast<int>(total);
  p = SkipBlanks(p, end);
  if (p < end && *p != ',') return nullptr;
  return p;
}

int ParseDeclaration(Layout* lay, const char* p, const char* end) {
  p = SkipBlanks(p, end);
  if (p >= end) return DNDT_OK;  // an empty declaration, as in ";;"
  char declared[DNDT_ALIAS_MAX];
  p = ReadDeclType(p, end, declared, sizeof(declared));
  if (!p) return DNDT_EPARSE;
  while (p < end) {
    int stars, count;
    char name[DNDT_NAME_MAX];
    p = ReadDeclarator(p, end, &stars, name, &count);
    if (!p) return DNDT_EPARSE;
    const DNDataType* type;
    char typeName[DNDT_NAME_MAX];
    int64_t factor;
    int rc = ResolveType(lay->reg, declared, stars, typeName, &type, &factor);
    if (rc < 0) return rc;
    if (count * factor > MAX_STRUCT_BYTES) return DNDT_EPARSE;
    rc = AddMember(lay, typeName, type, name, static_cast<int>(count * factor));
    if (rc < 0) return rc;
    if (p < end) p++;  // the ','
  }
  return DNDT_OK;
}

int LayOutBody(Layout* lay, const char* body, size_t length) {
  const char* p = body;
  const char* end = body + length;
  while (p < end) {
    const char* semi = Find(p, end, ';');
    if (semi >= end) return SkipBlanks(p, end) < end ? DNDT_EPARSE : DNDT_OK;
    if (semi - p > DECL_MAX) return DNDT_EPARSE;
    int rc = ParseDeclaration(lay, p, semi);
    if (rc < 0) return rc;
    p = semi + 1;
  }
  return DNDT_OK;
}

// The type's name: the first word behind '}', else the head's tag.
bool StructName(const char* head, const char* brace, const char* tail, const char* tailEnd, char* name) {
  const char* t = SkipBlanks(tail, tailEnd);
  if (t < tailEnd && IsWordChar(*t)) return ReadWord(t, tailEnd, name, DNDT_NAME_MAX) != nullptr;
  char word[DNDT_ALIAS_MAX];
  for (const char* p = head; p < brace;) {
    if (!IsWordChar(*p)) {
      p++;
      continue;
    }
    const char* w = ReadWord(p, brace, word, sizeof(word));
    if (!w) return false;
    if (strncmp(word, "struct", 6) != 0 && strncmp(word, "typedef", 7) != 0)
      return CopyText(name, DNDT_NAME_MAX, word);
    p = w;
  }
  return false;
}

// Parses "typedef struct [Tag] { ... } [Name];" at p and registers it. *length receives the
// characters up to and including the ';'.
int ParseStruct(DNDataRegistry* reg, const char* p, const char* end, size_t* length) {
  const char* brace = Find(p, end, '{');
  if (brace >= end) return DNDT_EPARSE;
  int decls = 0;
  const char* close = ScanBody(brace + 1, end, &decls);
  if (!close) return DNDT_EPARSE;
  const char* semi = Find(close, end, ';');
  if (semi >= end) return DNDT_EPARSE;
  DNDataType type;
  memset(&type, 0, sizeof(type));
  if (!StructName(p, brace, close + 1, semi, type.name)) return DNDT_EPARSE;

  Layout lay = {reg, nullptr, decls, 0, 0, 1};
  if (decls > 0) {
    lay.members = static_cast<DNDataMember*>(AllocHooksAlloc(&reg->hooks, sizeof(DNDataMember) * decls));
    if (!lay.members) return DNDT_ENOMEM;
    memset(lay.members, 0, sizeof(DNDataMember) * decls);
  }
  size_t bodyLength = 0;
  char* body = StripComments(reg, brace + 1, close, &bodyLength);
  int rc = body ? LayOutBody(&lay, body, bodyLength) : DNDT_ENOMEM;
  if (body) AllocHooksFree(&reg->hooks, body);
  if (rc == DNDT_OK) {
    type.size = (lay.running + lay.maxAlign - 1) / lay.maxAlign * lay.maxAlign;
    type.align = lay.maxAlign;
    type.memberCount = lay.count;
    type.members = lay.count > 0 ? lay.members : nullptr;
    type.flags = lay.count > 0 ? DNDT_OWNS_MEMBERS : 0;
    rc = dndt_add_type(reg, &type);
  }
  if (rc < 0 || lay.count == 0) {
    if (lay.members) AllocHooksFree(&reg->hooks, lay.members);
    if (rc < 0) return rc;
  }
  *length = static_cast<size_t>(semi + 1 - p);
  return DNDT_OK;
}

// "typedef struct Foo Bar;" names an existing structure: an alias, not a definition.
bool IsStructAlias(const char* p, const char* end) {
  const char* semi = Find(p, end, ';');
  const char* brace = Find(p, end, '{');
  return semi < brace;
}

const char* ParseTypedef(DNDataRegistry* reg, const char* start, const char* end, int* rc) {
  const char* p = SkipBlanks(start + 7, end);
  if (StartsWith(p, end, "struct") && !IsStructAlias(p, end)) {
    size_t length = 0;
    *rc = ParseStruct(reg, start, end, &length);
    return start + length;
  }
  return ParseAlias(p, end, rc);
}

// Skips blanks and comments. Null when the text ends inside a block comment.
const char* SkipNoise(const char* p, const char* end) {
  for (;;) {
    p = SkipBlanks(p, end);
    if (StartsWith(p, end, "//")) {
      p = Find(p, end, '\n');
    } else if (StartsWith(p, end, "/*")) {
      p = CommentEnd(p + 1, end);
      if (!p) return nullptr;
    } else {
      return p;
    }
  }
}

}  // namespace

void DndtConstReset() { g_constCount = 0; }

int DndtConstSet(const char* name, int value) {
  for (int i = 0; i < g_constCount; i++) {
    if (strcmp(g_consts[i].name, name) == 0) {
      g_consts[i].value = value;
      return DNDT_OK;
    }
  }
  if (g_constCount >= DNDT_MAX_CONSTS) return DNDT_ENOMEM;
  if (!CopyText(g_consts[g_constCount].name, DNDT_NAME_MAX, name)) return DNDT_EPARSE;
  g_consts[g_constCount++].value = value;
  return DNDT_OK;
}

bool DndtConstGet(const char* name, int* value) {
  for (int i = 0; i < g_constCount; i++) {
    if (strcmp(g_consts[i].name, name) == 0) {
      *value = g_consts[i].value;
      return true;
    }
  }
  return false;
}

int DndtAliasSet(const char* alias, const char* base, const char* count) {
  DndtAlias* a = const_cast<DndtAlias*>(DndtAliasFind(alias));
  if (!a) {
    if (g_aliasCount >= DNDT_MAX_ALIASES) return DNDT_ENOMEM;
    a = &g_aliases[g_aliasCount++];
  }
  CopyText(a->alias, sizeof(a->alias), alias);
  CopyText(a->base, sizeof(a->base), base);
  CopyText(a->count, sizeof(a->count), count);
  return DNDT_OK;
}

const DndtAlias* DndtAliasFind(const char* alias) {
  for (int i = 0; i < g_aliasCount; i++)
    if (strcmp(g_aliases[i].alias, alias) == 0) return &g_aliases[i];
  return nullptr;
}

void dndt_reset_aliases() { g_aliasCount = 0; }

int dndt_parse_header(DNDataRegistry* reg, const char* text) {
  if (!reg || !text) return DNDT_EARG;
  DndtConstReset();
  const char* p = text;
  const char* end = text + strlen(text);
  while (end - p > 2) {
    p = SkipNoise(p, end);
    if (!p || end - p < 2) return DNDT_OK;
    int rc = DNDT_OK;
    if (StartsWith(p, end, "typedef")) {
      p = ParseTypedef(reg, p, end, &rc);
    } else if (StartsWith(p, end, "#define")) {
      p = ParseDefine(p + 7, end, &rc);
    } else {
      while (p < end && !IsBlank(*p)) p++;
    }
    if (rc < 0) return rc;
  }
  return DNDT_OK;
}

int dndt_add_struct_text(DNDataRegistry* reg, const char* text) {
  if (!reg || !text) return DNDT_EARG;
  size_t length = 0;
  return ParseStruct(reg, text, text + strlen(text), &length);
}

int dndt_parse_header_file(DNDataRegistry* reg, const char* path) {
  if (!reg || !path) return DNDT_EARG;
  uint8_t* data = nullptr;
  size_t length = 0;
  if (DndtReadFile(path, &reg->hooks, &data, &length) < 0) return DNDT_EREAD;
  int rc = dndt_parse_header(reg, reinterpret_cast<char*>(data));
  AllocHooksFree(&reg->hooks, data);
  return rc;
}

int dndt_parse_header_cipher(DNDataRegistry* reg, const char* path) {
  if (!reg || !path) return DNDT_EARG;
  char* text = nullptr;
  int length = 0;
  if (FsReadCipherFile(path, &text, &length) != 0) return DNDT_EREAD;
  int rc = dndt_parse_header(reg, text);
  MemFree(text);
  return rc;
}
