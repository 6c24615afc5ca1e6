// Test helpers: a temporary QUENDLE_ROOT per test, and small file utilities.
#pragma once
#include <string>

namespace qtest {

// Creates a fresh folder under /tmp, points QUENDLE_ROOT at it for the test's lifetime,
// and removes it (and restores the previous root) at the end.
class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + rel, with the folders in between created.
  std::string make(const std::string& rel) const;
  // Writes a file under the root (folders created) and returns its full path.
  std::string write(const std::string& rel, const std::string& content) const;
  std::string read(const std::string& rel) const;

 private:
  std::string path_;
  std::string previous_;
  bool had_previous_ = false;
};

// A fresh temporary folder that is removed at destruction; does not touch QUENDLE_ROOT.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
 private:
  std::string path_;
};

// Held by every test that reads its window back from the shared display, so that no other test's
// window lies over it. Blocks until no other test on the same display holds it.
class XLock {
 public:
  XLock();
  ~XLock();
  XLock(const XLock&) = delete;
  XLock& operator=(const XLock&) = delete;
 private:
  int fd_;
};

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& content);
void RemoveTree(const std::string& path);

}  // namespace qtest
