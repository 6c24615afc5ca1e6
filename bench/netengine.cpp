// The query engine's requests per second on a kept connection to the test gateway, against a
// bare OpenSSL client loop sending the same call text over one connection. The engine's rounds
// run back to back (its thread sleeps 2 ms between rounds; that pause is not measured here).
// The database stand-ins are started once by tests/support/servers.sh under a temporary folder.
#include <benchmark/benchmark.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/base/file.h"
#include "online/client/net_channel.h"
#include "online/client/net_client.h"
#include "online/client/net_engine.h"
#include "support/dbservers.h"
#include "tool_file.h"

namespace {

constexpr int kTimestampType = 18;
constexpr int kTimeout = 60;
const char kCall[] = "call QNDN_GetTimestamp();\n";
const char kSeed[] = "bench client identity";
const char kCaName[] = "/ssl/ca.pem";

std::string ReadAll(const std::string& path) {
  std::string s;
  return ToolReadAll(path.c_str(), &s) ? s : std::string();
}

// The stand-ins are the tests' own (started on first use, stopped at exit); the engine's root
// is removed at exit too.
using Servers = qtest::DbServers;
std::string g_root;
double g_bareRate = 0;

void RemoveRoot() {
  std::error_code ec;
  if (!g_root.empty()) std::filesystem::remove_all(g_root, ec);
}

Servers* GetServers() { return qtest::DbServers::Get(); }

// One request and its answer over a blocking connection.
bool BareExchange(SSL* ssl, std::string* reply) {
  if (SSL_write(ssl, kCall, sizeof kCall - 1) != static_cast<int>(sizeof kCall - 1)) return false;
  reply->clear();
  char buf[4096];
  while (reply->size() < 2 || reply->compare(reply->size() - 2, 2, "\n\n") != 0) {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return false;
    reply->append(buf, static_cast<size_t>(n));
  }
  return true;
}

void BM_BareOpenSslLoop(benchmark::State& state) {
  Servers* s = GetServers();
  if (!s) {
    state.SkipWithError("the database stand-ins did not start");
    return;
  }
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_load_verify_locations(ctx, s->caFile().c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  BIO* bio = BIO_new_ssl_connect(ctx);
  SSL* ssl = nullptr;
  BIO_get_ssl(bio, &ssl);
  SSL_set1_host(ssl, "localhost");
  std::string target = "127.0.0.1:" + std::to_string(s->port());
  BIO_set_conn_hostname(bio, target.c_str());
  if (BIO_do_connect(bio) <= 0 || BIO_do_handshake(bio) <= 0) {
    state.SkipWithError("the bare client could not connect");
    BIO_free_all(bio);
    SSL_CTX_free(ctx);
    return;
  }
  std::string reply;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!BareExchange(ssl, &reply)) {
      state.SkipWithError("the bare exchange failed");
      break;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetItemsProcessed(state.iterations());
  // The rate of the last (longest) run stands for the ratio of the engine's.
  if (seconds > 0) g_bareRate = state.iterations() / seconds;
  BIO_free_all(bio);
  SSL_CTX_free(ctx);
}

// The engine set up once under a temporary root holding the gateway's CA.
bool SetUpEngine(Servers* s) {
  static int made = 0;
  if (made) return made > 0;
  made = -1;
  char tmpl[] = "/tmp/quendle-bench-root-XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  g_root = tmpl;
  atexit(RemoveRoot);
  mkdir((g_root + "/ssl").c_str(), 0700);
  std::string ca = ReadAll(s->caFile());
  FILE* f = fopen((g_root + kCaName).c_str(), "wb");
  if (!f) return false;
  fwrite(ca.data(), 1, ca.size(), f);
  fclose(f);
  setenv("QUENDLE_ROOT", g_root.c_str(), 1);
  NetLoadSystemTables();
  if (NetEngineSetUp("/querycache", "/aud", "127.0.0.1", s->port(), kCaName, nullptr, "bench", kSeed,
                     sizeof kSeed) != NET_ENGINE_OK)
    return false;
  made = 1;
  return true;
}

// Queues one timestamp request and runs rounds until it comes back done.
bool EngineExchange(uint64_t* round, uint32_t id) {
  auto* m = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
  NetRequestData* rd = nullptr;
  if (!m || NetRequestDataCreate(&rd, kTimestampType, 0, 0, 0, nullptr, 1) != 0) return false;
  memset(m, 0, sizeof *m);
  m->id = id;
  m->kind = NET_KIND_QUERY;
  m->queued = NetNow();
  m->timeout = kTimeout;
  m->payload = rd;
  if (QueuePush(NetEngineInputQueue(), m) != QUEUE_OK) return false;
  for (;;) {
    NetEngineRound((*round)++);
    void* item = nullptr;
    while (QueuePop(NetEngineReplyQueue(), &item) == QUEUE_OK && item) {
      auto* r = static_cast<NetRequest*>(item);
      bool done = r->state == NET_STATE_DONE;
      bool ok = done && r->result && static_cast<NetResult*>(r->result)->resultClass == NET_CLASS_ROWS;
      NetMsgFreeQuery(r);
      if (done) return ok;
    }
  }
}

void BM_EngineKeptConnection(benchmark::State& state) {
  Servers* s = GetServers();
  if (!s || !SetUpEngine(s)) {
    state.SkipWithError("the engine or the stand-ins did not start");
    return;
  }
  static uint64_t round = 1;
  static uint32_t id = 0;
  if (!EngineExchange(&round, ++id)) {  // the connection is made outside the measure
    state.SkipWithError("the first exchange failed");
    return;
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!EngineExchange(&round, ++id)) {
      state.SkipWithError("an exchange failed");
      break;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetItemsProcessed(state.iterations());
  if (seconds > 0 && g_bareRate > 0) state.counters["vs_bare"] = state.iterations() / seconds / g_bareRate;
}

}  // namespace

BENCHMARK(BM_BareOpenSslLoop)->UseRealTime();
BENCHMARK(BM_EngineKeptConnection)->UseRealTime();
