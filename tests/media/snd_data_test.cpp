// The game's sound data as built: "sounds.txt" and the banks of the sound folder load without an
// error, every alias names a playlist, and the attract tune streams.
#include <set>
#include <string>

#include "core/base/hash.h"
#include "core/base/settings.h"
#include "core/config.h"
#include "core/cryptstream.h"
#include "media/kfx_fixture.h"
#include "media/media.h"

namespace {

using kfxtest::Capture;

class SndData : public testing::Test {
 protected:
  void SetUp() override {
    old_ = getenv("QUENDLE_ROOT") ? getenv("QUENDLE_ROOT") : "";
    setenv("QUENDLE_ROOT", QUENDLE_TEST_DATA_ROOT, 1);
    CryptKeysReset();
    Capture::lines.clear();
    const kfx_sys_hooks hooks = {.log = Capture::Log};
    kfx_set_sys_hooks(&hooks);
  }
  void TearDown() override {
    SndShutdown();
    kfx_set_sys_hooks(nullptr);
    CryptKeysReset();
    setenv("QUENDLE_ROOT", old_.c_str(), 1);
  }
  std::string old_;
};

TEST_F(SndData, TheBanksTheAliasesAndTheTune) {
  ASSERT_EQ(SndInit(), 0);
  for (const char* bank : {"music", "sfx", "speech"}) EXPECT_EQ(SndLoadBank(bank), 0) << bank;
  EXPECT_EQ(kfxtest::LogText().find("ERROR"), std::string::npos) << kfxtest::LogText();
  EXPECT_EQ(kfxtest::LogText().find("Warning"), std::string::npos) << kfxtest::LogText();
  std::set<std::string> names;
  for (int s = 0; s < KFX_BANKS; s++)
    if (kfx_bank* b = kfx_bank_at(s))
      for (int i = 0; i < b->playlists.count; i++) names.insert(b->playlists.items[i].name);
  HashTable aliases = {};
  ASSERT_EQ(EconfRead("sounds.txt", &aliases), 0);
  int count = 0;
  HashForEach(
      &aliases,
      [](HashEntry* e, void* user) {
        auto* n = static_cast<std::set<std::string>*>(user);
        std::string value = static_cast<const char*>(e->data);
        EXPECT_TRUE(n->count(value.substr(0, value.find('.')))) << e->name << " = " << value;
        return 0;
      },
      &names);
  count = HashCount(&aliases);
  HashFree(&aliases);
  EXPECT_GE(count, 20);
  // The names the game plays, by alias or by playlist name (its hook's SndPlayVol takes the
  // playlist's own name: an alias there plays nothing).
  for (const char* alias : {"CoinDrop", "StartButton", "KillTune", "diag_MenuUp", "DiagStartButton"})
    EXPECT_EQ(SndPlay(alias), 0) << alias;
  for (int h : {1, 2, 4, 5, 7, 8}) EXPECT_TRUE(names.count("RAND_land_" + std::to_string(h))) << h;
  for (const char* n : {"CoinDrop", "StartButton", "tixoutding1", "tixoutding2", "out_of_tickets",
                        "boom", "useController", "RAND_cols", "strike", "music_gameover", "youWin3",
                        "gameOver4", "sparks"})
    EXPECT_TRUE(names.count(n)) << n;
  // Playlist 111 is the attract tune: over 2 MiB, so it streams.
  const kfx_playlist* tune = nullptr;
  kfx_bank* music = SndFindBank("music");
  for (int i = 0; i < music->playlists.count; i++)
    if (music->playlists.items[i].number == 111) tune = &music->playlists.items[i];
  ASSERT_NE(tune, nullptr);
  const kfx_sound* s = music->commands.items[tune->first + 1].a.play.sound;
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->stream);
  EXPECT_GT(s->dataBytes, 2u * 1024 * 1024);
  EXPECT_EQ(s->sampleRate, 44100u);
  SndStopAll();  // KillTune holds the music track at a high priority
  EXPECT_EQ(SndPlayNum(111), 0);
  EXPECT_EQ(SndIsPlaying("attract_tune"), 1);
}

}  // namespace
