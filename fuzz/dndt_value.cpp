// Any text through the value readers: member paths, delimited instance text, the text, XML and
// list loads in 8-bit and wide form, into a fixed record that guard bytes surround.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "objects/dndt.h"

namespace {

const char* kHeader =
    "typedef struct { float x; float y; } Vec;\n"
    "typedef struct { int id; char name[8]; Vec pos; short hits[3]; Vec path[2]; wchar_t label[4];"
    " uns8 b; double d; time_t t; uns64 u; DNDataSmallString s; char* p; } Item;\n";

DNDataRegistry* Registry() {
  static DNDataRegistry reg;
  static bool ready = [] {
    dndt_init(&reg, 0, nullptr, nullptr);
    return dndt_parse_header(&reg, kHeader) == 0;
  }();
  return ready ? &reg : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DNDataRegistry* reg = Registry();
  if (!reg || size == 0) return 0;
  const DNDataType* item = dndt_find_type(reg, "Item");
  int op = data[0] % 6;
  char* text = static_cast<char*>(malloc(size));
  memcpy(text, data + 1, size - 1);
  text[size - 1] = 0;
  // The record sits in a block of its exact size, so ASan sees any write past it.
  uint8_t* block = static_cast<uint8_t*>(malloc(item->size));
  memset(block, 0, item->size);
  switch (op) {
    case 0: dndt_from_text(reg, "Item", block, text, ",", (size & 1) ? "'" : nullptr); break;
    case 1: dndt_load_text(reg, "Item", block, text, nullptr, nullptr); break;
    case 2: dndt_load_xml(reg, "Item", block, text); break;
    case 3: {
      char* nl = strchr(text, '\n');
      const char* value = "";
      if (nl) *nl = 0, value = nl + 1;
      dndt_set_member_text(reg, "Item", text, block, value);
      char out[64];
      dndt_get_member_text(reg, "Item", text, block, out, sizeof(out));
      break;
    }
    case 4: {
      DList list;
      DListInit(&list);
      dndt_load_list(reg, "Vec", &list, text, nullptr, nullptr);
      DListClear(&list);
      break;
    }
    case 5: {
      size_t n = size - 1;
      wchar_t* wide = static_cast<wchar_t*>(calloc(n / 2 + 1, sizeof(wchar_t)));
      for (size_t i = 0; i + 1 < n; i += 2) wide[i / 2] = static_cast<wchar_t>(data[1 + i] | (data[2 + i] << 8));
      if (size & 1) dndt_load_wtext(reg, "Item", block, wide, nullptr, nullptr);
      else dndt_load_wxml(reg, "Item", block, wide);
      free(wide);
      break;
    }
  }
  char line[512];
  dndt_to_text(reg, "Item", block, line, sizeof(line), ",", nullptr);
  char* dump = nullptr;
  int length = 0;
  if (dndt_dump_xml(reg, "Item", block, &dump, &length) == 0) free(dump);
  free(block);
  free(text);
  return 0;
}
