// A 64 MiB file through the file transfer (manifest check, ranged GET, SHA-1 check, install) from
// the tests' nginx, against a bare OpenSSL client that reads the same file over one blocking
// connection into memory. The transfer's counter vs_bare is its rate over the bare loop's.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "online/client/net_xfer.h"
#include "support/fileserver.h"
#include "support/testroot.h"

namespace {

constexpr size_t kFileSize = 64u << 20;
const char kFolder[] = "/bench";
const char kSeed[] = "bench client identity";
std::string g_root;
double g_bareRate = 0;

void RemoveRoot() {
  std::error_code ec;
  if (!g_root.empty()) std::filesystem::remove_all(g_root, ec);
}

std::string Hex(const uint8_t* d) {
  char hex[2 * SHA_DIGEST_LENGTH + 1];
  for (int i = 0; i < SHA_DIGEST_LENGTH; i++) snprintf(hex + 2 * i, 3, "%02x", d[i]);
  return hex;
}

// The served file and its manifest, made once.
qtest::FileServer* Served() {
  static qtest::FileServer* s = nullptr;
  static bool tried = false;
  if (tried) return s;
  tried = true;
  qtest::FileServer* server = qtest::FileServer::Get();
  if (!server) return nullptr;
  std::string data(kFileSize, '\0');
  for (size_t i = 0; i < data.size(); i++) data[i] = char((i * 2654435761u) >> 24);
  uint8_t d[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  std::string manifest = "big.bin,/bench,/downloads/bench," + std::to_string(kFileSize) + ",0," +
                         Hex(d) + "\n";
  if (!server->Put("bench/big.bin", data)) return nullptr;
  SHA1(reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size(), d);
  server->Put("bench/manifest.sha", Hex(d) + "\n");
  gzFile gz = gzopen((server->docRoot() + "/bench/manifest.gz").c_str(), "wb");
  gzwrite(gz, manifest.data(), unsigned(manifest.size()));
  gzclose(gz);
  s = server;
  return s;
}

void BM_BareOpenSslRead(benchmark::State& state) {
  qtest::FileServer* s = Served();
  if (!s) {
    state.SkipWithError("the file server did not start");
    return;
  }
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_load_verify_locations(ctx, s->caFile().c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  std::string target = "127.0.0.1:" + std::to_string(s->port());
  std::string request = "GET /bench/big.bin HTTP/1.1\r\nHost: " + target + "\r\nConnection: close\r\n\r\n";
  static char buf[256000];
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    BIO* bio = BIO_new_ssl_connect(ctx);
    SSL* ssl = nullptr;
    BIO_get_ssl(bio, &ssl);
    SSL_set1_host(ssl, "localhost");
    BIO_set_conn_hostname(bio, target.c_str());
    size_t got = 0;
    if (BIO_do_connect(bio) > 0 && BIO_do_handshake(bio) > 0 &&
        SSL_write(ssl, request.data(), int(request.size())) == int(request.size())) {
      int n;
      while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) got += size_t(n);
    }
    BIO_free_all(bio);
    if (got < kFileSize) {
      state.SkipWithError("the bare read fell short");
      break;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(int64_t(state.iterations() * kFileSize));
  if (seconds > 0) g_bareRate = state.iterations() / seconds;
  SSL_CTX_free(ctx);
}

void BM_TransferManifest(benchmark::State& state) {
  qtest::FileServer* s = Served();
  static bool made = false;
  if (s && !made) {
    char tmpl[] = "/tmp/quendle-bench-root-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    g_root = tmpl;
    atexit(RemoveRoot);
    mkdir((g_root + "/ssl").c_str(), 0700);
    std::filesystem::copy_file(s->caFile(), g_root + "/ssl/ca.pem");
    mkdir((g_root + "/aud").c_str(), 0700);
    setenv("QUENDLE_ROOT", g_root.c_str(), 1);
    made = NetXferSetUp("127.0.0.1", s->port(), "/ssl/ca.pem", "/downloads", "/aud", "bench",
                        kSeed, sizeof kSeed, nullptr) == NET_XFER_OK;
  }
  if (!s || !made) {
    state.SkipWithError("the file server or the transfer did not start");
    return;
  }
  NetXferJob job{};
  job.kind = NET_XFER_MANIFEST;
  snprintf(job.folder, sizeof job.folder, "%s", kFolder);
  std::string installed = g_root + "/downloads/bench/big.bin";
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    unlink(installed.c_str());
    if (NetManifestTransfer(&job) != NET_MANIFEST_DONE) {
      state.SkipWithError("the transfer failed");
      break;
    }
    struct stat st;
    if (stat(installed.c_str(), &st) != 0 || size_t(st.st_size) != kFileSize) {
      state.SkipWithError("the file did not land");
      break;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(int64_t(state.iterations() * kFileSize));
  if (seconds > 0 && g_bareRate > 0) state.counters["vs_bare"] = state.iterations() / seconds / g_bareRate;
}

}  // namespace

BENCHMARK(BM_BareOpenSslRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferManifest)->UseRealTime()->Unit(benchmark::kMillisecond);
