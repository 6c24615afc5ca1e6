// Walks over whole instances, and the delimited text of an instance (instruction arguments in
// program text and traces).
#include <cstring>

#include "objects/sm/dndt_local.h"

namespace {

// Visits the values inside an instance in member order and builds a delimited text form on top of
// that. WalkType follows the registry's records, recursing into struct members and calling the
// visitor for plain elements, with a char or wchar_t array passed as one string. dndt_to_text and
// dndt_from_text run the same walk with visitors that append to a buffer or consume text from a
// cursor, so both agree on the order of values; dndt_compare compares two such texts. A negative
// return from a visitor ends the walk.
int WalkType(const DNDataRegistry* reg, const DNDataType* type, const DNDataMember* member, int index,
             uint8_t* inst, DNDataVisitor visitor, void* user, int skip, int depth, int level) {
  // level guards the recursion; depth only goes to the visitor and may start at whatever number
  // the caller chooses.
  if (level > DNDT_MAX_DEPTH) return -1;
  if (type->memberCount == 0) return visitor(type, member, index, inst, user, depth);
  uint64_t off = 0;
  for (int i = 0; i < type->memberCount; i++) {
    const DNDataMember* m = &type->members[i];
    const DNDataType* mt = dndt_find_type(reg, m->typeName);
    if (!mt || m->count < 0) return -1;
    // A record whose members overrun its size is refused rather than walked past its end.
    if (off + static_cast<uint64_t>(m->count) * mt->size > type->size) return -1;
    uint8_t* at = inst + off;
    int rc = 0;
    if (mt->memberCount > 0) {
      for (int e = 0; e < m->count && rc >= 0; e++) {
        uint8_t* elem = at + static_cast<size_t>(e) * mt->size;
        if (!skip) rc = visitor(mt, m, e, elem, user, depth);
        if (rc >= 0) rc = WalkType(reg, mt, m, e, elem, visitor, user, skip, depth + 1, level + 1);
      }
    } else if (DndtIsStringArray(mt, m)) {
      rc = visitor(mt, m, 0, at, user, depth + 1);
    } else {
      for (int e = 0; e < m->count && rc >= 0; e++)
        rc = visitor(mt, m, e, at + static_cast<size_t>(e) * mt->size, user, depth + 1);
    }
    if (rc < 0) return rc;
    off += static_cast<uint64_t>(m->size);
  }
  return 0;
}

struct ToText {
  char* buffer;
  size_t size;
  size_t n;
  const char* separator;
  const char* quote;
};

void Append(ToText* t, const char* text, size_t len) {
  // n never exceeds size - 1, so this cannot wrap; it relies on dndt_to_text refusing a size below
  // 1.
  size_t room = t->size - 1 - t->n;
  if (len > room) len = room;
  memcpy(t->buffer + t->n, text, len);
  t->n += len;
  t->buffer[t->n] = 0;
}

int ToTextVisit(const DNDataType* type, const DNDataMember* member, int index, void* value, void* user,
                int depth) {
  ToText* t = static_cast<ToText*>(user);
  // A full buffer is not an error: the walk goes on and the text is simply cut.
  if (t->n + 1 >= t->size) return 0;
  char text[512];
  dndt_value_to_text(type, member, value, text, sizeof(text));
  if (t->quote) Append(t, t->quote, strlen(t->quote));
  Append(t, text, strlen(text));
  if (t->quote) Append(t, t->quote, strlen(t->quote));
  // Also written after the last value, so ints 1 and 2 give "1,2," with a closing comma, which
  // FromTextVisit requires.
  Append(t, t->separator, strlen(t->separator));
  return 0;
}

struct FromText {
  const char* cursor;
  const char* end;
  const char* separator;
  const char* quote;
};

const char* FindText(const char* p, const char* end, const char* what) {
  size_t n = strlen(what);
  for (; p + n <= end; p++)
    if (memcmp(p, what, n) == 0) return p;
  return nullptr;
}

int FromTextVisit(const DNDataType* type, const DNDataMember* member, int index, void* value, void* user,
                  int depth) {
  FromText* f = static_cast<FromText*>(user);
  size_t quoteLen = f->quote ? strlen(f->quote) : 0;
  // Clamped so that a quote longer than the remaining text cannot push the cursor past end.
  size_t skip = quoteLen < static_cast<size_t>(f->end - f->cursor) ? quoteLen : f->end - f->cursor;
  f->cursor += skip;
  const char* stop = FindText(f->cursor, f->end, f->quote ? f->quote : f->separator);
  size_t n = static_cast<size_t>((stop ? stop : f->end) - f->cursor);
  size_t room = (member && DndtIsStringArray(type, member) ? member->count : 1) * static_cast<size_t>(type->size);
  DndtValueFromChars(type, member, static_cast<uint8_t*>(value), room, f->cursor, n);
  if (f->quote) {
    const char* q = FindText(f->cursor, f->end, f->quote);
    if (!q) return DNDT_EPARSE;
    f->cursor = q + quoteLen;
  }
  const char* s = FindText(f->cursor, f->end, f->separator);
  // The value is already stored when this fails, so "1,2" without a final comma fills both ints
  // and still ends in DNDT_EPARSE.
  if (!s) return DNDT_EPARSE;
  f->cursor = s + strlen(f->separator);
  return 0;
}

// An empty quote counts as none, so the visitors need test only the pointer.
const char* GivenOrNull(const char* text) { return text && *text ? text : nullptr; }

}  // namespace

