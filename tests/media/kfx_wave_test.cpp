// WAV headers and sounds: what loads, what is refused and why, preloading and streaming, and
// names that would leave the bank's folder.
#include "media/kfx_fixture.h"

#include <cstring>

#include "core/sys.h"

namespace {

using kfxtest::KfxTest;
using kfxtest::Logged;
using kfxtest::Ramp;
using kfxtest::WavBytes;
using kfxtest::WavSpec;

// A bank to add sounds to by hand.
struct Bank {
  kfx_bank* b;
  // The folder ends in a slash because the sound name is put straight after it. The path is filled
  // in as well, as the message for a refused name quotes it.
  explicit Bank(const std::string& folder, int sounds = 8) {
    b = kfx_bank_alloc(1, 1, sounds, 1, 1);
    snprintf(b->folder, sizeof(b->folder), "%s/", folder.c_str());
    snprintf(b->path, sizeof(b->path), "%s/bank.txt", folder.c_str());
  }
  // Releasing the bank frees its sounds too, so a kfx_sound pointer must not outlive its Bank.
  ~Bank() { kfx_bank_release(b); }
};

class KfxWave : public KfxTest {
 protected:
  std::string Folder() { return root.path() + "/snd"; }
};

TEST_F(KfxWave, HeaderTable) {
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    const char* message;
    uint32_t dataBytes;
  };
  std::vector<int16_t> s = Ramp(100, -50, 1);
  WavSpec list;
  list.listChunk = true;
  WavSpec longFmt;
  longFmt.fmtExtra = 2;
  WavSpec extensible;
  // 0xFFFE is the extensible format tag. 24 more bytes bring the format chunk from 16 to 40.
  extensible.format = 0xFFFE;
  extensible.fmtExtra = 24;
  WavSpec stereo;
  stereo.channels = 2;
  WavSpec eight;
  eight.bits = 8;
  WavSpec floatPcm;
  floatPcm.format = 3;
  WavSpec noChannels;
  noChannels.channels = 0;
  WavSpec noRate;
  noRate.rate = 0;
  WavSpec claimsMore;
  claimsMore.claimedData = 1000000;
  WavSpec odd;
  // 199 bytes would end in half a sample, so the loader has to keep 198.
  odd.claimedData = 199;
  std::string notWave = WavBytes(s);
  memcpy(&notWave[8], "AVI ", 4);
  // The extensible chunk's sub-format is PCM (1) at byte 24 of the format chunk.
  std::string ext = WavBytes(s, extensible);
  // The format chunk's contents start at byte 20 of the file: 12 bytes of RIFF header and 8 of
  // chunk header come first.
  ext[20 + 24] = 1;
  Case cases[] = {
      {"plain mono", WavBytes(s), true, nullptr, 200},
      {"a LIST chunk before data is skipped", WavBytes(s, list), true, nullptr, 200},
      {"the rest of a longer format chunk is skipped", WavBytes(s, longFmt), true, nullptr, 200},
      {"extensible 16-bit PCM", ext, true, nullptr, 200},
      {"stereo", WavBytes(s, stereo), true, nullptr, 200},
      {"RIFF but not WAVE", notWave, false, "read_wav_header(): Invalid filetype!\n", 0},
      {"cut inside a chunk header", WavBytes(s).substr(0, 30), false, "read_wav_header() kfx_fread err\n", 0},
      {"8-bit", WavBytes(s, eight), false, "not 16-bit PCM", 0},
      {"float samples", WavBytes(s, floatPcm), false, "not 16-bit PCM", 0},
      {"no channels", WavBytes(s, noChannels), false, "not 16-bit PCM", 0},
      {"rate 0", WavBytes(s, noRate), false, "not 16-bit PCM", 0},
      {"a data size past the file is cut to the file", WavBytes(s, claimsMore), true, nullptr, 200},
      {"an odd data size is cut to whole samples", WavBytes(s, odd), true, nullptr, 198},
  };
  for (const Case& c : cases) {
    kfxtest::Capture::lines.clear();
    Write("w.wav", c.bytes);
    // Each case needs a fresh bank: a bank that already knows w.wav would return the earlier sound
    // without reading the new file.
    Bank bank(Folder());
    kfx_sound* snd = kfx_parse_addsound("w.wav", bank.b, KFX_LOAD_PRELOAD);
    EXPECT_EQ(snd != nullptr, c.loads) << c.what;
    if (c.message) {
      EXPECT_TRUE(Logged(c.message)) << c.what << "\n" << kfxtest::LogText();
    }
    if (!c.loads) {
      EXPECT_TRUE(Logged("kfx_parse_addsound() Couldn't load w.wav\n")) << c.what;
      // A sound that fails to load must not use up a place in the bank.
      EXPECT_EQ(bank.b->sounds.count, 0) << c.what;
      continue;
    }
    EXPECT_EQ(snd->dataBytes, c.dataBytes) << c.what;
    // Comparing from the first sample also proves that the chunks before the data were skipped by
    // their exact length.
    EXPECT_EQ(memcmp(snd->buffer, s.data(), c.dataBytes), 0) << c.what;
    EXPECT_EQ(snd->file, nullptr) << "a preloaded sound's file is closed";
  }
}

