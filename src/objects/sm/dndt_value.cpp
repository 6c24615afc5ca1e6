// Single values: conversions to and from text, and member paths resolved with bounds.
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "objects/sm/dndt_local.h"

namespace {

// Converts single values between memory and text, and finds a member's address from a path such as
// "strings[1].string". DndtResolve follows the path one component at a time and yields a DndtSpot:
// address, type, member and the bytes left there, which bound the writes that follow. Text goes in
// through ValueFrom and comes out through Emit, both choosing their case by KindOf. The public
// text functions check their arguments, resolve a path if they take one, and call one of these
// two.
enum Kind {
  K_NONE, K_CHAR, K_WCHAR, K_U8, K_I8, K_I16, K_U16, K_I32, K_U32, K_I64, K_U64, K_FLOAT, K_DOUBLE,
};

struct KindRow {
  const char* name;
  Kind kind;
  uns32 size;
};

// time_t and size_t are 64 bits here and read and written as such.
const KindRow g_kinds[] = {
    {"char", K_CHAR, 1},          {"wchar_t", K_WCHAR, sizeof(wchar_t)}, {"unsigned char", K_U8, 1},
    {"uns8", K_U8, 1},            {"int8", K_I8, 1},          {"short", K_I16, 2},
    {"int16", K_I16, 2},          {"unsigned short", K_U16, 2}, {"uns16", K_U16, 2},
    {"int", K_I32, 4},            {"int32", K_I32, 4},        {"time_t", K_I64, sizeof(time_t)},
    {"unsigned int", K_U32, 4},   {"uns32", K_U32, 4},        {"size_t", K_U64, sizeof(size_t)},
    {"int64", K_I64, 8},          {"uns64", K_U64, 8},        {"float", K_FLOAT, 4},
    {"double", K_DOUBLE, 8},
};

// A value is converted only when its type has the built-in's size: a record registered later
// under a built-in's name must not make a conversion read or write past it.
Kind KindOf(const DNDataType* type) {
  // Structs and types outside the table, pointers included, become K_NONE, for which nothing is
  // stored and no text is produced.
  if (!type || type->memberCount > 0) return K_NONE;
  for (const KindRow& row : g_kinds)
    if (strcmp(row.name, type->name) == 0) return row.size == type->size ? row.kind : K_NONE;
  return K_NONE;
}

// The cast through unsigned char stops sign extension: a char holding 0xE9 becomes 0xE9, not
// 0xFFFFFFE9.
inline uint32_t Unit(char c) { return static_cast<unsigned char>(c); }
inline uint32_t Unit(wchar_t c) { return static_cast<uint32_t>(c); }
inline uint32_t Unit(uint32_t c) { return c; }

// A null member, or a count below 2, means a single value.
int ElemCount(const DNDataMember* member) { return member && member->count > 1 ? member->count : 1; }

template <typename C>
size_t Length(const C* text) {
  size_t n = 0;
  while (text[n]) n++;
  return n;
}

// The number text as 8-bit characters, for the C library's conversions.
template <typename C>
void Narrow(const C* text, size_t n, char* out, size_t size) {
  size_t i = 0;
  for (; i < n && i + 1 < size && text[i]; i++) {
    uint32_t u = Unit(text[i]);
    // A character outside ASCII becomes '?', which ends the number for strtoll or strtod rather
    // than being mistaken for a digit.
    out[i] = u < 0x80 ? static_cast<char>(u) : '?';
  }
  out[i] = 0;
}

template <typename T>
void Store(uint8_t* address, size_t avail, T value) {
  // Nothing is written unless the whole value fits. memcpy is used because members sit at summed
  // offsets that need not suit T's alignment.
  if (avail >= sizeof(T)) memcpy(address, &value, sizeof(T));
}

float ToFloat(double d) {
  // A double beyond float range has no defined conversion, so 1e39 becomes infinity; NaN fails
  // both tests and goes through the cast.
  if (d > FLT_MAX) return __builtin_inff();
  if (d < -FLT_MAX) return -__builtin_inff();
  return static_cast<float>(d);
}

void StoreNumber(Kind kind, uint8_t* address, size_t avail, const char* s) {
  // Text that starts with no number gives 0, and a value too wide for the kind keeps its low bits:
  // "300" stored as K_U8 becomes 44. K_U64 is parsed apart with strtoull because strtoll would
  // clamp values above the signed 64-bit maximum.
  long long i = (kind == K_U64) ? 0 : strtoll(s, nullptr, 10);
  switch (kind) {
    case K_U8: Store(address, avail, static_cast<uint8_t>(i)); break;
    case K_I8: Store(address, avail, static_cast<int8_t>(i)); break;
    case K_I16: Store(address, avail, static_cast<int16_t>(i)); break;
    case K_U16: Store(address, avail, static_cast<uint16_t>(i)); break;
    case K_I32: Store(address, avail, static_cast<int32_t>(i)); break;
    case K_U32: Store(address, avail, static_cast<uint32_t>(i)); break;
    case K_I64: Store(address, avail, static_cast<int64_t>(i)); break;
    case K_U64: Store(address, avail, static_cast<uint64_t>(strtoull(s, nullptr, 10))); break;
    case K_FLOAT: Store(address, avail, ToFloat(strtod(s, nullptr))); break;
    case K_DOUBLE: Store(address, avail, strtod(s, nullptr)); break;
    default: break;
  }
}

template <typename C>
void ValueFrom(const DNDataType* type, const DNDataMember* member, uint8_t* address, size_t avail,
               const C* text, size_t n) {
  Kind kind = KindOf(type);
  if (kind == K_CHAR && ElemCount(member) > 1) {
    // Room is the smaller of the declared count and the bytes left, with one kept for the
    // terminator: with room for 4, "abcdef" is stored as "abc". Bytes after the terminator keep
    // their old contents.
    size_t room = static_cast<size_t>(ElemCount(member));
    if (room > avail) room = avail;
    if (room == 0) return;
    size_t i = 0;
    for (; i + 1 < room && i < n && text[i]; i++) {
      uint32_t u = Unit(text[i]);
      address[i] = static_cast<uint8_t>(u <= 0xFF ? u : '?');
    }
    address[i] = 0;
  } else if (kind == K_CHAR) {
    // A lone char takes the first character and gets no terminator; empty text stores 0.
    if (avail >= 1) address[0] = static_cast<uint8_t>(n > 0 ? Unit(text[0]) : 0);
  } else if (kind == K_WCHAR) {
    size_t room = static_cast<size_t>(ElemCount(member));
    if (room > avail / sizeof(wchar_t)) room = avail / sizeof(wchar_t);
    if (room == 0) return;
    size_t i = 0;
    for (; i + 1 < room && i < n && text[i]; i++) Store(address + i * sizeof(wchar_t), sizeof(wchar_t),
                                                         static_cast<wchar_t>(Unit(text[i])));
    Store(address + i * sizeof(wchar_t), sizeof(wchar_t), static_cast<wchar_t>(0));
  } else if (kind != K_NONE) {
    // Numbers go through a local copy, since the text need not be terminated at n.
    char number[128];
    Narrow(text, n, number, sizeof(number));
    StoreNumber(kind, address, avail, number);
  }
}

template <typename T>
T Load(const void* address) {
  T v;
  memcpy(&v, address, sizeof(T));
  return v;
}

// Writes the value's text into sink.put(unit).
template <typename Sink>
void Emit(const DNDataType* type, const DNDataMember* member, const void* address, Sink& sink) {
  const uint8_t* a = static_cast<const uint8_t*>(address);
  // 400 bytes hold the longest number: the largest double under "%.20f" has 309 digits, a point,
  // 20 decimals and perhaps a sign, 331 characters.
  char tmp[400];
  tmp[0] = 0;
  switch (KindOf(type)) {
    case K_CHAR:
      // Reading stops at the first zero or at the member's count, so the caller must pass a member
      // whose count fits the memory behind address.
      for (int i = 0; i < ElemCount(member) && a[i]; i++) sink.put(a[i]);
      return;
    case K_WCHAR:
      for (int i = 0; i < ElemCount(member); i++) {
        wchar_t w = Load<wchar_t>(a + i * sizeof(wchar_t));
        if (!w) break;
        sink.put(static_cast<uint32_t>(w));
      }
      return;
    case K_U8: snprintf(tmp, sizeof(tmp), "%uc", static_cast<unsigned>(Load<uint8_t>(a))); break;
    case K_I8: snprintf(tmp, sizeof(tmp), "%d", Load<int8_t>(a)); break;
    case K_I16: snprintf(tmp, sizeof(tmp), "%d", Load<int16_t>(a)); break;
    case K_U16: snprintf(tmp, sizeof(tmp), "%u", static_cast<unsigned>(Load<uint16_t>(a))); break;
    case K_I32: snprintf(tmp, sizeof(tmp), "%d", Load<int32_t>(a)); break;
    case K_U32: snprintf(tmp, sizeof(tmp), "%u", Load<uint32_t>(a)); break;
    case K_I64: snprintf(tmp, sizeof(tmp), "%lli", static_cast<long long>(Load<int64_t>(a))); break;
    case K_U64: snprintf(tmp, sizeof(tmp), "%llu", static_cast<unsigned long long>(Load<uint64_t>(a))); break;
    case K_FLOAT: snprintf(tmp, sizeof(tmp), "%f", static_cast<double>(Load<float>(a))); break;
    case K_DOUBLE: snprintf(tmp, sizeof(tmp), "%.20f", Load<double>(a)); break;
    default: return;
  }
  for (const char* p = tmp; *p; p++) sink.put(static_cast<unsigned char>(*p));
}

template <typename C>
struct ArraySink {
  C* out;
  size_t cap;  // characters, terminator included
  size_t n;
  void put(uint32_t u) {
    // Characters beyond cap - 1 are dropped without an error, and a terminator follows each stored
    // one. The caller must set out[0] to 0 for the case where nothing is put.
    if (n + 1 >= cap) return;
    if (sizeof(C) == 1 && u > 0xFF) u = '?';
    out[n++] = static_cast<C>(u);
    out[n] = 0;
  }
};

struct BufSink {
  DndtBuf* b;
  void put(uint32_t u) { DndtBufUnit(b, u); }
};

// The number after the first '[' of text (up to end), 0 without one; -1 when negative or huge.
long ParseIndex(const char* text, const char* end) {
  // Only the first bracket counts, and the closing one is not looked for: "[12]" gives 12 and "[]"
  // gives 0.
  const char* open = static_cast<const char*>(memchr(text, '[', end - text));
  if (!open) return 0;
  const char* p = open + 1;
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  if (p < end && *p == '-') return -1;
  long v = 0;
  for (; p < end && *p >= '0' && *p <= '9'; p++) {
    v = v * 10 + (*p - '0');
    if (v > 0x7FFFFFFF) return -1;
  }
  return v;
}

// Offsets are not stored but summed from the sizes of the members before: after members of 4 and 8
// bytes the third lies at 12. WalkType steps the same way, so the two must stay in agreement.
DNDataMember* MatchMember(const DNDataRegistry* reg, DNDataType* t, const char* name, size_t len,
                          uns32* offset) {
  char key[DNDT_NAME_MAX];
  if (len >= sizeof(key)) return nullptr;
  memcpy(key, name, len);
  key[len] = 0;
  uns32 h = DndtHash(key);
  uns32 off = 0;
  for (int i = 0; i < t->memberCount; i++) {
    DNDataMember* m = &t->members[i];
    if (m->nameHash == h && strcmp(m->name, key) == 0) {
      *offset = off;
      return m;
    }
    off += static_cast<uns32>(m->size);
  }
  return nullptr;
}

}  // namespace

