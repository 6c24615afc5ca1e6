// The sound library under test: its log captured, its sound clock and random draws injected, no
// mixer thread unless a test starts one, WAV files written from sample arrays, and ALSA's file
// device pointed at a file the test reads back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/soundlib/kfx.h"
#include "media/soundlib/kfx_local.h"
#include "support/testroot.h"

namespace kfxtest {

struct Capture {
  static inline std::vector<std::string> lines;
  static inline uint64_t ms = 0;
  static inline std::vector<int> draws;  // next random values, then 0
  static inline std::string printed;
  static int Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static uint64_t Clock() { return ms; }
  static int Random();
  static void Print(const char* text) { printed += text; }
  // The damage reports, each "<file>: <reason>" with its cause (every call: telling once is the
  // system log's part).
  struct Damage {
    std::string line;
    int cause;
  };
  static inline std::vector<Damage> damaged;
  static int Damaged(const char* file, int cause, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

// The text of every captured log call, joined.
std::string LogText();
bool Logged(const std::string& text);  // some captured call holds the text
int CountLogged(const std::string& text);

struct WavSpec {
  int channels = 1;
  int rate = 44100;
  int format = 1;
  int bits = 16;
  bool listChunk = false;  // a "LIST" chunk before "data"
  int fmtExtra = 0;        // bytes after the 16 format bytes
  int64_t claimedData = -1;  // the data chunk's size field; -1: the real size
};
std::string WavBytes(const std::vector<int16_t>& samples, const WavSpec& spec = {});
std::vector<int16_t> Ramp(int n, int start, int step);  // start, start + step, ...

// Samples of the data chunk of a WAV file (the rest of the file when the size is unset).
std::vector<int16_t> ReadWavData(const std::string& path);

// The library with hooks installed, no thread, tables cleared; the device is not opened.
class KfxTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file below the root's "snd/" folder and returns its full path.
  std::string Write(const std::string& name, const std::string& content);
  kfx_bank* Load(const std::string& name, const std::string& text);
  qtest::TempRoot root;
};

// The same with ALSA's default device a file: StartDevice opens it, Output closes it and reads.
class KfxDeviceTest : public KfxTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  int StartDevice(int multiplier = 10);
  std::vector<int16_t> Output();  // shuts the driver down and reads what was written
  std::string out;
  std::string conf;
};

// Points ALSA at a configuration file (and makes it read again); null restores the one the test
// run gave.
void UseAlsaConfig(const char* path);

}  // namespace kfxtest
