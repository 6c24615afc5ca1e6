// Byte streams of mesh cooking: a growing memory writer, a reader over the bytes it wrote, and a
// file stream. The memory pair are the SDK's streams under the names the wrapper uses: a writer
// that cannot grow fails (and with it the cook), and the reader stops at the bytes written.
#pragma once
#include <cstdio>

#include "physics/sdk/sdk_stream.h"

class MemoryWriteBuffer : public SdkMemoryWriter {
 public:
  using SdkMemoryWriter::SdkMemoryWriter;
};

class MemoryReadBuffer : public SdkMemoryReader {
 public:
  MemoryReadBuffer(const void* data, uint32_t size) : SdkMemoryReader(data, size) {}
};

// A stream over a file opened "rb" (load) or "wb". A failed open, a short read or a short write
// fails it; reads then give 0.
class UserStream : public SdkStream {
 public:
  UserStream(const char* path, bool load);
  ~UserStream() override;
  UserStream(const UserStream&) = delete;
  UserStream& operator=(const UserStream&) = delete;

  uint8_t readByte() override;
  uint16_t readWord() override;
  uint32_t readDword() override;
  float readFloat() override;
  double readDouble() override;
  void readBuffer(void* dst, uint32_t size) override;
  SdkStream& storeByte(uint8_t b) override { return storeBuffer(&b, sizeof b); }
  SdkStream& storeWord(uint16_t w) override { return storeBuffer(&w, sizeof w); }
  SdkStream& storeDword(uint32_t d) override { return storeBuffer(&d, sizeof d); }
  SdkStream& storeFloat(float f) override { return storeBuffer(&f, sizeof f); }
  SdkStream& storeDouble(double f) override { return storeBuffer(&f, sizeof f); }
  SdkStream& storeBuffer(const void* src, uint32_t size) override;
  bool failed() const override { return failed_; }
  bool isOpen() const { return file_ != nullptr; }

 private:
  template <typename T>
  T read() {
    T v{};
    readBuffer(&v, sizeof v);
    return v;
  }
  FILE* file_ = nullptr;
  bool failed_ = false;
};
