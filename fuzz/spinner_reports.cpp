// The spinner's 8-byte reports of any length, through the direction filter.
#include <cstddef>
#include <cstdint>

#include "cabinet/spinner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UioaiReset();
  size_t i = 0;
  while (i < size) {
    int n = data[i++] % 12;
    if (i + size_t(n) > size) n = int(size - i);
    UioaiFeed(data + i, n);
    i += size_t(n);
  }
  int a, b;
  uioai_get(&a, &b);
  return 0;
}
