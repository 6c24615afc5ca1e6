// The database service's stand-ins for a test program: tests/support/servers.sh run once per
// process under a temporary folder (MariaDB on a socket and the TLS gateway on a free port), and
// stopped when the program ends. A test that dies takes them with it.
#pragma once
#include <sys/types.h>

#include <string>

namespace qtest {

class DbServers {
 public:
  // Starts them on first use; null when they could not be started (the reason on stderr).
  static DbServers* Get();
  // A set of its own, for a test that needs them where the shared one cannot be reached (in a
  // network namespace of its own): Start, and the destructor stops them.
  DbServers() = default;
  ~DbServers() { Stop(); }
  DbServers(const DbServers&) = delete;
  DbServers& operator=(const DbServers&) = delete;
  // Starts them and waits until they take calls; false when they could not be started.
  bool Start();
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  std::string caFile() const { return dir_ + "/ca.pem"; }
  // Calls the gateway has logged so far.
  int CallCount() const;
  // The logged call lines, in order.
  std::string Log() const;
  // A query's rows as the database's own client prints them (tab-separated, one a line).
  std::string Sql(const std::string& query) const;
  // A second gateway with the same certificate whose database cannot be reached; its port, or
  // -1. Stopped with the servers, or by StopDownGateway.
  int StartDownGateway();
  void StopDownGateway();
  void Stop();

 private:
  std::string dir_;
  pid_t pid_ = -1;
  pid_t downPid_ = -1;
  int port_ = -1;
};

}  // namespace qtest
