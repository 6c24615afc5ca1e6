/*
 * Runs the script that brings up the database and its gateway as a child process, and learns of
 * its progress through files in a temporary folder: a ready file, then a port file. Get makes one
 * shared instance and stops it at exit, while a test may also Start an instance of its own. The
 * other methods build their paths from dir_, so they are of use only between Start and Stop.
 */
#include "support/dbservers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "support/child.h"
#include "support/testroot.h"
#include "support/tls_server.h"

namespace qtest {

namespace {

constexpr int kReadySeconds = 300;  // MariaDB's first start on a busy machine
constexpr int kPollMs = 50;

bool WaitForFile(const std::string& path, pid_t child, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // An empty file counts as not there yet, so one that is created but not yet written is polled
    // again.
    if (!ReadFile(path).empty()) return true;
    // A child that has already exited ends the wait early; otherwise a script that fails at once
    // would hold the caller for the whole time limit.
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return false;
}

pid_t Spawn(const std::vector<std::string>& args) {
  // Read before the fork, because getpid in the child would give the child's own number.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  EndWithParent(parent);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // _exit skips the atexit handlers copied from the parent; with plain exit, StopAtExit could run
  // in the child and stop the parent's servers.
  _exit(127);
}

void End(pid_t* pid) {
  // -1 means no child. The test matters because kill with 0 or -1 signals a whole group of
  // processes.
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

DbServers* g_servers = nullptr;

void StopAtExit() {
  if (g_servers) g_servers->Stop();
}

}  // namespace

DbServers* DbServers::Get() {
  static bool tried = false;
  if (!tried) {
    // Set before the attempt, so a failed start is not repeated: later calls return null at once.
    tried = true;
    auto* s = new DbServers;
    if (s->Start()) {
      g_servers = s;
      atexit(StopAtExit);
    } else {
      s->Stop();
      delete s;
    }
  }
  return g_servers;
}

bool DbServers::Start() {
  char tmpl[] = "/tmp/quendle-db-XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  dir_ = tmpl;
  // The script started below inherits this variable.
  setenv("QUENDLE_GATEWAY", QUENDLE_TEST_GATEWAY, 1);
  // The gateway's certificate from the build's development CA, which the data tree installs as
  // the region certificates: the built game, too, verifies it.
  std::string caCert = ReadFile(DevCaDir() + "/ca.crt"), caKey = ReadFile(DevCaDir() + "/ca.key");
  if (!caCert.empty() && !caKey.empty()) {
    WriteFile(dir_ + "/ca.pem", caCert);
    WriteFile(dir_ + "/ca.key", caKey);
  }
  pid_ = Spawn({"bash", std::string(QUENDLE_TEST_SOURCE_DIR) + "/tests/support/servers.sh", dir_});
  if (pid_ < 0 || !WaitForFile(dir_ + "/ready", pid_, kReadySeconds)) {
    fprintf(stderr, "the database stand-ins did not start; see %s\n", dir_.c_str());
    return false;
  }
  // A missing or unreadable port file makes atoi return 0, which the next line turns into a failed
  // start.
  port_ = atoi(ReadFile(dir_ + "/gateway.port").c_str());
  return port_ > 0;
}

int DbServers::StartDownGateway() {
  StopDownGateway();
  std::string portFile = dir_ + "/down.port";
  // A port file left by an earlier call would satisfy WaitForFile at once and hand back the old
  // port.
  unlink(portFile.c_str());
  downPid_ = Spawn({QUENDLE_TEST_GATEWAY, "--cert", dir_ + "/server.pem", "--key", dir_ + "/server.key",
                    "--socket", dir_ + "/no-such.sock", "--user", "qgate", "--password-file",
                    dir_ + "/gateway.pw", "--database", "quendle", "--log", dir_ + "/down.log",
                    "--port-file", portFile});
  if (downPid_ < 0 || !WaitForFile(portFile, downPid_, kReadySeconds)) return -1;
  return atoi(ReadFile(portFile).c_str());
}

void DbServers::StopDownGateway() { End(&downPid_); }

void DbServers::Stop() {
  StopDownGateway();
  // The processes end before their folder is removed, since they keep files open and write in it.
  End(&pid_);
  if (!dir_.empty()) RemoveTree(dir_);
  dir_.clear();
}

std::string DbServers::Sql(const std::string& query) const {
  std::string cmd = "mariadb --no-defaults -uroot -N --socket=" + dir_ + "/mysql.sock quendle -e \"" + query + "\"";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

int DbServers::CallCount() const {
  std::string log = Log();
  int n = 0;
  for (char c : log) n += c == '\n';
  return n;
}

std::string DbServers::Log() const { return ReadFile(dir_ + "/gateway.log"); }

}  // namespace qtest
