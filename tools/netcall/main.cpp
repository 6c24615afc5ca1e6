// netcall [--servers DIR | --host H --port P --ca FILE] TYPE [values...]
// netcall [--files DIR | --host H --port P --ca FILE] [--out DIR] --download FOLDER
//
// Sends one request of the query table through the query engine (on its own rounds, the wall
// clock) and prints the call line sent, the answer's class and its rows, one member per field.
// The values fill the request's record in order; DIR is a folder of tests/support/servers.sh.
// The engine's cache and statistics go to a temporary root that is removed at the end.
//
// --download fetches a server folder through the file transfer (DIR of --files is a folder of
// tests/support/fileserver.sh) and lists the files that landed, under --out DIR when given (kept),
// else in the temporary root.
#include <sys/stat.h>
#include <climits>
#include <cerrno>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/base/file.h"
#include "online/client/net_channel.h"
#include "online/client/net_client.h"
#include "online/client/net_engine.h"
#include "download.h"
#include "tool_file.h"

namespace {

constexpr int kDeadlineSeconds = 60;
constexpr int kRoundSleepMs = 2;
constexpr int kTimeout = 60;
constexpr int kPriority = 1;
const char kSeed[] = "netcall client identity";
const char kCaName[] = "/ssl/ca.pem";
const char* const kClassNames[] = {"rows", "no answer", "no connection", "send or receive failed",
                                   "server error", "database down", "rows do not match"};
constexpr int kClassCount = sizeof kClassNames / sizeof kClassNames[0];

struct Args {
  std::string host = "127.0.0.1", ca;
  int port = 0;
  int type = -1;
  int firstValue = 0;
  std::string download, out;
};

bool ParseArgs(int argc, char** argv, Args* a) {
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (i + 1 >= argc) return false;
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--servers") {
      std::string port;
      if (!ToolReadAll((v + "/gateway.port").c_str(), &port)) return false;
      a->port = atoi(port.c_str());
      a->ca = v + "/ca.pem";
    } else if (k == "--files") {
      std::string port;
      if (!ToolReadAll((v + "/port").c_str(), &port)) return false;
      a->port = atoi(port.c_str());
      a->ca = v + "/ca.pem";
    } else if (k == "--download") {
      a->download = v;
    } else if (k == "--out") {
      a->out = v;
    } else if (k == "--host") {
      a->host = v;
    } else if (k == "--port") {
      a->port = atoi(v.c_str());
    } else if (k == "--ca") {
      a->ca = v;
    } else {
      return false;
    }
  }
  if (a->port <= 0 || a->ca.empty()) return false;
  if (!a->download.empty()) return i == argc;
  if (i >= argc) return false;
  a->type = atoi(argv[i]);
  a->firstValue = i + 1;
  return a->type > 2;
}

// The request's record from the values: the format's own reply-row reader fills it from one
// tab-separated row.
bool BuildPayload(const NetQueryDef* def, int argc, char** argv, int first, void** record, int* len) {
  const NetRecordFormat* fmt = NetRecordFormatGet(def->requestFormat);
  *record = nullptr;
  *len = 0;
  if (!fmt || fmt->memberCount == 0) return first >= argc;
  std::string row;
  for (int i = first; i < argc; ++i) {
    if (strchr(argv[i], '\t') || strchr(argv[i], '\n')) return false;
    row += (i > first ? "\t" : "") + std::string(argv[i]);
  }
  row += "\n\n";
  int n = NetParseRows(def->requestFormat, 1, record, row.data(), static_cast<int>(row.size()));
  if (n != 1) {
    NetPoolFree(*record);
    *record = nullptr;
    return false;
  }
  *len = fmt->size;
  return true;
}

// One number of the record printed; the bytes it took.
template <class T, class Shown>
int PrintNumber(const uint8_t* p, const char* format) {
  T v;
  memcpy(&v, p, sizeof v);
  printf(format, static_cast<Shown>(v));
  return sizeof v;
}

// One member's values printed; the bytes they took.
int PrintMember(int kind, int count, const uint8_t* p, int depth);

// Prints one record member by member; returns the bytes it covered.
int PrintRecord(int format, const uint8_t* p, int depth) {
  const NetRecordFormat* fmt = NetRecordFormatGet(format);
  int off = 0;
  for (int m = 0; fmt && m < fmt->memberCount; ++m) off += PrintMember(fmt->members[m][0], fmt->members[m][1], p + off, depth);
  return off;
}

int PrintMember(int kind, int count, const uint8_t* p, int depth) {
  if (kind == NET_MEMBER_PAD) return count;
  if (kind == NET_MEMBER_CHAR && count > 1) {
    printf("\t'%.*s'", static_cast<int>(strnlen(reinterpret_cast<const char*>(p), count)), p);
    return count;
  }
  int off = 0;
  for (int c = 0; c < count; ++c) {
    switch (kind) {
      case NET_MEMBER_CHAR: off += PrintNumber<signed char, int>(p + off, "\t%d"); break;
      case NET_MEMBER_INT16: off += PrintNumber<int16_t, int>(p + off, "\t%d"); break;
      case NET_MEMBER_INT32:
      case NET_MEMBER_LONG: off += PrintNumber<int32_t, int>(p + off, "\t%d"); break;
      case NET_MEMBER_UINT32: off += PrintNumber<uint32_t, unsigned>(p + off, "\t%u"); break;
      case NET_MEMBER_FLOAT: off += PrintNumber<float, double>(p + off, "\t%f"); break;
      default:
        if (kind < NET_FORMAT_BUILTIN || depth >= NET_FORMAT_BUILTIN) return off;
        off += PrintRecord(kind, p + off, depth + 1);
        break;
    }
  }
  return off;
}

