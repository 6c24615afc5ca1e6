// Hash table insert and find of 100,000 integer and name keys against std::unordered_map.
// The table never grows, so it is measured with the default 256 buckets and with a count an
// owner would choose for this many keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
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

void BM_HashIntInsert(benchmark::State& state) {
  for (auto _ : state) {
    HashTable t;
    HashInit(&t, (int)state.range(0), nullptr, nullptr);
    for (uint32_t k : IntKeys()) HashSetInt(&t, k, &t, 0);
    benchmark::ClobberMemory();
    HashFree(&t);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_HashIntFind(benchmark::State& state) {
  HashTable t;
  HashInit(&t, (int)state.range(0), nullptr, nullptr);
  for (uint32_t k : IntKeys()) HashSetInt(&t, k, &t, 0);
  for (auto _ : state)
    for (uint32_t k : IntKeys()) benchmark::DoNotOptimize(HashGetInt(&t, k, nullptr));
  state.SetItemsProcessed(state.iterations() * kKeys);
  HashFree(&t);
}

void BM_StdIntInsert(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<uint32_t, void*> m;
    for (uint32_t k : IntKeys()) m[k] = &m;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_StdIntFind(benchmark::State& state) {
  std::unordered_map<uint32_t, void*> m;
  for (uint32_t k : IntKeys()) m[k] = &m;
  for (auto _ : state)
    for (uint32_t k : IntKeys()) benchmark::DoNotOptimize(m.find(k));
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_HashNameInsert(benchmark::State& state) {
  for (auto _ : state) {
    HashTable t;
    HashInit(&t, (int)state.range(0), nullptr, nullptr);
    for (const auto& k : NameKeys()) HashSetName(&t, k.c_str(), &t, 0);
    benchmark::ClobberMemory();
    HashFree(&t);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_HashNameFind(benchmark::State& state) {
  HashTable t;
  HashInit(&t, (int)state.range(0), nullptr, nullptr);
  for (const auto& k : NameKeys()) HashSetName(&t, k.c_str(), &t, 0);
  for (auto _ : state)
    for (const auto& k : NameKeys()) benchmark::DoNotOptimize(HashGetName(&t, k.c_str(), nullptr));
  state.SetItemsProcessed(state.iterations() * kKeys);
  HashFree(&t);
}

void BM_StdNameInsert(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, void*> m;
    for (const auto& k : NameKeys()) m[k] = &m;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_StdNameFind(benchmark::State& state) {
  std::unordered_map<std::string, void*> m;
  for (const auto& k : NameKeys()) m[k] = &m;
  // Look up through C strings, as the engine's callers hold them.
  for (auto _ : state)
    for (const auto& k : NameKeys()) benchmark::DoNotOptimize(m.find(k.c_str()));
  state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

BENCHMARK(BM_HashIntInsert)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdIntInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashIntFind)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdIntFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashNameInsert)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdNameInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashNameFind)->Arg(256)->Arg(131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdNameFind)->Unit(benchmark::kMillisecond);
