// The secure channel and the exchange against small TLS servers on 127.0.0.1: replies and their
// ends, verification of the server's certificate and name, time-outs on an injected clock, the
// full reply buffer, session resumption per host and port, key refresh, and the refused versions.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "core/crypt.h"
#include "online/client/net_channel.h"
#include "online/client/net_client.h"
#include "support/testroot.h"
#include "support/tls_server.h"

namespace {
using qtest::TlsConn;
using qtest::TlsServer;
using qtest::TlsServerConfig;

// The injected clock starts here and moves only when a test changes now_, so time-out tests do not
// depend on how long the machine really takes.
constexpr time_t kStartSeconds = 1000000;
// One value, in seconds, serves all four limits the fixture passes to an exchange. Tests probe it
// on both sides: a state entered at 1000000 must still hold at 1000005 and give up at 1000006.
constexpr int kTimeout = 5;
constexpr int kReplySize = 256;
// The leading slash makes this a path inside the test's temporary root as the client sees it.
// SetUp writes the file through kCaPath + 1, the same path relative to that root.
const char kCaPath[] = "/ssl/test/ca.crt";
// The newline matters: the server handlers read with ReadLine, so they would not answer a request
// that lacks it.
const char kRequest[] = "call ping();\n";

// The argument points at the fixture's now_, so a test that assigns now_ changes the time the
// exchange sees from its next step on.
time_t FakeNow(void* arg) { return *static_cast<time_t*>(arg); }

// The reply ends at two newlines in a row.
int EndsWithBlankLine(NetExchange* ex) {
  // Zero means complete and 1 means keep reading. The count is tested first so that neither index
  // goes below zero. With "a\nb\n" the last two bytes are 'b' and a newline, giving 1; one more
  // newline makes received 5 and gives 0.
  return ex->received >= 2 && ex->replyBuf[ex->received - 1] == '\n' && ex->replyBuf[ex->received - 2] == '\n' ? 0
                                                                                                                : 1;
}

// Answers each request line with the given text until the client goes.
std::function<void(TlsConn&)> Answer(std::string reply) {
  // The reply is captured by value because the handler runs after this function has returned. The
  // loop lets a kept connection send several requests; a failed read or write ends it.
  return [reply](TlsConn& c) {
    std::string line;
    while (c.ReadLine(&line))
      if (!c.Write(reply)) return;
  };
}

// The client identity is made once and shared by the suite, while the CA, file root, reply buffer
// and clock are new for each test. Tests drive an exchange by stepping it themselves, and all
// exchanges made through Create write into the one reply_ array, so a test should run one at a
// time.
class Channel : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(ClientIdentityCreate(&identity_, "test seed", 9, "cabinet-0001"), 0);
  }
  static void TearDownTestSuite() { ClientIdentityFree(&identity_); }

  void SetUp() override {
    ASSERT_TRUE(ca_.ok());
    root_.write(kCaPath + 1, ca_.CertPem());
    server_ = ca_.Issue({"localhost", "127.0.0.1"});
    ASSERT_NE(server_.cert, nullptr);
  }
  // The pairs hold raw certificates and keys, so they are freed by hand. This runs after the test
  // body has ended, when its local server objects, which were given pointers to these pairs, are
  // already gone.
  void TearDown() override {
    for (DevCaPair& p : extra_) DevCaFree(&p);
    DevCaFree(&server_);
  }

  // A started server with the test's certificate unless another is given.
  bool Start(TlsServer& s, TlsServerConfig c) {
    if (!c.identity) c.identity = &server_;
    bool ok = s.Start(c);
    EXPECT_TRUE(ok) << s.error();
    return ok;
  }

  // A server that answers each request line with the reply.
  bool StartAnswering(TlsServer& s, const char* reply = "ok\n\n") {
    TlsServerConfig c;
    c.handler = Answer(reply);
    return Start(s, c);
  }

  // Defaults describe the common exchange: one text request, a reply ended by a blank line, then a
  // closed connection. Tests override from the left, so reaching a late parameter such as
  // renegBytes means spelling out those before it. The result is returned unchecked because some
  // tests expect a refusal.
  int Create(NetExchange* ex, const char* host, int port, NetReplyCompleteFn complete = EndsWithBlankLine,
             int closeAfter = 1, int replySize = kReplySize, int textMode = 1, int acceptDateErrors = 0,
             int renegBytes = 0, const char* cipherList = NET_CIPHER_LIST) {
    int rc = NetExchangeCreate(ex, host, port, &identity_, nullptr, nullptr, kCaPath, cipherList, kRequest,
                               int(strlen(kRequest)), reply_, replySize, textMode, complete, closeAfter, kTimeout,
                               kTimeout, kTimeout, kTimeout, renegBytes, 0, acceptDateErrors);
    // The clock is replaced before the first step, so the states a test steps through are timed by
    // now_. This happens after a refused creation too.
    NetExchangeSetClock(ex, FakeNow, &now_);
    return rc;
  }

  // Steps until the exchange is finished (a generous real deadline for a busy machine); the
  // injected clock stands still, so no time-out can strike.
  static bool RunToEnd(NetExchange* ex, bool staleErrors = false) {
    // The deadline uses the real steady clock on purpose: now_ stands still here, so without it an
    // exchange that hangs would loop for ever.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ex->state != NET_EX_FINISHED && std::chrono::steady_clock::now() < end) {
      // A stale error of other code on this thread's queue must not turn a wait into a failure.
      if (staleErrors) ERR_raise(ERR_LIB_USER, ERR_R_INTERNAL_ERROR);
      NetExchangeStep(ex);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The state decides, not the deadline, so an exchange that finishes on its very last step
    // still counts.
    return ex->state == NET_EX_FINISHED;
  }

  // The predicate runs once more after the loop, even when it has just been true. Callers that
  // step the exchange inside it therefore step one extra time, so the condition must still hold
  // after another step.
  template <class Pred>
  static bool WaitFor(Pred pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return pred();
  }

  static ClientIdentity identity_;
  qtest::TempRoot root_;
  qtest::TestCa ca_;
  DevCaPair server_{};
  // Holds certificates issued inside loops so that TearDown can free them even when an assertion
  // leaves the test early.
  std::vector<DevCaPair> extra_;
  // The 16 bytes beyond kReplySize are not announced to the exchange. A write one past the end
  // lands at reply_[256], where a test can see it, rather than in the next member.
  char reply_[kReplySize + 16] = {};
  time_t now_ = kStartSeconds;
};
ClientIdentity Channel::identity_{};

