// The mix through ALSA's file device, cycle by cycle: what the file holds equals what the
// sources and gains give, bit for bit. And the device set-up's failures.
#include "media/kfx_fixture.h"

#include <cstring>

namespace {

using kfxtest::Capture;
using kfxtest::KfxDeviceTest;
using kfxtest::Logged;
using kfxtest::Ramp;
using kfxtest::WavBytes;
using kfxtest::WavSpec;

enum { FRAMES = KFX_PERIOD_FRAMES };

// The mix's store: the float sum cut to +-32767 and truncated toward zero.
int16_t Store(float sum) {
  // The cut comes before the cast because converting a float outside int16_t's range is undefined
  // in C++. 3277 x 10 = 32770 gives 32767, and the low end stops at -32767, so -32768 never comes
  // out.
  if (sum > 32767.0f) sum = 32767.0f;
  if (sum < -32767.0f) sum = -32767.0f;
  return int16_t(sum);
}

// Master 255 and multiplier 10 are the defaults, so Gain(255) is exactly 10. Gain(200, 100) is
// 7940/65535 x 100/255 x 10, about 0.475. The products are taken in float, as the comparisons are
// exact and a double could round to another sample.
float Gain(int step, int master = 255, int multiplier = 10) {
  return (float(kfx_curve(step)) / 65535.0f) * (float(master) / 255.0f) * float(multiplier);
}

class KfxMix : public KfxDeviceTest {
 protected:
  void Cycles(int n) {
    for (int i = 0; i < n; i++) kfxdrvr_cycle();
  }
  // A bank by hand, for sounds added in a mode no bank line asks for.
  kfx_bank* HandBank() {
    // There is room for four sounds. TearDown releases the one bank that hand_ holds, so call this
    // once per test.
    kfx_bank* b = kfx_bank_alloc(1, 1, 4, 1, 1);
    snprintf(b->folder, sizeof(b->folder), "%s/snd/", root.path().c_str());
    hand_ = b;
    return b;
  }
  // The bank goes last: a test may end with a looping sound still on a track, and that sound
  // belongs to the bank.
  void TearDown() override {
    KfxDeviceTest::TearDown();
    if (hand_) kfx_bank_release(hand_);
  }
  kfx_bank* hand_ = nullptr;
};

TEST_F(KfxMix, MonoSoundsOnBothSidesStereoKeepsItsSidesAndSumsClip) {
  ASSERT_EQ(StartDevice(), 0);
  std::vector<int16_t> mono = Ramp(5000, -2500, 1);
  std::vector<int16_t> stereo(2 * 3000);
  for (int i = 0; i < 3000; i++) {
    // Left and right follow different patterns, so swapped or merged sides show up as a mismatch.
    stereo[2 * i] = int16_t(i * 7 % 9000 - 4500);
    stereo[2 * i + 1] = int16_t(-i * 3);
  }
  WavSpec st;
  st.channels = 2;
  Write("mono.wav", WavBytes(mono));
  Write("st.wav", WavBytes(stereo, st));
  ASSERT_NE(Load("b.txt",
                 "PLAYLIST 1,'mono',128,0x1\nSETVOL 0,255,0\nPLAY 0,'mono.wav',1\nEND\n"
                 "PLAYLIST 2,'stereo',128,0x2\nSETVOL 0,128,0\nPLAY 0,'st.wav',1\nEND\n"),
            nullptr);
  // The masks put the mono sound on track 0 and the stereo one on track 1, which fixes the order
  // in which the loop below adds them.
  EXPECT_EQ(kfx_play(nullptr, 1, 255), 0x1);
  EXPECT_EQ(kfx_play(nullptr, 2, 255), 0x2);
  Cycles(3);
  std::vector<int16_t> got = Output();
  ASSERT_EQ(got.size(), size_t(3 * FRAMES * 2));
  float g0 = Gain(255), g1 = Gain(128);
  EXPECT_EQ(g0, 10.0f);
  for (int f = 0; f < 3 * FRAMES; f++) {
    for (int side = 0; side < 2; side++) {
      // Each track's result is cut and truncated before the next track is added. Summing both in
      // float and storing once could differ by one, so keep a Store per track and the track order.
      int16_t v = 0;
      if (f < 5000) v = Store(float(v) + float(mono[size_t(f)]) * g0);
      if (f < 3000) v = Store(float(v) + float(stereo[size_t(2 * f + side)]) * g1);
      ASSERT_EQ(got[size_t(2 * f + side)], v) << "frame " << f << " side " << side;
    }
  }
  EXPECT_EQ(kfx_channel_busy(0), 0) << "released when its data ran out";
}

TEST_F(KfxMix, FullVolumeClipsAtTheSampleLimits) {
  ASSERT_EQ(StartDevice(), 0);
  // With a gain of 10, 3276 gives 32760 and still fits, while -3277 gives -32770 and is cut to
  // -32767. The pairs in the expected list are one mono sample on both sides.
  Write("loud.wav", WavBytes({5000, -5000, 3276, -3277, 100}));
  ASSERT_NE(Load("b.txt", "PLAYLIST 1,'p',128,1\nSETVOL 0,255,0\nPLAY 0,'loud.wav',1\nEND\n"), nullptr);
  kfx_play(nullptr, 1, 255);
  Cycles(1);
  std::vector<int16_t> got = Output();
  std::vector<int16_t> want = {32767, 32767, -32767, -32767, 32760, 32760, -32767, -32767, 1000, 1000};
  EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 10), want);
}

