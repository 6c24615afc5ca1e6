// The attract loop's sound recorded by the built binary through ALSA's file device: 8 s of the
// tune with a coin ('1') posted through the X server. The file is a 44100 Hz stereo WAV that
// grows in real time, so its length at the moment the key is posted places the coin in it. That
// place is counted in samples written, so it stays right when a loaded machine stalls the mixer;
// it is early by what the device holds back (up to two mixer periods), never late.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/audits.h"
#include "process_fixture.h"
#include <X11/keysym.h>

namespace {

using namespace apptest;

constexpr long kRate = 44100;
constexpr long kHalfSecond = kRate / 2;
constexpr char kWav[] = "sound-out.wav";

uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

struct Wav {
  int format = 0, channels = 0, rate = 0, bits = 0;
  uint32_t dataSize = 0;     // as the header gives it: 0 while the device still writes
  std::vector<int16_t> pcm;  // every sample after the data chunk's header
  long Frames() const { return long(pcm.size()) / 2; }
};

// The RIFF chunks up to "data"; false before the device has written its header.
bool ParseWav(const std::string& b, Wav* w) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id = b.substr(at, 4);
    uint32_t size = Le32(b, at + 4);
    at += 8;
    if (id == "fmt " && size >= 16 && at + 16 <= b.size()) {
      w->format = Le16(b, at);
      w->channels = Le16(b, at + 2);
      w->rate = int(Le32(b, at + 4));
      w->bits = Le16(b, at + 14);
    } else if (id == "data") {
      w->dataSize = size;
      size_t bytes = (b.size() - at) / 4 * 4;
      w->pcm.resize(bytes / 2);
      memcpy(w->pcm.data(), b.data() + at, bytes);
      return true;
    }
    at += size + (size & 1);
  }
  return false;
}

Wav ReadWav(const qtest::TempRoot& root) {
  Wav w;
  ParseWav(root.read(kWav), &w);
  return w;
}

// The root mean square of both channels over frames [from, to).
double Rms(const Wav& w, long from, long to) {
  if (from < 0) from = 0;
  if (to > w.Frames()) to = w.Frames();
  if (to <= from) return 0;
  double sum = 0;
  for (long i = 2 * from; i < 2 * to; i++) sum += double(w.pcm[size_t(i)]) * w.pcm[size_t(i)];
  return std::sqrt(sum / double(2 * (to - from)));
}

// The first frame that is not silent, or -1.
long Onset(const Wav& w) {
  for (size_t i = 0; i < w.pcm.size(); i++)
    if (w.pcm[i] != 0) return long(i / 2);
  return -1;
}

// Polls the growing file until ready(w) holds, or the child ends, or the wait runs out.
bool WaitForSound(const Game& game, const std::function<bool(const Wav&)>& ready) {
  return game.WaitUntil([&] { return ready(ReadWav(game.root)); });
}

int AttractVolume() {
  const AdjEntry* d = AdjBuiltInDefaults();
  for (int i = 0; i < 64 && d; i++)
    if (d[i].id == ADJ_ATTRACT_VOLUME) return d[i].value;
  return 16;
}

TEST(AppProcess, EightSecondsOfAttractSoundAreLouderWithinHalfASecondOfACoin) {
  Game game;
  // The child's sound device records the mixed output to the file in its working folder. The
  // start command plays the attract tune at the attract volume itself, so the recording holds
  // the tune from its first second whatever the attract loop's own sound passes do.
  std::string start = "-sset(str1 atstart) run(perm) sound(-v " + std::to_string(AttractVolume()) +
                      ") sound(111)";
  SpawnOptions opt{.cwd = game.root.path(),
                   .env = {{"ALSA_CONFIG_PATH", std::string(QUENDLE_TEST_SOURCE_DIR) + "/tests/support/alsa-record.conf"}}};
  ASSERT_TRUE(game.Start({"-ws", "-r640x480", start}, opt));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  bool ready = game.WaitForAttract();
  // A second of the tune, and three of the recording, before the coin.
  bool tune = ready && WaitForSound(game, [](const Wav& s) {
                long on = Onset(s);
                return on >= 0 && s.Frames() >= on + kRate && s.Frames() >= 3 * kRate;
              });
  long coinAt = -1;
  bool recorded = false;
  if (tune) {
    game.Tap(XK_1);  // the server has sent the key on
    coinAt = ReadWav(game.root).Frames();
    recorded = WaitForSound(game, [coinAt](const Wav& s) {
      return s.Frames() >= 8 * kRate && s.Frames() >= coinAt + 2 * kHalfSecond;
    });
  }
  long stopAt = ReadWav(game.root).Frames();
  int status = game.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  ASSERT_TRUE(tune) << "no tune in the recording\n" << log;
  ASSERT_TRUE(recorded) << log;
  EXPECT_EQ(status, APP_EXIT_OK) << log;
  EXPECT_EQ(log.find("ERROR!"), std::string::npos) << log;
  if (const char* keep = getenv("QUENDLE_TEST_SOUND_OUT"))
    qtest::WriteFile(keep, game.root.read(kWav));  // for a look at its spectrogram

  // The device closed the file: its header gives the format and the length of what it holds.
  Wav wav = ReadWav(game.root);
  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, kRate);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(long(wav.dataSize), wav.Frames() * 4);
  // About 8 s: the recording was stopped once it held 8 s, and the device stops with the process
  // (a loaded machine may take a while to shut down, so the bound is loose).
  EXPECT_GE(wav.Frames(), 8 * kRate);
  EXPECT_LE(wav.Frames(), stopAt + 4 * kRate);

  // Not silent under the tune: no half second from its start to the end of the recording.
  long onset = Onset(wav);
  ASSERT_GE(onset, 0);
  ASSERT_LE(onset + kRate, coinAt);
  for (long at = onset; at + kHalfSecond <= wav.Frames(); at += kHalfSecond)
    EXPECT_GT(Rms(wav, at, at + kHalfSecond), 1.0) << "silent at " << double(at) / kRate << " s";
  // Louder within half a second of the coin than in the half second before it.
  double before = Rms(wav, coinAt - kHalfSecond, coinAt);
  double after = Rms(wav, coinAt, coinAt + kHalfSecond);
  EXPECT_GT(after, 1.5 * before) << "coin at " << double(coinAt) / kRate << " s";

  // The key was taken as a coin.
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  EXPECT_EQ(AudCoinWord(AUD_COIN_TOTAL_COIN_1), 1);
  AudResetState();
}

}  // namespace
