#include "support/testroot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qtest {

static std::string MakeTemp() {
  char tmpl[] = "/tmp/quendle-test.XXXXXX";
  char* p = mkdtemp(tmpl);
  if (!p) std::abort();
  return p;
}

TempRoot::TempRoot() : path_(MakeTemp()) {
  if (const char* prev = getenv("QUENDLE_ROOT")) {
    previous_ = prev;
    had_previous_ = true;
  }
  setenv("QUENDLE_ROOT", path_.c_str(), 1);
  // USB devices are simulated under every test root; a device nobody simulates is absent.
  fs::create_directories(path_ + "/dev/usbsim");
}

TempRoot::~TempRoot() {
  if (had_previous_)
    setenv("QUENDLE_ROOT", previous_.c_str(), 1);
  else
    unsetenv("QUENDLE_ROOT");
  RemoveTree(path_);
}

std::string TempRoot::make(const std::string& rel) const {
  std::string full = path_ + "/" + rel;
  fs::create_directories(fs::path(full).parent_path());
  return full;
}

std::string TempRoot::write(const std::string& rel, const std::string& content) const {
  std::string full = make(rel);
  WriteFile(full, content);
  return full;
}

std::string TempRoot::read(const std::string& rel) const { return ReadFile(path_ + "/" + rel); }

TempDir::TempDir() : path_(MakeTemp()) {}
TempDir::~TempDir() { RemoveTree(path_); }

namespace {

// One lock for each display: the test runs beside this one on the machine (each on an X server
// of its own) neither wait for it nor make it wait, a wait that counts against a test's time.
std::string XLockPath() {
  std::string name;
  for (const char* d = getenv("DISPLAY"); d && *d; d++) name += isalnum(static_cast<unsigned char>(*d)) ? *d : '_';
  return "/tmp/quendle-tests-x" + name + ".lock";
}

}  // namespace

XLock::XLock() : fd_(open(XLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
  if (fd_ >= 0)
    while (flock(fd_, LOCK_EX) != 0) {
    }
}

XLock::~XLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return bool(out);
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

}  // namespace qtest