// Damaged files name the file and why; what they hold is played when the header is whole.
TEST_F(KfxWave, DamagedFilesAreToldWithTheirReason) {
  std::vector<int16_t> s = Ramp(100, 7, 3);
  const std::string whole = WavBytes(s);
  // The text is taken by value, so whole stays intact for the next case. In the plain file, byte
  // 16 holds the size of the format chunk and byte 40 the size of the data. With a LIST chunk in
  // front, byte 40 is that chunk's size instead.
  auto with32 = [](std::string b, size_t at, uint32_t v) {
    memcpy(&b[at], &v, 4);
    return b;
  };
  WavSpec list;
  list.listChunk = true;
  std::string zeroedFormat = whole;
  // The 16 bytes from 20 on are the whole body of the format chunk; its size field stays valid, so
  // the refusal is about the format alone.
  memset(&zeroedFormat[20], 0, 16);
  // As a data size this is reported and cut to the 200 bytes there are. As the size of any other
  // chunk the file is refused, since the data can no longer be found. A data size of all ones
  // means unknown length and is no damage.
  const uint32_t kHuge = 0xFFFFFF00u;
  struct Case {
    const char* what;
    std::string bytes;
    int cause;           // 0: no report
    const char* reason;  // after "<path>: "
    int samples;         // that play; -1 refused
  };
  const Case cases[] = {
      {"44 bytes: the header alone", whole.substr(0, 44), KFX_DAMAGE_DATA,
       "cut short: holds 0 of 200 bytes of sound data", 0},
      {"cut inside the samples", whole.substr(0, 44 + 60), KFX_DAMAGE_DATA,
       "cut short: holds 60 of 200 bytes of sound data", 30},
      {"a huge data size", with32(whole, 40, kHuge), KFX_DAMAGE_DATA,
       "cut short: holds 200 of 4294967040 bytes of sound data", 100},
      {"the unknown-length mark of a stream", with32(whole, 40, 0xFFFFFFFFu), 0, nullptr, 100},
      {"a huge format chunk", with32(whole, 16, kHuge), KFX_DAMAGE_HEADER,
       "chunk \"fmt \" at byte 12 claims 4294967040 bytes past the end of 244", -1},
      {"a huge chunk before the data", with32(WavBytes(s, list), 40, kHuge), KFX_DAMAGE_HEADER,
       "chunk \"LIST\" at byte 36 claims 4294967040 bytes past the end of 262", -1},
      {"a zeroed format", zeroedFormat, KFX_DAMAGE_FORMAT, "format 0, 0 bits, 0 channels, 0 Hz is no 16-bit PCM", -1},
      {"a format chunk too small", with32(whole, 16, 8), KFX_DAMAGE_FORMAT, "format chunk of 8 bytes, too small", -1},
      {"0 bytes", "", KFX_DAMAGE_HEADER, "cut short at byte 0, before its sound data", -1},
      {"RIFF but not WAVE", with32(whole, 8, 0x20495641u), KFX_DAMAGE_HEADER, "no RIFF WAVE header", -1},
  };
  const std::string path = Folder() + "/w.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kfxtest::Capture::damaged.clear();
    Write("w.wav", c.bytes);
    Bank bank(Folder());
    kfx_sound* snd = kfx_parse_addsound("w.wav", bank.b, KFX_LOAD_PRELOAD);
    if (c.cause) {
      // This has to stop the test, as the next lines read the first entry.
      ASSERT_EQ(kfxtest::Capture::damaged.size(), 1u);
      EXPECT_EQ(kfxtest::Capture::damaged[0].line, path + ": " + c.reason);
      EXPECT_EQ(kfxtest::Capture::damaged[0].cause, c.cause);
    } else {
      // The message is built only when the check fails, so there is a first entry to read.
      EXPECT_TRUE(kfxtest::Capture::damaged.empty()) << kfxtest::Capture::damaged[0].line;
    }
    // 0 samples still counts as loaded: a file that ends right after its header gives an empty
    // sound, not a refusal.
    ASSERT_EQ(snd != nullptr, c.samples >= 0);
    if (!snd) continue;
    ASSERT_EQ(snd->dataBytes, uint32_t(c.samples * 2));
    EXPECT_EQ(memcmp(snd->buffer, s.data(), snd->dataBytes), 0);
  }
}

