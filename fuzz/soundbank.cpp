// Sound banks with the WAV reader: arbitrary bank text and WAV bytes are loaded, every playlist is
// played for a few cycles of a stepped sound clock (no device), and the bank is freed.
// Input: the bank text, then a line "%%WAV%%", then the bytes of "a.wav" (also named by "b.wav"
// as a second copy cut in half).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "media/soundlib/kfx.h"
#include "media/soundlib/kfx_local.h"
#include "fuzz_support.h"

namespace {

uint64_t g_ms;
int Quiet(const char*, ...) { return 0; }
uint64_t Clock() { return g_ms; }
void NoPrint(const char*) {}

const std::string& Folder() {
  static const std::string& dir = fuzzsup::PrivateRoot("soundbank");
  return dir;
}

void Put(const std::string& name, const void* data, size_t n) {
  FILE* f = fopen((Folder() + "/" + name).c_str(), "wb");
  if (!f) return;
  fwrite(data, 1, n, f);
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  static bool once = [] {
    const kfx_sys_hooks hooks = {.log = Quiet, .clockMs = Clock, .print = NoPrint};
    kfx_set_sys_hooks(&hooks);
    kfx_init_tables();
    return true;
  }();
  (void)once;
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t split = in.find("\n%%WAV%%\n");
  std::string text = split == std::string::npos ? in : in.substr(0, split);
  std::string wav = split == std::string::npos ? std::string() : in.substr(split + 9);
  Put("bank.txt", text.data(), text.size());
  Put("a.wav", wav.data(), wav.size());
  Put("b.wav", wav.data(), wav.size() / 2);
  kfx_bank* b = kfx_bank_load((Folder() + "/bank.txt").c_str());
  if (!b) return 0;
  g_ms = 0;
  for (int i = 0; i < b->playlists.count && i < 8; i++) kfx_play(b, b->playlists.items[i].number, 200);
  for (int step = 0; step < 6; step++) {
    g_ms += 700;
    kfxdrvr_cycle();
  }
  int n;
  while (kfx_signal_pop(&n) == 0) {
  }
  kfx_bank_free(b);
  return 0;
}
