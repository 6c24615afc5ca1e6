/*
 * Runs a loopback TLS server on one background thread. Start builds the OpenSSL context and the
 * listening socket before it creates the thread; Run then accepts connections one by one, and
 * Serve does the handshake and hands a TlsConn to the test's handler. Sockets are non-blocking and
 * waits are cut into short polls, so stop_ is noticed soon and Stop can join the thread. The
 * atomic counters are raised on that thread while the test may read them.
 */
#include "support/tls_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace qtest {
namespace {
constexpr int kSliceMs = 20;  // how often a waiting call looks at the stop flag
constexpr int kBacklog = 8;
// With client certificates asked for, OpenSSL refuses to resume a session that has no id context,
// so resumption depends on this.
const unsigned char kSessionContext[] = "quendle test server";

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Peeks, so the error stays queued. The text is empty when no library call failed, as with a null
// identity.
std::string LibError() {
  char text[256] = "";
  unsigned long e = ERR_peek_last_error();
  if (e) ERR_error_string_n(e, text, sizeof text);
  return text;
}
}  // namespace

std::string DevCaDir() { return QUENDLE_TEST_BINARY_DIR "/devca"; }

TestCa::TestCa() { DevCaMakeAuthority(&ca, "Quendle test CA", 2); }
TestCa::~TestCa() { DevCaFree(&ca); }

DevCaPair TestCa::Issue(const std::vector<std::string>& names, int64_t validFrom, int64_t validTo) const {
  std::vector<const char*> raw;
  for (const std::string& n : names) raw.push_back(n.c_str());
  DevCaPair out{};
  DevCaIssueServer(&ca, raw.data(), int(raw.size()), validFrom, validTo, &out);
  return out;
}

// The bytes belong to the memory BIO, so they are copied before it is freed. Empty on failure.
std::string TestCa::CertPem() const {
  BIO* mem = BIO_new(BIO_s_mem());
  std::string text;
  char* data = nullptr;
  if (mem && ca.cert && PEM_write_bio_X509(mem, ca.cert) == 1) {
    long n = BIO_get_mem_data(mem, &data);
    if (n > 0) text.assign(data, size_t(n));
  }
  BIO_free(mem);
  return text;
}

// True means the socket has an event, errors and hang-ups included; the caller's repeated SSL call
// then reports which. The clock is read only after a poll, so a quiet 50 ms wait ends after the
// third 20 ms slice, at about 60 ms.
bool TlsConn::Wait(int sslError, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  short events = sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
  while (!stop_->load()) {
    pollfd p{fd_, events, 0};
    if (poll(&p, 1, kSliceMs) > 0) return true;
    if (NowMs() >= end) return false;
  }
  return false;
}

// timeoutMs bounds each wait, not the whole call: a record arriving in pieces can start several.
int TlsConn::Read(void* buffer, int size, int timeoutMs) {
  if (aborted_) return -1;
  for (;;) {
    size_t n = 0;
    // SSL_get_error also looks at the thread's error queue, where a stale entry would pass for a
    // failure of this call.
    ERR_clear_error();
    int rc = SSL_read_ex(ssl_, buffer, size_t(size), &n);
    if (rc == 1) return int(n);
    int e = SSL_get_error(ssl_, rc);
    if (e == SSL_ERROR_ZERO_RETURN) return 0;
    if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !Wait(e, timeoutMs)) return -1;
  }
}

// Taking one byte at a time leaves whatever follows the newline for the next Read. On false, line
// keeps the part already read.
bool TlsConn::ReadLine(std::string* line, int timeoutMs) {
  line->clear();
  char c = 0;
  while (Read(&c, 1, timeoutMs) == 1) {
    line->push_back(c);
    if (c == '\n') return true;
  }
  return false;
}

bool TlsConn::Write(const std::string& data, int timeoutMs) {
  size_t done = 0;
  while (done < data.size() && !aborted_) {
    size_t n = 0;
    ERR_clear_error();
    int rc = SSL_write_ex(ssl_, data.data() + done, data.size() - done, &n);
    if (rc == 1) {
      done += n;
      continue;
    }
    int e = SSL_get_error(ssl_, rc);
    // After a wait, done is unchanged, so the retry passes the same pointer and length, as OpenSSL
    // requires.
    if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !Wait(e, timeoutMs)) return false;
  }
  return done == data.size();
}

