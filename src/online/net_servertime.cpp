// The connection record and the server round trip measured into it.
#include <climits>

#include "core/base/thread.h"
#include "online/client/net_clock.h"
#include "online/client/net_queue.h"
#include "online/net_conninfo.h"
#include "online/net_requests.h"

namespace {

enum {
  kTimeoutSeconds = 10,
  kPauseMs = 1,
  // The pump's time-outs run on the client's clock, which may stand still (a test's): the wait
  // is also bounded on the machine's own.
  kWaitLimitUs = (kTimeoutSeconds + 5) * 1000000,
};

NetConnInfo gConn;

}  // namespace

NetConnInfo* NetConnInfoRecord() { return &gConn; }

int NetMeasureServerTime() {
  int64_t start = NetMonotonicUs();
  uint32_t handle = 0;
  bool ok = NetReqGetTimestamp(&handle, kTimeoutSeconds, nullptr) == 0 && handle != 0;
  while (ok) {
    NetMsgLoop();
    int state = NetMsgStateByHandle(handle);
    if (state == NET_STATE_DONE || state == NET_STATE_CANCELLED) break;
    if (NetMonotonicUs() - start > kWaitLimitUs) {
      ok = false;
      break;
    }
    SleepMs(kPauseMs);
  }
  int64_t took = NetMonotonicUs() - start;
  if (ok) ok = NetMsgStateByHandle(handle) == NET_STATE_DONE && NetMsgErrorByHandle(handle) == NET_CLASS_ROWS;
  if (handle) NetMsgReleaseByHandle(handle);
  gConn.serverTimeMeasured = 1;
  gConn.serverRoundTripUs = ok ? (int32_t)(took < INT32_MAX ? took : INT32_MAX) : -1;
  return 0;
}
