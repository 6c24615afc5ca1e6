// FsReadCipherFile on a 1 MiB data file against the floor: the same file read and deciphered with
// OpenSSL's Blowfish-CBC and inflated with zlib, called directly. "ratio" is ours / floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <zlib.h>

#include "core/crypt.h"
#include "core/cryptstream.h"
#include "core/mem.h"

namespace {
const char* kPath = "/q7/ordwyndata/ebench/bench.dat";
constexpr int kSize = 1 << 20;

struct Fixture {
  std::string root;
  std::string full;
  Fixture() {
    char tmpl[] = "/tmp/quendle-bench.XXXXXX";
    root = mkdtemp(tmpl);
    setenv("QUENDLE_ROOT", root.c_str(), 1);
    std::filesystem::create_directories(root + "/q7/ordwyndata/ebench");
    // Text-like content: words from a small vocabulary, so zlib has real work to do.
    static const char* kWords[] = {"tower ", "block ", "ticket ", "zone ", "strike ", "drop\n"};
    std::string data;
    unsigned seed = 1;
    while ((int)data.size() < kSize) {
      seed = seed * 1103515245u + 12345u;
      data += kWords[(seed >> 16) % 6];
    }
    data.resize(kSize);
    if (FsWriteCipherFile(kPath, data.data(), kSize) != 0) abort();
    full = root + kPath;
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Fixture& Fix() {
  static Fixture f;
  return f;
}

void ReadOurs() {
  char* buf = nullptr;
  int len = 0;
  if (FsReadCipherFile(kPath, &buf, &len) != 0 || len != kSize + 1) abort();
  benchmark::DoNotOptimize(buf);
  MemFree(buf);
}

// The floor: whole file in, EVP Blowfish-CBC decipher, one inflate. Buffers are made once, so
// the floor holds only the work itself.
void ReadFloor() {
  static std::vector<uint8_t> enc(4 << 20), zbytes(4 << 20), out(kSize + 4);
  FILE* f = fopen(Fix().full.c_str(), "rb");
  if (!f) abort();
  size_t n = fread(enc.data(), 1, enc.size(), f);
  fclose(f);
  uint8_t key[32], iv[16];
  CryptDataFileKey(kPath, key, iv);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int a = 0, b = 0;
  EVP_DecryptInit_ex(ctx, EVP_bf_cbc(), nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, 32);
  EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, iv);
  if (EVP_DecryptUpdate(ctx, zbytes.data(), &a, enc.data(), (int)n) != 1 ||
      EVP_DecryptFinal_ex(ctx, zbytes.data() + a, &b) != 1)
    abort();
  EVP_CIPHER_CTX_free(ctx);
  uLongf outLen = out.size();
  if (uncompress(out.data(), &outLen, zbytes.data(), (uLong)(a + b)) != Z_OK) abort();
  benchmark::DoNotOptimize(out.data());
}

void BM_FsReadCipherFile(benchmark::State& state) {
  Fix();
  for (auto _ : state) ReadOurs();
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_FsReadCipherFile)->Unit(benchmark::kMillisecond);

void BM_FloorBlowfishInflate(benchmark::State& state) {
  Fix();
  CryptLibInit();
  for (auto _ : state) ReadFloor();
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_FloorBlowfishInflate)->Unit(benchmark::kMillisecond);

// Both in the same iteration, so the ratio is measured under the same conditions.
void BM_Ratio(benchmark::State& state) {
  Fix();
  CryptLibInit();
  double ours = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ReadOurs();
    auto t1 = std::chrono::steady_clock::now();
    ReadFloor();
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    floor += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = floor > 0 ? ours / floor : 0;
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond);
}  // namespace
