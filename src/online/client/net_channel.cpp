// The secure channel: one non-blocking TLS client connection over OpenSSL.
#include "online/client/net_channel.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "core/crypt.h"
#include "core/root.h"
#include "online/client/net_clock.h"

namespace {
std::once_flag gInitOnce;
int gInitOk = 0;

enum { kPathSize = 1024, kPortText = 16, kAddressText = NET_HOST_MAX + 3 };

void InitOnce() {
  if (CryptLibInit() != 0) return;
  if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1) return;
  // A peer closing while we write must give an error code, not end the process.
  signal(SIGPIPE, SIG_IGN);
  gInitOk = 1;
}

// Key files are never enciphered here: a pass phrase prompt on the console would stall the game.
int NoPassPhrase(char*, int, int, void*) { return 0; }

EVP_PKEY* ReadKey(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return nullptr;
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, NoPassPhrase, nullptr);
  fclose(f);
  return key;
}

// The key after the certificate, told apart: one of another certificate is a mismatch.
int UseKey(SSL_CTX* ctx, EVP_PKEY* key) {
  if (X509_check_private_key(SSL_CTX_get0_certificate(ctx), key) != 1) return NET_OPEN_KEY_MISMATCH;
  return SSL_CTX_use_PrivateKey(ctx, key) == 1 ? NET_OPEN_OK : NET_OPEN_KEY_REFUSED;
}

bool Resolve(const char* path, char* out) { return path && path[0] && SysRootPath(path, out, kPathSize) >= 0; }

bool IsAddressLiteral(const char* host) {
  unsigned char raw[sizeof(in6_addr)];
  return inet_pton(AF_INET, host, raw) == 1 || inet_pton(AF_INET6, host, raw) == 1;
}

// Keeps the text of the last library error (and of a failed verification) before the queue is
// cleared by the next call.
void KeepError(NetChannel* ch) {
  char lib[NET_ERROR_TEXT_SIZE] = "";
  unsigned long e = ERR_peek_last_error();
  if (e) ERR_error_string_n(e, lib, sizeof lib);
  else if (errno) snprintf(lib, sizeof lib, "%s", strerror(errno));
  long verify = ch->ssl ? SSL_get_verify_result(ch->ssl) : X509_V_OK;
  if (verify != X509_V_OK)
    snprintf(ch->errorText, sizeof ch->errorText, "%s (%s)", lib, X509_verify_cert_error_string(verify));
  else
    snprintf(ch->errorText, sizeof ch->errorText, "%s", lib);
}

void DropConnection(NetChannel* ch) {
  SSL_free(ch->ssl);  // frees the socket BIO with it
  ch->ssl = nullptr;
  ch->bio = nullptr;
  ch->handshakeDone = 0;
}

void DropSavedSession(NetChannel* ch) {
  SSL_SESSION_free(ch->savedSession);
  ch->savedSession = nullptr;
}

bool WouldBlock(int sslError) {
  return sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE || sslError == SSL_ERROR_WANT_CONNECT;
}

// Fresh keys after the byte or time limit: a key update, sent with the next write. Only TLS 1.3 has
// one; a TLS 1.2 connection is not renegotiated, since servers on current libraries refuse a
// client's renegotiation and the refusal ends the connection.
void RefreshKeysWhenDue(NetChannel* ch) {
  if (SSL_version(ch->ssl) < TLS1_3_VERSION) return;
  bool bytesDue = ch->renegBytes >= NET_RENEG_BYTES_MIN && ch->bytesSinceRekey >= ch->renegBytes;
  bool timeDue = ch->renegSeconds > 0 && NetMonotonicSeconds() - ch->rekeyAtSeconds >= ch->renegSeconds;
  if (!bytesDue && !timeDue) return;
  ERR_clear_error();
  if (SSL_key_update(ch->ssl, SSL_KEY_UPDATE_REQUESTED) == 1) ch->rekeyCount++;
  else KeepError(ch);
  ch->bytesSinceRekey = 0;
  ch->rekeyAtSeconds = NetMonotonicSeconds();
}

// The common result of a read or a write that moved nothing.
int IoFailure(NetChannel* ch, int rc) {
  int e = SSL_get_error(ch->ssl, rc);
  if (WouldBlock(e)) return NET_IO_WOULD_BLOCK;
  // Only the peer's close notice is a close: an end of stream without it may be a cut reply.
  if (e == SSL_ERROR_ZERO_RETURN) return NET_IO_CLOSED;
  KeepError(ch);
  return NET_IO_FAILED;
}
// The result of one read or write: the bytes moved, or why none were.
int Transferred(NetChannel* ch, int rc, size_t n, int* length) {
  if (rc == 1) {
    *length = int(n);
    ch->bytesSinceRekey += int64_t(n);
    return NET_IO_OK;
  }
  *length = 0;
  return IoFailure(ch, rc);
}
}  // namespace

