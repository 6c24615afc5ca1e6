// A small TLS server for tests, on 127.0.0.1 and a free port, run on a thread of its own. It takes
// one connection at a time: the handshake (or, asked to, none at all: a stalled peer), then the
// test's handler with the connection. It counts what a client did: connections, handshakes,
// resumed sessions, key updates and renegotiations. Certificates come from a CA of the test's
// own (tools/devca); the build's development CA is in DevCaDir().
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "devca.h"

struct ssl_st;
struct ssl_ctx_st;

namespace qtest {

// The build folder's development CA (ca.key, ca.crt), whose certificate the data tree installs as
// the region certificates.
std::string DevCaDir();

// A CA and a server certificate signed by it, made for one test. validFrom and validTo are seconds
// from now (an expired certificate: both negative).
struct TestCa {
  DevCaPair ca{};
  TestCa();
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;
  bool ok() const { return ca.cert != nullptr; }
  // The server pair for these names (DNS names or addresses); the caller frees it (DevCaFree).
  DevCaPair Issue(const std::vector<std::string>& names, int64_t validFrom = -3600,
                  int64_t validTo = 24 * 3600) const;
  // The CA certificate as PEM.
  std::string CertPem() const;
};

// One accepted, secured connection. Calls wait up to the deadline (or until the server stops).
class TlsConn {
 public:
  TlsConn(ssl_st* ssl, int fd, const std::atomic<bool>* stop) : ssl_(ssl), fd_(fd), stop_(stop) {}
  // Up to size bytes: > 0 the count, 0 the peer closed, -1 a failure, the deadline or a stop.
  int Read(void* buffer, int size, int timeoutMs = 20000);
  // Reads up to and including the first '\n' (false on a failure, a close or the deadline).
  bool ReadLine(std::string* line, int timeoutMs = 20000);
  bool Write(const std::string& data, int timeoutMs = 20000);
  // Sends the close notice; the handler's return closes the socket.
  void CloseNotify();
  // Closes the socket at once, with no close notice.
  void Abort();
  ssl_st* ssl() const { return ssl_; }
  bool aborted() const { return aborted_; }

 private:
  bool Wait(int sslError, int timeoutMs);
  ssl_st* ssl_;
  int fd_;
  const std::atomic<bool>* stop_;
  bool aborted_ = false;
};

struct TlsServerConfig {
  const DevCaPair* identity = nullptr;  // the server's key and certificate
  int minVersion = 0;                   // TLS1_2_VERSION etc.; 0: the library's default
  int maxVersion = 0;
  std::string ciphers;                  // TLS 1.2 cipher list; empty: the library's default
  bool stallHandshake = false;          // accept the TCP connection and never answer
  bool askClientCert = true;            // ask for the client's certificate (any is taken)
  std::function<void(TlsConn&)> handler;  // run after the handshake; null: close at once
};

class TlsServer {
 public:
  TlsServer() = default;
  ~TlsServer() { Stop(); }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;
  // Listens on 127.0.0.1 and a free port and starts the thread; false (and why in error()) when
  // the context, the certificate or the socket cannot be set up.
  bool Start(const TlsServerConfig& config);
  void Stop();
  int port() const { return port_; }
  const std::string& error() const { return error_; }

  std::atomic<int> accepted{0};        // TCP connections taken
  std::atomic<int> handshakes{0};      // handshakes completed
  std::atomic<int> resumed{0};         // of those, resumed sessions
  std::atomic<int> failedHandshakes{0};
  std::atomic<int> keyUpdates{0};      // key update messages received
  std::atomic<int> clientHellos{0};    // client hellos received (more than handshakes: renegotiation)
  std::atomic<int> clientCerts{0};     // handshakes in which the client showed a certificate

 private:
  void Run();
  void Serve(int fd);
  static void OnMessage(int writeP, int version, int contentType, const void* buf, size_t len, ssl_st* ssl,
                        void* arg);
  TlsServerConfig config_;
  ssl_ctx_st* ctx_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::string error_;
};

}  // namespace qtest
