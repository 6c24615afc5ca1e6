// The test gateway: its call line parser, and what it does with the values over TLS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gateway/calls.h"

namespace {

struct ParseCase {
  const char* line;
  qgate::CallParse expect;
  const char* procedure;
  std::vector<std::string> values;
};

TEST(GatewayCalls, OneCallPerLineWithQuotedValuesAndNothingElse) {
  const ParseCase cases[] = {
      {"call QNDN_GetTimestamp();", qgate::kCallOk, "QNDN_GetTimestamp", {}},
      {"call QNDN_SetIMEI('U1', '35 20');", qgate::kCallOk, "QNDN_SetIMEI", {"U1", "35 20"}},
      {"call QNDN_SetIMEI('it\\'s', 'a\\\\b');", qgate::kCallOk, "QNDN_SetIMEI", {"it's", "a\\b"}},
      {"call QNDN_SetIMEI('', '');", qgate::kCallOk, "QNDN_SetIMEI", {"", ""}},
      // A quote inside a value that is not escaped ends the value: what follows is no call.
      {"call QNDN_SetIMEI('a'); drop table imei; --', 'b');", qgate::kCallMalformed, "", {}},
      {"call QNDN_SetIMEI('a', 'b'); call QNDN_GetTimestamp();", qgate::kCallMalformed, "", {}},
      {"call QNDN_SetIMEI('a' 'b');", qgate::kCallMalformed, "", {}},
      {"call QNDN_SetIMEI('a', 'b)", qgate::kCallMalformed, "", {}},
      {"call QNDN_SetIMEI(a, b);", qgate::kCallMalformed, "", {}},
      {"CALL QNDN_GetTimestamp();", qgate::kCallMalformed, "", {}},
      {"select 1;", qgate::kCallMalformed, "", {}},
      {"call mysql.user();", qgate::kCallMalformed, "", {}},
      {"call GAME_DropEverything();", qgate::kCallUnknown, "GAME_DropEverything", {}},
      {"call QNDN_SetIMEI('a');", qgate::kCallArgCount, "QNDN_SetIMEI", {"a"}},
      {"call QNDN_GetTimestamp('x');", qgate::kCallArgCount, "QNDN_GetTimestamp", {"x"}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    qgate::Call call;
    ASSERT_EQ(qgate::ParseCall(c.line, &call), c.expect);
    if (c.expect == qgate::kCallMalformed) continue;
    EXPECT_EQ(call.procedure, c.procedure);
    EXPECT_EQ(call.values, c.values);
  }
}

}  // namespace
