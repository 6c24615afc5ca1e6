// A payload record as the argument list of a stored-procedure call: 'value', 'value', ...
// Text values are escaped so that no byte of a payload can close its quotes or end the call's
// line, and a value that does not fit fails the whole text instead of being cut.
#include <cstdio>
#include <cstring>

#include "online/client/net_format_local.h"

namespace {

enum { kNumberMax = 64 };  // room for one formatted number, "%f" of any float included

struct ArgText {
  char* out;
  int capacity;
  int len;
  int values;
  bool full;
};

bool Put(ArgText* t, const char* s, int n) {
  if (t->full || n >= t->capacity - t->len) {  // the terminator needs a byte too
    t->full = true;
    return false;
  }
  memcpy(t->out + t->len, s, (size_t)n);
  t->len += n;
  t->out[t->len] = '\0';
  return true;
}

void OpenValue(ArgText* t) {
  if (t->values++ > 0) Put(t, ", ", 2);
  Put(t, "'", 1);
}

// The escape of one text byte: the byte itself, or a backslash and a letter or the byte.
int Escape(char c, char* out) {
  switch (c) {
    case '\'': case '\\': out[0] = '\\'; out[1] = c; return 2;
    case '\n': out[0] = '\\'; out[1] = 'n'; return 2;
    case '\r': out[0] = '\\'; out[1] = 'r'; return 2;
    default: out[0] = c; return 1;
  }
}

void PutText(ArgText* t, const char* s, int count) {
  OpenValue(t);
  for (int i = 0; i < count && s[i]; i++) {
    char e[2];
    Put(t, e, Escape(s[i], e));
  }
  Put(t, "'", 1);
}

void PutNumber(ArgText* t, int kind, const uint8_t* p) {
  char num[kNumberMax];
  int32_t i32;
  int16_t i16;
  uint32_t u32;
  float f;
  int n = 0;
  switch (kind) {
    case NET_MEMBER_CHAR: n = snprintf(num, sizeof num, "%d", (int)(signed char)p[0]); break;
    case NET_MEMBER_INT16: memcpy(&i16, p, 2); n = snprintf(num, sizeof num, "%d", (int)i16); break;
    case NET_MEMBER_INT32: memcpy(&i32, p, 4); n = snprintf(num, sizeof num, "%d", i32); break;
    case NET_MEMBER_UINT32: memcpy(&u32, p, 4); n = snprintf(num, sizeof num, "%u", u32); break;
    case NET_MEMBER_LONG:  // 32 bits in the record, written as a long
      memcpy(&i32, p, 4);
      n = snprintf(num, sizeof num, "%li", (long)i32);
      break;
    case NET_MEMBER_FLOAT: memcpy(&f, p, 4); n = snprintf(num, sizeof num, "%f", (double)f); break;
  }
  OpenValue(t);
  Put(t, num, n > 0 && n < (int)sizeof num ? n : 0);
  Put(t, "'", 1);
}

void Walk(ArgText* t, const NetRecordFormat* f, const uint8_t* p) {
  int at = 0;
  for (int i = 0; i < f->memberCount && !t->full; i++) {
    int kind = f->members[i][0], count = f->members[i][1];
    if (kind >= NET_FORMAT_BUILTIN) {
      const NetRecordFormat* nested = NetRecordFormatGet(kind);
      for (int n = 0; n < count; n++, at += nested->size) Walk(t, nested, p + at);
      continue;
    }
    int size = kNetMemberSize[kind];
    if (kind == NET_MEMBER_CHAR && count > 1) PutText(t, (const char*)p + at, count);
    else if (kind != NET_MEMBER_PAD && kind != NET_MEMBER_NONE)
      for (int n = 0; n < count; n++) PutNumber(t, kind, p + at + n * size);
    at += size * count;
  }
}

}  // namespace

int NetBuildArgText(int format, const void* payload, int payloadLen, char* text, int capacity) {
  if (!text || capacity <= 0) return NET_FMT_NULL;
  text[0] = '\0';
  int code;
  const NetRecordFormat* f = NetFormatChecked(format, &code);
  if (!f) return code;
  if (f->memberCount == 0) return 0;
  if (!payload) return NET_FMT_NULL;
  if (payloadLen < f->size) return NET_FMT_SHORT;
  ArgText t = {text, capacity, 0, 0, false};
  Walk(&t, f, (const uint8_t*)payload);
  if (t.full) {
    text[0] = '\0';
    return NET_FMT_NO_ROOM;
  }
  return t.values;
}
