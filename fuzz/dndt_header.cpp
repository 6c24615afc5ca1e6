// Any text through the C-header parser and the constant evaluator, then every structure it
// registered through the walks, texts and dumps: no crash, no leak, no access outside a block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "objects/dndt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = static_cast<char*>(malloc(size + 1));
  memcpy(text, data, size);
  text[size] = 0;
  int value = 0;
  dndt_eval(text, ']', &value);
  dndt_reset_aliases();
  DNDataRegistry reg;
  if (dndt_init(&reg, (size & 1) ? 4 : 0, nullptr, nullptr) != 0) {
    free(text);
    return 0;
  }
  if (size & 2) dndt_build_index(&reg, 0, nullptr, nullptr);
  dndt_parse_header(&reg, text);
  for (int i = DNDT_BUILTIN_COUNT; i < reg.count; i++) {
    // Blocks are sized by the record a name finds: with the index that is the newest of a name.
    const DNDataType* t = dndt_find_type(&reg, reg.items[i]->name);
    if (t->size > (1u << 16)) continue;
    uint8_t* block = static_cast<uint8_t*>(calloc(1, t->size ? t->size : 1));
    char line[256];
    dndt_to_text(&reg, t->name, block, line, sizeof(line), ",", "'");
    dndt_from_text(&reg, t->name, block, line, ",", "'");
    char* dump = nullptr;
    int length = 0;
    if (dndt_dump_text(&reg, t->name, block, &dump, &length, nullptr, nullptr) == 0) {
      dndt_load_text(&reg, t->name, block, dump, nullptr, nullptr);
      free(dump);
    }
    dump = nullptr;
    if (dndt_dump_xml(&reg, t->name, block, &dump, &length) == 0) {
      dndt_load_xml(&reg, t->name, block, dump);
      free(dump);
    }
    free(block);
  }
  dndt_clear(&reg);
  free(text);
  return 0;
}