// Through the system log, a file met again (another bank, a reload) is told once.
TEST_F(KfxWave, ADamagedFileIsLoggedOnce) {
  const kfx_sys_hooks sys = {.damaged = SysLogDamaged};
  kfx_set_sys_hooks(&sys);
  // 50 bytes are the 44 of the header and 6 of data, so three samples remain and the file still
  // loads.
  Write("cut.wav", WavBytes(Ramp(100, 0, 1)).substr(0, 50));
  for (int i = 0; i < 3; i++) {
    // A new bank each time makes the loader read and report the file again, so it is the log that
    // has to drop the repeats.
    Bank bank(Folder());
    EXPECT_NE(kfx_parse_addsound("cut.wav", bank.b, KFX_LOAD_PRELOAD), nullptr);
  }
  std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  std::string line = Folder() + "/cut.wav: cut short: holds 6 of 200 bytes of sound data\n";
  size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
}

TEST_F(KfxWave, NamesStayBelowTheBankFolder) {
  Write("ok.wav", WavBytes(Ramp(10, 0, 1)));
  // This file really exists one level above the bank's folder, so a null result comes from the
  // refusal and not from a missing file.
  root.write("outside.wav", WavBytes(Ramp(10, 0, 1)));
  Bank bank(Folder());
  EXPECT_NE(kfx_parse_addsound("ok.wav", bank.b, 0), nullptr);
  // Backslashes are treated as separators too, and a name that first enters a folder is still
  // refused when it climbs out again.
  for (const char* bad : {"../outside.wav", "sub/../../outside.wav", "..\\outside.wav", "/etc/passwd",
                          "\\x.wav", ""}) {
    std::string abs = root.path() + "/outside.wav";
    EXPECT_EQ(kfx_parse_addsound(bad, bank.b, 0), nullptr) << bad;
  }
  std::string abs = root.path() + "/outside.wav";
  EXPECT_EQ(kfx_parse_addsound(abs.c_str(), bank.b, 0), nullptr);
  // Six names from the loop and the absolute path make seven reports, in that order: entry 5 is
  // the empty name and entry 6 the absolute path.
  ASSERT_EQ(kfxtest::Capture::damaged.size(), 7u);
  EXPECT_EQ(kfxtest::Capture::damaged[0].line,
            "../outside.wav: sound name refused (it leaves the folder of bank " + Folder() + "/bank.txt), not loaded");
  EXPECT_EQ(kfxtest::Capture::damaged[5].line, Folder() + "/bank.txt: an empty sound name refused");
  EXPECT_EQ(kfxtest::Capture::damaged[6].cause, KFX_DAMAGE_NAME);
  EXPECT_TRUE(kfx_sound_name_safe("a..b.wav")) << "dots inside a name are fine";
  EXPECT_TRUE(kfx_sound_name_safe("voice/one.wav"));
}