TEST_F(KfxMix, ALoopingSoundWrapsWithoutAGap) {
  ASSERT_EQ(StartDevice(), 0);
  std::vector<int16_t> s = Ramp(5000, -2000, 1);
  std::vector<int16_t> tiny = Ramp(150, 100, 3);  // shorter than one take
  Write("loop.wav", WavBytes(s));
  Write("tiny.wav", WavBytes(tiny));
  ASSERT_NE(Load("b.txt",
                 "PLAYLIST 1,'p',128,1\nSETVOL 0,240,0\nPLAY 0,'loop.wav',0\nEND\n"
                 "PLAYLIST 2,'q',128,2\nSETVOL 0,200,0\nPLAY 0,'tiny.wav',0\nEND\n"),
            nullptr);
  kfx_play(nullptr, 1, 255);
  kfx_play(nullptr, 2, 255);
  Cycles(7);
  std::vector<int16_t> got = Output();
  ASSERT_EQ(got.size(), size_t(7 * FRAMES * 2));
  float g0 = Gain(240), g1 = Gain(200);
  for (int f = 0; f < 7 * FRAMES; f++) {
    // A looping sound is modelled as its samples repeated without end, so one frame lost or
    // doubled at a wrap shifts all later frames and fails the comparison.
    int16_t v = Store(float(s[size_t(f % 5000)]) * g0);
    v = Store(float(v) + float(tiny[size_t(f % 150)]) * g1);
    ASSERT_EQ(got[size_t(2 * f)], v) << f;
    ASSERT_EQ(got[size_t(2 * f + 1)], v) << f;
  }
}

TEST_F(KfxMix, AStreamThatFitsItsRingBecomesPreloaded) {
  ASSERT_EQ(StartDevice(), 0);
  std::vector<int16_t> s = Ramp(150, 1000, -7);  // 300 bytes
  Write("short.wav", WavBytes(s));
  kfx_bank* b = HandBank();
  kfx_sound* snd = kfx_parse_addsound("short.wav", b, KFX_LOAD_STREAM);
  ASSERT_NE(snd, nullptr);
  EXPECT_EQ(snd->ringSize, 512u);
  // kfx_channel_play is called without a player here, so no SETVOL sets the volume and the test
  // has to do it. Different steps on tracks 5 and 6 tell the two plays apart.
  kfx_set_track_volume(5, 255);
  kfx_set_track_volume(6, 220);
  // Adding leaves a stream with its file open. It is this first play that finds all 300 bytes fit
  // the 512-byte ring, closes the file and clears the stream flag.
  kfx_channel_play(snd, 5);
  EXPECT_FALSE(snd->stream) << "read whole at the start";
  EXPECT_EQ(snd->file, nullptr);
  Cycles(2);
  EXPECT_EQ(kfx_channel_busy(5), 0);
  // Looping, it repeats its 300 bytes, not the rest of its ring.
  snd->loop = 1;
  // The file is closed by now, so this second play can come only from the bytes kept in memory.
  kfx_channel_play(snd, 6);
  Cycles(2);
  std::vector<int16_t> got = Output();
  ASSERT_EQ(got.size(), size_t(4 * FRAMES * 2));
  for (int f = 0; f < 4 * FRAMES; f++) {
    int16_t v = 0;
    if (f < 150) v = Store(float(s[size_t(f)]) * Gain(255));
    // Track 6 starts after two whole cycles, so its samples count from there: frame 2 * FRAMES +
    // 160 plays sample 10. Running on through the 512-byte ring would instead repeat after 256
    // samples.
    if (f >= 2 * FRAMES) v = Store(float(s[size_t((f - 2 * FRAMES) % 150)]) * Gain(220));
    ASSERT_EQ(got[size_t(2 * f)], v) << f;
  }
}