bool DndtIsStringArray(const DNDataType* type, const DNDataMember* member) {
  Kind k = KindOf(type);
  return member && member->count > 1 && (k == K_CHAR || k == K_WCHAR);
}

// Example, in DNDataTwoSmallStrings: "strings[1].string" first moves 32 bytes on and narrows limit
// from 64 to 32, then matches the char member of count 32, and the third pass returns that address
// with 32 bytes available. A null path yields the base itself with a null member.
int DndtResolve(const DNDataRegistry* reg, const char* typeName, const char* path, void* base, DndtSpot* out) {
  if (!reg || !typeName || !base || !out) return DNDT_EARG;
  DNDataType* t = dndt_find_type(reg, typeName);
  if (!t) return DNDT_ETYPE;
  uint8_t* addr = static_cast<uint8_t*>(base);
  DNDataMember* member = nullptr;
  size_t limit = t->size;
  for (int depth = 0; depth <= DNDT_MAX_DEPTH; depth++) {
    if (t->memberCount == 0 || !path) {
      long idx = path ? ParseIndex(path, path + strlen(path)) : 0;
      if (idx < 0) return DNDT_EPATH;
      uint64_t at = static_cast<uint64_t>(idx) * t->size;
      if (idx > 0 && at + t->size > limit) return DNDT_EPATH;
      *out = {addr + at, t, member, limit - static_cast<size_t>(at)};
      return DNDT_OK;
    }
    const char* dot = strchr(path, '.');
    const char* compEnd = dot ? dot : path + strlen(path);
    const char* open = static_cast<const char*>(memchr(path, '[', compEnd - path));
    long idx = open ? ParseIndex(path, compEnd) : 0;
    uns32 off = 0;
    DNDataMember* m = MatchMember(reg, t, path, (open ? open : compEnd) - path, &off);
    if (!m || idx < 0 || idx >= m->count) return DNDT_EPATH;
    DNDataType* mt = dndt_find_type(reg, m->typeName);
    if (!mt) return DNDT_EPATH;
    // Computed in 64 bits so that a large count times the size cannot wrap and pass the check.
    uint64_t extent = static_cast<uint64_t>(m->count) * mt->size;
    if (off + extent > limit) return DNDT_EPATH;  // a record whose members overrun it
    addr += off + static_cast<size_t>(idx) * mt->size;
    // A struct element is bounded by itself, so a nested path cannot reach its neighbour, while a
    // plain element keeps the rest of its array: "string[5]" of 32 chars leaves 27, enough to
    // write a string from there.
    limit = mt->memberCount > 0 ? mt->size : static_cast<size_t>(extent - static_cast<uint64_t>(idx) * mt->size);
    member = m;
    t = mt;
    path = dot ? dot + 1 : nullptr;
  }
  return DNDT_EPATH;
}

