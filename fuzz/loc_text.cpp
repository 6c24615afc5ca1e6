// Text-table parser on arbitrary bytes: either byte order, any line shape.
#include <cstddef>
#include <cstdint>

#include "core/base/hash.h"
#include "core/loc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  HashTable t = {};
  if (HashInit(&t, 64, nullptr, nullptr) != 0) return 0;
  localizationParseText(&t, data, (int)size);
  HashFree(&t);
  return 0;
}
