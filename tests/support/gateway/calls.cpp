/*
 * Takes a call line apart into a procedure name and its unescaped values, then checks both against
 * a fixed table. ParseCall settles the form first and the name and number of values after it, so a
 * malformed line is reported as such whatever procedure it names. The result tells the caller
 * which refusal to send.
 */
#include "calls.h"

#include <cstring>

namespace qgate {

const ProcedureDef kProcedures[] = {
    {"QNDN_GetTournamentStatus", 1},
    {"GAME_SetAdjustment", 4},
    {"GAME_GetUnitAdjustmentsNoDesc", 1},
    {"GAME_SubmitPayInfo3", 8},
    {"GAME_SubmitPayInfo3NoID", 9},
    {"QNDN_GetAdvertisementsForTitle", 1},
    {"QNDN_GetAdvertisementKnownDownloads", 1},
    {"QNDN_GetFileTransferListByType", 2},
    {"QNDN_GetTimestamp", 0},
    {"GAME_SubmitTelemetryData", 5},
    {"QNDN_SubmitByteTraffic", 7},
    {"QNDN_GetPhysicalGameRecord3", 1},
    {"QNDN_SetBuildData", 4},
    {"GAME_SubmitInputDiag", 6},
    {"QNDN_SetIMEI", 2},
    {"GAME_SubmitMirrorAudit", 4},
    {"GAME_SubmitCumulativeAudit", 5},
    {"GAME_SubmitGamePlayInfo", 9},
    {nullptr, 0},
};

namespace {

const char kHead[] = "call ";
const char kTail[] = ");";
const char kSeparator[] = ", ";

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

const ProcedureDef* FindProcedure(const std::string& name) {
  for (const ProcedureDef* p = kProcedures; p->name; ++p)
    if (name == p->name) return p;
  return nullptr;
}

// Reads one quoted value at pos; pos ends past its closing quote.
bool ReadValue(const std::string& s, size_t end, size_t* pos, std::string* value) {
  // Works on a copy of the position, so pos stays where it was when the value turns out not to be
  // closed.
  size_t i = *pos;
  if (i >= end || s[i] != '\'') return false;
  for (++i; i < end; ++i) {
    char c = s[i];
    if (c == '\\') {
      // The character after a backslash is taken as it is: 'it\'s' gives it's. A backslash with
      // nothing after it before end fails.
      if (++i >= end) return false;
      value->push_back(s[i]);
    } else if (c == '\'') {
      *pos = i + 1;
      return true;
    } else {
      value->push_back(c);
    }
  }
  return false;
}

}  // namespace

CallParse ParseCall(const std::string& line, Call* out) {
  size_t headLen = strlen(kHead), tailLen = strlen(kTail), sepLen = strlen(kSeparator);
  // The shortest line is "call x();", 9 characters: 5 for the head, 2 for the tail and 2 for a
  // name and its bracket. The length is tested first because line.size() - tailLen would wrap
  // around on a shorter line.
  if (line.size() < headLen + tailLen + 2 || line.compare(0, headLen, kHead) != 0 ||
      line.compare(line.size() - tailLen, tailLen, kTail) != 0)
    return kCallMalformed;
  size_t i = headLen;
  while (i < line.size() && IsNameChar(line[i])) ++i;
  if (i == headLen || i >= line.size() || line[i] != '(') return kCallMalformed;
  out->procedure = line.substr(headLen, i - headLen);
  out->values.clear();
  size_t end = line.size() - tailLen;
  size_t pos = i + 1;
  while (pos < end) {
    if (!out->values.empty()) {
      // Needed before each value but the first. A separator with no value after it leaves pos at
      // end, where ReadValue fails, so "call x('a', );" is malformed.
      if (line.compare(pos, sepLen, kSeparator) != 0) return kCallMalformed;
      pos += sepLen;
    }
    std::string value;
    if (!ReadValue(line, end, &pos, &value)) return kCallMalformed;
    out->values.push_back(value);
  }
  // From here on out holds the name and values, so a caller can name the procedure even when it is
  // refused.
  const ProcedureDef* def = FindProcedure(out->procedure);
  if (!def) return kCallUnknown;
  if (static_cast<int>(out->values.size()) != def->argCount) return kCallArgCount;
  return kCallOk;
}

}  // namespace qgate
