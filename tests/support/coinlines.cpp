/*
 * Counts how often each leading number occurs over the lines of a folder's files; lines that do
 * not start with a number are skipped, and a folder that cannot be opened gives an empty map.
 */
#include "support/coinlines.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "support/testroot.h"

namespace qtest {

std::map<long, int> CoinAuditTrails(const std::string& folder) {
  std::map<long, int> trails;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::istringstream in(ReadFile(e.path().string()));
    std::string line;
    while (std::getline(in, line)) {
      long trail = 0;
      if (sscanf(line.c_str(), "%ld", &trail) == 1) trails[trail]++;
    }
  }
  return trails;
}

}  // namespace qtest
