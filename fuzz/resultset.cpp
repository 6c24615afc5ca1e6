// Any bytes as a server reply: opened as a result set and read field by field past its end, and
// given to the location, operator and seven-field parsers. No read outside the text, no crash;
// every field read lies within the text or is the empty field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "online/net_results.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader may terminate the two characters of the closing empty line: the text ends in two
  // spare terminators beyond its own.
  std::vector<char> text(size + 2, '\0');
  memcpy(text.data(), data, size);
  ResultSet rs;
  ResultSetOpen(&rs, text.data());
  if (rs.rows < 0 || rs.fields < 0 || rs.end < 0 || (size_t)rs.end > size) abort();
  int64_t reads = (int64_t)rs.rows * rs.fields + 3;
  for (int64_t i = 0; i < reads && i < (int64_t)size + 3; ++i) {
    const char* f = ResultSetNextText(&rs, text.data());
    bool inside = f >= text.data() && f < text.data() + text.size();
    if (!inside && f[0] != '\0') abort();
  }
  std::vector<char> copy(size + 2, '\0');
  memcpy(copy.data(), data, size);
  NetParseGetLocations(copy.data());
  memcpy(copy.data(), data, size);
  NetParseGetOperatorById(copy.data());
  memcpy(copy.data(), data, size);
  NetParseSevenFieldReply(copy.data());
  return 0;
}