void DndtValueFromUnits(const DNDataType* type, const DNDataMember* member, uint8_t* address, size_t avail,
                        const uint32_t* text, size_t n) {
  ValueFrom(type, member, address, avail, text, n);
}

void DndtValueFromChars(const DNDataType* type, const DNDataMember* member, uint8_t* address, size_t avail,
                        const char* text, size_t n) {
  ValueFrom(type, member, address, avail, text, n);
}

void DndtBufValue(DndtBuf* b, const DNDataType* type, const DNDataMember* member, const void* address) {
  BufSink sink{b};
  Emit(type, member, address, sink);
}

static size_t ValueRoom(const DNDataType* type, const DNDataMember* member) {
  return static_cast<size_t>(ElemCount(member)) * type->size;
}

// There is no path and so no bounds check: address must hold the member's full count of elements,
// or one element without a member.
int dndt_value_from_text(const DNDataType* type, const DNDataMember* member, void* address, const char* text) {
  if (!type || !address || !text) return DNDT_EARG;
  ValueFrom(type, member, static_cast<uint8_t*>(address), ValueRoom(type, member), text, Length(text));
  return DNDT_OK;
}

int dndt_value_to_text(const DNDataType* type, const DNDataMember* member, const void* address, char* buffer,
                       int size) {
  if (!type || !address || !buffer || size <= 0) return DNDT_EARG;
  buffer[0] = 0;
  ArraySink<char> sink{buffer, static_cast<size_t>(size), 0};
  Emit(type, member, address, sink);
  return DNDT_OK;
}