void TlsConn::CloseNotify() {
  if (aborted_) return;
  ERR_clear_error();
  SSL_shutdown(ssl_);
}

void TlsConn::Abort() {
  if (aborted_) return;
  aborted_ = true;
  // Only shut down here: the descriptor stays open until Run closes it, so its number can't be
  // reused meanwhile.
  shutdown(fd_, SHUT_RDWR);
}

// Call once per object, since stop_ stays set after Stop. After a failure, Stop releases whatever
// was already made.
bool TlsServer::Start(const TlsServerConfig& config) {
  config_ = config;
  ERR_clear_error();
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_) {
    error_ = "no context: " + LibError();
    return false;
  }
  // Versions below TLS 1.2 exist only at the lowest security level.
  if (config.maxVersion && config.maxVersion < TLS1_2_VERSION) SSL_CTX_set_security_level(ctx_, 0);
  bool ok = config.identity && SSL_CTX_use_certificate(ctx_, config.identity->cert) == 1 &&
            SSL_CTX_use_PrivateKey(ctx_, config.identity->key) == 1 &&
            (!config.minVersion || SSL_CTX_set_min_proto_version(ctx_, config.minVersion) == 1) &&
            (!config.maxVersion || SSL_CTX_set_max_proto_version(ctx_, config.maxVersion) == 1) &&
            (config.ciphers.empty() || SSL_CTX_set_cipher_list(ctx_, config.ciphers.c_str()) == 1) &&
            SSL_CTX_set_session_id_context(ctx_, kSessionContext, sizeof kSessionContext - 1) == 1;
  if (!ok) {
    error_ = "context set-up: " + LibError();
    return false;
  }
  // Accepts any certificate, and a client that shows none still gets through.
  if (config.askClientCert) SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
  SSL_CTX_set_msg_callback(ctx_, OnMessage);
  SSL_CTX_set_msg_callback_arg(ctx_, this);
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int one = 1;
  // Port 0 lets the system choose; getsockname then writes the chosen port back into a.
  ok = listenFd_ >= 0 && setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
       bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listenFd_, kBacklog) == 0 &&
       getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) == 0 && SetNonBlocking(listenFd_);
  if (!ok) {
    error_ = std::string("socket: ") + strerror(errno);
    return false;
  }
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The join comes first because the thread uses both the socket and the context. A second call, as
// from the destructor, does no harm.
void TlsServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
  SSL_CTX_free(ctx_);
  ctx_ = nullptr;
}

void TlsServer::OnMessage(int writeP, int, int contentType, const void* buf, size_t len, SSL*, void* arg) {
  auto* self = static_cast<TlsServer*>(arg);
  // Only received handshake messages count; their first byte is the message type.
  if (writeP || contentType != SSL3_RT_HANDSHAKE || len == 0) return;
  unsigned char type = static_cast<const unsigned char*>(buf)[0];
  if (type == SSL3_MT_CLIENT_HELLO) self->clientHellos++;
  if (type == SSL3_MT_KEY_UPDATE) self->keyUpdates++;
}

void TlsServer::Run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, kSliceMs) <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    accepted++;
    Serve(fd);
    close(fd);
  }
}

void TlsServer::Serve(int fd) {
  // Holds the connection open and silent until Stop, so no other client is accepted meanwhile.
  if (config_.stallHandshake) {
    while (!stop_) poll(nullptr, 0, kSliceMs);
    return;
  }
  SSL* ssl = SSL_new(ctx_);
  if (!ssl || SSL_set_fd(ssl, fd) != 1) {
    SSL_free(ssl);
    return;
  }
  // Borrows ssl and fd, so the handler must not keep conn after it returns.
  TlsConn conn(ssl, fd, &stop_);
  bool done = false;
  for (;;) {
    ERR_clear_error();
    int rc = SSL_accept(ssl);
    if (rc == 1) {
      done = true;
      break;
    }
    int e = SSL_get_error(ssl, rc);
    pollfd p{fd, short(e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || stop_) break;
    poll(&p, 1, kSliceMs);
  }
  if (!done) {
    // A handshake cut short by Stop counts here too.
    failedHandshakes++;
    SSL_free(ssl);
    return;
  }
  handshakes++;
  if (SSL_session_reused(ssl)) resumed++;
  if (SSL_get0_peer_certificate(ssl)) clientCerts++;
  if (config_.handler) config_.handler(conn);
  conn.CloseNotify();
  SSL_free(ssl);
}

}  // namespace qtest
