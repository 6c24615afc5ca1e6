// The exchange: one request and its reply over the secure channel, stepped by its owner.
#include <cstring>
#include <ctime>

#include "online/client/net_channel.h"
#include "online/client/net_client.h"
#include "online/client/net_clock.h"

namespace {
time_t Now(const NetExchange* ex) { return ex->clock ? ex->clock(ex->clockArg) : time(nullptr); }

void Enter(NetExchange* ex, int state, time_t now) {
  ex->state = state;
  ex->stateTime = now;
}

void Fail(NetExchange* ex, int error, time_t now) {
  ex->errorCode = error;
  Enter(ex, NET_EX_ERROR, now);
}

bool CopyHost(NetExchange* ex, const char* host) {
  const char* h = host ? host : "";
  if (strlen(h) > NET_HOST_MAX) return false;
  memcpy(ex->host, h, strlen(h) + 1);
  return true;
}

void StepHandshake(NetExchange* ex, time_t now) {
  int rc = NetChannelHandshake(&ex->channel);
  if (rc == NET_HANDSHAKE_DONE) {
    Enter(ex, NET_EX_SEND, now);
    ex->connected = 1;
    ex->connectUs = NetMonotonicUs() - ex->connectStart;
  } else if (rc != NET_HANDSHAKE_WOULD_BLOCK) {
    Fail(ex, NET_EXERR_CONNECT, now);
  } else if (ex->stateTime + ex->connectTimeout < now) {
    Fail(ex, NET_EXERR_CONNECT_TIMEOUT, now);
  }
}

void StepSend(NetExchange* ex, time_t now) {
  if (!ex->sendStart) ex->sendStart = NetMonotonicUs();
  int rc = NET_IO_OK, length = ex->sendLen - ex->sent;
  if (length > 0) rc = NetChannelWrite(&ex->channel, ex->sendText + ex->sent, &length);
  else length = 0;
  if (rc == NET_IO_OK) ex->sent += length;
  if (ex->sent >= ex->sendLen) {
    Enter(ex, NET_EX_RECEIVE, now);
    ex->lastRecvTime = now;
    ex->sendUs += NetMonotonicUs() - ex->sendStart;
    ex->recvStart = NetMonotonicUs();
  } else if (rc != NET_IO_OK && rc != NET_IO_WOULD_BLOCK) {
    Fail(ex, NET_EXERR_SEND, now);
  } else if ((rc == NET_IO_WOULD_BLOCK || length == 0) && ex->stateTime + ex->sendTimeout < now) {
    Fail(ex, NET_EXERR_SEND_TIMEOUT, now);
  }
}

void ReplyDone(NetExchange* ex, time_t now) {
  ex->recvUs += NetMonotonicUs() - ex->recvStart;
  Enter(ex, NET_EX_DONE, now);
}

// A full reply buffer doubled (up to the limit): false where it may not or cannot grow.
bool GrowReply(NetExchange* ex) {
  if (!ex->replyBuf || ex->replyLimit <= ex->replySize) return false;
  int size = ex->replySize < ex->replyLimit / 2 ? ex->replySize * 2 : ex->replyLimit;
  auto* bigger = static_cast<char*>(NetPoolAlloc(static_cast<size_t>(size)));
  if (!bigger) return false;
  memcpy(bigger, ex->replyBuf, static_cast<size_t>(ex->replySize));
  memset(bigger + ex->replySize, 0, static_cast<size_t>(size - ex->replySize));
  NetPoolFree(ex->replyBuf);
  ex->replyBuf = bigger;
  ex->replySize = size;
  return true;
}

void StepReceive(NetExchange* ex, time_t now) {
  if (!ex->recvStart) ex->recvStart = NetMonotonicUs();
  int room = ex->replySize - ex->received - (ex->textMode ? 1 : 0);
  if (room <= 0 && GrowReply(ex)) room = ex->replySize - ex->received - (ex->textMode ? 1 : 0);
  // A full buffer is an error even when the reply happens to end there: nothing tells the two apart.
  if (!ex->replyBuf || room <= 0) {
    Fail(ex, NET_EXERR_BUFFER_FULL, now);
    return;
  }
  int length = room;
  int rc = NetChannelRead(&ex->channel, ex->replyBuf + ex->received, &length);
  if (rc == NET_IO_OK) {
    ex->received += length;
    if (ex->textMode) ex->replyBuf[ex->received] = 0;
    ex->lastRecvTime = now;
    if (ex->isComplete && ex->isComplete(ex) == 0) ReplyDone(ex, now);
  } else if (rc == NET_IO_WOULD_BLOCK) {
    if (ex->lastRecvTime + ex->recvTimeout < now) Fail(ex, NET_EXERR_RECEIVE_TIMEOUT, now);
  } else if (rc == NET_IO_CLOSED && !ex->isComplete) {
    ReplyDone(ex, now);
  } else {
    Fail(ex, NET_EXERR_RECEIVE, now);
  }
}
}  // namespace