int NetSslInit() {
  std::call_once(gInitOnce, InitOnce);
  return gInitOk ? 0 : -1;
}

int NetVerifyStrict(int preverified, x509_store_ctx_st*) { return preverified ? 1 : 0; }

int NetVerifyLenient(int preverified, x509_store_ctx_st* store) {
  if (preverified) return 1;
  int e = store ? X509_STORE_CTX_get_error(store) : X509_V_OK;
  return e == X509_V_ERR_CERT_NOT_YET_VALID || e == X509_V_ERR_CERT_HAS_EXPIRED ? 1 : 0;
}

int NetChannelOpen(NetChannel* channel, const ClientIdentity* identity, const char* certFile,
                   const char* keyFile, const char* caFile, const char* cipherList, int renegBytes,
                   int renegSeconds, int acceptDateErrors) {
  if (!channel) return NET_OPEN_NULL;
  // Cleared before any refusal, so that a refused channel frees as an empty one.
  memset(channel, 0, sizeof *channel);
  if (!caFile || !caFile[0]) return NET_OPEN_NO_CA;
  channel->renegBytes = renegBytes;
  channel->renegSeconds = renegSeconds;
  channel->acceptDateErrors = acceptDateErrors;
  if (NetSslInit() != 0) return NET_OPEN_NO_CONTEXT;
  ERR_clear_error();
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) return NET_OPEN_NO_CONTEXT;
  auto refuse = [&](int code) {
    KeepError(channel);
    SSL_CTX_free(ctx);
    return code;
  };
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1) return refuse(NET_OPEN_NO_CONTEXT);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_default_passwd_cb(ctx, NoPassPhrase);
  char path[kPathSize];
  if (identity && identity->cert && identity->key) {
    if (SSL_CTX_use_certificate(ctx, identity->cert) != 1) return refuse(NET_OPEN_CERT_REFUSED);
    int rc = UseKey(ctx, identity->key);
    if (rc != NET_OPEN_OK) return refuse(rc);
  } else if (certFile && certFile[0] && keyFile && keyFile[0]) {
    if (!Resolve(certFile, path) || SSL_CTX_use_certificate_chain_file(ctx, path) != 1)
      return refuse(NET_OPEN_CERT_REFUSED);
    EVP_PKEY* key = Resolve(keyFile, path) ? ReadKey(path) : nullptr;
    int rc = key ? UseKey(ctx, key) : NET_OPEN_KEY_REFUSED;
    EVP_PKEY_free(key);
    if (rc != NET_OPEN_OK) return refuse(rc);
  }
  if (!Resolve(caFile, path) || SSL_CTX_load_verify_file(ctx, path) != 1) return refuse(NET_OPEN_CA_FAILED);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, acceptDateErrors ? NetVerifyLenient : NetVerifyStrict);
  if (cipherList && cipherList[0] && SSL_CTX_set_cipher_list(ctx, cipherList) != 1)
    return refuse(NET_OPEN_CIPHERS_REFUSED);
  channel->ctx = ctx;
  return NET_OPEN_OK;
}

int NetChannelConnect(NetChannel* channel, const char* host, int port) {
  if (!channel || !channel->ctx) return NET_CONNECT_NO_CONTEXT;
  if (!host || !host[0] || strlen(host) > NET_HOST_MAX || port <= 0) return NET_CONNECT_BAD_ADDRESS;
  // The caller may pass the channel's own host (a reconnection): copy it before it is overwritten.
  char name[NET_HOST_MAX + 1];
  snprintf(name, sizeof name, "%s", host);
  if (channel->ssl) NetChannelDisconnect(channel);
  // A session is only ever offered to the host and port that issued it.
  bool same = strcmp(channel->host, name) == 0 && channel->port == port;
  if (!same) DropSavedSession(channel);
  snprintf(channel->host, sizeof channel->host, "%s", name);
  channel->port = port;
  channel->sessionReused = 0;
  channel->errorText[0] = 0;
  ERR_clear_error();
  BIO* bio = BIO_new(BIO_s_connect());
  if (!bio) return NET_CONNECT_NO_BIO;
  char address[kAddressText], service[kPortText];
  // An IPv6 literal is bracketed so that its colons are not read as the port's.
  snprintf(address, sizeof address, strchr(name, ':') ? "[%s]" : "%s", name);
  snprintf(service, sizeof service, "%d", port);
  if (BIO_set_conn_hostname(bio, address) != 1 || BIO_set_conn_port(bio, service) != 1) {
    BIO_free(bio);
    return NET_CONNECT_NO_BIO;
  }
  if (BIO_set_nbio(bio, 1) != 1) {
    BIO_free(bio);
    return NET_CONNECT_NONBLOCK;
  }
  SSL* ssl = SSL_new(channel->ctx);
  if (!ssl) {
    BIO_free(bio);
    return NET_CONNECT_NO_BIO;
  }
  SSL_set_bio(ssl, bio, bio);
  SSL_set_connect_state(ssl);
  SSL_set_mode(ssl, SSL_MODE_AUTO_RETRY);
  // The certificate must name the host we asked for: an address literal as an IP entry, a name as
  // a DNS entry (and as the server name the peer picks its certificate by).
  bool named = IsAddressLiteral(name)
                   ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name) == 1
                   : SSL_set1_host(ssl, name) == 1 && SSL_set_tlsext_host_name(ssl, name) == 1;
  if (!named || (same && channel->savedSession && SSL_set_session(ssl, channel->savedSession) != 1)) {
    KeepError(channel);
    SSL_free(ssl);
    return NET_CONNECT_NO_BIO;
  }
  channel->ssl = ssl;
  channel->bio = bio;
  channel->handshakeDone = 0;
  channel->bytesSinceRekey = 0;
  channel->rekeyCount = 0;
  return NetChannelHandshake(channel) == NET_HANDSHAKE_FAILED ? NET_CONNECT_FAILED : NET_CONNECT_OK;
}