TEST_F(KfxMix, AStreamEndsAfterARingOfSilence) {
  ASSERT_EQ(StartDevice(), 0);
  std::vector<int16_t> s(50000);
  // The 100000 bytes do not fit the 65536-byte ring, so the sound stays a stream. The pattern
  // repeats every 2000 samples and a ring holds 32768, which is no multiple of that, so data left
  // over from an earlier lap would not match.
  for (size_t i = 0; i < s.size(); i++) s[i] = int16_t(int(i % 2000) - 1000);
  Write("long.wav", WavBytes(s));
  kfx_bank* b = HandBank();
  kfx_sound* snd = kfx_parse_addsound("long.wav", b, KFX_LOAD_STREAM);
  ASSERT_NE(snd, nullptr);
  ASSERT_EQ(snd->ringSize, 65536u);
  kfx_set_track_volume(2, 250);
  kfx_channel_play(snd, 2);
  EXPECT_TRUE(snd->stream);
  int cycles = 0;
  // The limit of 100 keeps the test from hanging if the track is never released.
  while (kfx_channel_busy(2) == 1 && cycles < 100) {
    kfxdrvr_cycle();
    cycles++;
  }
  EXPECT_GE(snd->drained, snd->ringSize) << "one whole ring of silence was queued";
  // Every sample was mixed before the track let go.
  EXPECT_GE(cycles * FRAMES, 50000);
  // The data and one ring of silence make 50000 + 32768 = 82768 frames. The bound leaves some room
  // above that but catches a track that drains for much longer.
  EXPECT_LT(cycles, 30);
  std::vector<int16_t> got = Output();
  ASSERT_EQ(got.size(), size_t(cycles * FRAMES * 2));
  for (size_t f = 0; f < got.size() / 2; f++) {
    int16_t v = f < s.size() ? Store(float(s[f]) * Gain(250)) : 0;
    ASSERT_EQ(got[2 * f], v) << f;
  }
  EXPECT_TRUE(snd->state & KFX_SND_DRAINING);
}

TEST_F(KfxMix, ALoopingStreamRefillsAcrossItsEnd) {
  ASSERT_EQ(StartDevice(), 0);
  std::vector<int16_t> s(40000);
  // 40000 samples are 80000 bytes, too many for the ring. The pattern does not close at the end:
  // carrying it on to index 40000 would give -673, where the loop has to give s[0] = -1500.
  for (size_t i = 0; i < s.size(); i++) s[i] = int16_t(int(i * 13 % 3001) - 1500);
  Write("ls.wav", WavBytes(s));
  kfx_bank* b = HandBank();
  kfx_sound* snd = kfx_parse_addsound("ls.wav", b, KFX_LOAD_STREAM);
  ASSERT_NE(snd, nullptr);
  // Set before the play, so that the refill goes back to the start of the data at the end of the
  // file instead of queueing silence.
  snd->loop = 1;
  kfx_set_track_volume(0, 255);
  kfx_channel_play(snd, 0);
  Cycles(25);
  std::vector<int16_t> got = Output();
  for (size_t f = 0; f < got.size() / 2; f++)
    ASSERT_EQ(got[2 * f], Store(float(s[f % s.size()]) * Gain(255))) << f;
}

