// devca make DIR: makes DIR/ca.key and DIR/ca.crt, the development CA (an existing pair is kept,
//   so the servers signed with it stay valid across rebuilds).
// devca install CACERT DATADIR: writes the CA certificate as every region certificate of the data
//   tree (DATADIR/ssl/...), so the client verifies servers signed by it.
// devca sign DIR OUTDIR NAME...: a server key and certificate (OUTDIR/server.key, server.crt) for
//   the names (DNS names or IP addresses), signed by the CA in DIR, valid for a year.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devca.h"
#include "operator/diag_files.h"

namespace {
namespace fs = std::filesystem;
constexpr int kCaDays = 3650;
constexpr int64_t kServerSeconds = 365LL * 24 * 60 * 60;
const char kCaName[] = "Quendle development CA";

int Usage() {
  fprintf(stderr,
          "usage: devca make DIR\n"
          "       devca install CACERT DATADIR\n"
          "       devca sign DIR OUTDIR NAME...\n");
  return 2;
}

int Make(const std::string& dir) {
  std::string key = dir + "/ca.key", cert = dir + "/ca.crt";
  DevCaPair ca{};
  if (DevCaReadPair(key.c_str(), cert.c_str(), &ca) == DEVCA_OK) {
    DevCaFree(&ca);
    return 0;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  int rc = DevCaMakeAuthority(&ca, kCaName, kCaDays);
  if (rc == DEVCA_OK) rc = DevCaWritePair(&ca, key.c_str(), cert.c_str());
  DevCaFree(&ca);
  if (rc != DEVCA_OK) fprintf(stderr, "devca: cannot make the CA in %s (%d)\n", dir.c_str(), rc);
  return rc == DEVCA_OK ? 0 : 1;
}

int Install(const std::string& cert, const std::string& data) {
  for (const char* const* n = kDiagCertNames; *n; n++) {
    fs::path target = fs::path(data) / kDiagFileGroups[DIAG_FG_CERTS].folder / *n;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (!fs::copy_file(cert, target, fs::copy_options::overwrite_existing, ec)) {
      fprintf(stderr, "devca: cannot write %s: %s\n", target.c_str(), ec.message().c_str());
      return 1;
    }
  }
  return 0;
}

int Sign(const std::string& dir, const std::string& outDir, std::vector<const char*> names) {
  DevCaPair ca{}, server{};
  if (DevCaReadPair((dir + "/ca.key").c_str(), (dir + "/ca.crt").c_str(), &ca) != DEVCA_OK) {
    fprintf(stderr, "devca: no CA in %s\n", dir.c_str());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);
  int rc = DevCaIssueServer(&ca, names.data(), int(names.size()), 0, kServerSeconds, &server);
  if (rc == DEVCA_OK)
    rc = DevCaWritePair(&server, (outDir + "/server.key").c_str(), (outDir + "/server.crt").c_str());
  DevCaFree(&ca);
  DevCaFree(&server);
  if (rc != DEVCA_OK) fprintf(stderr, "devca: cannot sign for %s (%d)\n", names[0], rc);
  return rc == DEVCA_OK ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "make") == 0) return Make(argv[2]);
  if (argc == 4 && strcmp(argv[1], "install") == 0) return Install(argv[2], argv[3]);
  if (argc >= 5 && strcmp(argv[1], "sign") == 0) return Sign(argv[2], argv[3], {argv + 4, argv + argc});
  return Usage();
}
