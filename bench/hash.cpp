// Hash table insert and find of 100,000 integer and name keys against std::unordered_map at the
// same load factor. The table never grows, so both are measured with the default 256 buckets and
// with a count an owner would choose for this many keys; the peer is given the same bucket count
// and a maximum load factor it never reaches, so it does not rehash either.
//
// The peer maps each key to what our entry gives back: a data pointer and its size. The name
// peer is a transparent-hash map: it finds by std::string_view without building a std::string
// per look-up, as the engine's callers hold C strings. Its hasher is not noexcept, so libstdc++
// keeps each node's hash code (as it does for std::hash<std::string>) and compares the codes
// before the keys, as our table compares each entry's full 32-bit hash before its name.
//
// Finds look the keys up in a shuffled order, the same for both: in insertion order a table built
// in a fresh heap walks its entries in address order, which real look-ups do not. BM_FindRatio
// fills both key by key in turn, so that what earlier runs left in the heap (freed entries come
// back scattered) falls on both alike.
//
// BM_FindRatio times ours and the peer over the same keys once each per iteration, alternating,
// and reports ratio = our best pass / the peer's best pass (the best pass is the one least
// disturbed by other work on the machine), pair_ratio = the median over iterations of our pass /
// the peer's pass beside it (what a disturbance of one pass does not move), and the mean times
// and their ratio. There ours has the bucket count the peer took (a prime), so a look-up of ours
// reduces its hash by the multiply-based remainder; BM_HashIntFind and BM_HashNameFind time it at
// the power-of-two counts asked for, where it reduces by a mask.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/hash.h"