int dndt_walk(const DNDataRegistry* reg, const DNDataType* type, const DNDataMember* member, int index,
              void* instance, DNDataVisitor visitor, void* user, int skipStructs, int depth) {
  if (!reg || !type || !instance || !visitor) return DNDT_EARG;
  return WalkType(reg, type, member, index, static_cast<uint8_t*>(instance), visitor, user, skipStructs, depth, 0);
}

int dndt_to_text(const DNDataRegistry* reg, const char* typeName, const void* instance, char* buffer, int size,
                 const char* separator, const char* quote) {
  if (!reg || !typeName || !instance || !buffer || size <= 0 || !separator) return DNDT_EARG;
  buffer[0] = 0;
  const DNDataType* type = dndt_find_type(reg, typeName);
  if (!type) return DNDT_ETYPE;
  ToText t = {buffer, static_cast<size_t>(size), 0, separator, GivenOrNull(quote)};
  // The const_cast holds because ToTextVisit only reads the value.
  int rc = dndt_walk(reg, type, nullptr, 0, const_cast<void*>(instance), ToTextVisit, &t, 1, 1);
  return rc < 0 ? DNDT_EPARSE : DNDT_OK;
}

int dndt_from_text(const DNDataRegistry* reg, const char* typeName, void* instance, const char* text,
                   const char* separator, const char* quote) {
  // An empty separator would be found at the cursor itself, so unquoted values would all be read
  // as empty.
  if (!reg || !typeName || !instance || !text || !separator || !*separator) return DNDT_EARG;
  const DNDataType* type = dndt_find_type(reg, typeName);
  if (!type) return DNDT_ETYPE;
  // Members not reached when parsing fails thus stay zero, and so do the bytes after a string's
  // terminator.
  memset(instance, 0, type->size);
  FromText f = {text, text + strlen(text), separator, GivenOrNull(quote)};
  int rc = dndt_walk(reg, type, nullptr, 0, instance, FromTextVisit, &f, 1, 1);
  return rc < 0 ? DNDT_EPARSE : DNDT_OK;
}

int dndt_compare(const DNDataRegistry* reg, const char* typeName, const void* a, const void* b) {
  if (!reg || !typeName || !a || !b) return DNDT_EARG;
  char ta[1024], tb[1024];
  // The order is that of the texts, not of numbers: 10 sorts before 9 since "10," precedes "9,".
  // Only the first 1023 characters take part.
  int rc = dndt_to_text(reg, typeName, a, ta, sizeof(ta), ",", nullptr);
  if (rc == DNDT_OK) rc = dndt_to_text(reg, typeName, b, tb, sizeof(tb), ",", nullptr);
  if (rc < 0) return rc;
  int c = strcmp(ta, tb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
