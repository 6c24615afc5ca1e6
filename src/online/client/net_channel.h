// The secure channel to the maker's servers and the exchange that runs one request over it.
//
// A channel is one TLS client connection (TLS 1.2 or later, no compression) that verifies the
// server's certificate strictly against the region's CA file and the host name it connected to,
// presents the cabinet's client identity, resumes the session of the last connection to the same
// host and port, and refreshes its keys after a number of bytes or seconds (a TLS 1.3 key update;
// a TLS 1.2 connection keeps its keys). Nothing blocks: the socket is non-blocking and every call makes at
// most one read or write.
//
// An exchange is a state machine over one channel: connect, send a request text, receive the
// reply into the caller's buffer, then shut down or keep the connection, each step bounded by a
// time-out in seconds. Its owner steps it from its own loop and reads the result in state
// NET_EX_FINISHED. An exchange and its channel belong to the thread that steps them; NetSslInit
// runs once, before a second thread opens a channel.
#pragma once
#include <cstdint>
#include <ctime>

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;
struct ssl_session_st;
struct x509_store_ctx_st;
struct ClientIdentity;

// Host names are kept whole up to this many characters; a longer one is refused.
enum { NET_HOST_MAX = 255, NET_ERROR_TEXT_SIZE = 256 };
// A renegotiation byte limit below this is not applied.
enum { NET_RENEG_BYTES_MIN = 512 };

// The cipher list the cabinet offers on TLS 1.2: the servers' own "AES256-SHA" and AEAD suites
// with forward secrecy. TLS 1.3 always offers its own AEAD suites.
#define NET_CIPHER_LIST                                                                        \
  "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:"    \
  "ECDHE-RSA-CHACHA20-POLY1305:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"      \
  "AES256-SHA"

// ---- Channel ----------------------------------------------------------------------------------

struct NetChannel {
  int handshakeDone;                // 1 once the handshake completed on the current connection
  bio_st* bio;                      // the current connection's socket, null when none
  ssl_ctx_st* ctx;                  // the client context
  ssl_st* ssl;                      // the current connection's TLS object (owns bio)
  ssl_session_st* savedSession;     // the last connection's session, kept for resumption
  char host[NET_HOST_MAX + 1];      // host of the last connection
  int port;                         // port of the last connection
  char errorText[NET_ERROR_TEXT_SIZE];  // text of the last library error
  int sessionReused;                // 1 when the last handshake resumed the saved session
  int renegBytes;                   // refresh the keys after this many bytes (when >= 512)
  int renegSeconds;                 // refresh the keys after this many seconds (when > 0)
  int acceptDateErrors;             // 1 = accept certificates expired or not yet valid
  int64_t bytesSinceRekey;          // bytes moved since the handshake or the last refresh
  int64_t rekeyAtSeconds;           // monotonic seconds of the handshake or the last refresh
  int rekeyCount;                   // key updates on the current connection
};

enum NetOpenResult {
  NET_OPEN_OK = 0,
  NET_OPEN_NULL = 2,             // null channel
  NET_OPEN_NO_CA = 3,            // no CA file named
  NET_OPEN_NO_CONTEXT = 4,       // the client context cannot be made
  NET_OPEN_CERT_REFUSED = 5,     // the client certificate was refused
  NET_OPEN_KEY_REFUSED = 6,      // the client key was refused
  NET_OPEN_KEY_MISMATCH = 7,     // the key does not match the certificate
  NET_OPEN_CA_FAILED = 8,        // the CA file cannot be loaded
  NET_OPEN_CIPHERS_REFUSED = 10, // the cipher list was refused
};

enum NetConnectResult {
  NET_CONNECT_OK = 0,            // the handshake is done or under way
  NET_CONNECT_NO_CONTEXT = 2,
  NET_CONNECT_BAD_ADDRESS = 3,   // no host, a host longer than NET_HOST_MAX, or port 0 or less
  NET_CONNECT_NO_BIO = 11,
  NET_CONNECT_NONBLOCK = 12,     // non-blocking mode cannot be set
  NET_CONNECT_FAILED = 13,
};

enum NetHandshakeResult {
  NET_HANDSHAKE_DONE = 2,
  NET_HANDSHAKE_WOULD_BLOCK = 4,
  NET_HANDSHAKE_NO_CONNECTION = 6,
  NET_HANDSHAKE_FAILED = 8,      // the connection and the saved session are dropped
};

enum NetIoResult {
  NET_IO_OK = 0,
  NET_IO_NO_CONNECTION = 2,
  NET_IO_NULL = 3,
  NET_IO_WOULD_BLOCK = 14,       // also: the handshake is not complete
  NET_IO_CLOSED = 15,            // the peer closed the connection
  NET_IO_FAILED = 16,
};

// Once per process: the library's providers and strings, and SIGPIPE ignored (a peer that closes
// mid-write must not end the process). 0, or -1 when the library cannot start.
int NetSslInit();
// Opens the client context. identity (certificate and key in memory, may be null) is used when it
// holds both; else certFile and keyFile (PEM, unencrypted) when both are given; else no client
// certificate. Paths resolve under the root. cipherList null uses the library's TLS 1.2 defaults.
int NetChannelOpen(NetChannel* channel, const ClientIdentity* identity, const char* certFile,
                   const char* keyFile, const char* caFile, const char* cipherList, int renegBytes,
                   int renegSeconds, int acceptDateErrors);
