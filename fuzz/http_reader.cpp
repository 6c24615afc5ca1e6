// The HTTP reply reader over arbitrary replies cut at random places: however the reply is split,
// the reader ends in the same state with the same body as when it gets it whole, and never
// stores more than its memory target holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "online/client/net_http.h"

namespace {
enum { kHead = 4, kTarget = 512, kInputMax = 1 << 16 };

struct Outcome {
  int state, error, status, received;
  char body[kTarget];
};

void Run(const uint8_t* data, int len, uint32_t seed, bool split, Outcome* out) {
  static HttpRequest r;
  memset(out->body, 0, sizeof out->body);
  HttpRequestSetUp(&r, "h", 443, "/a", 0, nullptr, out->body, kTarget, 1, 0);
  std::minstd_rand rng(seed);
  for (int at = 0; at < len;) {
    int n = split ? 1 + int(rng() % 64) : len;
    if (n > len - at) n = len - at;
    int rc = HttpReadBody(&r, reinterpret_cast<const char*>(data) + at, n);
    if (rc || r.state == HTTP_STATE_DONE) break;
    at += n;
  }
  if (r.received > kTarget - 1) abort();
  if (r.state < HTTP_STATE_HEADER || r.state > HTTP_STATE_FAILED) abort();
  out->state = r.state;
  out->error = r.error;
  out->status = r.statusCode;
  out->received = r.received;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead || size > kInputMax) return 0;
  uint32_t seed;
  memcpy(&seed, data, sizeof seed);
  auto whole = std::make_unique<Outcome>(), cut = std::make_unique<Outcome>();
  Run(data + kHead, int(size - kHead), seed, false, whole.get());
  Run(data + kHead, int(size - kHead), seed, true, cut.get());
  if (whole->state != cut->state || whole->error != cut->error || whole->status != cut->status ||
      whole->received != cut->received || memcmp(whole->body, cut->body, sizeof whole->body) != 0)
    abort();
  return 0;
}