// The size counts wchar_t units, not bytes.
int dndt_value_to_wtext(const DNDataType* type, const DNDataMember* member, const void* address,
                        wchar_t* buffer, int size) {
  if (!type || !address || !buffer || size <= 0) return DNDT_EARG;
  buffer[0] = 0;
  ArraySink<wchar_t> sink{buffer, static_cast<size_t>(size), 0};
  Emit(type, member, address, sink);
  return DNDT_OK;
}

void* dndt_member_ptr(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                      DNDataType** typeOut, DNDataMember** memberOut) {
  DndtSpot spot;
  if (DndtResolve(reg, typeName, path, base, &spot) < 0) return nullptr;
  // The out parameters are written only on success; for a null path the member is null.
  if (typeOut) *typeOut = spot.type;
  if (memberOut) *memberOut = spot.member;
  return spot.addr;
}

int dndt_set_member_text(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                         const char* text) {
  if (!reg || !typeName || !base || !text) return DNDT_EARG;
  DndtSpot spot;
  // An unknown type name is also reported as DNDT_EPATH here, though DndtResolve tells the two
  // apart.
  if (DndtResolve(reg, typeName, path, base, &spot) < 0) return DNDT_EPATH;
  ValueFrom(spot.type, spot.member, spot.addr, spot.avail, text, Length(text));
  return DNDT_OK;
}

