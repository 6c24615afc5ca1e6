// Fuzzing of the GIF decoder over whole files (the upload apart): a picture or a refusal, and
// nothing read past the input.
#include <cstddef>
#include <cstdint>

#include "render/img.h"

namespace {
constexpr int kMaxSide = 1024;  // keeps a hostile header's picture small
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImgPicture pic;
  if (ImgDecodeGif(data, size, kMaxSide, &pic) == IMG_DECODE_OK) ImgFree(&pic);
  return 0;
}
