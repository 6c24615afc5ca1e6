/*
 * Serves a temporary folder over HTTPS by running a script as a child process, with one shared
 * instance per process that is stopped at exit. Start lays out the folder and the CA pair, then
 * picks a port and waits for the script's ready file, trying again with another port when that
 * fails. Tests then add files with Put and read the requests back from the access log.
 */
#include "support/fileserver.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/child.h"
#include "support/testroot.h"
#include "support/tls_server.h"

namespace qtest {

namespace {

constexpr int kReadySeconds = 120;
constexpr int kPortTries = 5;  // another program may take the free port before nginx binds it

FileServer* g_server = nullptr;

void StopAtExit() {
  if (g_server) g_server->Stop();
}

// Binds without naming a port, so the system picks a free one, and reads it back with getsockname.
// The socket is closed again before the return, so the port is not reserved: that is why Start
// makes several tries.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (bind(fd, (sockaddr*)&a, sizeof a) == 0 && getsockname(fd, (sockaddr*)&a, &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

}  // namespace

FileServer* FileServer::Get() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto* s = new FileServer;
    if (s->Start()) {
      g_server = s;
      atexit(StopAtExit);
    } else {
      s->Stop();
      delete s;
    }
  }
  return g_server;
}

bool FileServer::Start() {
  char tmpl[] = "/tmp/quendle-files-XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  dir_ = tmpl;
  // mkdtemp makes the folder with mode 0700; this lets processes of other users reach the served
  // files.
  chmod(dir_.c_str(), 0755);
  mkdir(docRoot().c_str(), 0755);
  // Signed by the build's development CA when there is one, as the data tree's region
  // certificates are: the built game, too, verifies it. Otherwise by a CA of this program's own.
  std::string devCert = ReadFile(DevCaDir() + "/ca.crt"), devKey = ReadFile(DevCaDir() + "/ca.key");
  if (!devCert.empty() && !devKey.empty()) {
    WriteFile(caFile(), devCert);
    WriteFile(dir_ + "/ca.key", devKey);
  } else {
    TestCa ca;
    if (!ca.ok() || DevCaWritePair(&ca.ca, (dir_ + "/ca.key").c_str(), caFile().c_str()) != DEVCA_OK) {
      fprintf(stderr, "the file server's CA could not be made\n");
      return false;
    }
  }
  for (int i = 0; i < kPortTries; i++) {
    int port = FreePort();
    if (port <= 0) continue;
    pid_ = SpawnChild({"bash", std::string(QUENDLE_TEST_SOURCE_DIR) + "/tests/support/fileserver.sh",
                       dir_ + "/srv", std::to_string(port), docRoot(), caFile(), dir_ + "/ca.key"});
    if (pid_ > 0 && WaitForFile(dir_ + "/srv/ready", pid_, kReadySeconds)) {
      port_ = port;
      return true;
    }
    // pid_ holds one child only, so the failed one is ended before the next try starts another.
    EndChild(&pid_);
  }
  fprintf(stderr, "the file server did not start; see %s/srv\n", dir_.c_str());
  return false;
}

bool FileServer::Put(const std::string& rel, const std::string& content) const {
  std::string path = docRoot() + "/" + rel;
  // For rel "a/b/c.txt" this makes a, then a/b; the last part has no slash after it and is left to
  // WriteFile. A folder that is already there only makes mkdir fail, which is ignored.
  for (size_t at = path.find('/', docRoot().size() + 1); at != std::string::npos;
       at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0755);
  return WriteFile(path, content);
}

std::string FileServer::AccessLog() const { return ReadFile(dir_ + "/srv/access.log"); }

void FileServer::Stop() {
  EndChild(&pid_);
  // dir_ is empty when no folder was made or Stop has already run, so RemoveTree is not called
  // with an empty path.
  if (!dir_.empty()) RemoveTree(dir_);
  dir_.clear();
}

}  // namespace qtest
