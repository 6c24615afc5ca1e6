// Reply text into row records. A reply is lines of tab-separated fields closed by an empty line;
// it is split in place within its buffer, every row is checked to have the fields of one record
// before any is converted, and rows land at multiples of the format's size.
#include <cstdlib>
#include <cstring>

#include "online/client/net_format_local.h"

namespace {

struct Split {
  int rows;
  int firstFields;
  int minFields;
  int maxFields;
};

// Replaces every tab and newline up to the end of the reply with NUL and counts rows and fields.
// The reply ends at two consecutive newlines, a NUL or the end of the buffer.
Split SplitReply(char* text, int len) {
  Split s = {0, 0, 0, 0};
  int fields = 0;
  bool inRow = false;
  auto endRow = [&]() {
    if (s.rows++ == 0) s.firstFields = s.minFields = s.maxFields = fields;
    if (fields < s.minFields) s.minFields = fields;
    if (fields > s.maxFields) s.maxFields = fields;
    fields = 0;
    inRow = false;
  };
  for (int i = 0; i < len && text[i]; i++) {
    char c = text[i];
    if (c == '\n' && !inRow) {  // an empty line: the end of the reply
      text[i] = '\0';
      return s;
    }
    if (!inRow) {
      inRow = true;
      fields = 1;
    }
    if (c == '\t') {
      text[i] = '\0';
      fields++;
    } else if (c == '\n') {
      text[i] = '\0';
      endRow();
    }
  }
  if (inRow) endRow();  // a last row cut off by the buffer's end
  return s;
}

enum { kNumberFieldMax = 63 };  // longer number fields are read by their first characters

// The split reply as a cursor that never reads past the buffer, even when its last field has no
// terminator inside it.
struct Fields {
  const char* at;
  const char* end;
};

struct Field {
  const char* text;
  size_t len;
};

Field NextField(Fields* fs) {
  Field f = {fs->at, fs->at < fs->end ? strnlen(fs->at, (size_t)(fs->end - fs->at)) : 0};
  fs->at += f.len + 1;
  return f;
}

// A number field as a terminated copy.
void NumberText(const Field& f, char* out) {
  size_t n = f.len < (size_t)kNumberFieldMax ? f.len : (size_t)kNumberFieldMax;
  memcpy(out, f.text, n);
  out[n] = '\0';
}

void Convert(const NetRecordFormat* f, uint8_t* out, Fields* at) {
  int pos = 0;
  for (int i = 0; i < f->memberCount; i++) {
    int kind = f->members[i][0], count = f->members[i][1];
    if (kind >= NET_FORMAT_BUILTIN) {
      const NetRecordFormat* nested = NetRecordFormatGet(kind);
      for (int n = 0; n < count; n++, pos += nested->size) Convert(nested, out + pos, at);
      continue;
    }
    int size = kNetMemberSize[kind];
    if (kind == NET_MEMBER_CHAR && count > 1) {
      Field s = NextField(at);
      // No terminator is added when the text fills the member.
      memcpy(out + pos, s.text, s.len < (size_t)count ? s.len : (size_t)count);
    } else if (kind != NET_MEMBER_PAD && kind != NET_MEMBER_NONE) {
      for (int n = 0; n < count; n++) {
        char s[kNumberFieldMax + 1];
        NumberText(NextField(at), s);
        uint8_t* p = out + pos + n * size;
        if (kind == NET_MEMBER_FLOAT) {
          float v = (float)strtod(s, nullptr);
          memcpy(p, &v, 4);
        } else if (kind == NET_MEMBER_UINT32) {
          uint32_t v = (uint32_t)strtoul(s, nullptr, 10);
          memcpy(p, &v, 4);
        } else {
          long long v = strtoll(s, nullptr, 10);
          int32_t v32 = (int32_t)v;
          int16_t v16 = (int16_t)v;
          if (kind == NET_MEMBER_CHAR) p[0] = (uint8_t)v;
          else if (kind == NET_MEMBER_INT16) memcpy(p, &v16, 2);
          else memcpy(p, &v32, 4);
        }
      }
    }
    pos += size * count;
  }
}

}  // namespace

int NetParseRows(int format, int maxRows, void** rows, char* text, int textLen) {
  if (textLen < 0) textLen = 0;
  if (!rows || (*rows && maxRows <= 0)) return NET_FMT_NULL;
  int code;
  const NetRecordFormat* f = NetFormatChecked(format, &code);
  if (!f) return code;
  if (!text) return NET_FMT_NO_TEXT;
  int want = NetFormatFieldCount(format);
  if (want == 0) return 0;
  Split s = SplitReply(text, textLen);
  if (s.rows == 0) return 0;
  if (s.firstFields != want || s.minFields != s.maxFields) return NET_FMT_ROWS_MISMATCH;
  int taken = maxRows > 0 && s.rows > maxRows ? maxRows : s.rows;
  uint8_t* buf = (uint8_t*)*rows;
  if (buf) {
    memset(buf, 0, (size_t)maxRows * (size_t)f->size);
  } else {
    int64_t bytes = (int64_t)taken * f->size;
    if (bytes > INT32_MAX) return NET_FMT_NO_MEMORY;
    buf = (uint8_t*)NetPoolAlloc((size_t)bytes);
    if (!buf) return NET_FMT_NO_MEMORY;
    memset(buf, 0, (size_t)bytes);
    *rows = buf;
  }
  Fields at = {text, text + textLen};
  for (int r = 0; r < taken; r++) Convert(f, buf + (size_t)r * f->size, &at);
  return taken;
}
