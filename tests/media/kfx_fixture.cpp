/*
 * Runs the sound library with its surroundings replaced: its log, clock, random draws and damage
 * reports go to Capture, whose static members outlive each test and are therefore emptied in every
 * SetUp. Small builders and readers make the WAV files that go in and take apart the one that
 * comes out. Device tests also point ALSA at a configuration of their own, which has to be in
 * place before StartDevice, and Output closes the driver before it reads.
 */
#include "media/kfx_fixture.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/testroot.h"

namespace kfxtest {

// One entry per call, cut at 2047 characters.
int Capture::Log(const char* format, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof(text), format, ap);
  va_end(ap);
  lines.push_back(text);
  return 0;
}

int Capture::Damaged(const char* file, int cause, const char* format, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof(text), format, ap);
  va_end(ap);
  damaged.push_back({std::string(file) + ": " + text, cause});
  return 1;
}

int Capture::Random() {
  if (draws.empty()) return 0;
  int v = draws.front();
  draws.erase(draws.begin());
  return v;
}

std::string LogText() {
  std::string all;
  for (const std::string& l : Capture::lines) all += l;
  return all;
}

// Searches the joined text, so a message that the library logs in pieces is still found.
bool Logged(const std::string& text) { return LogText().find(text) != std::string::npos; }

// Counts calls, not occurrences: a text split over two calls isn't counted, and one repeated
// within a call counts once.
int CountLogged(const std::string& text) {
  int n = 0;
  for (const std::string& l : Capture::lines) n += l.find(text) != std::string::npos;
  return n;
}

// Low byte first, as WAV files need, whatever the machine: 44100 is written 44 AC 00 00.
static void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s += char((v >> (8 * i)) & 0xFF);
}
static void Put16(std::string& s, uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}

std::string WavBytes(const std::vector<int16_t>& samples, const WavSpec& w) {
  std::string fmt;
  Put16(fmt, uint16_t(w.format));
  Put16(fmt, uint16_t(w.channels));
  Put32(fmt, uint32_t(w.rate));
  // Bytes per second, then bytes per sample frame: 88200 and 2 for the default 16-bit mono.
  Put32(fmt, uint32_t(w.rate * w.channels * w.bits / 8));
  Put16(fmt, uint16_t(w.channels * w.bits / 8));
  Put16(fmt, uint16_t(w.bits));
  fmt += std::string(size_t(w.fmtExtra), '\0');
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, uint32_t(fmt.size()));
  body += fmt;
  if (w.listChunk) {
    body += "LIST";
    Put32(body, 10);
    body += "INFOabcdef";
  }
  body += "data";
  uint32_t bytes = uint32_t(samples.size() * 2);
  // Only this field takes the claimed size; the samples and the RIFF size stay real, which lets a
  // test write a header that disagrees with its data.
  Put32(body, w.claimedData >= 0 ? uint32_t(w.claimedData) : bytes);
  for (int16_t s : samples) Put16(body, uint16_t(s));
  std::string file = "RIFF";
  // Counted from "WAVE" on, without the 8 bytes before it: 236 for 100 plain samples.
  Put32(file, uint32_t(body.size()));
  return file + body;
}

std::vector<int16_t> Ramp(int n, int start, int step) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) v[size_t(i)] = int16_t(start + i * step);
  return v;
}

std::vector<int16_t> ReadWavData(const std::string& path) {
  std::string d = qtest::ReadFile(path);
  // Past "RIFF", its size and "WAVE", to the first chunk.
  size_t pos = 12;
  while (pos + 8 <= d.size()) {
    uint32_t size;
    memcpy(&size, d.data() + pos + 4, 4);
    if (d.compare(pos, 4, "data") == 0) {
      size_t start = pos + 8;
      // A size of 0, of all ones or reaching past the end is taken as unset, and the rest of the
      // file is read.
      size_t n = size && size != 0xFFFFFFFFu && start + size <= d.size() ? size : d.size() - start;
      std::vector<int16_t> out(n / 2);
      memcpy(out.data(), d.data() + start, out.size() * 2);
      return out;
    }
    pos += 8 + size;
  }
  return {};
}

void UseAlsaConfig(const char* path) {
  // Static, so it is read once, on the first call and before the variable is changed below; an
  // empty value counts as not set.
  static std::string original = getenv("ALSA_CONFIG_PATH") ? getenv("ALSA_CONFIG_PATH") : "";
  if (path) setenv("ALSA_CONFIG_PATH", path, 1);
  else if (!original.empty()) setenv("ALSA_CONFIG_PATH", original.c_str(), 1);
  else unsetenv("ALSA_CONFIG_PATH");
  // ALSA keeps the configuration it has parsed; dropping it makes the next open read the file
  // named now.
  snd_config_update_free_global();
}

void KfxTest::SetUp() {
  Capture::lines.clear();
  Capture::ms = 0;
  Capture::draws.clear();
  Capture::printed.clear();
  Capture::damaged.clear();
  const kfx_sys_hooks hooks = {.log = Capture::Log,
                               .clockMs = Capture::Clock,
                               .random = Capture::Random,
                               .print = Capture::Print,
                               .damaged = Capture::Damaged};
  kfx_set_sys_hooks(&hooks);
  kfxdrvr_set_thread(0);
  kfx_init_tables();
}

// The driver goes first, while the hooks and tables it may use are still there, and the hooks go
// last.
void KfxTest::TearDown() {
  kfxdrvr_shutdown();
  kfx_init_tables();
  kfxdrvr_set_thread(1);
  kfxdrvr_set_grant_seam(nullptr);
  kfx_set_sys_hooks(nullptr);
}

std::string KfxTest::Write(const std::string& name, const std::string& content) {
  return root.write("snd/" + name, content);
}

kfx_bank* KfxTest::Load(const std::string& name, const std::string& text) {
  return kfx_bank_load(Write(name, text).c_str());
}

void KfxDeviceTest::SetUp() {
  KfxTest::SetUp();
  out = root.path() + "/out.wav";
  // The file device writes the WAV and passes the sound on to a null device, so no sound card is
  // needed.
  conf = root.write("alsa.conf",
                    "pcm.!default { type file slave.pcm \"nul\" file \"" + out +
                        "\" format \"wav\" }\npcm.nul { type null }\n");
  UseAlsaConfig(conf.c_str());
}

void KfxDeviceTest::TearDown() {
  KfxTest::TearDown();
  UseAlsaConfig(nullptr);
}

int KfxDeviceTest::StartDevice(int multiplier) { return kfx_init(44100, multiplier); }

std::vector<int16_t> KfxDeviceTest::Output() {
  // Closing completes the file before it is read. TearDown shuts the driver down again, so a
  // second shutdown must do no harm.
  kfxdrvr_shutdown();
  return ReadWavData(out);
}

}  // namespace kfxtest
