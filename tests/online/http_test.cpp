// The HTTP reply reader fed from canned replies, whole and one byte at a time, and the request
// text it sends.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "online/client/net_http.h"
#include "support/testroot.h"

namespace {

using namespace std::string_literals;

struct Fed {
  int state, error, status;
  std::string body;
};

// Feeds the reply in pieces of `step` bytes (0: whole) into a memory target of `size` bytes.
Fed Feed(const std::string& reply, int step, int size = 256, int rangeStart = 0) {
  auto r = std::make_unique<HttpRequest>();
  std::string buffer(size_t(size), '\x7f');
  HttpRequestSetUp(r.get(), "h", 443, "/a", rangeStart, nullptr, buffer.data(), size, 1, 0);
  int n = int(reply.size());
  for (int at = 0; at < n;) {
    int len = step ? std::min(step, n - at) : n;
    if (HttpReadBody(r.get(), reply.data() + at, len)) break;
    at += len;
  }
  return {r->state, r->error, r->statusCode, std::string(buffer.data(), size_t(r->received))};
}

struct Case {
  const char* name;
  std::string reply;
  int state, error, status;
  const char* body;
};

const std::string kOk = "HTTP/1.1 200 OK\r\n";

TEST(HttpReader, CannedReplies) {
  const Case cases[] = {
      {"length", kOk + "Content-Length: 5\r\n\r\nhello", 4, 0, 200, "hello"},
      {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", 4, 0, 200, "hi"},
      {"http 1.0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", 5, 1, 0, ""},
      {"no status code", "HTTP/1.1 OK\r\n\r\n", 5, 1, 0, ""},
      {"continue", "HTTP/1.1 100 Continue\r\n\r\n" + kOk + "Content-Length: 3\r\n\r\nabc", 4, 0, 200,
       "abc"},
      {"chunked", kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 4, 0, 200,
       "hello"},
      {"two chunks, extension, trailer field",
       kOk + "Transfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\na\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n",
       4, 0, 200, "abc0123456789"},
      {"length 0", kOk + "Content-Length: 0\r\n\r\n", 4, 0, 200, ""},
      {"no length", kOk + "\r\n", 4, 0, 200, ""},
      {"negative length", kOk + "Content-Length: -1\r\n\r\n", 5, 8, 200, ""},
      {"length not a number", kOk + "Content-Length: 12ab\r\n\r\n", 5, 8, 200, ""},
      {"empty length", kOk + "Content-Length:\r\n\r\n", 5, 8, 200, ""},
      {"length past int", kOk + "Content-Length: 2147483648\r\n\r\n", 5, 8, 200, ""},
      {"chunk size not hex", kOk + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 5, 8, 200, ""},
      {"chunk size negative", kOk + "Transfer-Encoding: chunked\r\n\r\n-5\r\nhello", 5, 8, 200, ""},
      {"chunk size past int", kOk + "Transfer-Encoding: chunked\r\n\r\n80000000\r\n", 5, 8, 200, ""},
      {"error page dropped", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", 4, 0, 404,
       ""},
      {"partial", "HTTP/1.1 206 Partial Content\r\nContent-Length: 2\r\n\r\nyz", 4, 0, 206, "yz"},
      {"header too long", kOk + "X: " + std::string(2100, 'a') + "\r\n\r\n", 5, 3, 0, ""},
      {"chunk line too long",
       kOk + "Transfer-Encoding: chunked\r\n\r\n" + std::string(2100, '0') + "\r\n", 5, 3, 200, ""},
      {"nul in the header", kOk + "Content-Length: 5\0x\r\n\r\nhello"s, 5, 9, 0, ""},
      {"nul in a chunk line", kOk + "Transfer-Encoding: chunked\r\n\r\n5\0x\r\nhello"s, 5, 9, 200, ""},
      {"trailer too long",
       kOk + "Transfer-Encoding: chunked\r\n\r\n0\r\nX: " + std::string(2100, 'b'), 5, 4, 200, ""},
  };
  for (const Case& c : cases) {
    for (int step : {0, 1, 7}) {
      SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
      Fed f = Feed(c.reply, step);
      EXPECT_EQ(f.state, c.state);
      EXPECT_EQ(f.error, c.error);
      if (c.error == 0) {
        EXPECT_EQ(f.status, c.status);
      }
      EXPECT_EQ(f.body, c.body);
    }
  }
}

TEST(HttpReader, MemoryTargetHoldsOneLessThanItsSize) {
  Fed fits = Feed(kOk + "Content-Length: 7\r\n\r\n1234567", 1, 8);
  EXPECT_EQ(fits.state, 4);
  EXPECT_EQ(fits.body, "1234567");
  Fed over = Feed(kOk + "Content-Length: 8\r\n\r\n12345678", 1, 8);
  EXPECT_EQ(over.state, 5);
  EXPECT_EQ(over.error, 5);
  EXPECT_EQ(over.body, "1234567") << "what fits is kept";
}

TEST(HttpReader, BytesAfterTheReplyAreLeftAlone) {
  auto r = std::make_unique<HttpRequest>();
  char buffer[64];
  HttpRequestSetUp(r.get(), "h", 443, "/a", 0, nullptr, buffer, sizeof buffer, 1, 0);
  std::string reply = kOk + "Content-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n";
  EXPECT_EQ(HttpReadBody(r.get(), reply.data(), int(reply.size())), 0);
  EXPECT_EQ(r->state, 4);
  EXPECT_STREQ(buffer, "ok");
  EXPECT_EQ(r->serverCloses, 0);
  HttpReset(r.get());
  reply = kOk + "Connection: close\r\nContent-Length: 1\r\n\r\nx";
  EXPECT_EQ(HttpReadBody(r.get(), reply.data(), int(reply.size())), 0);
  EXPECT_EQ(r->serverCloses, 1) << "the exchange must not keep this connection";
}

TEST(HttpRequestText, GetWithRangeAndBareHostLineFeed) {
  auto r = std::make_unique<HttpRequest>();
  char buffer[8];
  HttpRequestSetUp(r.get(), "h", 443, "/a", 0, nullptr, buffer, sizeof buffer, 0, 0);
  EXPECT_STREQ(r->requestText, "GET /a HTTP/1.1\r\nHost: h:443\nRange: bytes=0-\r\n\r\n");
  HttpRequestSetUp(r.get(), "files.example.net", 8443, "/F/x", 12, nullptr, buffer, sizeof buffer,
                   0, 1);
  EXPECT_STREQ(r->requestText,
               "GET /F/x HTTP/1.1\r\nHost: files.example.net:8443\nRange: bytes=12-\r\n"
               "Connection: close\r\n\r\n");
  EXPECT_EQ(r->requestLen, int(strlen(r->requestText)));
}

TEST(HttpExchangeSetUp, RefusesMissingTargetOrPath) {
  auto ex = std::make_unique<HttpExchange>();
  memset(ex.get(), 0, sizeof *ex);
  char buffer[8];
  EXPECT_EQ(HttpExchangeCreate(nullptr, "h", 1, nullptr, nullptr, nullptr, "/ca.pem", nullptr, "/a",
                               0, nullptr, buffer, 8, 0, 0, 1, 1, 1, 1, 0, 0, 0), -1);
  EXPECT_EQ(HttpExchangeCreate(ex.get(), "h", 1, nullptr, nullptr, nullptr, "/ca.pem", nullptr, "/a",
                               0, nullptr, nullptr, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0), -2);
  EXPECT_EQ(HttpExchangeCreate(ex.get(), "h", 1, nullptr, nullptr, nullptr, "/ca.pem", nullptr,
                               nullptr, 0, nullptr, buffer, 8, 0, 0, 1, 1, 1, 1, 0, 0, 0), -3);
  EXPECT_EQ(HttpExchangeCreate(ex.get(), "h", 1, nullptr, nullptr, nullptr, "/ca.pem", nullptr, "/a",
                               -1, nullptr, buffer, 8, 0, 0, 1, 1, 1, 1, 0, 0, 0), -3);
  EXPECT_EQ(HttpSetPath(ex.get(), nullptr, 0), -2);
  EXPECT_EQ(HttpSetPath(nullptr, "/a", 0), -1);
}

// A file target: a 206 to a range request appends, a 200 rewrites; an error page writes nothing.
TEST(HttpReader, FileTargetAppendsOnlyForPartialContent) {
  qtest::TempRoot root;
  root.write("dl/t", "abc");
  auto feedFile = [&](int rangeStart, const std::string& reply) {
    auto r = std::make_unique<HttpRequest>();
    HttpRequestSetUp(r.get(), "h", 443, "/t", rangeStart, "/dl/t", nullptr, 0, 0, 0);
    for (char c : reply) HttpReadBody(r.get(), &c, 1);
    EXPECT_EQ(r->fd, -1) << "the file stays open";
    return r->state;
  };
  EXPECT_EQ(feedFile(3, "HTTP/1.1 206 Partial\r\nContent-Length: 2\r\n\r\nde"), 4);
  EXPECT_EQ(root.read("dl/t"), "abcde");
  EXPECT_EQ(feedFile(5, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop"), 4);
  EXPECT_EQ(root.read("dl/t"), "abcde");
  EXPECT_EQ(feedFile(5, kOk + "Content-Length: 3\r\n\r\nxyz"), 4);
  EXPECT_EQ(root.read("dl/t"), "xyz");
  EXPECT_EQ(feedFile(0, kOk + "Content-Length: 0\r\n\r\n"), 4);
  EXPECT_EQ(root.read("dl/t"), "");
  EXPECT_EQ(feedFile(0, kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"), 4);
  EXPECT_EQ(root.read("dl/t"), "hello");
  auto r = std::make_unique<HttpRequest>();
  HttpRequestSetUp(r.get(), "h", 443, "/t", 0, "/missing/folder/t", nullptr, 0, 0, 0);
  std::string reply = kOk + "Content-Length: 1\r\n\r\nx";
  EXPECT_EQ(HttpReadBody(r.get(), reply.data(), int(reply.size())), 6);
}

}  // namespace
