// Projector replies on arbitrary bytes: the Epson command layer reading them through a stand-in
// link (counts, bytes past 63 characters, numbers, errors), and the Mitsubishi success tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cabinet/proj.h"
#include "cabinet/proj_local.h"
#include "fuzz_support.h"

namespace {
const uint8_t* g_data;
size_t g_size, g_at;
int NoSleep(int) { return 0; }
int Open() { return 0; }
void Close() {}
int Write(int, const char*, int n) { return n; }
// The pending count and the bytes both come from the input.
int Control(int request, unsigned char* out, int n) {
  if (g_at >= g_size) return -1;
  if (request == 1) {
    out[0] = g_data[g_at++] & 0x3F;
    out[1] = 0;
    return n;
  }
  out[0] = g_data[g_at++];
  return n;
}
void Reset() {}
const ProjEpsonLink kLink = {Open, Close, Write, Control, Reset};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsup::PrivateRoot("projector_replies");
  fuzzsup::QuietLog();
  ProjSetSleep(NoSleep);
  ProjEpsonSetLink(&kLink);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* cmds[] = {"00QQ\r", "00vP\r", "00vLE\r", "00PP+05\r", "00CE\r"};
  for (const char* c : cmds)
    for (int test = 0; test <= 4; test++) {
      int v;
      MitsubishiJudgeReply(c, test, text.c_str(), &v);
    }
  g_data = data, g_size = size, g_at = 0;
  EpsonOpen();
  for (int op = 0; op < PO_COUNT && g_at < g_size; op++) EpsonOp(op, int(op) - 12);
  EpsonClose();
  return 0;
}
