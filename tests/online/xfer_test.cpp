// The file transfer against nginx: manifests, resumed and checked files, retries, missing files
// and names from the server that must write nothing. The transfer's sleeps run on a test clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/crypt.h"
#include "online/client/net_client.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer.h"
#include "support/fileserver.h"
#include "support/testroot.h"

namespace {

// A typical test publishes a folder on the local file server, runs a transfer of it, and compares
// the installed files under a temporary root, the server's access log and the transfer's counters.
// Most call NetManifestTransfer directly through Run; two send a message through the input queue
// and take the answer from the reply queue, one by running a round itself and one through the
// transfer's thread. The fixture's clock is global and moves only by its sleeps, so retry waits
// take no real time. The last two tests call the gzip, file check and manifest line functions on
// their own.
const char kSeed[] = "transfer test seed material";

struct TestClock {
  std::atomic<int64_t> now{1000000};
  std::vector<int> sleeps;  // every sleep but the steps' 1 ms
};
TestClock gClock;
int64_t ClockNow(void*) { return gClock.now.load(); }
void ClockSleep(void*, int ms) {
  // Both kinds of sleep move the clock, so the transfer sees time pass whether or not the test
  // really waits.
  gClock.now += ms;
  // A step waits for the server for real, so that the exchange's time-outs stay generous.
  if (ms == NET_XFER_STEP_MS) usleep(1000);
  else gClock.sleeps.push_back(ms);
}

std::string Sha1Hex(const std::string& data) {
  uint8_t d[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  // Twenty digest bytes make 40 hex digits, and one more byte holds the closing zero.
  char hex[41];
  CryptBytesToHex(d, 20, hex, sizeof hex, 0);
  return hex;
}

bool WriteGz(const std::string& path, const std::string& data) {
  gzFile f = gzopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = gzwrite(f, data.data(), unsigned(data.size())) == int(data.size());
  // The file is closed first, so it is released even after a short write. Closing also writes out
  // what zlib still holds, so its result counts towards success.
  return gzclose(f) == Z_OK && ok;
}

// The search goes on one character after a match, so overlapping matches would count too. The
// callers end a path with a space, which keeps it from matching a longer name.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A manifest job as the pump hands it to the transfer.
NetRequest* DownloadMessage(uint32_t id, const char* folder) {
  // The message and its job are two pool blocks, zeroed because fields left unset must read as
  // zero. Once pushed they belong to the transfer, and the test frees the reply with
  // NetMsgFreeQuery.
  auto* m = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
  memset(m, 0, sizeof *m);
  m->id = id;
  m->kind = NET_KIND_DOWNLOAD;
  auto* job = static_cast<NetXferJob*>(NetPoolAlloc(NET_XFER_JOB_SIZE));
  memset(job, 0, NET_XFER_JOB_SIZE);
  job->kind = NET_XFER_MANIFEST;
  snprintf(job->folder, sizeof job->folder, "%s", folder);
  m->payload = job;
  return m;
}

class XferTest : public ::testing::Test {
 protected:
  // The certificate file and the folder for the statistics are put in place, and the test clock
  // installed, before the transfer is set up. The recorded sleeps are cleared because gClock is
  // shared by all the tests here.
  void SetUp() override {
    server_ = qtest::FileServer::Get();
    ASSERT_NE(server_, nullptr);
    root_.write("ordwynuser/ssl/files.pem", qtest::ReadFile(server_->caFile()));
    root_.make("ordwynuser/aud/x");
    gClock.sleeps.clear();
    NetXferClock c{ClockNow, ClockSleep, nullptr};
    NetXferSetClock(&c);
    ASSERT_EQ(NetXferSetUp("127.0.0.1", server_->port(), "/ordwynuser/ssl/files.pem",
                           "/ordwynuser/downloads", "/ordwynuser/aud", "Test", kSeed, sizeof kSeed,
                           nullptr),
              0);
  }
  // The transfer is discarded while the test clock is still installed; real time comes back after
  // that.
  void TearDown() override {
    NetXferDiscard();
    NetXferSetClock(nullptr);
  }
  // A server folder with its manifest (lines of name, size, digest of content) and files.
  struct File {
    std::string name, content;
    std::string listedDigest;  // empty: the content's
    // When false, the manifest lists the file but the server does not have it, so asking for it
    // gives a 404.
    bool served = true;
    std::string localFolder;   // empty: the job's folder
  };
  std::string Local(const std::string& folder) { return "/ordwynuser/downloads" + folder; }
  // A manifest line holds the name, the server folder, the local folder, the size, a 0 and the
  // digest. manifest.sha carries the digest of the unpacked text, not of manifest.gz. A failed
  // ASSERT in here ends Publish but not the test that called it.
  void Publish(const std::string& folder, const std::vector<File>& files,
               const std::string& extraLines = "") {
    std::string manifest;
    for (const File& f : files) {
      std::string local = f.localFolder.empty() ? Local(folder) : f.localFolder;
      manifest += f.name + "," + folder + "," + local + "," + std::to_string(f.content.size()) +
                  ",0," + (f.listedDigest.empty() ? Sha1Hex(f.content) : f.listedDigest) + "\n";
      if (f.served) ASSERT_TRUE(server_->Put(folder.substr(1) + "/" + f.name, f.content));
    }
    manifest += extraLines;
    ASSERT_TRUE(server_->Put(folder.substr(1) + "/manifest.sha", Sha1Hex(manifest) + "\n"));
    // gzopen creates no folders, so this comes after the Put of manifest.sha, which leaves the
    // folder in place.
    ASSERT_TRUE(WriteGz(server_->docRoot() + folder + "/manifest.gz", manifest));
  }
  // The transfer is called directly, without a queue, so the job can live on the stack and the
  // result comes straight back.
  int Run(const std::string& folder, int kind = NET_XFER_MANIFEST) {
    NetXferJob job{};
    job.kind = kind;
    snprintf(job.folder, sizeof job.folder, "%s", folder.c_str());
    return NetManifestTransfer(&job);
  }
  std::string Log() { return server_->AccessLog(); }
  uint32_t Stat(int word) {
    uint32_t s[NET_XSTAT_WORDS];
    NetXferGetStats(s);
    return s[word];
  }

  qtest::TempRoot root_;
  qtest::FileServer* server_ = nullptr;
};

TEST_F(XferTest, ManifestInstallsCheckedFilesAndIsNotFetchedAgainWhenUnchanged) {
  Publish("/m3", {{"a.bin", std::string(70000, 'a')}, {"b.txt", "bee\n"}, {"c.dat", "sea"}});
  ASSERT_EQ(Run("/m3"), NET_MANIFEST_DONE);
  EXPECT_EQ(root_.read("ordwynuser/downloads/m3/a.bin"), std::string(70000, 'a'));
  EXPECT_EQ(root_.read("ordwynuser/downloads/m3/b.txt"), "bee\n");
  EXPECT_EQ(root_.read("ordwynuser/downloads/m3/c.dat"), "sea");
  EXPECT_FALSE(root_.read("ordwynuser/downloads/m3/manifest").empty());
  // An empty read stands for a missing file in these tests: the packed manifest is gone once it
  // has been unpacked.
  EXPECT_EQ(root_.read("ordwynuser/downloads/m3/manifest.gz"), "");
  EXPECT_EQ(Count(Log(), "GET /m3/manifest.gz "), 1);

  // The second run fetches the short digest again and compares it; as it has not changed, neither
  // the manifest nor a file is asked for.
  ASSERT_EQ(Run("/m3"), NET_MANIFEST_DONE);
  std::string log = Log();
  EXPECT_EQ(Count(log, "GET /m3/manifest.sha "), 2);
  EXPECT_EQ(Count(log, "GET /m3/manifest.gz "), 1) << "an unchanged manifest is fetched again";
  EXPECT_EQ(Count(log, "GET /m3/a.bin "), 1) << "a current file is fetched again";
  EXPECT_EQ(Stat(NET_XSTAT_CHECK_FAILS), 0u);
}

TEST_F(XferTest, PartialTemporaryFileResumesFromItsLength) {
  std::string content(100000, 'r');
  // A repeating alphabet makes a wrong resume point visible: byte 40000 must be an m, since 40000
  // leaves 12 when divided by 26. Content of a single letter would hide a shift.
  for (size_t i = 0; i < content.size(); i++) content[i] = char('a' + i % 26);
  Publish("/resume", {{"big.bin", content}});
  // A temporary file is named after its target and the listed digest, so a part is continued only
  // for the same content.
  root_.write("ordwynuser/downloads/resume/big.bin." + Sha1Hex(content), content.substr(0, 40000));
  ASSERT_EQ(Run("/resume"), NET_MANIFEST_DONE);
  EXPECT_EQ(root_.read("ordwynuser/downloads/resume/big.bin"), content);
  // Status 206 means that the server sent just the missing part; a 200 would be a fetch from the
  // start.
  EXPECT_EQ(Count(Log(), "GET /resume/big.bin HTTP/1.1\" 206"), 1);
  EXPECT_EQ(Count(Log(), "GET /resume/big.bin HTTP/1.1\" 200"), 0);
}

// The job still ends as done, because a file that keeps failing its check is skipped and the next
// one is installed. The temporary file is gone at the end, so a later run does not resume from the
// wrong bytes.
TEST_F(XferTest, WrongDigestIsFetchedThreeTimesThenSkippedWithTheOldFileKept) {
  Publish("/bad", {{"x.bin", "served bytes", Sha1Hex("other bytes")}, {"ok.bin", "fine"}});
  root_.write("ordwynuser/downloads/bad/x.bin", "old copy");
  ASSERT_EQ(Run("/bad"), NET_MANIFEST_DONE);
  EXPECT_EQ(Count(Log(), "GET /bad/x.bin "), NET_XFER_FILE_TRIES);
  EXPECT_EQ(root_.read("ordwynuser/downloads/bad/x.bin"), "old copy");
  EXPECT_EQ(root_.read("ordwynuser/downloads/bad/ok.bin"), "fine");
  EXPECT_EQ(Stat(NET_XSTAT_CHECK_FAILS), uint32_t(NET_XFER_FILE_TRIES));
  EXPECT_EQ(root_.read("ordwynuser/downloads/bad/x.bin." + Sha1Hex("other bytes")), "");
}

// A 404 is final, unlike a wrong digest or a failed connection: there is no second request and no
// wait, and the rest of the manifest goes on.
TEST_F(XferTest, MissingFileIsAskedOnceAndEmptyFileInstalls) {
  File missing{"gone.bin", "never served"};
  missing.served = false;
  Publish("/nf", {missing, {"empty.bin", ""}});
  ASSERT_EQ(Run("/nf"), NET_MANIFEST_DONE);
  EXPECT_EQ(Count(Log(), "GET /nf/gone.bin "), 1);
  EXPECT_EQ(Stat(NET_XSTAT_NOT_FOUND), 1u);
  EXPECT_TRUE(gClock.sleeps.empty()) << "a 404 is waited on";
  struct stat st;
  std::string empty = root_.path() + "/ordwynuser/downloads/nf/empty.bin";
  // Checked with stat, because reading the file would give an empty text whether it is empty or
  // missing.
  ASSERT_EQ(stat(empty.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(XferTest, LinesNamingOtherPlacesWriteNothing) {
  std::string sha = Sha1Hex("x");
  // The lines in turn climb out by the name, name a folder outside the downloads, put a slash in
  // the name, climb out by the local folder, and use the ads folder from an ordinary job.
  std::string lines = "../x,/evil,/ordwynuser/downloads/evil,1,0," + sha + "\n" +
                      "x,/evil,/etc,1,0," + sha + "\n" +
                      "a/b,/evil,/ordwynuser/downloads/evil,1,0," + sha + "\n" +
                      "x,/evil,/ordwynuser/downloads/evil/../../x,1,0," + sha + "\n" +
                      "x,/evil,/ordwynuser/ads,1,0," + sha + "\n";  // not an ad job
  // The files really are on the server, so a line that slipped through would fetch and write
  // something the checks below can see.
  ASSERT_TRUE(server_->Put("evil/x", "x"));
  ASSERT_TRUE(server_->Put("evil/b", "x"));
  Publish("/evil", {}, lines);
  ASSERT_EQ(Run("/evil"), NET_MANIFEST_DONE);
  EXPECT_EQ(Stat(NET_XSTAT_LINES_REFUSED), 5u);
  EXPECT_EQ(Count(Log(), "GET /evil/x "), 0);
  EXPECT_EQ(Count(Log(), "GET /evil/../x "), 0);
  EXPECT_EQ(root_.read("etc/x"), "");
  EXPECT_EQ(root_.read("ordwynuser/ads/x"), "");
  EXPECT_EQ(root_.read("ordwynuser/x"), "");
}

// The same ads folder that is refused for /evil is accepted here, because the job's own folder
// lies under /ORDWYN/ad_files.
TEST_F(XferTest, AdJobInstallsIntoTheAdsFolder) {
  File image{"ad7.tga", "tga bytes"};
  image.localFolder = "/ordwynuser/ads";
  Publish("/ORDWYN/ad_files/7", {image});
  ASSERT_EQ(Run("/ORDWYN/ad_files/7"), NET_MANIFEST_DONE);
  EXPECT_EQ(root_.read("ordwynuser/ads/ad7.tga"), "tga bytes");
}

TEST_F(XferTest, LinkInTheWayIsNotFollowed) {
  Publish("/link", {{"f.bin", "data"}});
  root_.make("outside/x");
  std::string local = root_.path() + "/ordwynuser/downloads";
  // This makes sure that the downloads folder exists, since symlink does not create the folders
  // above it.
  root_.make("ordwynuser/downloads/x");
  ASSERT_EQ(symlink((root_.path() + "/outside").c_str(), (local + "/link").c_str()), 0);
  // The job's folder is itself the link, so the whole job is refused before anything, even the
  // manifest, is written.
  EXPECT_EQ(Run("/link"), NET_MANIFEST_BAD_JOB);
  EXPECT_EQ(root_.read("outside/manifest"), "");
  EXPECT_EQ(root_.read("outside/f.bin"), "");
}

// A missing manifest.sha is asked for once, as a missing file is. A folder without a leading
// slash, or with .. in it, is refused as a bad job instead of as a manifest that could not be
// obtained.
TEST_F(XferTest, ProbeAndMissingManifest) {
  ASSERT_TRUE(server_->Put("index.html", "<html>ok</html>\n"));
  EXPECT_EQ(Run("", NET_XFER_PROBE), 0);
  EXPECT_EQ(Run("/no/such/folder"), NET_MANIFEST_NOT_OBTAINED);
  EXPECT_EQ(Count(Log(), "GET /no/such/folder/manifest.sha "), 1);
  EXPECT_EQ(Run("relative"), NET_MANIFEST_BAD_JOB);
  EXPECT_EQ(Run("/a/../b"), NET_MANIFEST_BAD_JOB);
}

TEST_F(XferTest, UnreachableServerRetriesWithWaitsAndFails) {
  NetXferSetServer("127.0.0.1", 1);  // nothing listens there
  EXPECT_EQ(Run("/m3"), NET_MANIFEST_NOT_OBTAINED);
  EXPECT_EQ(Stat(NET_XSTAT_CONNECT_FAILS), uint32_t(NET_XFER_MANIFEST_TRIES));
  // The waits lie between the tries, so there is one fewer than tries. The round brackets matter:
  // they make a vector of that many equal values, where braces would make one of two numbers.
  EXPECT_EQ(gClock.sleeps, std::vector<int>(NET_XFER_MANIFEST_TRIES - 1, NET_XFER_RETRY_MS));
}

// A message through the input queue comes back done, with its status and the statistics saved.
TEST_F(XferTest, RoundAnswersThroughTheReplyQueue) {
  Publish("/q", {{"one", "1"}});
  ASSERT_EQ(QueuePush(NetXferInputQueue(), DownloadMessage(77, "/q")), QUEUE_OK);
  // A fixed time lets the test compare the recorded success time exactly.
  constexpr time_t kNow = 1767225600;
  NetSetTimeSource([] { return kNow; });
  EXPECT_EQ(NetXferRound(), 1);
  NetSetTimeSource(nullptr);
  EXPECT_EQ(NetXferLastSuccessTime(), uint32_t(kNow)) << "the connection pages' last file-server success";
  // The queue is empty after the first round, so a second one has nothing to handle.
  EXPECT_EQ(NetXferRound(), 0);
  void* item = nullptr;
  ASSERT_EQ(QueuePop(NetXferReplyQueue(), &item), QUEUE_OK);
  auto* reply = static_cast<NetRequest*>(item);
  EXPECT_EQ(reply->id, 77u);
  EXPECT_EQ(reply->state, NET_STATE_DONE);
  EXPECT_EQ(NetMsgDownloadStatus(reply), NET_XFER_STATUS_DONE);
  NetMsgFreeQuery(reply);
  EXPECT_EQ(root_.read("ordwynuser/downloads/q/one"), "1");
  uint32_t saved[NET_XSTAT_WORDS];
  // The statistics are read back through the CRC check, so a damaged or missing file fails here.
  ASSERT_EQ(FileReadCrc(saved, sizeof saved, "/ordwynuser/aud/filexfrstats.000.aud"), 0);
  EXPECT_EQ(saved[NET_XSTAT_JOBS], 1u);
  // The digest, the manifest and the one file make at least three successful fetches.
  EXPECT_GE(saved[NET_XSTAT_SUCCEEDED], 3u);
}

// The thread takes a job from its input queue and answers on its reply queue, on the real clock.
TEST(XferThread, JobThroughTheThreadComesBackDone) {
  qtest::FileServer* server = qtest::FileServer::Get();
  ASSERT_NE(server, nullptr);
  qtest::TempRoot root;
  root.write("ordwynuser/ssl/files.pem", qtest::ReadFile(server->caFile()));
  root.make("ordwynuser/aud/x");
  // The empty third field stands for the job's own folder, so the file ends up in
  // downloads/thread.
  std::string manifest = "t.bin,/thread,,2,0," + Sha1Hex("tt") + "\n";
  ASSERT_TRUE(server->Put("thread/t.bin", "tt"));
  // Here the digest has no newline after it, unlike in Publish; both forms are accepted.
  ASSERT_TRUE(server->Put("thread/manifest.sha", Sha1Hex(manifest)));
  ASSERT_TRUE(WriteGz(server->docRoot() + "/thread/manifest.gz", manifest));
  NetXferSetClock(nullptr);
  ASSERT_EQ(NetXferInit("127.0.0.1", server->port(), "/ordwynuser/ssl/files.pem",
                        "/ordwynuser/downloads", "/ordwynuser/aud", "Test", kSeed, sizeof kSeed,
                        nullptr),
            0);
  ASSERT_EQ(QueuePush(NetXferInputQueue(), DownloadMessage(5, "/thread")), QUEUE_OK);
  NetRequest* reply = nullptr;
  // The limit of 120 seconds only keeps a lost reply from hanging the test; the loop ends as soon
  // as one arrives.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!reply && std::chrono::steady_clock::now() < end) {
    void* item = nullptr;
    if (QueuePop(NetXferReplyQueue(), &item) == QUEUE_OK && item) reply = static_cast<NetRequest*>(item);
    else usleep(10000);
  }
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(NetMsgDownloadStatus(reply), NET_XFER_STATUS_DONE);
  NetMsgFreeQuery(reply);
  NetXferDiscard();
  EXPECT_EQ(root.read("ordwynuser/downloads/thread/t.bin"), "tt");
}

TEST(XferFiles, CheckAndGzipRoundTrip) {
  qtest::TempRoot root;
  root.write("f/plain", "some text to pack\n");
  ASSERT_EQ(NetGzipFile("/f/plain", "/f/plain.gz"), NET_GZ_OK);
  ASSERT_EQ(NetGunzipFile("/f/plain.gz", "/f/back"), NET_GZ_OK);
  EXPECT_EQ(root.read("f/back"), "some text to pack\n");
  EXPECT_EQ(NetGunzipFile("/f/none.gz", "/f/x"), NET_GZ_NO_SOURCE);
  EXPECT_EQ(NetGunzipFile("/f/plain.gz", "/nofolder/x"), NET_GZ_NO_TARGET);
  std::string gz = root.read("f/plain.gz");
  // Half of a packed file opens but ends too early, which is reported as a read fault and not as a
  // missing source.
  root.write("f/cut.gz", gz.substr(0, gz.size() / 2));
  EXPECT_EQ(NetGunzipFile("/f/cut.gz", "/f/cut"), NET_GZ_READ);
  uint8_t d[20];
  int len = sizeof d;
  // 18 is the length of the text with its newline, the same as the size checked below.
  CryptDigestBuffer(CRYPT_DIGEST_SHA1, "some text to pack\n", 18, d, &len);
  EXPECT_EQ(NetFileCheck("/f/back", 18, d), 0);
  // A size of 0 means that the length is not checked, and the digest alone decides. With a size
  // given, one byte of difference is enough for -2, the result that a missing file has too.
  EXPECT_EQ(NetFileCheck("/f/back", 0, d), 0);
  EXPECT_EQ(NetFileCheck("/f/back", 17, d), -2);
  EXPECT_EQ(NetFileCheck("/f/none", 0, d), -2);
  // Flipping one bit leaves the length right and the digest wrong, which has its own result, -3.
  d[0] ^= 1;
  EXPECT_EQ(NetFileCheck("/f/back", 18, d), -3);
  EXPECT_EQ(NetFileCheck(nullptr, 18, d), -1);
}

TEST(XferManifestLine, FieldsAndNames) {
  // The accepted cases show that a line ending is ignored and that an empty local folder means the
  // job's. /dl/Jx is refused though it starts with /dl/J, because the match must end at a folder's
  // edge. 99999999999 does not fit in 32 bits and fails as a field, as a negative size or a wrong
  // number of fields does.
  const std::string sha(40, 'a');
  struct Case {
    std::string line;
    int ad, result;
    const char* target;
  } cases[] = {
      {"f.bin,/S,/dl/J,12,0," + sha + "\r\n", 0, NET_LINE_OK, "/dl/J/f.bin"},
      {"f.bin,/S,,12,0," + sha, 0, NET_LINE_OK, "/dl/J/f.bin"},
      {"f.bin,/S,/dl/J/sub,12,0," + sha, 0, NET_LINE_OK, "/dl/J/sub/f.bin"},
      {"f.bin,/S,/ordwynuser/ads,1,0," + sha, 1, NET_LINE_OK, "/ordwynuser/ads/f.bin"},
      {"f.bin,/S,/ordwynuser/ads,1,0," + sha, 0, NET_LINE_LOCAL, ""},
      {"f.bin,/S,/dl/Jx,1,0," + sha, 0, NET_LINE_LOCAL, ""},
      {"f.bin,/S,/dl/J/../K,1,0," + sha, 0, NET_LINE_LOCAL, ""},
      {"f.bin,/S,dl/J,1,0," + sha, 0, NET_LINE_LOCAL, ""},
      {"f.bin,/S,/dl/J/,1,0," + sha, 0, NET_LINE_LOCAL, ""},
      {"..,/S,/dl/J,1,0," + sha, 0, NET_LINE_NAME, ""},
      {"a/b,/S,/dl/J,1,0," + sha, 0, NET_LINE_NAME, ""},
      {",/S,/dl/J,1,0," + sha, 0, NET_LINE_NAME, ""},
      {"f,/S x,/dl/J,1,0," + sha, 0, NET_LINE_SERVER, ""},
      {"f,S,/dl/J,1,0," + sha, 0, NET_LINE_SERVER, ""},
      {"f,/S,/dl/J,-1,0," + sha, 0, NET_LINE_FIELDS, ""},
      {"f,/S,/dl/J,99999999999,0," + sha, 0, NET_LINE_FIELDS, ""},
      {"f,/S,/dl/J,1,0", 0, NET_LINE_FIELDS, ""},
      {"f,/S,/dl/J,1,0," + sha + ",extra", 0, NET_LINE_FIELDS, ""},
      {"f,/S,/dl/J,1,0," + std::string(39, 'a'), 0, NET_LINE_DIGEST, ""},
      {"f,/S,/dl/J,1,0," + std::string(40, 'g'), 0, NET_LINE_DIGEST, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    NetManifestLine line;
    // Left unset on purpose of the check below: a refused line must itself make the target empty.
    char target[1024];
    EXPECT_EQ(NetManifestParseLine(c.line.c_str(), "/dl/J", c.ad, &line, target, sizeof target),
              c.result);
    EXPECT_STREQ(target, c.target);
  }
}

}  // namespace
