// A private X server for a test: a display of its own, so that no other test's windows are
// mistaken for the test's, and nothing the test does reaches the shared display.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace qtest {

class Xvfb {
 public:
  Xvfb() = default;
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Starts the server (a 1400 x 1400 screen: room for the cabinet's landscape and portrait
  // windows) with the extra options, and waits until it takes connections: false when it does
  // not within waitMs.
  bool Start(const std::vector<std::string>& extra = {}, int waitMs = 90000);
  bool Running() const { return pid_ > 0; }
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace qtest
