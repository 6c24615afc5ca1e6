// Dumps of whole instances: lines of "path = value", or flat XML, in 8-bit text, wide text or
// UTF-16 files.
#include <cstdio>
#include <cstring>

#include "objects/sm/dndt_local.h"

namespace {

// Renders one instance of a registered type into a buffer of character units, then narrows or
// encodes it for memory or a file. The public functions only pick the format. DumpMemory and
// DumpFile check arguments, own the Dump record and call Build, which writes the head lines and
// has dndt_walk call Visit for the elements. Visit appends lines to the shared buffer and keeps
// the path of the enclosing structures in the Dump. ToMemory or ToFile runs only after Build
// succeeds, so a failed Build leaves the caller's block or an existing file untouched.
enum { LINE_MAX = 511, PREFIX_MAX = 511, DEPTHS = DNDT_MAX_DEPTH + 4 };

struct Dump {
  // Units, not bytes: one may exceed 0xFFFF, and narrowing waits until ToMemory or ToFile.
  DndtBuf out;
  const char* assign;
  bool xml;
  bool blankLines;  // an empty line before each element of a structure member of the dumped type
  int tabDrop;      // the UTF-16 XML file indents one tab less
  char prefix[PREFIX_MAX + 1];
  // Entry d is the length of prefix once the structure element at depth d was appended, so going
  // back to a level is a cut and not a rebuild.
  size_t prefixLen[DEPTHS];
};

// A depth of 0 or less, or one past the table, empties the prefix.
void CutPrefix(Dump* d, int depth) {
  size_t len = depth > 0 && depth < DEPTHS ? d->prefixLen[depth] : 0;
  d->prefix[len] = 0;
}

// "name" or "name[index]" for an element of an array that is not a string.
void Component(const DNDataType* type, const DNDataMember* m, int index, char* out, size_t size) {
  if (m->count > 1 && !DndtIsStringArray(type, m)) snprintf(out, size, "%s[%d]", m->name, index);
  else snprintf(out, size, "%s", m->name);
}

// The value is rendered into a buffer of its own first, because only the value may be escaped and
// not the tags already in b. Quotes stay as they are, since values stand between tags and not in
// attributes.
void EscapedValue(DndtBuf* b, const DNDataType* type, const DNDataMember* m, const void* value) {
  DndtBuf raw;
  DndtBufInit(&raw, b->hooks);
  DndtBufValue(&raw, type, m, value);
  // Carries a failed render over to b, whose flag is the one Build checks.
  if (raw.failed) b->failed = true;
  for (size_t i = 0; i < raw.n; i++) {
    uint32_t u = raw.p[i];
    if (u == '&') DndtBufText(b, "&amp;");
    else if (u == '<') DndtBufText(b, "&lt;");
    else if (u == '>') DndtBufText(b, "&gt;");
    else DndtBufUnit(b, u);
  }
  DndtBufFree(&raw);
}

void EndLine(Dump* d, size_t start) {
  // At most 509 units of content stay, so a line with its break is at most 511. A text line of 600
  // units loses its last 91.
  if (d->out.n - start > LINE_MAX - 2) d->out.n = start + LINE_MAX - 2;
  DndtBufText(&d->out, "\r\n");
}

int Visit(const DNDataType* type, const DNDataMember* m, int index, void* value, void* user, int depth) {
  Dump* d = static_cast<Dump*>(user);
  // The depth indexes prefixLen, so nesting beyond the table is refused here; Build reports a
  // negative walk result as DNDT_EPARSE.
  if (depth < 1 || depth + 1 >= DEPTHS) return -1;
  char comp[64];
  if (type->memberCount > 0) {  // entering a structure element
    CutPrefix(d, depth - 1);
    Component(type, m, index, comp, sizeof(comp));
    size_t len = strlen(d->prefix);
    snprintf(d->prefix + len, sizeof(d->prefix) - len, "%s.", comp);
    // Measured again instead of taken from snprintf, which returns the uncut length when a long
    // path did not fit.
    d->prefixLen[depth] = strlen(d->prefix);
    if (depth == 1 && d->blankLines) DndtBufText(&d->out, "\r\n");
    return 0;
  }
  size_t start = d->out.n;
  if (!m) {  // the dumped type itself has no members
    if (d->xml) {
      return 0;
    }
    DndtBufValue(&d->out, type, m, value);
    EndLine(d, start);
    return 0;
  }
  // The prefix may still hold a longer path from a structure visited before, so it is cut before
  // this leaf uses it.
  CutPrefix(d, depth - 2);
  Component(type, m, index, comp, sizeof(comp));
  if (d->xml) {
    for (int t = d->tabDrop; t < depth; t++) DndtBufUnit(&d->out, '\t');
    DndtBufText(&d->out, "<");
    // The elements are not nested; the path is part of the tag name, so member x of structure pos
    // becomes the element pos.x.
    DndtBufText(&d->out, d->prefix);
    DndtBufText(&d->out, comp);
    DndtBufText(&d->out, ">");
    EscapedValue(&d->out, type, m, value);
    DndtBufText(&d->out, "</");
    DndtBufText(&d->out, d->prefix);
    DndtBufText(&d->out, comp);
    DndtBufText(&d->out, ">");
  } else {
    DndtBufText(&d->out, d->prefix);
    DndtBufText(&d->out, comp);
    DndtBufText(&d->out, d->assign);
    DndtBufValue(&d->out, type, m, value);
  }
  EndLine(d, start);
  return 0;
}

// TO_MEMORY serves both char and wchar_t blocks; the two file targets differ in encoding, and the
// UTF-16 one also in XML indentation.
enum Target { TO_MEMORY, TO_FILE8, TO_FILE16 };

// Builds the whole document into d->out. 0, or a DNDT code.
int Build(const DNDataRegistry* reg, const char* typeName, const void* instance, bool xml, Target target,
          const char* assign, const char* comment, Dump* d) {
  memset(d, 0, sizeof(*d));
  // Done before the first return, because the callers free d->out whatever Build returns.
  DndtBufInit(&d->out, &reg->hooks);
  const DNDataType* type = dndt_find_type(reg, typeName);
  if (!type) return DNDT_ETYPE;
  d->assign = assign ? assign : " = ";
  d->xml = xml;
  // Only plain text in memory goes without the blank lines.
  d->blankLines = xml || target != TO_MEMORY;
  d->tabDrop = (xml && target == TO_FILE16) ? 1 : 0;
  char line[LINE_MAX + 1];
  if (xml) {
    const char* enc = target == TO_FILE16 ? "UTF-16" : "UTF-8";
    snprintf(line, sizeof(line), "<?xml version=\"1.0\" encoding=\"%s\"?>\r\n", enc);
    DndtBufText(&d->out, line);
    snprintf(line, sizeof(line), "<!-- DNDT Data Type %s-->\r\n", type->name);
    DndtBufText(&d->out, line);
    if (type->memberCount == 0) {
      // A type without members is one element holding its value.
      snprintf(line, sizeof(line), "<%s>", type->name);
      DndtBufText(&d->out, line);
      EscapedValue(&d->out, type, nullptr, instance);
      snprintf(line, sizeof(line), "</%s>\r\n", type->name);
      DndtBufText(&d->out, line);
      return d->out.failed ? DNDT_ENOMEM : DNDT_OK;
    }
    snprintf(line, sizeof(line), "<%s>\r\n", type->name);
  } else {
    snprintf(line, sizeof(line), "%s DNDT Data Type %s\r\n", comment ? comment : "#", type->name);
  }
  DndtBufText(&d->out, line);
  // The const_cast is for the walk's signature alone: Visit hands the value on for reading and
  // does not write to the instance.
  int rc = dndt_walk(reg, type, nullptr, 0, const_cast<void*>(instance), Visit, d, 0, 1);
  if (rc < 0) return DNDT_EPARSE;
  if (xml) {
    snprintf(line, sizeof(line), "</%s>\r\n", type->name);
    DndtBufText(&d->out, line);
  }
  // The appends are not checked one by one; a failure among them shows here through the buffer's
  // flag.
  return d->out.failed ? DNDT_ENOMEM : DNDT_OK;
}

// The units into the caller's block or a new one; length counts characters with the terminator.
template <typename C>
int ToMemory(const DNDataRegistry* reg, const DndtBuf* b, C** text, int* length) {
  size_t need = b->n + 1;
  C* out = *text;
  if (out) {
    // The caller's block must be longer than need: 10 units make need 11, so a length of 11 is
    // refused and 12 accepted. On refusal text and length keep their values.
    if (*length < 0 || static_cast<size_t>(*length) <= need) return DNDT_ENOMEM;
  } else {
    // A new block comes from the registry's hooks and passes to the caller, who must release it
    // through the same hooks.
    out = static_cast<C*>(AllocHooksAlloc(&reg->hooks, need * sizeof(C)));
    if (!out) return DNDT_ENOMEM;
  }
  for (size_t i = 0; i < b->n; i++) {
    uint32_t u = b->p[i];
    // In char output each unit is one byte: 0xE9 is kept, 0x20AC becomes a question mark.
    out[i] = static_cast<C>(sizeof(C) == 1 && u > 0xFF ? '?' : u);
  }
  out[b->n] = 0;
  *text = out;
  *length = static_cast<int>(need);
  return DNDT_OK;
}

int ToFile(const DNDataRegistry* reg, const DndtBuf* b, bool utf16, const char* path) {
  // Worst case for UTF-16: the two-byte mark, then a surrogate pair of four bytes for each unit.
  size_t cap = utf16 ? 2 + b->n * 4 : b->n;
  uint8_t* bytes = static_cast<uint8_t*>(AllocHooksAlloc(&reg->hooks, cap ? cap : 1));
  if (!bytes) return DNDT_ENOMEM;
  size_t n = 0;
  if (utf16) {
    // FF FE marks little-endian order, which the loop below keeps by writing the low byte first on
    // any host.
    bytes[n++] = 0xFF;
    bytes[n++] = 0xFE;
  }
  for (size_t i = 0; i < b->n; i++) {
    uint32_t u = b->p[i];
    if (!utf16) {
      bytes[n++] = static_cast<uint8_t>(u > 0xFF ? '?' : u);
      continue;
    }
    uint16_t pair[2] = {static_cast<uint16_t>(u), 0};
    int k = 1;
    if (u > 0x10FFFF) pair[0] = '?';
    else if (u > 0xFFFF) {
      // Units above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
      // 0xD83D and 0xDE00.
      pair[0] = static_cast<uint16_t>(0xD800 + ((u - 0x10000) >> 10));
      pair[1] = static_cast<uint16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
      k = 2;
    }
    for (int j = 0; j < k; j++) {
      bytes[n++] = static_cast<uint8_t>(pair[j] & 0xFF);
      bytes[n++] = static_cast<uint8_t>(pair[j] >> 8);
    }
  }
  // The file gets the bytes in one call and without a terminator; n can be well below cap.
  int rc = DndtWriteFile(path, bytes, n);
  AllocHooksFree(&reg->hooks, bytes);
  return rc;
}

template <typename C>
int DumpMemory(const DNDataRegistry* reg, const char* typeName, const void* instance, C** text, int* length,
               bool xml, const char* assign, const char* comment) {
  // A caller's block needs its length, while a null length is accepted when the block is to be
  // allocated. *text must therefore be set, to null or to a block, before the call.
  if (!reg || !typeName || !instance || !text || (*text && !length)) return DNDT_EARG;
  int dummy = 0;
  if (!length) length = &dummy;
  Dump* d = static_cast<Dump*>(AllocHooksAlloc(&reg->hooks, sizeof(Dump)));
  if (!d) return DNDT_ENOMEM;
  int rc = Build(reg, typeName, instance, xml, TO_MEMORY, assign, comment, d);
  if (rc == DNDT_OK) rc = ToMemory(reg, &d->out, text, length);
  // The buffer goes first, as its record lies inside d.
  DndtBufFree(&d->out);
  AllocHooksFree(&reg->hooks, d);
  return rc;
}

int DumpFile(const DNDataRegistry* reg, const char* typeName, const void* instance, const char* path, bool xml,
             bool utf16, const char* assign, const char* comment) {
  if (!reg || !typeName || !instance || !path) return DNDT_EARG;
  Dump* d = static_cast<Dump*>(AllocHooksAlloc(&reg->hooks, sizeof(Dump)));
  if (!d) return DNDT_ENOMEM;
  int rc = Build(reg, typeName, instance, xml, utf16 ? TO_FILE16 : TO_FILE8, assign, comment, d);
  if (rc == DNDT_OK) rc = ToFile(reg, &d->out, utf16, path);
  DndtBufFree(&d->out);
  AllocHooksFree(&reg->hooks, d);
  return rc;
}

}  // namespace

