// Settings text from files: 8-bit and wide parsing of arbitrary bytes, and the group form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/base/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  char* text = (char*)malloc(size + 1);
  memcpy(text, data, size);
  text[size] = '\0';
  HashTable t = {};
  // A leading colon selects ":" as the third argument and stays in the text; testing size first
  // keeps empty input from being read.
  CfgParseText(&t, text, size && data[0] == ':' ? ":" : nullptr, "#", nullptr, nullptr);
  CfgGetInt(&t, "a", 0);
  HashFree(&t);

  size_t units = size / 2;
  wchar_t* wide = (wchar_t*)malloc((units + 1) * sizeof(wchar_t));
  // Low byte first: 41 00 gives 0x0041. An odd last byte is dropped, so five bytes make two units.
  for (size_t i = 0; i < units; i++) wide[i] = (wchar_t)(data[2 * i] | data[2 * i + 1] << 8);
  wide[units] = 0;
  HashTable w = {};
  CfgParseTextW(&w, wide, nullptr, "#", nullptr, nullptr);
  HashFree(&w);
  free(wide);
  free(text);
  return 0;
}