// A temporary root for the engine's files, with the CA inside it.
bool MakeRoot(const Args& a, std::string* root) {
  char tmpl[] = "/tmp/netcall-XXXXXX";
  if (!a.out.empty()) {
    mkdir(a.out.c_str(), 0755);
    char real[PATH_MAX];
    if (!realpath(a.out.c_str(), real)) return false;
    *root = real;
  } else if (mkdtemp(tmpl)) {
    *root = tmpl;
  } else {
    return false;
  }
  std::string ca;
  if (!ToolReadAll(a.ca.c_str(), &ca)) return false;
  std::string dir = *root + "/ssl";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  FILE* f = fopen((*root + kCaName).c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(ca.data(), 1, ca.size(), f) == ca.size();
  return fclose(f) == 0 && ok;
}

int Run(const Args& a, int argc, char** argv) {
  const NetQueryDef* def = NetQueryDefGet(a.type);
  if (!def) {
    fprintf(stderr, "netcall: type %d is not in the query table\n", a.type);
    return 2;
  }
  void* payload = nullptr;
  int len = 0;
  if (!BuildPayload(def, argc, argv, a.firstValue, &payload, &len)) {
    fprintf(stderr, "netcall: the values do not fill the record of %s (%d fields)\n", def->procedure,
            NetFormatFieldCount(def->requestFormat));
    return 2;
  }
  int rc = NetEngineSetUp("/querycache", "/aud", a.host.c_str(), a.port, kCaName, nullptr, "netcall",
                          kSeed, sizeof kSeed);
  if (rc != NET_ENGINE_OK) {
    fprintf(stderr, "netcall: the query engine did not start (%d)\n", rc);
    NetPoolFree(payload);
    return 1;
  }
  auto* m = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
  NetRequestData* rd = nullptr;
  if (!m || NetRequestDataCreate(&rd, a.type, 0, 0, len, payload, 1) != 0) return 1;
  NetPoolFree(payload);
  memset(m, 0, sizeof *m);
  m->id = 1;
  m->kind = NET_KIND_QUERY;
  m->queued = NetNow();
  m->timeout = kTimeout;
  m->priority = kPriority;
  m->payload = rd;
  QueuePush(NetEngineInputQueue(), m);
  NetRequest* done = nullptr;
  std::string sent;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineSeconds);
  for (uint64_t round = 1; !done && std::chrono::steady_clock::now() < end; ++round) {
    NetEngineRound(round);
    const NetExchange* ex = NetEngineExchange();
    if (sent.empty() && ex->sendText && ex->sendLen > 0) sent.assign(ex->sendText, ex->sendLen);
    void* item = nullptr;
    while (QueuePop(NetEngineReplyQueue(), &item) == QUEUE_OK && item) {
      auto* r = static_cast<NetRequest*>(item);
      if (r->state == NET_STATE_DONE) done = r;
      else NetMsgFreeQuery(r);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kRoundSleepMs));
  }
  printf("text: %s", sent.c_str());
  if (sent.empty() || sent.back() != '\n') printf("\n");
  const NetResult* res = done ? static_cast<const NetResult*>(done->result) : nullptr;
  if (!res) {
    printf("class: none (no answer within %d s)\n", kDeadlineSeconds);
  } else {
    int c = res->resultClass;
    printf("class: %d (%s)\n", c, c >= 0 && c < kClassCount ? kClassNames[c] : "?");
    printf("rows: %d\n", res->rowCount);
    const auto* rows = static_cast<const uint8_t*>(res->rows);
    for (int i = 0; rows && i < res->rowCount; ++i) {
      printf("%d:", i + 1);
      PrintRecord(def->replyFormat, rows + static_cast<size_t>(i) * res->rowSize, 0);
      printf("\n");
    }
  }
  int exitCode = res && res->resultClass == NET_CLASS_ROWS ? 0 : 1;
  NetMsgFreeQuery(done);
  NetEngineDiscard();
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!ParseArgs(argc, argv, &a)) {
    fprintf(stderr,
            "usage: netcall [--servers DIR | --host H --port P --ca FILE] TYPE [values...]\n"
            "       netcall [--files DIR | --host H --port P --ca FILE] [--out DIR] --download FOLDER\n");
    return 2;
  }
  std::string root;
  if (!MakeRoot(a, &root)) {
    fprintf(stderr, "netcall: cannot make a temporary root with the CA file\n");
    return 1;
  }
  setenv("QUENDLE_ROOT", root.c_str(), 1);
  NetLoadSystemTables();
  if (!a.download.empty()) {
    // The transfer thread runs on: the process ends without taking its files away.
    int rc = NetcallDownload(a.host.c_str(), a.port, kCaName, a.download.c_str(), root.c_str());
    if (a.out.empty()) DirRemoveTree(root.c_str());
    fflush(stdout);
    _exit(rc);
  }
  int rc = Run(a, argc, argv);
  unsetenv("QUENDLE_ROOT");  // the root is a real path
  DirRemoveTree(root.c_str());
  return rc;
}