int NetExchangeCreate(NetExchange* exchange, const char* host, int port, const ClientIdentity* identity,
                      const char* certFile, const char* keyFile, const char* caFile,
                      const char* cipherList, const char* sendText, int sendLen, char* replyBuf,
                      int replySize, int textMode, NetReplyCompleteFn isComplete, int closeAfter,
                      int connectTimeout, int sendTimeout, int recvTimeout, int cooldown,
                      int renegBytes, int renegSeconds, int acceptDateErrors) {
  if (!exchange) return NET_EXCREATE_NULL;
  memset(exchange, 0, sizeof *exchange);
  if (!CopyHost(exchange, host)) return NET_EXCREATE_HOST;
  exchange->port = port;
  exchange->state = NET_EX_CONNECT;
  exchange->sendText = sendText;
  exchange->sendLen = sendLen;
  NetExchangeSetReplyBuffer(exchange, replyBuf, replySize);
  NetExchangeClearReply(exchange);
  exchange->textMode = textMode;
  exchange->isComplete = isComplete;
  // Without a completion test only the server's close ends a reply, so the connection cannot stay.
  exchange->closeAfter = isComplete ? closeAfter : 1;
  NetExchangeSetTimeouts(exchange, connectTimeout, sendTimeout, recvTimeout, cooldown);
  int rc = NetChannelOpen(&exchange->channel, identity, certFile, keyFile, caFile, cipherList, renegBytes,
                          renegSeconds, acceptDateErrors);
  if (rc == NET_OPEN_OK) return NET_EXCREATE_OK;
  return rc == NET_OPEN_CA_FAILED || rc == NET_OPEN_NO_CA ? NET_EXCREATE_CA : NET_EXCREATE_CHANNEL;
}

void NetExchangeReset(NetExchange* exchange) {
  if (!exchange) return;
  NetExchange* ex = exchange;
  ex->errorCode = NET_EXERR_NONE;
  ex->startTime = ex->stateTime = 0;
  ex->sent = ex->received = 0;
  ex->sendStart = ex->sendUs = ex->recvStart = ex->recvUs = 0;
  if (ex->connected) {
    ex->state = NET_EX_SEND;
    return;
  }
  ex->state = NET_EX_CONNECT;
  ex->connectStart = ex->connectUs = ex->shutdownStart = ex->shutdownUs = ex->exchangeUs = 0;
}

void NetExchangeSetReplyBuffer(NetExchange* exchange, char* buffer, int size) {
  if (!exchange) return;
  exchange->replyBuf = buffer;
  exchange->replySize = buffer && size > 0 ? size : 0;
}

void NetExchangeSetReplyGrowth(NetExchange* exchange, int limit) {
  if (exchange) exchange->replyLimit = limit;
}

