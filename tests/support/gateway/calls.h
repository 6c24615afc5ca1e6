// The test gateway's call line: "call <procedure>(<args>);\n", each argument a quoted value.
#pragma once
#include <string>
#include <vector>

namespace qgate {

enum CallParse {
  kCallOk = 0,
  kCallMalformed = 1,   // not of the call form, or a value not closed
  kCallUnknown = 2,     // a procedure this service does not offer
  kCallArgCount = 3,    // the procedure takes another number of values
};

struct Call {
  std::string procedure;
  std::vector<std::string> values;
};

// The procedures offered, with the number of values each takes; null name ends the table.
struct ProcedureDef {
  const char* name;
  int argCount;
};
extern const ProcedureDef kProcedures[];

// Parses one line without its newline. A quote or backslash inside a value is written
// with a backslash before it.
CallParse ParseCall(const std::string& line, Call* out);

}  // namespace qgate
