// The memory streams that meshes are cooked into and read back from.
#include "physics/sdk/sdk_stream.h"

#include <cstring>

// Stores append to one growing block and reads advance a cursor over the caller's bytes;
// storeBuffer() and take() each hold their side's bounds check and lasting failure.
SdkMemoryWriter::SdkMemoryWriter(const AllocHooks* hooks) : hooks_(hooks ? *hooks : AllocHooks{}) {}

SdkMemoryWriter::~SdkMemoryWriter() {
  if (data_) AllocHooksFree(&hooks_, data_);
}

SdkStream& SdkMemoryWriter::storeBuffer(const void* src, uint32_t size) {
  if (failed_) return *this;
  uint64_t expected = uint64_t(size_) + size;
  if (expected > capacity_) {
    // A first store of 4 bytes allocates 4100, so the next 4096 bytes need no allocation.
    uint64_t grown = expected + kGrowRoom;
    // The room counts towards the 32-bit limit, so a store can be refused although its own bytes
    // would fit.
    uint8_t* block = grown > UINT32_MAX ? nullptr : static_cast<uint8_t*>(AllocHooksAlloc(&hooks_, grown));
    if (!block) {
      failed_ = true;
      return *this;
    }
    if (size_) memcpy(block, data_, size_);
    if (data_) AllocHooksFree(&hooks_, data_);
    data_ = block;
    capacity_ = uint32_t(grown);
  }
  if (size) memcpy(data_ + size_, src, size);
  size_ = uint32_t(expected);
  return *this;
}

bool SdkMemoryReader::take(void* dst, uint32_t size) {
  if (failed_ || size > left_) {
    failed_ = true;
    // The typed reads pass an uninitialised v and ignore the result, so these zeros are what they
    // return on failure.
    if (size) memset(dst, 0, size);
    return false;
  }
  if (size) memcpy(dst, pos_, size);
  pos_ += size;
  left_ -= size;
  return true;
}

uint8_t SdkMemoryReader::readByte() {
  uint8_t v;
  take(&v, sizeof v);
  return v;
}

uint16_t SdkMemoryReader::readWord() {
  uint16_t v;
  take(&v, sizeof v);
  return v;
}

uint32_t SdkMemoryReader::readDword() {
  uint32_t v;
  take(&v, sizeof v);
  return v;
}

float SdkMemoryReader::readFloat() {
  float v;
  take(&v, sizeof v);
  return v;
}

double SdkMemoryReader::readDouble() {
  double v;
  take(&v, sizeof v);
  return v;
}

void SdkMemoryReader::readBuffer(void* dst, uint32_t size) { take(dst, size); }