// Each case runs two requests over one connection, which covers the handshake, the reuse of a kept
// connection and an explicit shutdown for the same pair of settings.
TEST_F(Channel, ExchangesOneRequestOnEachVersionAndCipher) {
  struct Case {
    const char* what;
    // Zero leaves the server uncapped, and the exchange must then settle on TLS 1.3. Any other
    // value is also the version expected.
    int maxVersion;
    const char* serverCiphers;
    // In OpenSSL this list governs TLS 1.2 and below, while TLS 1.3 suites are configured
    // separately. That is why a client offering only AES256-SHA is still expected to reach TLS
    // 1.3.
    const char* clientCiphers;
    bool staleErrors;
    const char* expectCipher;
  } cases[] = {
      {"TLS 1.3", 0, "", NET_CIPHER_LIST, false, nullptr},
      {"TLS 1.3, a stale error queued before each step", 0, "", NET_CIPHER_LIST, true, nullptr},
      {"TLS 1.3 offered the servers' list only", 0, "", "AES256-SHA", false, nullptr},
      {"TLS 1.2 server of AES256-SHA", TLS1_2_VERSION, "AES256-SHA", NET_CIPHER_LIST, false, "AES256-SHA"},
      {"TLS 1.2 with an AEAD suite", TLS1_2_VERSION, "", NET_CIPHER_LIST, false, "ECDHE-RSA-AES256-GCM-SHA384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TlsServer server;
    TlsServerConfig config;
    config.maxVersion = c.maxVersion;
    config.ciphers = c.serverCiphers;
    config.handler = Answer("pong\nrow 1\n\n");
    ASSERT_TRUE(Start(server, config));
    NetExchange ex;
    ASSERT_EQ(Create(&ex, "localhost", server.port(), EndsWithBlankLine, 0, kReplySize, 1, 0, 0, c.clientCiphers), 0);
    ASSERT_TRUE(RunToEnd(&ex, c.staleErrors)) << "state " << ex.state;
    EXPECT_EQ(ex.errorCode, NET_EXERR_NONE) << NetChannelErrorText(&ex.channel);
    EXPECT_STREQ(reply_, "pong\nrow 1\n\n");
    // "pong\n" is 5 bytes, "row 1\n" is 6 and the closing newline is 1, so 12; the terminator is
    // not counted.
    EXPECT_EQ(ex.received, 12);
    EXPECT_EQ(ex.connected, 1) << "the kept connection stays open";
    ASSERT_NE(ex.channel.ssl, nullptr);
    EXPECT_EQ(SSL_version(ex.channel.ssl), c.maxVersion ? c.maxVersion : TLS1_3_VERSION);
    EXPECT_EQ(SSL_get_current_compression(ex.channel.ssl), nullptr);
    if (c.expectCipher) EXPECT_STREQ(SSL_get_cipher_name(ex.channel.ssl), c.expectCipher);
    EXPECT_EQ(server.clientCerts.load(), 1) << "the cabinet's identity is shown";
    // The next request on the kept connection.
    NetExchangeReset(&ex);
    // With the connection still open, a reset goes straight to sending. Compare
    // AKeptConnectionIsLeftWhenTheServerChanges, where the connection is gone and the reset leads
    // to connecting.
    EXPECT_EQ(ex.state, NET_EX_SEND);
    // The second reply has the same text as the first, so without clearing, the comparison below
    // could pass on leftover bytes.
    NetExchangeClearReply(&ex);
    ASSERT_TRUE(RunToEnd(&ex));
    EXPECT_EQ(ex.errorCode, NET_EXERR_NONE);
    EXPECT_STREQ(reply_, "pong\nrow 1\n\n");
    // Still one accepted connection after two replies proves the second request did not open its
    // own.
    EXPECT_EQ(server.accepted.load(), 1);
    // The exchange was created with closeAfter 0, so finishing left it connected and the shutdown
    // has to be asked for.
    ASSERT_EQ(NetExchangeShutdown(&ex), 0);
    EXPECT_EQ(ex.state, NET_EX_FINISHED);
    EXPECT_EQ(ex.connected, 0);
    EXPECT_GT(ex.exchangeUs, 0);
    NetExchangeClose(&ex);
  }
}

TEST_F(Channel, TheServerMustShowAValidCertificateForTheHostAsked) {
  // Validity is given as offsets in seconds from the present: -2 * kDay to -kDay is a certificate
  // that ran out yesterday. The dates are judged by the real time, not by now_, which stands at
  // 1000000 seconds, in January 1970.
  constexpr int64_t kDay = 24 * 3600;
  qtest::TestCa otherCa;
  ASSERT_TRUE(otherCa.ok());
  struct Case {
    const char* what;
    std::vector<std::string> names;
    int64_t from, to;
    const qtest::TestCa* issuer;
    const char* host;
    // Setting this forgives dates only. The cases with a wrong name or a foreign issuer set it as
    // well and must still fail.
    int acceptDateErrors;
    int error;
    const char* why;  // in the error text
  } cases[] = {
      {"valid", {"localhost"}, -kDay, kDay, &ca_, "localhost", 0, NET_EXERR_NONE, nullptr},
      {"an address entry", {"127.0.0.1"}, -kDay, kDay, &ca_, "127.0.0.1", 0, NET_EXERR_NONE, nullptr},
      {"expired", {"localhost"}, -2 * kDay, -kDay, &ca_, "localhost", 0, NET_EXERR_CONNECT, "expired"},
      {"expired, dates accepted", {"localhost"}, -2 * kDay, -kDay, &ca_, "localhost", 1, NET_EXERR_NONE, nullptr},
      {"not yet valid, dates accepted", {"localhost"}, kDay, 2 * kDay, &ca_, "localhost", 1, NET_EXERR_NONE, nullptr},
      {"not yet valid", {"localhost"}, kDay, 2 * kDay, &ca_, "localhost", 0, NET_EXERR_CONNECT, "not yet valid"},
      {"another name", {"other.example"}, -kDay, kDay, &ca_, "localhost", 0, NET_EXERR_CONNECT, "hostname mismatch"},
      {"another name, dates accepted", {"other.example"}, -kDay, kDay, &ca_, "localhost", 1, NET_EXERR_CONNECT,
       "hostname mismatch"},
      {"a name for an address", {"localhost"}, -kDay, kDay, &ca_, "127.0.0.1", 0, NET_EXERR_CONNECT, "IP address"},
      {"another CA", {"localhost"}, -kDay, kDay, &otherCa, "localhost", 1, NET_EXERR_CONNECT, "local issuer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    extra_.push_back(c.issuer->Issue(c.names, c.from, c.to));
    ASSERT_NE(extra_.back().cert, nullptr);
    TlsServer server;
    TlsServerConfig config;
    // The pointer into extra_ stays good for this pass only, since the next push_back may move the
    // elements. The server is local to the loop body and is destroyed before that happens.
    config.identity = &extra_.back();
    config.handler = Answer("ok\n\n");
    ASSERT_TRUE(Start(server, config));
    NetExchange ex;
    ASSERT_EQ(Create(&ex, c.host, server.port(), EndsWithBlankLine, 1, kReplySize, 1, c.acceptDateErrors), 0);
    ASSERT_TRUE(RunToEnd(&ex));
    EXPECT_EQ(ex.errorCode, c.error);
    // The reason is checked as well as the code, because all the refusals share NET_EXERR_CONNECT
    // and a case could otherwise fail for the wrong cause.
    if (c.why) EXPECT_NE(std::string(NetChannelErrorText(&ex.channel)).find(c.why), std::string::npos)
        << NetChannelErrorText(&ex.channel);
    if (c.error) {
      EXPECT_EQ(ex.channel.ssl, nullptr) << "the connection is dropped";
      EXPECT_EQ(ex.channel.savedSession, nullptr);
      // A server completes its handshake only on the client's Finished message, which a client
      // that rejects the certificate does not send.
      EXPECT_EQ(server.handshakes.load(), 0);
    } else {
      EXPECT_STREQ(reply_, "ok\n\n");
    }
    NetExchangeClose(&ex);
  }
}

TEST_F(Channel, VersionsBelowTls12AreRefused) {
  for (int version : {TLS1_1_VERSION, TLS1_VERSION}) {
    SCOPED_TRACE(version);
    TlsServer server;
    TlsServerConfig config;
    // The server is opened up to the old versions so that the failure comes from what the client
    // is willing to offer.
    config.minVersion = TLS1_VERSION;
    config.maxVersion = version;
    // OpenSSL can bar these old versions at higher security levels. Level 0 keeps the server able
    // to speak them, otherwise the test would show nothing about the client.
    config.ciphers = "DEFAULT:@SECLEVEL=0";
    config.handler = Answer("ok\n\n");
    ASSERT_TRUE(Start(server, config));
    NetExchange ex;
    ASSERT_EQ(Create(&ex, "localhost", server.port()), 0);
    ASSERT_TRUE(RunToEnd(&ex));
    EXPECT_EQ(ex.errorCode, NET_EXERR_CONNECT);
    EXPECT_NE(std::string(NetChannelErrorText(&ex.channel)).find("protocol version"), std::string::npos)
        << NetChannelErrorText(&ex.channel);
    EXPECT_EQ(server.handshakes.load(), 0);
    EXPECT_GE(server.failedHandshakes.load(), 1);
    NetExchangeClose(&ex);
  }
}

TEST_F(Channel, AStalledHandshakeTimesOutOnTheInjectedClock) {
  TlsServer server;
  TlsServerConfig config;
  config.stallHandshake = true;
  ASSERT_TRUE(Start(server, config));
  NetExchange ex;
  ASSERT_EQ(Create(&ex, "127.0.0.1", server.port()), 0);
  NetExchangeStep(&ex);
  ASSERT_EQ(ex.state, NET_EX_HANDSHAKE) << NetChannelErrorText(&ex.channel);
  // Stepping goes on while waiting, and the server's count confirms that the TCP connection really
  // arrived. The time-out below thus strikes a stalled handshake, not a pending connect.
  ASSERT_TRUE(WaitFor([&] {
    NetExchangeStep(&ex);
    return server.accepted.load() == 1;
  }));
  // At the limit the exchange still waits; a second later it gives up.
  now_ = kStartSeconds + kTimeout;
  // Several steps at exactly the limit show that the comparison is strict: 5 seconds elapsed is
  // not yet too long, and repeated stepping does not wear the limit down.
  for (int i = 0; i < 3; i++) NetExchangeStep(&ex);
  EXPECT_EQ(ex.state, NET_EX_HANDSHAKE);
  now_ += 1;
  NetExchangeStep(&ex);
  EXPECT_EQ(ex.state, NET_EX_SHUTDOWN);
  EXPECT_EQ(ex.errorCode, NET_EXERR_CONNECT_TIMEOUT);
  // Entering the shutdown state restarts the timer, so the shutdown is measured from the moment of
  // the time-out and not from the start of the handshake.
  EXPECT_EQ(ex.stateTime, now_);
  NetExchangeStep(&ex);
  EXPECT_EQ(ex.state, NET_EX_FINISHED);
  EXPECT_EQ(ex.errorCode, NET_EXERR_CONNECT_TIMEOUT);
  EXPECT_EQ(ex.connected, 0);
  EXPECT_EQ(ex.channel.ssl, nullptr);
  // A connection that never came up keeps no session.
  EXPECT_EQ(ex.channel.savedSession, nullptr);
  NetExchangeClose(&ex);
}

TEST_F(Channel, ASilentServerTimesOutTheReply) {
  TlsServer server;
  TlsServerConfig config;
  config.handler = [](TlsConn& c) {
    std::string line;
    c.ReadLine(&line);
    char byte;
    // Blocking here keeps the connection open. If the handler returned, the reply could end
    // through a close and the time-out would not be what is tested.
    c.Read(&byte, 1);  // until the client goes
  };
  ASSERT_TRUE(Start(server, config));
  NetExchange ex;
  ASSERT_EQ(Create(&ex, "localhost", server.port()), 0);
  // Finishing early also ends the wait, so a failed connection shows at once with its error code
  // instead of after 30 seconds.
  ASSERT_TRUE(WaitFor([&] {
    NetExchangeStep(&ex);
    return ex.state == NET_EX_RECEIVE || ex.state == NET_EX_FINISHED;
  }));
  ASSERT_EQ(ex.state, NET_EX_RECEIVE) << ex.errorCode;
  now_ = kStartSeconds + kTimeout;
  NetExchangeStep(&ex);
  EXPECT_EQ(ex.state, NET_EX_RECEIVE);
  now_ += 1;
  ASSERT_TRUE(RunToEnd(&ex));
  EXPECT_EQ(ex.errorCode, NET_EXERR_RECEIVE_TIMEOUT);
  NetExchangeClose(&ex);
}

// Two things can end a reply, the completion test or the server's close, and the table pairs them
// with how the server goes and how full the buffer gets.
TEST_F(Channel, HowARepliesEnds) {
  const std::string full(kReplySize, 'x');
  struct Case {
    const char* what;
    std::string reply;
    bool closeNotice;  // false: the socket is cut with no close notice
    bool completionTest;
    // Text mode keeps one byte for the terminator, so the 256-byte buffer counts as full at 255
    // bytes and 254 is the longest reply accepted. Binary mode accepts 255. A reply that exactly
    // fills the space is an error, although nothing of it was lost.
    int textMode;
    int error;
    int received;
  } cases[] = {
      {"two newlines end it while the server waits", "a\nb\n\n", true, true, 1, NET_EXERR_NONE, 5},
      {"the server closes before the two newlines", "a\nb\n", true, true, 1, NET_EXERR_RECEIVE, 4},
      {"no completion test: the close ends it", "a\nb\n", true, false, 1, NET_EXERR_NONE, 4},
      {"no completion test, cut without a close notice", "a\nb\n", false, false, 1, NET_EXERR_RECEIVE, 4},
      {"a binary reply one byte short of the buffer", full.substr(1), true, false, 0, NET_EXERR_NONE, kReplySize - 1},
      {"a binary reply that fills the buffer", full, true, false, 0, NET_EXERR_BUFFER_FULL, kReplySize},
      {"a text reply that fills all but the terminator", full.substr(1), true, false, 1, NET_EXERR_BUFFER_FULL,
       kReplySize - 1},
      {"a text reply two short", full.substr(2), true, false, 1, NET_EXERR_NONE, kReplySize - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filling with '#' makes both checks below meaningful: a zero after the reply must have been
    // written by the exchange, and a changed byte past the end is an overrun.
    memset(reply_, '#', sizeof reply_);
    TlsServer server;
    TlsServerConfig config;
    // Only when the blank line should end the reply does the server hold the connection open,
    // which proves the client did not need the close. In the other cases the handler returns or
    // aborts, and that ending is under test.
    const bool waitForClient = c.completionTest && c.error == NET_EXERR_NONE;
    config.handler = [&c, waitForClient](TlsConn& conn) {
      std::string line;
      if (!conn.ReadLine(&line) || !conn.Write(c.reply)) return;
      char byte;
      if (waitForClient) conn.Read(&byte, 1);
      else if (!c.closeNotice) conn.Abort();
    };
    ASSERT_TRUE(Start(server, config));
    NetExchange ex;
    ASSERT_EQ(Create(&ex, "localhost", server.port(), c.completionTest ? EndsWithBlankLine : nullptr, 1, kReplySize,
                     c.textMode),
              0);
    ASSERT_TRUE(RunToEnd(&ex));
    EXPECT_EQ(ex.errorCode, c.error) << NetChannelErrorText(&ex.channel);
    EXPECT_EQ(ex.received, c.received);
    EXPECT_EQ(std::string(reply_, size_t(ex.received)), c.reply.substr(0, size_t(ex.received)));
    if (c.textMode) EXPECT_EQ(reply_[ex.received], 0);
    EXPECT_EQ(reply_[kReplySize], '#') << "nothing is written past the buffer";
    NetExchangeClose(&ex);
  }
}

// A reply buffer handed over to grow: doubled each time it fills, the reply whole and terminated,
// and past its limit the same error as a fixed buffer's.
TEST_F(Channel, AGrowingReplyBufferDoublesUpToItsLimit) {
  // The limit is the start size doubled four times: 64, 128, 256, 512, 1024.
  constexpr int kStart = 64, kLimit = 1024;
  struct Case {
    const char* what;
    int length;
    int error;
    // A reply of 200 outgrows 64 and 128 and ends in 256. One of 63 leaves no room beyond its
    // terminator in 64, which counts as full, so it ends in 128. One of 1022 stays just short of
    // filling 1024.
    int size;  // the buffer's at the end
  } cases[] = {
      {"a reply that fits the first buffer", 40, NET_EXERR_NONE, kStart},
      {"one that fills it exactly grows once", kStart - 1, NET_EXERR_NONE, 2 * kStart},
      {"one that needs two doublings", 200, NET_EXERR_NONE, 4 * kStart},
      {"one two short of the limit", kLimit - 2, NET_EXERR_NONE, kLimit},
      {"one past the limit", kLimit + 500, NET_EXERR_BUFFER_FULL, kLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reply;
    // The letters repeat every 26 bytes, which does not divide the buffer sizes, so a piece lost
    // or misplaced while growing shows in the comparison.
    for (int i = 0; i < c.length; i++) reply += char('a' + i % 26);
    TlsServer server;
    TlsServerConfig config;
    config.handler = [&reply](TlsConn& conn) {
      std::string line;
      if (conn.ReadLine(&line)) conn.Write(reply);
    };
    ASSERT_TRUE(Start(server, config));
    NetExchange ex;
    ASSERT_EQ(Create(&ex, "localhost", server.port(), nullptr), 0);
    char* start = static_cast<char*>(NetPoolAlloc(kStart));
    ASSERT_NE(start, nullptr);
    // The buffer replaces reply_ before the clear, so the clear applies to the new one, and growth
    // is allowed last, before the first step.
    NetExchangeSetReplyBuffer(&ex, start, kStart);
    NetExchangeClearReply(&ex);
    NetExchangeSetReplyGrowth(&ex, kLimit);
    ASSERT_TRUE(RunToEnd(&ex));
    EXPECT_EQ(ex.errorCode, c.error);
    EXPECT_EQ(ex.replySize, c.size);
    // On overflow the reply is cut to what fits: 1023 bytes and the terminator in 1024.
    int kept = c.error == NET_EXERR_NONE ? c.length : kLimit - 1;
    EXPECT_EQ(ex.received, kept);
    EXPECT_EQ(std::string(ex.replyBuf, size_t(ex.received)), reply.substr(0, size_t(kept)));
    EXPECT_EQ(std::string(ex.replyBuf + ex.received, size_t(ex.replySize - ex.received)),
              std::string(size_t(ex.replySize - ex.received), '\0'))
        << "terminated, and the rest still zero";
    // Growth may have replaced the first block, so the exchange's current pointer is freed and not
    // start. The test does this itself, apart from closing the exchange.
    NetPoolFree(ex.replyBuf);
    NetExchangeClose(&ex);
  }
}

// One exchange walks through all steps, closing after each reply, so every step makes a new
// connection and shows whether the saved session was offered and taken.
TEST_F(Channel, TheSessionIsResumedOnTheSameHostAndPortOnly) {
  TlsServer a, b;
  ASSERT_TRUE(StartAnswering(a));
  ASSERT_TRUE(StartAnswering(b));
  NetExchange ex;
  ASSERT_EQ(Create(&ex, "localhost", a.port()), 0);
  struct Step {
    const char* host;
    TlsServer* server;
    int reused;
  } steps[] = {
      {"localhost", &a, 0}, {"localhost", &a, 1}, {"localhost", &a, 1},
      {"localhost", &b, 0},  // another port
      {"localhost", &a, 0},  // the first port's session went with the change
      {"127.0.0.1", &a, 0},  // the same port under another name
      {"127.0.0.1", &a, 1},
  };
  int resumedA = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.host) + (s.server == &a ? " a" : " b"));
    ASSERT_EQ(NetExchangeSetServer(&ex, s.host, s.server->port()), 0);
    NetExchangeReset(&ex);
    NetExchangeClearReply(&ex);
    ASSERT_TRUE(RunToEnd(&ex));
    ASSERT_EQ(ex.errorCode, NET_EXERR_NONE) << NetChannelErrorText(&ex.channel);
    EXPECT_EQ(ex.channel.sessionReused, s.reused);
    EXPECT_NE(ex.channel.savedSession, nullptr) << "each shut-down connection keeps its session";
    // The server's counter runs over the whole test, so the expected value is summed as well. It
    // ends at 3, from the second, third and last steps.
    if (s.server == &a) resumedA += s.reused;
    EXPECT_EQ(a.resumed.load(), resumedA);
  }
  EXPECT_EQ(b.resumed.load(), 0);
  NetExchangeClose(&ex);
}

TEST_F(Channel, AKeptConnectionIsLeftWhenTheServerChanges) {
  TlsServer a, b;
  ASSERT_TRUE(StartAnswering(a));
  ASSERT_TRUE(StartAnswering(b));
  NetExchange ex;
  ASSERT_EQ(Create(&ex, "localhost", a.port(), EndsWithBlankLine, 0), 0);
  ASSERT_TRUE(RunToEnd(&ex));
  ASSERT_EQ(ex.connected, 1);
  ASSERT_EQ(NetExchangeSetServer(&ex, "localhost", a.port()), 0);
  EXPECT_EQ(ex.connected, 1) << "the same server keeps it";
  ASSERT_EQ(NetExchangeSetServer(&ex, "localhost", b.port()), 0);
  EXPECT_EQ(ex.connected, 0);
  NetExchangeReset(&ex);
  EXPECT_EQ(ex.state, NET_EX_CONNECT);
  ASSERT_TRUE(RunToEnd(&ex));
  EXPECT_EQ(ex.errorCode, NET_EXERR_NONE);
  // The server counts on its own side, possibly a little after the client has its reply, so the
  // count is awaited and not read once.
  EXPECT_TRUE(WaitFor([&] { return b.handshakes.load() == 1; }));
  EXPECT_EQ(a.accepted.load(), 1);
  NetExchangeClose(&ex);
}

TEST_F(Channel, TlsThirteenKeysAreUpdatedAfterTheByteLimit) {
  struct Case {
    int maxVersion;
    // The rows 512 and 511 send the same traffic, yet only 512 brings an update: a limit below 512
    // has no effect, just like 0. On TLS 1.2, which has no key update message, the limit must
    // change nothing.
    int renegBytes;
    bool refreshed;
  } cases[] = {{0, 512, true}, {TLS1_2_VERSION, 512, false}, {0, 511, false}, {0, 0, false}};
  // Each request is 301 bytes, so the four rounds send 1204, which passes a limit of 512 during
  // the second.
  const std::string line = std::string(300, 'r') + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxVersion) + " " + std::to_string(c.renegBytes));
    TlsServer server;
    TlsServerConfig config;
    config.maxVersion = c.maxVersion;
    config.handler = Answer("ok\n\n");
    ASSERT_TRUE(Start(server, config));
    NetExchange ex;
    ASSERT_EQ(Create(&ex, "localhost", server.port(), EndsWithBlankLine, 0, kReplySize, 1, 0, c.renegBytes), 0);
    for (int i = 0; i < 4; i++) {
      NetExchangeReset(&ex);
      NetExchangeSetSendText(&ex, line.c_str(), int(line.size()));
      NetExchangeClearReply(&ex);
      ASSERT_TRUE(RunToEnd(&ex));
      ASSERT_EQ(ex.errorCode, NET_EXERR_NONE) << i << " " << NetChannelErrorText(&ex.channel);
      EXPECT_STREQ(reply_, "ok\n\n");
    }
    // The count is read before closing, while the channel still holds the finished connection.
    const int updates = ex.channel.rekeyCount;
    NetExchangeClose(&ex);
    server.Stop();
    EXPECT_EQ(server.accepted.load(), 1);
    EXPECT_EQ(server.keyUpdates.load() > 0, c.refreshed);
    EXPECT_EQ(updates > 0, c.refreshed);
    EXPECT_EQ(server.clientHellos.load(), 1) << "no renegotiation";
  }
}

