// The coin audit lines a test root holds, for the tests that match them against pay rows.
#pragma once
#include <map>
#include <string>

namespace qtest {
// The trail numbers of the lines of every file in folder (each line's first field), with how
// often each came.
std::map<long, int> CoinAuditTrails(const std::string& folder);
}  // namespace qtest
