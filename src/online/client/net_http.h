// The HTTP/1.1 client of the file transfer: one GET with a byte range over the secure exchange,
// its reply read as it arrives (status line and header, then a body of known length or in chunked
// coding) into a file or a memory buffer. Nothing blocks and nothing is allocated while a reply
// is read; the owner steps the exchange until it is finished and then reads its result.
//
// Only a 2xx reply's body reaches the target: an error page is read to its end (so a kept
// connection stays in step) and dropped, so a partial file is never appended with one. A file
// target is appended to only when the server answered a range request with 206; any other
// success rewrites it from its start.
#pragma once
#include <cstdint>

#include "online/client/net_channel.h"

enum {
  HTTP_WINDOW = 256000,
  HTTP_TEXT_MAX = 2048,   // header, chunk-size line and trailer buffers
  HTTP_PATH_MAX = 1024,
  HTTP_REQUEST_MAX = NET_HOST_MAX + 2 * HTTP_PATH_MAX,
};

enum HttpReaderState {
  HTTP_STATE_HEADER = 0,
  HTTP_STATE_HEADER_AGAIN = 1,  // after a 100 status
  HTTP_STATE_BODY = 2,
  HTTP_STATE_TRAILER = 3,
  HTTP_STATE_DONE = 4,
  HTTP_STATE_FAILED = 5,
};

enum HttpReaderError {
  HTTP_ERR_NONE = 0,
  HTTP_ERR_STATUS_LINE = 1,   // not "HTTP/1.1" and a status code
  HTTP_ERR_LINE_LONG = 3,     // header or chunk-size line past HTTP_TEXT_MAX - 1
  HTTP_ERR_TRAILER_LONG = 4,
  HTTP_ERR_MEMORY_FULL = 5,
  HTTP_ERR_OPEN = 6,
  HTTP_ERR_WRITE = 7,
  HTTP_ERR_BAD_LENGTH = 8,    // a length or chunk size negative, not a number or past int
  HTTP_ERR_NUL = 9,           // a NUL byte in the header or a chunk-size line
};

enum HttpCreateResult {
  HTTP_CREATE_OK = 0,
  HTTP_CREATE_NULL = -1,
  HTTP_CREATE_NO_TARGET = -2,
  HTTP_CREATE_BAD_PATH = -3,  // null path or a negative range offset (also HttpSetPath's -2)
};

struct HttpRequest {
  int state;                       // HttpReaderState
  char host[NET_HOST_MAX + 1];
  int port;
  char path[HTTP_PATH_MAX];
  int rangeStart;
  char requestText[HTTP_REQUEST_MAX];
  int requestLen;
  char header[HTTP_TEXT_MAX];
  int headerLen;
  char targetPath[HTTP_PATH_MAX];  // empty: the memory buffer is the target
  int fd;                          // the open target file, -1 none
  char* buffer;
  int bufferSize;
  int received;                    // body bytes stored (also for a file target)
  int chunked;
  char chunkLine[HTTP_TEXT_MAX];
  int chunkLineLen;
  int chunkSize, chunkDone, chunkOpen;
  int contentLength;
  int hasLength;
  int bodyRead;                    // body bytes taken, stored or dropped (known length)
  char trailer[HTTP_TEXT_MAX];
  int trailerLen;
  int closeAfter;
  int serverCloses;                // the reply said "Connection: close"
  int textMode;
  int error;                       // HttpReaderError
  int statusCode;
};

struct HttpExchange {
  NetExchange exchange;
  char window[HTTP_WINDOW];
  HttpRequest request;
  int finished;
  int exchangeError;
  int httpError;
  int status;
};

// Clears the record (a zeroed one, or one closed by HttpClose) and opens its exchange.
int HttpExchangeCreate(HttpExchange* ex, const char* host, int port, const ClientIdentity* identity,
                       const char* certFile, const char* keyFile, const char* caFile,
                       const char* cipherList, const char* path, int rangeStart,
                       const char* targetPath, char* buffer, int bufferSize, int textMode,
                       int closeAfter, int connectTimeout, int sendTimeout, int recvTimeout,
                       int cooldown, int renegBytes, int renegSeconds, int acceptDateErrors);
// The request text into request->requestText (its length returned).
int HttpBuildRequest(HttpRequest* request);
// One step: finished (0 or 1), -1 for a null record.
int HttpStep(HttpExchange* ex);
void HttpExchangeReset(HttpExchange* ex);
void HttpReset(HttpRequest* request);
int HttpSetPath(HttpExchange* ex, const char* path, int rangeStart);
void HttpSetTarget(HttpExchange* ex, const char* targetPath, char* buffer, int size);
void HttpClearTarget(HttpExchange* ex);
int HttpSetTimeouts(HttpExchange* ex, int connectTimeout, int sendTimeout, int recvTimeout,
                    int cooldown);
int HttpClose(HttpExchange* ex);
int HttpShutdown(HttpExchange* ex);

// Request set-up without an exchange (the reader's tests and fuzzing).
void HttpRequestSetUp(HttpRequest* request, const char* host, int port, const char* path,
                      int rangeStart, const char* targetPath, char* buffer, int bufferSize,
                      int textMode, int closeAfter);
// Feeds reply bytes to the reader: 0, or the reader error just set (the error again in state 5);
// -1 for null arguments. A full memory target keeps what fits before it fails.
int HttpReadBody(HttpRequest* request, const char* data, int length);
// Parses the gathered header: 0, HTTP_ERR_STATUS_LINE or HTTP_ERR_BAD_LENGTH.
int HttpParseHeader(HttpRequest* request);
// Closes the target file when open.
void HttpCloseTarget(HttpRequest* request);
