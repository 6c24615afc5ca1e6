// Manifest lines from the server: every line the parser accepts names a target inside the job's
// folder (or the ads folder for an ad job), with a plain file name, no "." or ".." component and
// no empty one, and a server path that cannot leave its request line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "online/client/net_xfer.h"

namespace {
const char kJob[] = "/ordwynuser/downloads/ORDWYN/ad_files/7";
enum { kInputMax = 1 << 16 };

bool Under(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0 && path.size() > folder.size() &&
         path[folder.size()] == '/';
}

void Check(const char* text, int ad) {
  NetManifestLine line;
  char target[1024];
  if (NetManifestParseLine(text, kJob, ad, &line, target, sizeof target) != NET_LINE_OK) return;
  std::string t = target;
  if (!Under(t, kJob) && !(ad && Under(t, NET_XFER_AD_LOCAL_FOLDER))) abort();
  if (t.find("/../") != std::string::npos || t.find("/./") != std::string::npos ||
      t.find("//") != std::string::npos)
    abort();
  std::string name = t.substr(t.rfind('/') + 1);
  if (name != line.name || name.empty() || name == "." || name == "..") abort();
  for (char c : std::string(line.serverFolder))
    if ((unsigned char)c <= ' ' || c == '\r' || c == '\n') abort();
  if (!NetCleanPath(line.serverFolder) || line.size < 0) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kInputMax) return 0;
  int ad = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    Check(line.c_str(), ad);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return 0;
}