namespace {

const int kKeys = 100000;

const std::vector<uint32_t>& IntKeys() {
  static std::vector<uint32_t> keys = [] {
    std::vector<uint32_t> k(kKeys);
    uint32_t x = 12345;
    for (auto& v : k) v = (x = x * 1664525u + 1013904223u);
    return k;
  }();
  return keys;
}

const std::vector<std::string>& NameKeys() {
  static std::vector<std::string> keys = [] {
    std::vector<std::string> k(kKeys);
    char buf[40];
    for (int i = 0; i < kKeys; i++) {
      snprintf(buf, sizeof buf, "obj_%d_name", i * 7919);
      k[i] = buf;
    }
    return k;
  }();
  return keys;
}

// A fixed permutation of 0..kKeys-1.
const std::vector<int>& FindOrder() {
  static std::vector<int> order = [] {
    std::vector<int> o(kKeys);
    for (int i = 0; i < kKeys; i++) o[i] = i;
    uint32_t x = 7;
    for (int i = kKeys - 1; i > 0; i--) {
      x = x * 1103515245u + 12345u;
      std::swap(o[i], o[x % uint32_t(i + 1)]);
    }
    return o;
  }();
  return order;
}

template <typename T>
std::vector<T> Shuffled(const std::vector<T>& keys) {
  std::vector<T> out;
  out.reserve(keys.size());
  for (int i : FindOrder()) out.push_back(keys[size_t(i)]);
  return out;
}

const std::vector<uint32_t>& IntFindKeys() {
  static std::vector<uint32_t> keys = Shuffled(IntKeys());
  return keys;
}

const std::vector<std::string>& NameFindKeys() {
  static std::vector<std::string> keys = Shuffled(NameKeys());
  return keys;
}

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct PeerValue {
  void* data;
  int size;
};
using PeerNames = std::unordered_map<std::string, PeerValue, NameHash, std::equal_to<>>;
using PeerInts = std::unordered_map<uint32_t, PeerValue>;

// The peer at our bucket count, with a maximum load factor above the one it will reach.
template <typename Map>
void ShapeLike(Map* m, int buckets) {
  m->max_load_factor(2.0f * float(kKeys) / float(buckets) + 1.0f);
  m->rehash(size_t(buckets));
}

template <typename Map>
void NoteShape(benchmark::State& state, const Map& m) {
  state.counters["buckets"] = double(m.bucket_count());
  state.counters["load"] = double(m.load_factor());
}

void FillInts(HashTable* t, int buckets) {
  HashInit(t, buckets, nullptr, nullptr);
  for (uint32_t k : IntKeys()) HashSetInt(t, k, t, 0);
}

void FillNames(HashTable* t, int buckets) {
  HashInit(t, buckets, nullptr, nullptr);
  for (const auto& k : NameKeys()) HashSetName(t, k.c_str(), t, 0);
}

void FillPeer(PeerInts* m, int buckets) {
  ShapeLike(m, buckets);
  for (uint32_t k : IntKeys()) (*m)[k] = {m, 0};
}

void FillPeer(PeerNames* m, int buckets) {
  ShapeLike(m, buckets);
  for (const auto& k : NameKeys()) (*m)[k] = {m, 0};
}

// Every find hands its data pointer to Keep, which needs the pointer's value in a register, so
// both tables load what a caller gets. benchmark::DoNotOptimize accepts a memory operand: on
// m.find(k)->second.data (or on a copy GCC traces back to it) it passes the field's address, and
// the peer then never loaded the data pointer that our table's finds return.
inline void Keep(void* data) { asm volatile("" : : "r"(data) : "memory"); }

void* PeerGet(const PeerInts& m, uint32_t k) { return m.find(k)->second.data; }
void* PeerGet(const PeerNames& m, const char* name) {
  return m.find(std::string_view(name))->second.data;
}

// shuffled false: the keys in insertion order.
void FindAllInts(const HashTable* t, bool shuffled = true) {
  for (uint32_t k : shuffled ? IntFindKeys() : IntKeys())
    Keep(HashGetInt(t, k, nullptr));
}

void FindAllNames(const HashTable* t, bool shuffled = true) {
  for (const auto& k : shuffled ? NameFindKeys() : NameKeys())
    Keep(HashGetName(t, k.c_str(), nullptr));
}

void FindAllPeer(const PeerInts& m, bool shuffled = true) {
  for (uint32_t k : shuffled ? IntFindKeys() : IntKeys()) Keep(PeerGet(m, k));
}

// Through C strings, as the engine's callers hold them.
void FindAllPeer(const PeerNames& m, bool shuffled = true) {
  for (const auto& k : shuffled ? NameFindKeys() : NameKeys())
    Keep(PeerGet(m, k.c_str()));
}

void BM_HashIntInsert(benchmark::State& state) {
  for (auto _ : state) {
    HashTable t;
    FillInts(&t, int(state.range(0)));
    benchmark::ClobberMemory();
    HashFree(&t);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_PeerIntInsert(benchmark::State& state) {
  for (auto _ : state) {
    PeerInts m;
    FillPeer(&m, int(state.range(0)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_HashIntFind(benchmark::State& state) {
  HashTable t;
  FillInts(&t, int(state.range(0)));
  for (auto _ : state) FindAllInts(&t);
  state.SetItemsProcessed(state.iterations() * kKeys);
  HashFree(&t);
}

void BM_PeerIntFind(benchmark::State& state) {
  PeerInts m;
  FillPeer(&m, int(state.range(0)));
  for (auto _ : state) FindAllPeer(m);
  state.SetItemsProcessed(state.iterations() * kKeys);
  NoteShape(state, m);
}

void BM_HashNameInsert(benchmark::State& state) {
  for (auto _ : state) {
    HashTable t;
    FillNames(&t, int(state.range(0)));
    benchmark::ClobberMemory();
    HashFree(&t);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_PeerNameInsert(benchmark::State& state) {
  for (auto _ : state) {
    PeerNames m;
    FillPeer(&m, int(state.range(0)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_HashNameFind(benchmark::State& state) {
  HashTable t;
  FillNames(&t, int(state.range(0)));
  for (auto _ : state) FindAllNames(&t);
  state.SetItemsProcessed(state.iterations() * kKeys);
  HashFree(&t);
}

void BM_PeerNameFind(benchmark::State& state) {
  PeerNames m;
  FillPeer(&m, int(state.range(0)));
  for (auto _ : state) FindAllPeer(m);
  state.SetItemsProcessed(state.iterations() * kKeys);
  NoteShape(state, m);
}

// Both filled key by key in turn, so their entries come from the same heap in the same pattern
// whatever earlier runs left in it. The peer rounds the count asked of it up to a prime (257,
// 136607), so ours takes the count the peer took: the same buckets and the same load factor.
void FillBoth(HashTable* t, PeerInts* ints, PeerNames* strs, int buckets) {
  if (ints) {
    ShapeLike(ints, buckets);
    HashInit(t, int(ints->bucket_count()), nullptr, nullptr);
    for (uint32_t k : IntKeys()) {
      HashSetInt(t, k, t, 0);
      (*ints)[k] = {t, 0};
    }
  } else {
    ShapeLike(strs, buckets);
    HashInit(t, int(strs->bucket_count()), nullptr, nullptr);
    for (const auto& k : NameKeys()) {
      HashSetName(t, k.c_str(), t, 0);
      (*strs)[k] = {t, 0};
    }
  }
}

// range(0): 0 integer keys, 1 name keys; range(1): the bucket count asked of the peer; range(2):
// 1 shuffled order, 0 the insertion order (kept for comparison: see the note at the top). Ours
// and the peer alternate, so a change of machine load falls on both, and each pass follows a
// pass of the other (two passes of one table back to back would find it warmer in the caches).
void BM_FindRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  bool names = state.range(0) == 1;
  int buckets = int(state.range(1));
  bool shuffled = state.range(2) != 0;
  HashTable t;
  PeerInts ints;
  PeerNames strs;
  FillBoth(&t, names ? nullptr : &ints, names ? &strs : nullptr, buckets);
  auto timeOurs = [&] {
    auto t0 = Clock::now();
    names ? FindAllNames(&t, shuffled) : FindAllInts(&t, shuffled);
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  };
  auto timePeer = [&] {
    auto t0 = Clock::now();
    names ? FindAllPeer(strs, shuffled) : FindAllPeer(ints, shuffled);
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  };
  double oursNs = 0, peerNs = 0, oursBest = 0, peerBest = 0;
  std::vector<double> pairRatios;
  for (auto _ : state) {
    double ours = timeOurs();
    double peer = timePeer();
    oursNs += ours;
    peerNs += peer;
    if (oursBest == 0 || ours < oursBest) oursBest = ours;
    if (peerBest == 0 || peer < peerBest) peerBest = peer;
    pairRatios.push_back(ours / peer);
  }
  double finds = double(kKeys) * double(state.iterations());
  state.counters["ours_ns"] = oursNs / finds;
  state.counters["peer_ns"] = peerNs / finds;
  state.counters["ratio"] = peerBest > 0 ? oursBest / peerBest : 0;
  state.counters["mean_ratio"] = peerNs > 0 ? oursNs / peerNs : 0;
  std::sort(pairRatios.begin(), pairRatios.end());
  state.counters["pair_ratio"] = pairRatios.empty() ? 0 : pairRatios[pairRatios.size() / 2];
  if (names) NoteShape(state, strs);
  else NoteShape(state, ints);
  state.counters["our_buckets"] = double(t.bucketCount);
  HashFree(&t);
}

}  // namespace

BENCHMARK(BM_HashIntInsert)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerIntInsert)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashIntFind)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerIntFind)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashNameInsert)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerNameInsert)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashNameFind)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerNameFind)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
// Five passes each at 256 buckets (a pass takes about a second), two seconds' worth at 131072.
BENCHMARK(BM_FindRatio)
    ->ArgsProduct({{0, 1}, {256}, {1, 0}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRatio)
    ->ArgsProduct({{0, 1}, {131072}, {1, 0}})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