TEST_F(KfxWave, OneSoundPerNameAndTheRingSizes) {
  Write("a.wav", WavBytes(Ramp(150, 0, 1)));            // 300 bytes
  Write("big.wav", WavBytes(Ramp(40000, 0, 1)));        // 80000 bytes
  Write("exact.wav", WavBytes(Ramp(32768, 0, 1)));      // 65536 bytes
  Bank bank(Folder());
  kfx_sound* a = kfx_parse_addsound("a.wav", bank.b, KFX_LOAD_STREAM);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ringSize, 512u) << "the smallest power of two from 256 that holds 300 bytes";
  EXPECT_TRUE(a->stream);
  EXPECT_NE(a->file, nullptr) << "a stream keeps its file";
  // The name is looked up before the mode matters, so the sound that is already there comes back
  // and stays a stream.
  EXPECT_EQ(kfx_parse_addsound("a.wav", bank.b, KFX_LOAD_PRELOAD), a) << "whatever the mode";
  EXPECT_EQ(bank.b->sounds.count, 1);
  kfx_sound* big = kfx_parse_addsound("big.wav", bank.b, KFX_LOAD_STREAM);
  // 80000 bytes would need 131072, but a stream's ring stops at 65536 and is refilled from the
  // file.
  EXPECT_EQ(big->ringSize, 65536u);
  kfx_sound* exact = kfx_parse_addsound("exact.wav", bank.b, KFX_LOAD_BY_SIZE);
  EXPECT_FALSE(exact->stream) << "2 MiB or less preloads";
  // Data that is exactly a power of two fills its buffer and is not doubled.
  EXPECT_EQ(exact->ringSize, 65536u);
  EXPECT_EQ(kfx_parse_addsound("missing.wav", bank.b, 0), nullptr);
  EXPECT_TRUE(Logged("Couldn't open sound file " + Folder() + "/missing.wav\n"));
}

TEST_F(KfxWave, TheSoundArrayIsCheckedBeforeAWrite) {
  Write("a.wav", WavBytes(Ramp(10, 0, 1)));
  Write("b.wav", WavBytes(Ramp(10, 0, 1)));
  Bank bank(Folder(), 1);
  EXPECT_NE(kfx_parse_addsound("a.wav", bank.b, 0), nullptr);
  // b.wav is a good file, so only the full array can refuse it. Writing first and checking later
  // would run past the one place allocated.
  EXPECT_EQ(kfx_parse_addsound("b.wav", bank.b, 0), nullptr);
  EXPECT_TRUE(Logged("kfx_parse_addsound() Already alloc'ed max # of sounds\n"));
}

TEST_F(KfxWave, MonoReadWidensToStereo) {
  std::string path = Write("m.raw", std::string("\x01\x00\x02\x00\x03\x00", 6));
  FILE* f = fopen(path.c_str(), "rb");
  int16_t buf[6] = {};
  // The size counts bytes after widening: 12 bytes are three stereo frames, read from 6 bytes of
  // mono. As with fread, the result is the number of whole items.
  EXPECT_EQ(kfx_read_mono_as_stereo(buf, 12, 1, f), 1u);
  EXPECT_EQ(std::vector<int16_t>(buf, buf + 6), (std::vector<int16_t>{1, 1, 2, 2, 3, 3}));
  // The file is at its end now, so nothing is read. A size of 0 also gives 0.
  EXPECT_EQ(kfx_read_mono_as_stereo(buf, 12, 2, f), 0u);
  EXPECT_EQ(kfx_read_mono_as_stereo(buf, 0, 1, f), 0u);
  fclose(f);
}

}  // namespace
