// The file transfer: folders of files brought from the maker's file server by their manifests.
//
// A download message's job names a server folder F. The transfer thread fetches F/manifest.sha,
// refreshes the local manifest (F/manifest.gz, unpacked) when its SHA-1 changed, then fetches
// every listed file that is missing or differs into "<name>.<digest>" beside its target, resuming
// a partial one with a byte range, checks its size and SHA-1, syncs it and renames it over the
// target in one step. Names from the server are checked before anything is written: a line that
// would write outside its job's folders is skipped and counted.
//
// Transfer statistics, "<statistics folder>/filexfrstats.000.aud": 21 uint32 words as one
// CRC-checked block, in the order of NetXferStatWord.
#pragma once
#include <cstdint>

struct NetRequest;

enum {
  NET_XFER_FOLDER_MAX = 256,     // a job's server folder, and each text field of a manifest line
  NET_XFER_DIGEST_TEXT = 192,
  NET_XFER_LINE_MAX = 1024,
  NET_XFER_SHA1 = 20,
  NET_XFER_SHA_TEXT_BUFFER = 192,
  NET_XFER_PROBE_BUFFER = 64,
  NET_XFER_MANIFEST_TRIES = 5,
  NET_XFER_FILE_TRIES = 3,
  NET_XFER_RETRY_MS = 2000,
  NET_XFER_IDLE_MS = 1000,
  NET_XFER_WAIT_MS = 2000,       // availability waits
  NET_XFER_AFTER_JOB_MS = 10,
  NET_XFER_STEP_MS = 1,
  NET_XFER_CONNECT_TIMEOUT = 10,
  NET_XFER_SEND_TIMEOUT = 60,
  NET_XFER_RECV_TIMEOUT = 60,
  NET_XFER_COOLDOWN = 60,
  NET_XFER_RENEG_BYTES = 0x500000,
  NET_XFER_RENEG_SECONDS = 14400,
  NET_XFER_GZIP_CHUNK = 4096,
};

#define NET_XFER_DEFAULT_FOLDER "/ordwynuser/downloads"
#define NET_XFER_STATS_NAME "%s/filexfrstats.000.aud"
#define NET_XFER_PROBE_PATH "/index.html"
// Manifest lines of an ad job (server folder below this) may also land in the ads folder.
#define NET_XFER_AD_SERVER_FOLDER "/ORDWYN/ad_files"
#define NET_XFER_AD_LOCAL_FOLDER "/ordwynuser/ads"

enum NetXferJobKind { NET_XFER_PROBE = 0, NET_XFER_MANIFEST = 1 };

// The 260-byte payload of a download message.
struct NetXferJob {
  int32_t kind;
  char folder[NET_XFER_FOLDER_MAX];
};

enum NetXferStatWord {
  NET_XSTAT_BEGIN = 0,            // time the statistics began
  NET_XSTAT_JOBS = 1,
  NET_XSTAT_REQUESTS = 2,
  NET_XSTAT_SUCCEEDED = 3,
  NET_XSTAT_CONNECT_FAILS = 4,    // connect and connect time-out failures
  NET_XSTAT_CONNECT_FAIL_TIME = 5,
  NET_XSTAT_REQUEST_FAILS = 6,    // every other failed request but a 404
  NET_XSTAT_REQUEST_FAIL_TIME = 7,
  NET_XSTAT_NOT_FOUND = 8,
  NET_XSTAT_NOT_FOUND_TIME = 9,
  NET_XSTAT_CHECK_FAILS = 10,
  NET_XSTAT_CHECK_FAIL_TIME = 11,
  NET_XSTAT_GUNZIP_FAILS = 12,
  NET_XSTAT_GUNZIP_FAIL_TIME = 13,
  NET_XSTAT_MANIFEST_MISMATCH = 14,
  NET_XSTAT_MANIFEST_MISMATCH_TIME = 15,
  NET_XSTAT_RENAME_FAILS = 16,
  NET_XSTAT_RENAME_FAIL_TIME = 17,
  NET_XSTAT_BYTES_SENT = 18,
  NET_XSTAT_BYTES_RECEIVED = 19,
  NET_XSTAT_LINES_REFUSED = 20,   // manifest lines skipped for a bad or unsafe name
  NET_XSTAT_WORDS = 21,
};