// A null assign gives " = " and a null comment gives "#" at the start of the head line.
int dndt_dump_text(const DNDataRegistry* reg, const char* typeName, const void* instance, char** text,
                   int* length, const char* assign, const char* comment) {
  return DumpMemory(reg, typeName, instance, text, length, false, assign, comment);
}

int dndt_dump_text_file(const DNDataRegistry* reg, const char* typeName, const void* instance, const char* path,
                        const char* assign, const char* comment) {
  return DumpFile(reg, typeName, instance, path, false, false, assign, comment);
}

// The wchar_t pointer selects the wide instance of DumpMemory; the document built is the same as
// for char.
int dndt_dump_wtext(const DNDataRegistry* reg, const char* typeName, const void* instance, wchar_t** text,
                    int* length, const char* assign, const char* comment) {
  return DumpMemory(reg, typeName, instance, text, length, false, assign, comment);
}

int dndt_dump_wtext_file(const DNDataRegistry* reg, const char* typeName, const void* instance,
                         const char* path, const char* assign, const char* comment) {
  return DumpFile(reg, typeName, instance, path, false, true, assign, comment);
}

int dndt_dump_xml(const DNDataRegistry* reg, const char* typeName, const void* instance, char** text,
                  int* length) {
  return DumpMemory(reg, typeName, instance, text, length, true, nullptr, nullptr);
}

int dndt_dump_xml_file(const DNDataRegistry* reg, const char* typeName, const void* instance, const char* path) {
  return DumpFile(reg, typeName, instance, path, true, false, nullptr, nullptr);
}

int dndt_dump_wxml(const DNDataRegistry* reg, const char* typeName, const void* instance, wchar_t** text,
                   int* length) {
  return DumpMemory(reg, typeName, instance, text, length, true, nullptr, nullptr);
}

// The head names UTF-16, matching the encoding ToFile writes.
int dndt_dump_wxml_file(const DNDataRegistry* reg, const char* typeName, const void* instance, const char* path) {
  return DumpFile(reg, typeName, instance, path, true, true, nullptr, nullptr);
}
