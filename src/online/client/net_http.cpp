// The HTTP client: request text, the reply reader and the exchange that drives both.
#include "online/client/net_http.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/root.h"
#include "online/client/net_clock.h"

namespace {

enum { kTargetMode = 0644, kStatusOk = 200, kStatusPartial = 206, kStatusContinue = 100,
       kStatusClassSize = 100, kHexBase = 16, kDecBase = 10 };

void CopyText(char* dst, int size, const char* src) {
  if (!src) src = "";
  size_t n = strnlen(src, size_t(size - 1));
  memcpy(dst, src, n);
  dst[n] = 0;
}

int Fail(HttpRequest* r, int error) {
  r->error = error;
  r->state = HTTP_STATE_FAILED;
  HttpCloseTarget(r);
  return error;
}

bool Success(const HttpRequest* r) {
  return r->statusCode >= kStatusOk && r->statusCode < kStatusOk + kStatusClassSize;
}

// A non-negative number in the base that fits an int, blanks around it allowed; stop ends the
// digits early (a chunk extension). False for anything else.
bool ParseCount(const char* text, int base, char stop, int* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  long long value = 0;
  int digits = 0;
  for (; *p; p++) {
    int d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (base == kHexBase && *p >= 'a' && *p <= 'f') d = *p - 'a' + kDecBase;
    else if (base == kHexBase && *p >= 'A' && *p <= 'F') d = *p - 'A' + kDecBase;
    else break;
    value = value * base + d;
    if (value > INT_MAX) return false;
    digits++;
  }
  if (!digits) return false;
  if (stop && *p == stop) p = "";
  while (*p == ' ' || *p == '\t') p++;
  if (*p) return false;
  *out = int(value);
  return true;
}

// The target file for a reply that carries a body: appended to only for a 206 of a range request.
int OpenTarget(HttpRequest* r) {
  if (r->fd >= 0 || !r->targetPath[0]) return 0;
  char real[HTTP_PATH_MAX + 512];
  if (SysRootPath(r->targetPath, real, sizeof real) < 0) return Fail(r, HTTP_ERR_OPEN);
  bool append = r->rangeStart > 0 && r->statusCode == kStatusPartial;
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  r->fd = open(real, flags, kTargetMode);
  if (r->fd < 0) return Fail(r, HTTP_ERR_OPEN);
  return 0;
}

// Stores n body bytes (an error reply's are dropped).
int Store(HttpRequest* r, const char* data, int n) {
  if (!Success(r)) return 0;
  if (!r->targetPath[0]) {
    // What fits is kept before the failure, so that the stored bytes never depend on how the
    // reply was cut into pieces.
    int room = r->bufferSize - 1 - r->received;
    int take = n < room ? n : room > 0 ? room : 0;
    if (take > 0) memcpy(r->buffer + r->received, data, size_t(take));
    r->received += take;
    if (r->textMode && r->bufferSize > 0) r->buffer[r->received] = 0;
    return take < n ? Fail(r, HTTP_ERR_MEMORY_FULL) : 0;
  }
  if (OpenTarget(r)) return r->error;
  int done = 0;
  while (done < n) {
    ssize_t w = write(r->fd, data + done, size_t(n - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return Fail(r, HTTP_ERR_WRITE);
    done += int(w);
  }
  r->received += n;
  return 0;
}

int Finish(HttpRequest* r) {
  HttpCloseTarget(r);
  r->state = HTTP_STATE_DONE;
  return 0;
}

// The header's end: the caller appended one byte.
bool HeaderEnded(const HttpRequest* r) {
  const char* h = r->header;
  int n = r->headerLen;
  return (n >= 2 && h[n - 1] == '\n' && h[n - 2] == '\n') ||
         (n >= 4 && memcmp(h + n - 4, "\r\n\r\n", 4) == 0);
}

// After the header: a body of zero length (or none announced) ends the reply here, with the target
// made empty, since no body byte will come.
int BeginBody(HttpRequest* r) {
  int rc = HttpParseHeader(r);
  if (rc) return Fail(r, rc);
  if (r->statusCode == kStatusContinue) return 0;
  r->state = HTTP_STATE_BODY;
  if (!r->chunked && r->contentLength == 0) {
    if (Success(r) && r->targetPath[0] && OpenTarget(r)) return r->error;
    if (Success(r) && !r->targetPath[0] && r->textMode && r->bufferSize > 0) r->buffer[0] = 0;
    return Finish(r);
  }
  return 0;
}

// Consumes header bytes; the number taken.
int ReadHeader(HttpRequest* r, const char* data, int length, int* taken) {
  int i = 0;
  while (i < length && r->state <= HTTP_STATE_HEADER_AGAIN) {
    if (r->headerLen >= HTTP_TEXT_MAX - 1) return Fail(r, HTTP_ERR_LINE_LONG);
    if (data[i] == 0) return Fail(r, HTTP_ERR_NUL);
    r->header[r->headerLen++] = data[i++];
    r->header[r->headerLen] = 0;
    if (HeaderEnded(r)) {
      int rc = BeginBody(r);
      if (rc) {
        *taken = i;
        return rc;
      }
    }
  }
  *taken = i;
  return 0;
}

int ReadChunked(HttpRequest* r, const char* data, int length, int* taken) {
  int i = 0;
  while (i < length && r->state == HTTP_STATE_BODY) {
    if (r->chunkOpen) {
      int n = r->chunkSize - r->chunkDone;
      if (n > length - i) n = length - i;
      if (Store(r, data + i, n)) return r->error;
      i += n;
      r->chunkDone += n;
      if (r->chunkDone == r->chunkSize) {
        r->chunkOpen = r->chunkSize = r->chunkDone = r->chunkLineLen = 0;
        r->chunkLine[0] = 0;
      }
      continue;
    }
    char c = data[i++];
    // The line end after a chunk's data.
    if (r->chunkLineLen == 0 && (c == '\r' || c == '\n')) continue;
    if (r->chunkLineLen >= HTTP_TEXT_MAX - 1) return Fail(r, HTTP_ERR_LINE_LONG);
    if (c == 0) return Fail(r, HTTP_ERR_NUL);
    r->chunkLine[r->chunkLineLen++] = c;
    r->chunkLine[r->chunkLineLen] = 0;
    if (c != '\n') continue;
    r->chunkLine[r->chunkLineLen - 1] = 0;
    if (r->chunkLineLen >= 2 && r->chunkLine[r->chunkLineLen - 2] == '\r')
      r->chunkLine[r->chunkLineLen - 2] = 0;
    int size = 0;
    if (!ParseCount(r->chunkLine, kHexBase, ';', &size)) return Fail(r, HTTP_ERR_BAD_LENGTH);
    r->chunkLineLen = 0;
    if (size == 0) {
      HttpCloseTarget(r);
      r->state = HTTP_STATE_TRAILER;
      break;
    }
    r->chunkSize = size;
    r->chunkDone = 0;
    r->chunkOpen = 1;
  }
  *taken = i;
  return 0;
}

// The trailer ends at its empty line: a bare line end straight after the zero chunk, or a blank
// line after trailer fields.
int ReadTrailer(HttpRequest* r, const char* data, int length, int* taken) {
  int i = 0;
  while (i < length && r->state == HTTP_STATE_TRAILER) {
    if (r->trailerLen >= HTTP_TEXT_MAX - 1) return Fail(r, HTTP_ERR_TRAILER_LONG);
    r->trailer[r->trailerLen++] = data[i++];
    r->trailer[r->trailerLen] = 0;
    const char* t = r->trailer;
    int n = r->trailerLen;
    bool bare = (n == 1 && t[0] == '\n') || (n == 2 && t[0] == '\r' && t[1] == '\n');
    bool blank = (n >= 2 && t[n - 1] == '\n' && t[n - 2] == '\n') ||
                 (n >= 4 && memcmp(t + n - 4, "\r\n\r\n", 4) == 0);
    if (bare || blank) Finish(r);
  }
  *taken = i;
  return 0;
}

time_t ExchangeNow(const NetExchange* ex) { return ex->clock ? ex->clock(ex->clockArg) : time(nullptr); }

// The completion test of the secure exchange: the reader alone decides where a reply ends.
int NeverComplete(NetExchange*) { return 1; }

}  // namespace

void HttpCloseTarget(HttpRequest* r) {
  if (r && r->fd >= 0) {
    close(r->fd);
    r->fd = -1;
  }
}

int HttpBuildRequest(HttpRequest* r) {
  // The Host line ends in a bare line feed: the file servers take it so.
  int n = snprintf(r->requestText, sizeof r->requestText,
                   "GET %s HTTP/1.1\r\nHost: %s:%d\nRange: bytes=%d-\r\n%s\r\n", r->path, r->host,
                   r->port, r->rangeStart, r->closeAfter ? "Connection: close\r\n" : "");
  r->requestLen = n < 0 ? 0 : n >= int(sizeof r->requestText) ? int(sizeof r->requestText) - 1 : n;
  return r->requestLen;
}

void HttpReset(HttpRequest* r) {
  if (!r) return;
  HttpCloseTarget(r);
  r->state = HTTP_STATE_HEADER;
  r->headerLen = r->chunkLineLen = r->chunkSize = r->chunkDone = r->chunkOpen = 0;
  r->chunked = r->received = r->trailerLen = r->error = r->statusCode = 0;
  r->contentLength = r->hasLength = r->bodyRead = 0;
  r->header[0] = r->chunkLine[0] = r->trailer[0] = 0;
}

void HttpRequestSetUp(HttpRequest* r, const char* host, int port, const char* path, int rangeStart,
                      const char* targetPath, char* buffer, int bufferSize, int textMode,
                      int closeAfter) {
  memset(r, 0, sizeof *r);
  r->fd = -1;
  CopyText(r->host, sizeof r->host, host);
  r->port = port;
  CopyText(r->path, sizeof r->path, path);
  r->rangeStart = rangeStart;
  r->closeAfter = closeAfter;
  if (targetPath) {
    CopyText(r->targetPath, sizeof r->targetPath, targetPath);
  } else {
    r->buffer = buffer;
    r->bufferSize = buffer ? bufferSize : 0;
    r->textMode = textMode;
  }
  HttpReset(r);
  HttpBuildRequest(r);
}

int HttpParseHeader(HttpRequest* r) {
  r->chunked = r->contentLength = r->hasLength = r->serverCloses = 0;
  char* save = nullptr;
  char* line = strtok_r(r->header, "\n", &save);
  if (!line) return HTTP_ERR_STATUS_LINE;
  line[strcspn(line, "\r")] = 0;
  if (strncmp(line, "HTTP/1.1", 8) != 0) return HTTP_ERR_STATUS_LINE;
  char* p = line + 8;
  if (*p != ' ' && *p != '\t') return HTTP_ERR_STATUS_LINE;
  while (*p == ' ' || *p == '\t') p++;
  int code = 0, digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 3; p++, digits++) code = code * kDecBase + (*p - '0');
  if (digits != 3) return HTTP_ERR_STATUS_LINE;
  r->statusCode = code;
  if (code == kStatusContinue) {
    r->headerLen = 0;
    r->header[0] = 0;
    r->state = HTTP_STATE_HEADER_AGAIN;
    return 0;
  }
  while ((line = strtok_r(nullptr, "\n", &save)) != nullptr) {
    line[strcspn(line, "\r")] = 0;
    char* value = line + strcspn(line, " \t");
    if (*value) *value++ = 0;
    while (*value == ' ' || *value == '\t') value++;
    if (strcasecmp(line, "Content-Length:") == 0) {
      if (!ParseCount(value, kDecBase, 0, &r->contentLength)) return HTTP_ERR_BAD_LENGTH;
      r->hasLength = 1;
    } else if (strcasecmp(line, "Transfer-Encoding:") == 0 && strncasecmp(value, "chunked", 5) == 0) {
      r->chunked = 1;
    } else if (strcasecmp(line, "Connection:") == 0 && strcasecmp(value, "close") == 0) {
      r->serverCloses = 1;
    }
  }
  return 0;
}

int HttpReadBody(HttpRequest* r, const char* data, int length) {
  if (!r || (!data && length > 0)) return -1;
  if (length <= 0) return 0;
  int at = 0;
  while (at < length) {
    int taken = 0, rc = 0;
    switch (r->state) {
      case HTTP_STATE_HEADER:
      case HTTP_STATE_HEADER_AGAIN: rc = ReadHeader(r, data + at, length - at, &taken); break;
      case HTTP_STATE_BODY:
        if (r->chunked) {
          rc = ReadChunked(r, data + at, length - at, &taken);
        } else {
          int n = r->contentLength - r->bodyRead;
          taken = n < length - at ? n : length - at;
          rc = Store(r, data + at, taken);
          r->bodyRead += taken;
          if (!rc && r->bodyRead >= r->contentLength) Finish(r);
        }
        break;
      case HTTP_STATE_TRAILER: rc = ReadTrailer(r, data + at, length - at, &taken); break;
      case HTTP_STATE_FAILED:
        HttpCloseTarget(r);
        return r->error;
      default: return 0;  // done: what follows the reply is not ours
    }
    if (rc) return rc;
    at += taken;
  }
  return r->state == HTTP_STATE_FAILED ? r->error : 0;
}

// ---- exchange ---------------------------------------------------------------------------------

int HttpExchangeCreate(HttpExchange* ex, const char* host, int port, const ClientIdentity* identity,
                       const char* certFile, const char* keyFile, const char* caFile,
                       const char* cipherList, const char* path, int rangeStart,
                       const char* targetPath, char* buffer, int bufferSize, int textMode,
                       int closeAfter, int connectTimeout, int sendTimeout, int recvTimeout,
                       int cooldown, int renegBytes, int renegSeconds, int acceptDateErrors) {
  if (!ex) return HTTP_CREATE_NULL;
  memset(ex, 0, sizeof *ex);
  ex->request.fd = -1;
  if (!targetPath && !buffer) return HTTP_CREATE_NO_TARGET;
  if (!path || rangeStart < 0) return HTTP_CREATE_BAD_PATH;
  HttpRequestSetUp(&ex->request, host, port, path, rangeStart, targetPath, buffer, bufferSize,
                   textMode, closeAfter);
  return NetExchangeCreate(&ex->exchange, host, port, identity, certFile, keyFile, caFile,
                           cipherList, ex->request.requestText, ex->request.requestLen, ex->window,
                           HTTP_WINDOW, 0, NeverComplete, closeAfter, connectTimeout, sendTimeout,
                           recvTimeout, cooldown, renegBytes, renegSeconds, acceptDateErrors);
}

int HttpStep(HttpExchange* ex) {
  if (!ex) return -1;
  NetExchange* nx = &ex->exchange;
  HttpRequest* r = &ex->request;
  int rc = NetExchangeStep(nx);
  if (rc < 0) return rc;
  if (nx->state == NET_EX_RECEIVE && nx->received > 0) {
    int err = HttpReadBody(r, ex->window, nx->received);
    nx->received = 0;
    if (err || r->state == HTTP_STATE_FAILED) {
      NetExchangeShutdown(nx);
    } else if (r->state == HTTP_STATE_DONE) {
      // A server that closes after this reply leaves no connection to keep.
      nx->closeAfter = r->closeAfter || r->serverCloses;
      nx->recvUs += NetMonotonicUs() - nx->recvStart;
      nx->state = NET_EX_DONE;
      nx->stateTime = ExchangeNow(nx);
    }
  }
  if (nx->state == NET_EX_FINISHED) {
    HttpCloseTarget(r);
    ex->finished = 1;
    ex->exchangeError = nx->errorCode;
    ex->httpError = r->error;
    ex->status = r->statusCode;
  }
  return ex->finished;
}

void HttpExchangeReset(HttpExchange* ex) {
  if (!ex) return;
  ex->finished = ex->exchangeError = ex->httpError = ex->status = 0;
  NetExchangeReset(&ex->exchange);
  NetExchangeClearReply(&ex->exchange);
  HttpReset(&ex->request);
}

int HttpSetPath(HttpExchange* ex, const char* path, int rangeStart) {
  if (!ex) return -1;
  if (!path || rangeStart < 0) return -2;
  CopyText(ex->request.path, sizeof ex->request.path, path);
  ex->request.rangeStart = rangeStart;
  HttpBuildRequest(&ex->request);
  NetExchangeSetSendText(&ex->exchange, ex->request.requestText, ex->request.requestLen);
  return 0;
}

void HttpSetTarget(HttpExchange* ex, const char* targetPath, char* buffer, int size) {
  if (!ex) return;
  HttpRequest* r = &ex->request;
  HttpCloseTarget(r);
  if (targetPath) {
    CopyText(r->targetPath, sizeof r->targetPath, targetPath);
    r->buffer = nullptr;
    r->bufferSize = r->textMode = 0;
  } else {
    r->targetPath[0] = 0;
    r->buffer = buffer;
    r->bufferSize = buffer && size > 0 ? size : 0;
  }
}

void HttpClearTarget(HttpExchange* ex) {
  if (!ex) return;
  HttpRequest* r = &ex->request;
  r->received = 0;
  if (r->buffer && r->bufferSize > 0) memset(r->buffer, 0, size_t(r->bufferSize));
  HttpCloseTarget(r);
}

int HttpSetTimeouts(HttpExchange* ex, int connectTimeout, int sendTimeout, int recvTimeout,
                    int cooldown) {
  if (!ex) return -1;
  NetExchangeSetTimeouts(&ex->exchange, connectTimeout, sendTimeout, recvTimeout, cooldown);
  return 0;
}

int HttpClose(HttpExchange* ex) {
  if (!ex) return -1;
  HttpCloseTarget(&ex->request);
  return NetExchangeClose(&ex->exchange);
}

int HttpShutdown(HttpExchange* ex) {
  if (!ex) return -1;
  return NetExchangeShutdown(&ex->exchange);
}