enum NetXferInitResult {
  NET_XFER_OK = 0,
  NET_XFER_INPUT_QUEUE = -1,
  NET_XFER_REPLY_QUEUE = -2,
  NET_XFER_THREAD = -5,
  NET_XFER_IDENTITY = -8,
  NET_XFER_ARGS = -10,            // a folder or path too long
};

enum NetManifestResult {
  NET_MANIFEST_DONE = 0,
  NET_MANIFEST_BAD_JOB = -1,      // also: the local folder could not be made
  NET_MANIFEST_NOT_OBTAINED = -2,
  NET_MANIFEST_UNREADABLE = -4,
};

// Download statuses of a finished download message.
enum { NET_XFER_STATUS_DONE = 0, NET_XFER_STATUS_FAILED = 3 };

// The clock the thread's sleeps and steps wait on; tests inject one. Null restores the real one.
struct NetXferClock {
  int64_t (*nowMs)(void* arg);
  void (*sleepMs)(void* arg, int ms);
  void* arg;
};
void NetXferSetClock(const NetXferClock* clock);

int NetXferInit(const char* host, int port, const char* caPath, const char* downloadFolder,
                const char* statsFolder, const char* title, const void* seed, int seedLen,
                int (*availability)());
// The same without the thread: tests call NetXferRound.
int NetXferSetUp(const char* host, int port, const char* caPath, const char* downloadFolder,
                 const char* statsFolder, const char* title, const void* seed, int seedLen,
                 int (*availability)());
// One job from the input queue, its reply pushed: 1, or 0 when the queue was empty.
int NetXferRound();
// Ends the transfer thread after its running job (shutdown and tests); nothing without one.
void NetXferStop();
// Stops the thread, then frees what set-up made.
void NetXferDiscard();
// The next requests go to this server (a negative port or no host changes nothing).
void NetXferSetServer(const char* host, int port);
// 1 while a job runs.
int NetXferBusy();
void NetXferGetStats(uint32_t out[NET_XSTAT_WORDS]);
// When the file server last answered a request with its file (seconds since 1970; 0 not since the
// program started).
uint32_t NetXferLastSuccessTime();

// The size (when above 0) and the SHA-1 of a file (a regular file, not followed through a link):
// 0 equal, -1 null argument, -2 a different size or no digest, -3 a different digest.
int NetFileCheck(const char* path, int size, const uint8_t* digest);
enum { NET_GZ_OK = 0, NET_GZ_NO_SOURCE = -99, NET_GZ_NO_TARGET = -98, NET_GZ_WRITE = 159,
       NET_GZ_READ = 160 };
int NetGunzipFile(const char* source, const char* target);
int NetGzipFile(const char* source, const char* target);
// One job on the transfer thread (the thread's own exchange): NetManifestResult, or for a probe 0
// reached, -1 not.
int NetManifestTransfer(const NetXferJob* job);

// One manifest line: six comma-separated fields.
struct NetManifestLine {
  char name[NET_XFER_FOLDER_MAX];
  char serverFolder[NET_XFER_FOLDER_MAX];
  char localFolder[NET_XFER_FOLDER_MAX];
  int size;
  char digestText[NET_XFER_DIGEST_TEXT];
  uint8_t digest[NET_XFER_SHA1];
};
enum NetManifestLineResult {
  NET_LINE_OK = 0,
  NET_LINE_FIELDS = -1,    // not six fields, or a size that is no number
  NET_LINE_DIGEST = -2,    // not 40 hex digits
  NET_LINE_NAME = -3,      // the file name is no plain name
  NET_LINE_SERVER = -4,    // the server folder is no clean absolute path
  NET_LINE_LOCAL = -5,     // the local folder lies outside what the job may write
};
// Parses a line (its final newline and carriage return removed first) and checks its names
// against the job: the local folder must be jobFolder or below it, or the ads folder for an ad
// job; empty means jobFolder. On success target holds the local folder + "/" + name.
int NetManifestParseLine(const char* line, const char* jobFolder, int adJob, NetManifestLine* out,
                         char* target, int targetSize);
// A server folder or local folder: absolute, no empty, "." or ".." component, no blank or control
// character. 1 clean, 0 not.
int NetCleanPath(const char* path);
// 1 for a job's server folder below the ads' server folder.
int NetIsAdFolder(const char* folder);