TEST_F(KfxMix, TheMasterVolumeAndTheStatusText) {
  ASSERT_EQ(StartDevice(), 0);
  Write("a.wav", WavBytes(std::vector<int16_t>(10000, 1000)));
  ASSERT_NE(Load("b.txt", "PLAYLIST 1,'p',128,0x10\nSETVOL 0,200,0\nPLAY 0,'a.wav',1\nEND\n"), nullptr);
  kfx_play(nullptr, 1, 255);
  EXPECT_NE(std::string(kfx_track_status()).find("04 : 200 a.wav\n"), std::string::npos) << kfx_track_status();
  EXPECT_EQ(std::string(kfx_track_status()).substr(0, 6), "00 : \n");
  // The master volume is changed after the play has started, so the gain must be taken up by a
  // sound already on its track: 1000 x 0.475 is stored as 475.
  kfx_set_master_volume(100);
  Cycles(1);
  std::vector<int16_t> got = Output();
  EXPECT_EQ(got[0], Store(1000.0f * Gain(200, 100)));
}

TEST_F(KfxMix, TheOutputIsStereo16BitAtTheRate) {
  ASSERT_EQ(StartDevice(), 0);
  Cycles(1);
  Output();
  std::string d = qtest::ReadFile(out);
  // The reads below reach byte 35, so a file shorter than a plain 44-byte WAV header must stop the
  // test here.
  ASSERT_GE(d.size(), 44u);
  uint16_t channels, bits;
  uint32_t rate;
  memcpy(&channels, d.data() + 22, 2);
  memcpy(&rate, d.data() + 24, 4);
  memcpy(&bits, d.data() + 34, 2);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(bits, 16);
  EXPECT_TRUE(Logged("kfxdrvr_init: PCM name: 'default'\n"));
  EXPECT_TRUE(Logged("kfxdrvr_init: PCM state: PREPARED\n"));
}

// Called with the sizes the device granted, it changes the buffer to three periods, and start-up
// has to refuse that.
void GrantOddBuffer(unsigned long* period, unsigned long* buffer) { *buffer = *period * 3; }

TEST_F(KfxMix, ADeviceGrantingAnotherBufferFailsStartUp) {
  kfxdrvr_set_grant_seam(GrantOddBuffer);
  EXPECT_EQ(kfx_init(44100, 10), -1);
  EXPECT_TRUE(Logged("kfxdrvr_init: buffer size incorrect!\n"));
  EXPECT_TRUE(Logged("kfxdrvr_init: bailing...\n"));
  EXPECT_TRUE(Logged("kfx_init(): ERROR! Could not init sound hardware!\n"));
  // The library stays stopped, its tables still work.
  Write("s.wav", WavBytes(Ramp(100, 0, 1)));
  ASSERT_NE(Load("b.txt", "PLAYLIST 1,'p',128,1\nPLAY 0,'s.wav',0\nEND\n"), nullptr);
  // Allocation and commands need no device: the playlist still gets track 0, and the looping sound
  // is still busy after a cycle.
  EXPECT_EQ(kfx_play(nullptr, 1, 255), 0x1);
  kfxdrvr_cycle();
  EXPECT_EQ(kfx_channel_busy(0), 1);
}

TEST_F(KfxMix, ADeviceThatDoesNotOpenFailsStartUp) {
  // ALSA cannot open a default device of an unknown type. The configuration has to be in place
  // before kfx_init opens the device.
  std::string bad = root.write("bad.conf", "pcm.!default { type nosuchkind }\n");
  kfxtest::UseAlsaConfig(bad.c_str());
  EXPECT_EQ(kfx_init(44100, 10), -1);
  // Only the start of the line is compared, since the text in the brackets is the reason for the
  // failure.
  EXPECT_TRUE(Logged("kfxdrvr_init: cannot open audio device 'default' ("));
  EXPECT_TRUE(Logged("kfxdrvr_init: bailing...\n"));
}

}  // namespace