int NetChannelHandshake(NetChannel* channel) {
  if (!channel || !channel->ssl) return NET_HANDSHAKE_NO_CONNECTION;
  if (channel->handshakeDone) return NET_HANDSHAKE_DONE;
  ERR_clear_error();
  errno = 0;
  int rc = SSL_do_handshake(channel->ssl);
  if (rc == 1) {
    channel->handshakeDone = 1;
    channel->sessionReused = SSL_session_reused(channel->ssl) ? 1 : 0;
    channel->rekeyAtSeconds = NetMonotonicSeconds();
    return NET_HANDSHAKE_DONE;
  }
  if (WouldBlock(SSL_get_error(channel->ssl, rc))) return NET_HANDSHAKE_WOULD_BLOCK;
  KeepError(channel);
  DropSavedSession(channel);
  DropConnection(channel);
  return NET_HANDSHAKE_FAILED;
}

int NetChannelWrite(NetChannel* channel, const void* data, int* length) {
  if (!channel || !channel->ssl) return NET_IO_NO_CONNECTION;
  if (!data || !length || *length < 0) return NET_IO_NULL;
  if (!channel->handshakeDone) return NET_IO_WOULD_BLOCK;
  if (*length == 0) return NET_IO_OK;
  RefreshKeysWhenDue(channel);
  ERR_clear_error();
  errno = 0;
  size_t n = 0;
  int rc = SSL_write_ex(channel->ssl, data, size_t(*length), &n);
  return Transferred(channel, rc, n, length);
}

int NetChannelRead(NetChannel* channel, void* buffer, int* length) {
  if (!channel || !channel->ssl) return NET_IO_NO_CONNECTION;
  if (!buffer || !length || *length <= 0) return NET_IO_NULL;
  if (!channel->handshakeDone) return NET_IO_WOULD_BLOCK;
  ERR_clear_error();
  errno = 0;
  size_t n = 0;
  int rc = SSL_read_ex(channel->ssl, buffer, size_t(*length), &n);
  return Transferred(channel, rc, n, length);
}

void NetChannelDisconnect(NetChannel* channel) {
  if (!channel || !channel->ssl) return;
  ERR_clear_error();
  if (channel->handshakeDone) SSL_shutdown(channel->ssl);  // one try: the close notice, no wait
  // A session the library still holds resumable (no fatal error on it) is kept for the next
  // connection; TLS 1.3 tickets that arrived after the handshake are in the latest one.
  SSL_SESSION* session = channel->handshakeDone ? SSL_get1_session(channel->ssl) : nullptr;
  if (session && SSL_SESSION_is_resumable(session)) {
    DropSavedSession(channel);
    channel->savedSession = session;
  } else {
    SSL_SESSION_free(session);
  }
  DropConnection(channel);
  ERR_clear_error();
}

void NetChannelFree(NetChannel* channel) {
  if (!channel) return;
  NetChannelDisconnect(channel);
  DropSavedSession(channel);
  SSL_CTX_free(channel->ctx);
  memset(channel, 0, sizeof *channel);
}

int NetChannelReconnect(NetChannel* channel) {
  if (!channel) return NET_CONNECT_NO_CONTEXT;
  return NetChannelConnect(channel, channel->host, channel->port);
}

const char* NetChannelErrorText(NetChannel* channel) {
  if (!channel) return "";
  // The text kept at the failure stays: by now the connection it named may be gone.
  if (!channel->errorText[0] && ERR_peek_last_error()) KeepError(channel);
  return channel->errorText;
}
