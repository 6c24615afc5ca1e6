// What the telemetry tests share: the log's lines as the engine gives them, and fixture files
// with their folders.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/testroot.h"

namespace telemtest {

inline std::vector<std::string> gLog;
inline void Sink(const char* line) { gLog.push_back(line); }
inline bool Logged(const std::string& text) {
  for (const std::string& l : gLog)
    if (l.find(text) != std::string::npos) return true;
  return false;
}
inline void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  qtest::WriteFile(path, text);
}

}  // namespace telemtest
