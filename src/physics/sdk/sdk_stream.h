// Byte streams of the physics SDK: cooking writes meshes into one, mesh creation reads them back.
// Values travel in the machine's byte order. A stream that cannot take or give the bytes asked
// for says so through failed(), which the cooker and the mesh readers check, so a short stream
// fails the operation instead of yielding a damaged mesh.
#pragma once
#include <cstdint>

#include "core/base/alloc.h"

class SdkStream {
 public:
  virtual ~SdkStream() = default;
  virtual uint8_t readByte() = 0;
  virtual uint16_t readWord() = 0;
  virtual uint32_t readDword() = 0;
  virtual float readFloat() = 0;
  virtual double readDouble() = 0;
  virtual void readBuffer(void* dst, uint32_t size) = 0;
  virtual SdkStream& storeByte(uint8_t b) = 0;
  virtual SdkStream& storeWord(uint16_t w) = 0;
  virtual SdkStream& storeDword(uint32_t d) = 0;
  virtual SdkStream& storeFloat(float f) = 0;
  virtual SdkStream& storeDouble(double f) = 0;
  virtual SdkStream& storeBuffer(const void* src, uint32_t size) = 0;
  // True once a read or store could not be carried out in full; it stays true.
  virtual bool failed() const = 0;
};

// A store-only stream in memory. It grows when a store does not fit, to the size asked for plus
// 4096 bytes of room. When the room cannot be had (allocation failure, or past 4 GB) the store is
// dropped whole and the writer is failed from then on. Reads give 0.
class SdkMemoryWriter : public SdkStream {
 public:
  static constexpr uint32_t kGrowRoom = 4096;

  explicit SdkMemoryWriter(const AllocHooks* hooks = nullptr);
  ~SdkMemoryWriter() override;
  SdkMemoryWriter(const SdkMemoryWriter&) = delete;
  SdkMemoryWriter& operator=(const SdkMemoryWriter&) = delete;

  uint8_t readByte() override { return 0; }
  uint16_t readWord() override { return 0; }
  uint32_t readDword() override { return 0; }
  float readFloat() override { return 0; }
  double readDouble() override { return 0; }
  void readBuffer(void*, uint32_t) override {}
  SdkStream& storeByte(uint8_t b) override { return storeBuffer(&b, sizeof b); }
  SdkStream& storeWord(uint16_t w) override { return storeBuffer(&w, sizeof w); }
  SdkStream& storeDword(uint32_t d) override { return storeBuffer(&d, sizeof d); }
  SdkStream& storeFloat(float f) override { return storeBuffer(&f, sizeof f); }
  SdkStream& storeDouble(double f) override { return storeBuffer(&f, sizeof f); }
  SdkStream& storeBuffer(const void* src, uint32_t size) override;
  bool failed() const override { return failed_; }

  // Forgets the bytes but keeps the storage (and a failure).
  void clear() { size_ = 0; }
  const uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }
  uint32_t capacity() const { return capacity_; }

 private:
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  uint8_t* data_ = nullptr;
  AllocHooks hooks_;
  bool failed_ = false;
};

// A read-only stream over bytes the caller owns. A read past the last byte gives 0 (a buffer
// read fills the destination with zeros), moves nothing, and fails the reader. Stores do nothing.
class SdkMemoryReader : public SdkStream {
 public:
  SdkMemoryReader(const void* data, uint32_t size)
      : pos_(static_cast<const uint8_t*>(data)), left_(data ? size : 0) {}

  uint8_t readByte() override;
  uint16_t readWord() override;
  uint32_t readDword() override;
  float readFloat() override;
  double readDouble() override;
  void readBuffer(void* dst, uint32_t size) override;
  SdkStream& storeByte(uint8_t) override { return *this; }
  SdkStream& storeWord(uint16_t) override { return *this; }
  SdkStream& storeDword(uint32_t) override { return *this; }
  SdkStream& storeFloat(float) override { return *this; }
  SdkStream& storeDouble(double) override { return *this; }
  SdkStream& storeBuffer(const void*, uint32_t) override { return *this; }
  bool failed() const override { return failed_; }

  uint32_t remaining() const { return left_; }

 private:
  bool take(void* dst, uint32_t size);
  const uint8_t* pos_;
  uint32_t left_;
  bool failed_ = false;
};