TEST_F(Channel, OpeningRefusesWhatItCannotUse) {
  ClientIdentity other{};
  ASSERT_EQ(ClientIdentityCreate(&other, "other seed", 10, "cabinet-0002"), 0);
  root_.write("id/garbage.pem", "not a certificate\n");
  ASSERT_EQ(ClientIdentityWriteCert(&identity_, "/id/cert.pem"), 0);
  ASSERT_EQ(ClientIdentityWriteCert(&other, "/id/other.pem"), 0);
  ASSERT_EQ(ClientIdentityWriteKey(&identity_, "/id/sealed.key"), 0);
  DevCaPair plain = ca_.Issue({"cabinet"});
  // These two paths carry the root's real directory in front, while the identity files above are
  // named from inside the root.
  ASSERT_EQ(DevCaWritePair(&plain, (root_.path() + "/id/plain.key").c_str(), (root_.path() + "/id/plain.crt").c_str()),
            0);
  // Borrows the certificate of one identity and the key of another to make a pair that cannot
  // match. It owns neither, so it is not freed, and other must live until the loop is done.
  ClientIdentity halves{};
  halves.cert = identity_.cert;
  halves.key = other.key;
  struct Case {
    const char* what;
    const ClientIdentity* id;
    const char *cert, *key, *caFile, *ciphers;
    int rc;
  } cases[] = {
      {"identity", &identity_, nullptr, nullptr, kCaPath, NET_CIPHER_LIST, NET_OPEN_OK},
      {"no client certificate", nullptr, nullptr, nullptr, kCaPath, nullptr, NET_OPEN_OK},
      {"files", nullptr, "/id/plain.crt", "/id/plain.key", kCaPath, nullptr, NET_OPEN_OK},
      {"no CA file", nullptr, nullptr, nullptr, nullptr, nullptr, NET_OPEN_NO_CA},
      {"a CA file that is missing", nullptr, nullptr, nullptr, "/ssl/none.crt", nullptr, NET_OPEN_CA_FAILED},
      {"a CA file that is no certificate", nullptr, nullptr, nullptr, "/id/garbage.pem", nullptr, NET_OPEN_CA_FAILED},
      {"an unknown cipher list", nullptr, nullptr, nullptr, kCaPath, "NO-SUCH-CIPHER", NET_OPEN_CIPHERS_REFUSED},
      {"a certificate file that is none", nullptr, "/id/garbage.pem", "/id/plain.key", kCaPath, nullptr,
       NET_OPEN_CERT_REFUSED},
      {"an enciphered key file (no prompt)", nullptr, "/id/cert.pem", "/id/sealed.key", kCaPath, nullptr,
       NET_OPEN_KEY_REFUSED},
      {"a key of another certificate", nullptr, "/id/other.pem", "/id/plain.key", kCaPath, nullptr,
       NET_OPEN_KEY_MISMATCH},
      {"an identity of two halves", &halves, nullptr, nullptr, kCaPath, nullptr, NET_OPEN_KEY_MISMATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetChannel ch;
    EXPECT_EQ(NetChannelOpen(&ch, c.id, c.cert, c.key, c.caFile, c.ciphers, 0, 0, 0), c.rc);
    // Both branches ask the same of a refusal: no context may remain. Only NET_OPEN_OK leaves one.
    if (c.rc == NET_OPEN_OK || c.rc == NET_OPEN_NO_CA) EXPECT_EQ(ch.ctx != nullptr, c.rc == NET_OPEN_OK);
    else EXPECT_EQ(ch.ctx, nullptr) << "the context is freed";
    NetChannelFree(&ch);
  }
  EXPECT_EQ(NetChannelOpen(nullptr, nullptr, nullptr, nullptr, kCaPath, nullptr, 0, 0, 0), NET_OPEN_NULL);
  DevCaFree(&plain);
  ClientIdentityFree(&other);

  NetExchange ex;
  EXPECT_EQ(NetExchangeCreate(nullptr, "h", 1, nullptr, nullptr, nullptr, kCaPath, nullptr, "", 0, reply_, 1, 0,
                              nullptr, 1, 1, 1, 1, 1, 0, 0, 0),
            NET_EXCREATE_NULL);
  // A missing CA file is reported at creation, but the exchange is still filled in far enough to
  // be stepped, which the lines below rely on.
  EXPECT_EQ(NetExchangeCreate(&ex, "h", 1, nullptr, nullptr, nullptr, "/ssl/none.crt", nullptr, "", 0, reply_, 1, 0,
                              nullptr, 1, 1, 1, 1, 1, 0, 0, 0),
            NET_EXCREATE_CA);
  EXPECT_EQ(ex.closeAfter, 1) << "no completion test: the close ends the reply";
  // Without a context the exchange can only fail to connect.
  ASSERT_TRUE(RunToEnd(&ex));
  EXPECT_EQ(ex.errorCode, NET_EXERR_CONNECT);
  EXPECT_EQ(NetExchangeCreate(&ex, "h", 1, nullptr, nullptr, nullptr, kCaPath, "NO-SUCH-CIPHER", "", 0, reply_, 1, 0,
                              nullptr, 1, 1, 1, 1, 1, 0, 0, 0),
            NET_EXCREATE_CHANNEL);
}

TEST_F(Channel, HostNamesAreKeptWholeToTheirLimitAndLongerOnesRefused) {
  TlsServer server;
  TlsServerConfig config;
  config.handler = Answer("ok\n\n");
  ASSERT_TRUE(Start(server, config));
  // The limit counts characters without the terminator, so a name of exactly NET_HOST_MAX must
  // come back uncut, and one more is refused rather than shortened to a different host.
  const std::string longest(NET_HOST_MAX, 'h'), tooLong(NET_HOST_MAX + 1, 'h');
  NetExchange ex;
  ASSERT_EQ(Create(&ex, longest.c_str(), server.port()), 0);
  EXPECT_EQ(std::string(ex.host), longest);
  NetExchangeClose(&ex);
  EXPECT_EQ(Create(&ex, tooLong.c_str(), server.port()), NET_EXCREATE_HOST);
  EXPECT_EQ(ex.channel.ctx, nullptr);
  ASSERT_EQ(Create(&ex, "localhost", server.port()), 0);
  EXPECT_EQ(NetExchangeSetServer(&ex, tooLong.c_str(), 1), NET_EXCREATE_HOST);
  EXPECT_STREQ(ex.host, "localhost") << "a refused name leaves the old one";
  EXPECT_EQ(NetExchangeSetServer(&ex, longest.c_str(), 7), 0);
  EXPECT_EQ(std::string(ex.host), longest);
  EXPECT_EQ(ex.port, 7);
  // The channel checks the length itself, apart from the exchange's own check, and treats port 0
  // as unusable too.
  EXPECT_EQ(NetChannelConnect(&ex.channel, tooLong.c_str(), server.port()), NET_CONNECT_BAD_ADDRESS);
  EXPECT_EQ(NetChannelConnect(&ex.channel, "localhost", 0), NET_CONNECT_BAD_ADDRESS);
  NetExchangeClose(&ex);
}

TEST_F(Channel, FailuresEndFinishedWithTheirCode) {
  // A port nobody listens on: the listener is closed before the exchange connects.
  int freePort = 0;
  {
    // Starting a server and letting it go out of scope yields a port number that could be bound a
    // moment ago and now has no listener of this test.
    TlsServer gone;
    ASSERT_TRUE(Start(gone, TlsServerConfig{}));
    freePort = gone.port();
  }
  NetExchange ex;
  ASSERT_EQ(Create(&ex, "127.0.0.1", freePort), 0);
  ASSERT_TRUE(RunToEnd(&ex));
  EXPECT_EQ(ex.errorCode, NET_EXERR_CONNECT);
  EXPECT_EQ(ex.connected, 0);
  // A closed exchange cannot connect again.
  TlsServer server;
  TlsServerConfig config;
  config.handler = Answer("ok\n\n");
  ASSERT_TRUE(Start(server, config));
  // A failed connection does not spoil the exchange: with a new server and a reset it works again.
  // Closing is what ends its use, since that gives up the context.
  ASSERT_EQ(NetExchangeSetServer(&ex, "localhost", server.port()), 0);
  NetExchangeReset(&ex);
  ASSERT_TRUE(RunToEnd(&ex));
  EXPECT_EQ(ex.errorCode, NET_EXERR_NONE);
  ASSERT_EQ(NetExchangeClose(&ex), 0);
  EXPECT_EQ(ex.state, NET_EX_FINISHED);
  EXPECT_EQ(ex.channel.ctx, nullptr);
  NetExchangeReset(&ex);
  ASSERT_TRUE(RunToEnd(&ex));
  EXPECT_EQ(ex.errorCode, NET_EXERR_CONNECT);
  // The cool-down ends a second after its time on the owner's clock.
  ex.state = NET_EX_COOLDOWN;
  // The state is set by hand to reach the cool-down directly, so its start time must be set too.
  // From there 5 seconds elapsed still waits and 6 returns to idle.
  ex.stateTime = now_;
  now_ += kTimeout;
  NetExchangeStep(&ex);
  EXPECT_EQ(ex.state, NET_EX_COOLDOWN);
  now_ += 1;
  NetExchangeStep(&ex);
  EXPECT_EQ(ex.state, NET_EX_IDLE);
  EXPECT_EQ(NetExchangeStep(nullptr), -1);
}

TEST_F(Channel, TheDevelopmentCaSignsServersTheTreeCertificatesVerify) {
  DevCaPair devCa{};
  const std::string dir = qtest::DevCaDir();
  ASSERT_EQ(DevCaReadPair((dir + "/ca.key").c_str(), (dir + "/ca.crt").c_str(), &devCa), DEVCA_OK);
  const char* names[] = {"localhost"};
  DevCaPair signedServer{};
  // The validity starts 60 seconds in the past, so the certificate already counts as valid when
  // the handshake follows at once, and it lasts an hour.
  ASSERT_EQ(DevCaIssueServer(&devCa, names, 1, -60, 3600, &signedServer), DEVCA_OK);
  // Every region certificate of the built tree is the development CA's.
  const std::string tree = std::string(QUENDLE_TEST_DATA_ROOT) + "/q7/ordwyndata/ssl/";
  const std::string caPem = qtest::ReadFile(dir + "/ca.crt");
  for (const char* n : {"usa/rdmp.crt", "usa/qndnfiles.crt", "uk/ukrdmp.crt", "dev/rdmp.crt", "canada/cafiles.crt"})
    EXPECT_EQ(qtest::ReadFile(tree + n), caPem) << n;
  // The certificate is copied into the temporary root under the path a client of that region uses,
  // so the exchange below finds it there.
  root_.write("q7/ordwyndata/ssl/usa/rdmp.crt", caPem);
  TlsServer server;
  TlsServerConfig config;
  config.identity = &signedServer;
  config.handler = Answer("ok\n\n");
  ASSERT_TRUE(Start(server, config));
  NetExchange ex;
  // Called directly because the fixture's Create passes kCaPath, whose CA did not sign this
  // server. The clock must therefore be set here by hand.
  ASSERT_EQ(NetExchangeCreate(&ex, "localhost", server.port(), &identity_, nullptr, nullptr,
                              "/q7/ordwyndata/ssl/usa/rdmp.crt", NET_CIPHER_LIST, kRequest, int(strlen(kRequest)),
                              reply_, kReplySize, 1, EndsWithBlankLine, 1, kTimeout, kTimeout, kTimeout, kTimeout, 0,
                              0, 0),
            0);
  NetExchangeSetClock(&ex, FakeNow, &now_);
  ASSERT_TRUE(RunToEnd(&ex));
  EXPECT_EQ(ex.errorCode, NET_EXERR_NONE) << NetChannelErrorText(&ex.channel);
  EXPECT_STREQ(reply_, "ok\n\n");
  NetExchangeClose(&ex);
  DevCaFree(&signedServer);
  DevCaFree(&devCa);
}

}  // namespace
