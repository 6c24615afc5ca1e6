// The maker's file server stand-in for a test program: nginx (tests/support/fileserver.sh) on a
// free port of 127.0.0.1, started once per process under a temporary folder of its own, serving
// that folder's "www" tree over HTTPS with byte ranges, its certificate signed by the build's
// development CA (the data tree's region certificates), or by a CA made for the program when the
// build has none. Stopped when the program ends.
#pragma once
#include <sys/types.h>

#include <string>

namespace qtest {

class FileServer {
 public:
  // Starts it on first use; null when it could not be started (the reason on stderr).
  static FileServer* Get();
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  // The served tree: tests write their manifests and files here.
  std::string docRoot() const { return dir_ + "/www"; }
  std::string caFile() const { return dir_ + "/ca.pem"; }
  // Writes a file of the served tree (folders made); rel starts below docRoot().
  bool Put(const std::string& rel, const std::string& content) const;
  // Requests logged so far (one access-log line each).
  std::string AccessLog() const;
  void Stop();

 private:
  bool Start();
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = -1;
};

}  // namespace qtest