// The verify callbacks: strict takes the library's verdict; lenient also passes a certificate that
// is not yet valid or has expired (and nothing else, not a wrong name).
int NetVerifyStrict(int preverified, x509_store_ctx_st* store);
int NetVerifyLenient(int preverified, x509_store_ctx_st* store);
int NetChannelConnect(NetChannel* channel, const char* host, int port);
int NetChannelHandshake(NetChannel* channel);
// *length in: bytes to write / room; out: bytes written / read.
int NetChannelWrite(NetChannel* channel, const void* data, int* length);
int NetChannelRead(NetChannel* channel, void* buffer, int* length);
// Sends the close notice (once, not waiting for the peer's), keeps the session, frees the
// connection.
void NetChannelDisconnect(NetChannel* channel);
// Disconnects, frees the saved session and the context, clears the record.
void NetChannelFree(NetChannel* channel);
int NetChannelReconnect(NetChannel* channel);
// The text of the last failure (the library's error and a failed verification's reason), kept in
// errorText; when none was kept, the library's last error of this thread.
const char* NetChannelErrorText(NetChannel* channel);

// ---- Exchange ---------------------------------------------------------------------------------

enum NetExchangeState {
  NET_EX_IDLE = 0,
  NET_EX_CONNECT = 1,
  NET_EX_HANDSHAKE = 2,
  NET_EX_SEND = 3,
  NET_EX_RECEIVE = 4,
  NET_EX_DONE = 5,
  NET_EX_SHUTDOWN = 6,
  NET_EX_CLOSE = 7,
  NET_EX_FINISHED = 8,
  NET_EX_ERROR = 9,
  NET_EX_COOLDOWN = 10,
};

enum NetExchangeError {
  NET_EXERR_NONE = 0,
  NET_EXERR_CONNECT = 1,          // connect or handshake failed
  NET_EXERR_SEND = 2,
  NET_EXERR_RECEIVE = 3,          // also: the server closed before the reply was complete
  NET_EXERR_CONNECT_TIMEOUT = 4,
  NET_EXERR_SEND_TIMEOUT = 5,
  NET_EXERR_RECEIVE_TIMEOUT = 6,
  NET_EXERR_BUFFER_FULL = 7,
};

enum NetExchangeCreateResult {
  NET_EXCREATE_OK = 0,
  NET_EXCREATE_NULL = -1,
  NET_EXCREATE_CHANNEL = -2,      // any channel failure but the CA file
  NET_EXCREATE_CA = -3,           // the CA file failed to load
  NET_EXCREATE_HOST = -4,         // the host name is longer than NET_HOST_MAX
};

struct NetExchange;
// Completion test of the reply so far: 0 = complete.
typedef int (*NetReplyCompleteFn)(NetExchange* exchange);
// The seconds clock the time-outs are measured on (tests inject one); null: the wall clock.
typedef time_t (*NetSecondsFn)(void* arg);

struct NetExchange {
  char host[NET_HOST_MAX + 1];
  int port;
  int state;                     // NetExchangeState
  time_t startTime;              // first step of the exchange
  time_t stateTime;              // last state change
  int connected;                 // 1 while the connection is open and secured
  int errorCode;                 // NetExchangeError
  NetChannel channel;
  NetReplyCompleteFn isComplete; // null: the reply ends when the server closes
  const char* sendText;
  int sendLen, sent;
  char* replyBuf;
  int replySize, received;
  int replyLimit;                // above replySize: the buffer is the pool's, doubled up to this when full
  time_t lastRecvTime;
  int textMode;                  // 1 = keep one byte free and NUL-terminate the reply
  int closeAfter;                // 1 = shut the connection down after the reply
  int connectTimeout, sendTimeout, recvTimeout, cooldown;  // seconds
  int64_t connectStart, connectUs;
  int64_t sendStart, sendUs;
  int64_t recvStart, recvUs;
  int64_t shutdownStart, shutdownUs;
  int64_t exchangeUs;
  NetSecondsFn clock;
  void* clockArg;
};

// Clears the record (an exchange in use is closed first with NetExchangeClose) and opens its
// channel: NetExchangeCreateResult.
int NetExchangeCreate(NetExchange* exchange, const char* host, int port, const ClientIdentity* identity,
                      const char* certFile, const char* keyFile, const char* caFile,
                      const char* cipherList, const char* sendText, int sendLen, char* replyBuf,
                      int replySize, int textMode, NetReplyCompleteFn isComplete, int closeAfter,
                      int connectTimeout, int sendTimeout, int recvTimeout, int cooldown,
                      int renegBytes, int renegSeconds, int acceptDateErrors);
void NetExchangeReset(NetExchange* exchange);
void NetExchangeSetReplyBuffer(NetExchange* exchange, char* buffer, int size);
void NetExchangeClearReply(NetExchange* exchange);
// The reply buffer (NetPoolAlloc'd, handed over) grows on demand up to limit bytes: a full one is
// doubled, its reply kept and the rest zero; past the limit the exchange fails with
// NET_EXERR_BUFFER_FULL. A limit at or below the buffer's size keeps it fixed.
void NetExchangeSetReplyGrowth(NetExchange* exchange, int limit);
void NetExchangeSetSendText(NetExchange* exchange, const char* text, int length);
void NetExchangeSetTimeouts(NetExchange* exchange, int connectTimeout, int sendTimeout,
                            int recvTimeout, int cooldown);
// 0, -1 null record, NET_EXCREATE_HOST for a host too long (the old one kept). Another server
// ends a kept connection, so that the next request (after NetExchangeReset) connects anew.
int NetExchangeSetServer(NetExchange* exchange, const char* host, int port);
void NetExchangeSetClock(NetExchange* exchange, NetSecondsFn clock, void* arg);
// One step of the state machine: 0, or -1 for a null record.
int NetExchangeStep(NetExchange* exchange);
int NetExchangeShutdown(NetExchange* exchange);  // state 6 and one step
int NetExchangeClose(NetExchange* exchange);     // state 7 and one step: the channel is freed