void NetExchangeClearReply(NetExchange* exchange) {
  if (!exchange) return;
  if (exchange->replyBuf) memset(exchange->replyBuf, 0, size_t(exchange->replySize));
  exchange->received = 0;
}

void NetExchangeSetSendText(NetExchange* exchange, const char* text, int length) {
  if (!exchange) return;
  exchange->sendText = text;
  exchange->sendLen = text && length > 0 ? length : 0;
  exchange->sent = 0;
}

void NetExchangeSetTimeouts(NetExchange* exchange, int connectTimeout, int sendTimeout, int recvTimeout,
                            int cooldown) {
  if (!exchange) return;
  exchange->connectTimeout = connectTimeout;
  exchange->sendTimeout = sendTimeout;
  exchange->recvTimeout = recvTimeout;
  exchange->cooldown = cooldown;
}

int NetExchangeSetServer(NetExchange* exchange, const char* host, int port) {
  if (!exchange) return NET_EXCREATE_NULL;
  bool moved = strcmp(exchange->host, host ? host : "") != 0 || exchange->port != port;
  if (!CopyHost(exchange, host)) return NET_EXCREATE_HOST;
  exchange->port = port;
  // A kept connection leads to the old server: the next request must connect to the new one.
  if (moved && exchange->connected) {
    NetChannelDisconnect(&exchange->channel);
    exchange->connected = 0;
  }
  return 0;
}

void NetExchangeSetClock(NetExchange* exchange, NetSecondsFn clock, void* arg) {
  if (!exchange) return;
  exchange->clock = clock;
  exchange->clockArg = arg;
}

int NetExchangeStep(NetExchange* exchange) {
  if (!exchange) return -1;
  NetExchange* ex = exchange;
  time_t now = Now(ex);
  if (!ex->startTime) ex->startTime = ex->stateTime = now;
  switch (ex->state) {
    case NET_EX_CONNECT:
      ex->connectStart = NetMonotonicUs();
      ex->connected = 0;
      if (NetChannelConnect(&ex->channel, ex->host, ex->port) != NET_CONNECT_OK) Fail(ex, NET_EXERR_CONNECT, now);
      else Enter(ex, NET_EX_HANDSHAKE, now);
      break;
    case NET_EX_HANDSHAKE: StepHandshake(ex, now); break;
    case NET_EX_SEND: StepSend(ex, now); break;
    case NET_EX_RECEIVE: StepReceive(ex, now); break;
    case NET_EX_DONE: Enter(ex, ex->closeAfter ? NET_EX_SHUTDOWN : NET_EX_FINISHED, now); break;
    case NET_EX_SHUTDOWN:
      ex->shutdownStart = NetMonotonicUs();
      NetChannelDisconnect(&ex->channel);
      ex->shutdownUs = NetMonotonicUs() - ex->shutdownStart;
      ex->exchangeUs = ex->connectStart ? NetMonotonicUs() - ex->connectStart : 0;
      ex->connected = 0;
      Enter(ex, NET_EX_FINISHED, now);
      break;
    case NET_EX_CLOSE:
      NetChannelFree(&ex->channel);
      ex->connected = 0;
      Enter(ex, NET_EX_FINISHED, now);
      break;
    case NET_EX_COOLDOWN:
      if (ex->stateTime + ex->cooldown < now) Enter(ex, NET_EX_IDLE, now);
      break;
    default: break;
  }
  // A failed exchange shuts its connection down at the next step and ends there with its code.
  if (ex->state == NET_EX_ERROR) Enter(ex, NET_EX_SHUTDOWN, now);
  return 0;
}

int NetExchangeShutdown(NetExchange* exchange) {
  if (!exchange) return -1;
  exchange->state = NET_EX_SHUTDOWN;
  return NetExchangeStep(exchange);
}

int NetExchangeClose(NetExchange* exchange) {
  if (!exchange) return -1;
  exchange->state = NET_EX_CLOSE;
  return NetExchangeStep(exchange);
}