int dndt_set_member_wtext(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                          const wchar_t* text) {
  if (!reg || !typeName || !base || !text) return DNDT_EARG;
  DndtSpot spot;
  if (DndtResolve(reg, typeName, path, base, &spot) < 0) return DNDT_EPATH;
  ValueFrom(spot.type, spot.member, spot.addr, spot.avail, text, Length(text));
  return DNDT_OK;
}

int dndt_get_member_text(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                         char* buffer, int size) {
  if (!reg || !typeName || !base || !buffer || size <= 0) return DNDT_EARG;
  buffer[0] = 0;
  DndtSpot spot;
  if (DndtResolve(reg, typeName, path, base, &spot) < 0) return DNDT_EPATH;
  // A string is read no further than the member's end, terminated or not.
  DNDataMember bounded;
  const DNDataMember* m = spot.member;
  if (DndtIsStringArray(spot.type, m)) {
    // The copy leaves the registry's record alone. For "string[30]" in a 32-char member 2 bytes
    // remain, so count becomes 2 in place of 32.
    bounded = *m;
    bounded.count = static_cast<int>(spot.avail / spot.type->size);
    m = &bounded;
  } else if (spot.avail < spot.type->size) {
    return DNDT_EPATH;
  }
  ArraySink<char> sink{buffer, static_cast<size_t>(size), 0};
  Emit(spot.type, m, spot.addr, sink);
  return DNDT_OK;
}

int dndt_set_member_bytes(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                          const void* bytes) {
  if (!reg || !typeName || !base || !bytes) return DNDT_EARG;
  DndtSpot spot;
  if (DndtResolve(reg, typeName, path, base, &spot) < 0) return DNDT_EPATH;
  if (spot.type->size > spot.avail) return DNDT_EPATH;
  // Copies one element, not the whole member: for a char array that is a single byte, while a
  // struct is taken whole.
  memcpy(spot.addr, bytes, spot.type->size);
  return DNDT_OK;
}
