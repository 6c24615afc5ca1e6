// S-record text of any content into the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cabinet/srecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> image(SREC_IMAGE);
  int records = 0;
  SrecParse(reinterpret_cast<const char*>(data), size, image.data(), &records);
  return 0;
}
