// netcall --download: one folder through the file transfer's thread, then what landed listed.
#include "download.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/base/file.h"
#include "core/crypt.h"
#include "core/fs.h"
#include "online/client/net_client.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer.h"

namespace {

constexpr int kDeadlineSeconds = 600;
constexpr int kPollMs = 20;
// Passed with sizeof, so the closing zero is part of the seed: 24 bytes.
const char kSeed[] = "netcall client identity";

struct Listing {
  int files;
};

// Called by DirWalk for what it finds; user is the Listing passed to that walk. A file that cannot
// be opened or digested is still printed and counted, with size -1 or digest "-".
int ListOne(const char* path, void* user) {
  auto* l = static_cast<Listing*>(user);
  const char* shown = path;
  uint8_t digest[NET_XFER_SHA1];
  int len = sizeof digest;
  // Two digits for each digest byte and a closing zero; the "-" stays when the digest fails.
  char hex[2 * NET_XFER_SHA1 + 1] = "-";
  FsFile f{};
  long size = -1;
  if (FsOpen(&f, path, FS_READ) == 0) {
    size = long(FsSize(&f));
    FsClose(&f);
  }
  if (CryptDigestFile(CRYPT_DIGEST_SHA1, shown, digest, &len) == 0)
    CryptBytesToHex(digest, NET_XFER_SHA1, hex, sizeof hex, 0);
  printf("  %10ld  %s  %s\n", size, hex, shown);
  l->files++;
  return 0;
}

}  // namespace

// Starts the transfer, queues one manifest job, polls for its reply, then prints the statistics
// and the listing even after a failure or a timeout. Only a reply with the done status gives 0.
int NetcallDownload(const char* host, int port, const char* caPath, const char* folder,
                    const char* root) {
  int rc = NetXferInit(host, port, caPath, "/downloads", "/aud", "netcall", kSeed, sizeof kSeed,
                       nullptr);
  if (rc != NET_XFER_OK) {
    fprintf(stderr, "netcall: the file transfer did not start (%d)\n", rc);
    return 1;
  }
  auto* m = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
  auto* job = static_cast<NetXferJob*>(NetPoolAlloc(NET_XFER_JOB_SIZE));
  if (!m || !job) return 1;
  // Both blocks are cleared first, so the fields not set below are zero when the request is
  // queued.
  memset(m, 0, sizeof *m);
  memset(job, 0, NET_XFER_JOB_SIZE);
  job->kind = NET_XFER_MANIFEST;
  // A folder name longer than the field is cut, but stays terminated.
  snprintf(job->folder, sizeof job->folder, "%s", folder);
  m->id = 1;
  m->kind = NET_KIND_DOWNLOAD;
  m->payload = job;
  QueuePush(NetXferInputQueue(), m);
  NetRequest* done = nullptr;
  // The steady clock keeps changes of the system time from moving the deadline. At 20 ms a sleep,
  // 600 s allow at most about 30000 polls.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineSeconds);
  while (!done && std::chrono::steady_clock::now() < end) {
    void* item = nullptr;
    if (QueuePop(NetXferReplyQueue(), &item) == QUEUE_OK && item) done = static_cast<NetRequest*>(item);
    else std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  // The -1 only fills in for a missing reply; the text below tells "no answer" from "failed" by
  // done itself.
  int status = done ? NetMsgDownloadStatus(done) : -1;
  uint32_t stats[NET_XSTAT_WORDS];
  NetXferGetStats(stats);
  printf("download %s: %s\n", folder,
         !done ? "no answer" : status == NET_XFER_STATUS_DONE ? "done" : "failed");
  printf("requests %u, succeeded %u, not found %u, failed checks %u, lines refused %u, bytes %u\n",
         stats[NET_XSTAT_REQUESTS], stats[NET_XSTAT_SUCCEEDED], stats[NET_XSTAT_NOT_FOUND],
         stats[NET_XSTAT_CHECK_FAILS], stats[NET_XSTAT_LINES_REFUSED],
         stats[NET_XSTAT_BYTES_RECEIVED]);
  printf("landed:\n");
  Listing l{0};
  // Where a job's files may land: its folder below the downloads, and the ads folder.
  for (const char* folder : {"/downloads", NET_XFER_AD_LOCAL_FOLDER}) DirWalk(folder, 1, 0, ListOne, &l);
  printf("%d files under %s\n", l.files, root);
  // Freed after its status was read. Without a reply the request is left alone, as the transfer
  // thread may still be using it.
  if (done) NetMsgFreeQuery(done);
  return status == NET_XFER_STATUS_DONE ? 0 : 1;
}
