// The file stream of cooking; the memory streams are the SDK's own.
#include "physics/physx_stream.h"

#include <cstring>

#include "core/root.h"

UserStream::UserStream(const char* path, bool load) {
  char full[1024];
  // A null path or one that SysRootPath rejects never reaches fopen, and the stream starts out
  // failed.
  if (path && SysRootPath(path, full, sizeof full) >= 0) file_ = fopen(full, load ? "rb" : "wb");
  failed_ = file_ == nullptr;
}

UserStream::~UserStream() {
  if (file_) fclose(file_);
}

uint8_t UserStream::readByte() { return read<uint8_t>(); }
uint16_t UserStream::readWord() { return read<uint16_t>(); }
uint32_t UserStream::readDword() { return read<uint32_t>(); }
float UserStream::readFloat() { return read<float>(); }
double UserStream::readDouble() { return read<double>(); }

void UserStream::readBuffer(void* dst, uint32_t size) {
  if (!dst || size == 0) return;
  // Read as one item, so a partial read counts as none: the whole target is zeroed and the failure
  // sticks for later calls.
  if (failed_ || fread(dst, size, 1, file_) != 1) {
    memset(dst, 0, size);
    failed_ = true;
  }
}

SdkStream& UserStream::storeBuffer(const void* src, uint32_t size) {
  if (!src || size == 0) return *this;
  // Once failed, nothing more is written, so no bytes follow a gap.
  if (failed_ || fwrite(src, size, 1, file_) != 1) failed_ = true;
  return *this;
}
