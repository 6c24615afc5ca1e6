// Modem replies on arbitrary bytes: the driver reads them from a pseudo-terminal in the reads the
// input marks out (a length byte, then that many bytes), hands out what completes, and the pages'
// cuts and the echo drop run over every listed reply.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/dlist.h"
#include "fuzz_support.h"
#include "online/links/modem.h"
#include "online/online.h"

namespace {

int g_master = -1, g_slave = -1;
constexpr int kArriveMs = 100;
constexpr int kMaxPolls = 64;
const char kFlush[] = "\r\nOK\r\n";
const struct {
  const char* pattern;
  char end;
} kCuts[] = {{"l", '\n'}, {"lw", '\n'}, {"lw,", ','}, {"lw\"", ','}, {"lw\"\"\"", ','}, {"lw", ','}};

FUZZ_BOOKKEEPING bool MakeLine(const std::string& root) {
  g_master = posix_openpt(O_RDWR | O_NOCTTY);
  if (g_master < 0 || grantpt(g_master) != 0 || unlockpt(g_master) != 0) return false;
  const char* name = ptsname(g_master);
  if (!name) return false;
  g_slave = open(name, O_RDWR | O_NOCTTY);
  std::string dev = root + "/dev";
  mkdir(dev.c_str(), 0755);
  return g_slave >= 0 && symlink(name, (dev + "/sierra2").c_str()) == 0;
}

// The driver's result callback: no reply is ever longer than its cut.
void Checked(int kind, const char* text, int length) {
  if (length < 0 || length > MODEM_REPLY_MAX || text[length] != 0) abort();
  ModemResultCallback(kind, text, length);
}

// Writes one read's bytes and polls until the driver has taken them.
void Deliver(const uint8_t* bytes, size_t n) {
  if (n == 0) return;
  if (write(g_master, bytes, n) != ssize_t(n)) return;
  struct pollfd pfd = {g_slave, POLLIN, 0};
  poll(&pfd, 1, kArriveMs);
  for (int i = 0; i < kMaxPolls; i++) {
    int queued = 0;
    if (ioctl(g_slave, FIONREAD, &queued) != 0 || queued == 0) break;
    ModemLoop();
  }
}

void CutEveryReply() {
  for (DListNode* n = ModemReplyList()->first; n; n = n->next) {
    const ModemReply* r = static_cast<const ModemReply*>(n->data);
    for (const auto& c : kCuts) {
      std::string copy = r->text;
      ModemReply t{copy.data(), r->outcome};
      ModemReplyCut(&t, c.pattern, c.end);
    }
    std::string copy = r->text;
    ModemReply t{copy.data(), MODEM_OUTCOME_OK};
    ModemReplyDropEcho(&t, "at+csq\r");
  }
  ModemReplyListClear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = fuzzsup::PrivateRoot("modem_replies");
  fuzzsup::QuietLog();
  if (root.empty() || !MakeLine(root)) abort();
  NetModemStart();
  ModemRequest handler = {MODEMOP_SETHANDLER, reinterpret_cast<const void*>(Checked), 0};
  if (ModemOp(&handler) != 0) abort();
  ModemRequest open = {MODEMOP_ISOPEN, nullptr, 0};
  if (ModemOp(&open) != 0) abort();
  // The replies' copies on standard output would fill the log.
  if (!freopen("/dev/null", "w", stdout)) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  size_t at = 0;
  while (at < size) {
    size_t n = data[at++];
    if (n > size - at) n = size - at;
    Deliver(data + at, n);
    at += n;
  }
  Deliver(reinterpret_cast<const uint8_t*>(kFlush), sizeof kFlush - 1);
  CutEveryReply();
  return 0;
}
