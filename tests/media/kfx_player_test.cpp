// Players under an injected sound clock: track allocation by priority, commands falling due,
// loops and jumps, markers, ducking and ramps, groups and the public play and stop calls.
#include "media/kfx_fixture.h"

#include <algorithm>

namespace {

using kfxtest::Capture;
using kfxtest::KfxTest;
using kfxtest::Logged;
using kfxtest::Ramp;
using kfxtest::WavBytes;

// No device is opened here. Time stands still until a test moves it, so the due times and ramp
// values below are exact.
class KfxPlayer : public KfxTest {
 protected:
  void SetUp() override {
    KfxTest::SetUp();
    Write("s.wav", WavBytes(Ramp(1000, 0, 1)));
    Write("t.wav", WavBytes(Ramp(2000, 0, 1)));
    Write("u.wav", WavBytes(Ramp(3000, 0, 1)));
  }
  // One mixer cycle without a device at the given sound-clock time (ms).
  void At(uint64_t ms) {
    // The clock is set before the cycle, as the cycle runs what is due at that time. Setting
    // Capture::ms alone moves the time without running anything.
    Capture::ms = ms;
    kfxdrvr_cycle();
  }
  // This empties the ring, so each check sees just the signals raised since the one before.
  std::vector<int> Signals() {
    std::vector<int> out;
    int n;
    while (kfx_signal_pop(&n) == 0) out.push_back(n);
    return out;
  }
  // The pointer leads into the fixed g_kfx.players array and stays valid after the player stops. A
  // null playlist marks a stopped player. Fetch the pointer before another playlist takes the
  // track.
  kfx_player* Owner(int track) { return g_kfx.tracks[track].owner; }
  int Step(int track) { return g_kfx.tracks[track].step; }
};

TEST_F(KfxPlayer, PriorityTakesTracksAndAPlayerLeftWithoutTracksStops) {
  ASSERT_NE(Load("b.txt",
                 "PLAYLIST 1,'low',128,0x1\nPLAY 0,'s.wav',0\nEND\n"
                 "PLAYLIST 2,'high',200,0x1\nPLAY 0,'t.wav',0\nEND\n"
                 "PLAYLIST 3,'pair',100,0x1\nPLAY 1,'s.wav',0\nEND\n"
                 "PLAYLIST 4,'peer',200,0x3\nPLAY 0,'u.wav',0\nEND\n"
                 "PLAYLIST 5,'weak',50,0x1\nPLAY 0,'s.wav',0\nEND\n"),
            nullptr);
  EXPECT_EQ(kfx_play(nullptr, 1, 255), 0x1);
  kfx_player* low = Owner(0);
  // The start times must differ, because pass 3 compares them: high starts at 100 and peer at 200,
  // both with priority 200, so the play at 300 displaces high.
  Capture::ms = 100;
  EXPECT_EQ(kfx_play(nullptr, 2, 255), 0x1) << "pass 2: every track of a lower priority";
  EXPECT_EQ(low->playlist, nullptr) << "its only track was taken";
  kfx_player* high = Owner(0);
  EXPECT_EQ(g_kfx.tracks[0].sound->key, kfx_name_key("t.wav"));
  Capture::ms = 200;
  // The mask 0x3 allows tracks 0 and 1. High holds track 0 and track 1 is free, so nobody is
  // displaced.
  EXPECT_EQ(kfx_play(nullptr, 4, 255), 0x2) << "pass 1: the free run from track 1";
  kfx_player* peer = Owner(1);
  Capture::ms = 300;
  EXPECT_EQ(kfx_play(nullptr, 4, 255), 0x1) << "pass 3: the run whose owner started earliest";
  EXPECT_EQ(high->playlist, nullptr);
  EXPECT_NE(peer->playlist, nullptr);
  EXPECT_EQ(kfx_play(nullptr, 5, 255), 0) << "a lower priority gets nothing";
  kfx_play(nullptr, 0, 255);
  for (const kfx_player& p : g_kfx.players) EXPECT_EQ(p.playlist, nullptr) << "number 0 stops every player";
  // A player that loses one of its two tracks runs on with the other.
  EXPECT_EQ(kfx_play(nullptr, 3, 255), 0x3);
  kfx_player* pair = Owner(0);
  EXPECT_EQ(kfx_play(nullptr, 2, 255), 0x1);
  EXPECT_NE(pair->playlist, nullptr);
  // A player's tracks array maps the playlist's own track numbers to mixer tracks, and -1 marks
  // one it has lost. The other entry keeps its place.
  EXPECT_EQ(pair->tracks[0], -1);
  EXPECT_EQ(pair->tracks[1], 1);
  EXPECT_EQ(kfx_channel_busy(1), 1);
}

TEST_F(KfxPlayer, LoopsJumpsAndLoopsForEverWithoutHoldingThePlayerLock) {
  ASSERT_NE(Load("l.txt",
                 "PLAYLIST 1,'twice',128,1\nLOOPSTART 2\nSIGNAL 1\nLOOPEND\nSIGNAL 2\nEND\n"
                 "PLAYLIST 2,'forever',128,1\nLOOPSTART 0\nSIGNAL 3\nLOOPEND\nEND\n"
                 "PLAYLIST 3,'goto',128,1\nLABEL 'a'\nSIGNAL 4\nGOTO 'a'\nEND\n"
                 "PLAYLIST 4,'timed',128,1\nLOOPSTART 1\n[+1] SIGNAL 5\nLOOPEND\nEND\n"
                 "PLAYLIST 5,'stray',128,1\nLOOPEND\nSIGNAL 6\nEND\n"),
            nullptr);
  kfx_play(nullptr, 1, 255);
  // A jump back ends the player's turn until the next cycle. The play runs the body once, the next
  // two cycles run it again, and then SIGNAL 2 follows.
  for (int i = 1; i <= 4; i++) At(i);
  EXPECT_EQ(Signals(), (std::vector<int>{1, 1, 1, 2})) << "LOOPSTART 2 runs its body 3 times";
  EXPECT_EQ(kfxtest::CountLogged("ERROR! Couldn't find matching loop struct\n"), 1);

  kfx_play(nullptr, 2, 255);
  kfx_play(nullptr, 3, 255);
  // These are 50 cycles, and the play itself ran each body once, which gives the 51 below. A
  // player that jumped without giving up its turn would never return from the play.
  for (int i = 5; i < 55; i++) At(i);
  std::vector<int> got = Signals();
  EXPECT_EQ(std::count(got.begin(), got.end(), 3), 51) << "once a cycle, for ever";
  EXPECT_EQ(std::count(got.begin(), got.end(), 4), 51);
  // Without this, the two endless playlists would go on adding signals to the checks that follow.
  kfx_stop_all();

  Capture::ms = 1000;
  // LOOPSTART 1 runs the body twice, each time one second after the last point: started at 1000,
  // due at 2000 and, after the jump, at 3000.
  kfx_play(nullptr, 4, 255);
  At(1999);
  EXPECT_TRUE(Signals().empty());
  At(2000);
  At(2999);
  EXPECT_EQ(Signals(), (std::vector<int>{5})) << "the body falls due again relative to the jump";
  At(3000);
  EXPECT_EQ(Signals(), (std::vector<int>{5}));
  kfx_play(nullptr, 5, 255);
  EXPECT_TRUE(Logged("kfx_opcode_func_loopend(): ERROR! LOOPEND without matching LOOPSTART... ignoring\n"));
  EXPECT_EQ(Signals(), (std::vector<int>{6}));
}

TEST_F(KfxPlayer, CommandsFallDueOnThePlayersClockAndMarkersGateThem) {
  ASSERT_NE(Load("m.txt",
                 "PLAYLIST 1,'p',128,1\n[0.5] ONMARKER 5 SIGNAL 1\n[1] ONMARKER 5 SIGNAL 2\n"
                 "[1.5] SIGNAL 3\n[1.5] SETPAN 0,1,0\n[9] END\n"),
            nullptr);
  Capture::ms = 10000;
  kfx_play(nullptr, 1, 255);
  // The player started at 10000, so [0.5] falls due at 10500 and 10499 is still too early.
  At(10499);
  EXPECT_TRUE(Signals().empty());
  At(10600);
  EXPECT_TRUE(Signals().empty()) << "skipped, not delayed";
  // The marker is set only after the first command has passed. Earlier, that command would have
  // taken it and left nothing for the second.
  kfx_marker_set(5);
  At(11000);
  EXPECT_EQ(Signals(), (std::vector<int>{2}));
  EXPECT_EQ(kfx_marker_take(5), 0) << "taken by the command that ran";
  At(11500);
  EXPECT_EQ(Signals(), (std::vector<int>{3}));
  // SETPAN loads from the text, but the player has no handler for it and reports the opcode when
  // it falls due.
  EXPECT_TRUE(Logged("kfx_player_exec(): ERROR! Invalid opcode '0xa'\n'"));
}

TEST_F(KfxPlayer, DuckUnduckAndVolumeRamps) {
  ASSERT_NE(Load("d.txt",
                 "PLAYLIST 1,'music',100,0x8\nSETVOL 0,200,0\nPLAY 0,'s.wav',0\nEND\n"
                 "PLAYLIST 2,'duck',150,1\nDUCK 3,100,0\n[+1] UNDUCK 3,1\n[9] END\n"
                 "PLAYLIST 3,'half',100,0x10\nSETVOL 0,200,0\n[1] SETVOL 0,0,2\nPLAY 0,'s.wav',0\nEND\n"
                 "PLAYLIST 4,'lone',100,1\nUNDUCK 3,0\nEND\n"),
            nullptr);
  EXPECT_EQ(kfx_play(nullptr, 1, 255), 0x8);
  EXPECT_EQ(Step(3), 200);
  // Commands due at once run inside kfx_play, so the duck shows without a cycle. DUCK 3 names
  // mixer track 3, which belongs to the music's player and not to this one.
  kfx_play(nullptr, 2, 255);
  EXPECT_EQ(Step(3), 100);
  EXPECT_EQ(g_kfx.tracks[3].duck, KFX_DUCK_DUCKED);
  // This cycle runs the UNDUCK, and its one-second ramp from 100 back to 200 starts here: 150 at
  // 1500 and 200 at 2000. The state becomes KFX_DUCK_NONE only when the ramp is done.
  At(1000);
  At(1500);
  EXPECT_EQ(Step(3), 150);
  EXPECT_EQ(g_kfx.tracks[3].duck, KFX_DUCK_RETURNING);
  At(2000);
  EXPECT_EQ(Step(3), 200);
  EXPECT_EQ(g_kfx.tracks[3].duck, KFX_DUCK_NONE);
  // An UNDUCK needs a DUCK earlier in its own playlist.
  g_kfx.tracks[3].duck = KFX_DUCK_DUCKED;
  kfx_play(nullptr, 4, 255);
  EXPECT_TRUE(Logged("kfx_opcode_func_unduck(): ERROR! Couldn't find matching duck call\n"));
  // SETVOL scales by the player's volume; a ramp runs from the command's time.
  Capture::ms = 10000;
  EXPECT_EQ(kfx_play(nullptr, 3, 128), 0x10);
  EXPECT_EQ(Step(4), 100) << "200 x 128 / 255";
  // The fade to 0 over two seconds starts at this cycle, from 100, so it is half done at 12000.
  At(11000);
  At(12000);
  EXPECT_EQ(Step(4), 50);
  At(13000);
  EXPECT_EQ(Step(4), 0);
  // The outside calls ramp from the owner's current time.
  Capture::ms = 20000;
  // The value set from outside is not scaled by the player's volume of 128: half a second into the
  // ramp from 0 to 200 the step is 100. The result counts the tracks changed.
  EXPECT_EQ(kfx_set_name_volume("half", 200, 1.0f), 1);
  At(20500);
  EXPECT_EQ(Step(4), 100);
  // Mask 0x18 covers tracks 3 and 4, so two tracks change, at once because the time is 0.
  EXPECT_EQ(kfx_set_mask_volume(0x18, 77, 0), 2);
  EXPECT_EQ(Step(3), 77);
  EXPECT_EQ(kfx_set_name_volume("nobody", 1, 0), -1);
  // A known name that owns no track gives 0, an unknown one -1.
  EXPECT_EQ(kfx_set_name_volume("duck", 1, 0), 0);
}

TEST_F(KfxPlayer, EndWaitsForItsTracksToFallSilent) {
  ASSERT_NE(Load("e.txt", "PLAYLIST 1,'p',128,1\nPLAY 0,'s.wav',1\nEND\n"), nullptr);
  EXPECT_EQ(kfx_play(nullptr, 1, 255), 0x1);
  kfx_player* p = Owner(0);
  // Without a device no samples are used up, so the sound stays busy however far the clock moves,
  // and the test has to release the track itself.
  At(100);
  At(200);
  EXPECT_NE(p->playlist, nullptr);
  EXPECT_EQ(kfx_is_name_playing("p"), 1);
  kfx_channel_release(0);
  // Silent and stopped are two things: the player still owns the track until the next cycle runs
  // its END again.
  EXPECT_EQ(kfx_is_name_playing("p"), 0);
  EXPECT_EQ(kfx_name_owned_tracks("p"), 1);
  At(300);
  EXPECT_EQ(p->playlist, nullptr);
  EXPECT_EQ(Owner(0), nullptr);
  EXPECT_EQ(kfx_name_owned_tracks("p"), 0);
  EXPECT_EQ(kfx_is_name_playing("q"), -1);
}

TEST_F(KfxPlayer, GroupPicksFollowWeightsAndAvoidRecentPicks) {
  ASSERT_NE(Load("g.txt",
                 "GROUP 'g',1\nSOUND 's.wav',1\nSOUND 't.wav',1\nSOUND 'u.wav',2\nEND\n"
                 "PLAYLIST 1,'p',128,1\nPLAYGROUP 0,'g'\nEND\n"),
            nullptr);
  kfx_bank* b = kfx_bank_at(0);
  kfx_group* g = &b->groups.items[0];
  // This queues one random draw and then picks. The draw becomes r from 0 up to 1, and the pick is
  // the first sound whose running share of the weights reaches r: 0.25 for s.wav, 0.5 for t.wav, 1
  // for u.wav. A sound just picked is passed over.
  auto pick = [&](int draw) {
    Capture::draws = {draw};
    kfx_sound* s = kfx_group_pick(g, b);
    return s ? s->key : 0u;
  };
  const int half = 1 << 30;  // r = 0.5
  EXPECT_EQ(pick(0), kfx_name_key("s.wav"));
  EXPECT_EQ(pick(0), kfx_name_key("t.wav")) << "the last pick is avoided";
  EXPECT_EQ(pick(half), kfx_name_key("u.wav")) << "0.25 + 0.25 reaches 0.5 at t.wav, which was just picked";
  // One past the half is more than t.wav's 0.5, so the draw lands on u.wav. That was the last
  // pick, and the search goes round to s.wav.
  EXPECT_EQ(pick(half + 1), kfx_name_key("s.wav")) << "u.wav itself is avoided now";
  EXPECT_EQ(g->history[0], 0);
  // The history also covers direct picks: s.wav came last, so PLAYGROUP passes it over and gets
  // t.wav.
  Capture::draws = {0};
  EXPECT_EQ(kfx_play(nullptr, 1, 255), 0x1);
  EXPECT_EQ(g_kfx.tracks[0].sound->key, kfx_name_key("t.wav"));
}

TEST_F(KfxPlayer, PublicCallsByNameNumberAndBank) {
  std::string path = Write("n.txt",
                           "PLAYLIST 1,'p',128,0xFFFF\nPLAY 0,'s.wav',0\nEND\n"
                           "PLAYLIST 2,'p',128,0xFFFF\nPLAY 0,'t.wav',0\nEND\n"
                           "PLAYLIST 3,'hold',128,1\n[100] END\n");
  EXPECT_EQ(kfx_play(nullptr, 1, 255), 0);
  EXPECT_TRUE(Logged("kfx_play(): invalid bank for sound 1\n"));
  ASSERT_NE(kfx_bank_load(path.c_str()), nullptr);
  EXPECT_EQ(kfx_play(nullptr, 9, 255), 0);
  EXPECT_TRUE(Logged("kfx_play(): ERROR! invalid playlist number 9\n"));
  EXPECT_EQ(kfx_play_name("p"), 0x1) << "the first of that name that starts";
  EXPECT_EQ(kfx_play_key("p"), 0x2);
  EXPECT_EQ(kfx_bank_play(path.c_str(), 2, 200), 0x4);
  EXPECT_EQ(kfx_bank_play_name_wrap(path.c_str(), "p"), 0x8);
  EXPECT_EQ(kfx_bank_play_wrap("nowhere", 1), 0);
  EXPECT_TRUE(Logged("kfx_bank_play(): ERROR! Bank 'nowhere' not loaded\n"));
  EXPECT_EQ(kfx_bank_play_name("nowhere", "p", 1), 0);
  EXPECT_TRUE(Logged("kfx_bank_play_name(): ERROR! Bank 'nowhere' not loaded\n"));
  EXPECT_EQ(kfx_name_owned_tracks("p"), 1) << "the last playlist named p: number 2, on track 2";
  EXPECT_EQ(kfx_stop_name("p"), 0);
  EXPECT_EQ(Owner(2), nullptr);
  EXPECT_NE(Owner(0), nullptr) << "number 1 is not the last of that name";
  kfx_stop_track(0);
  EXPECT_EQ(Owner(0), nullptr);
  kfx_play_name("p");
  kfx_play_name("p");
  // Track 1 still belongs to the player that kfx_play_key started, and track 0 was taken again by
  // the plays above.
  kfx_stop_track_mask(0x3);
  EXPECT_EQ(Owner(0), nullptr);
  EXPECT_EQ(Owner(1), nullptr);
  // The playlist has no PLAY, needs no track and waits 100 seconds. One play more than there are
  // players must therefore run out of players, not of tracks.
  for (int i = 0; i <= KFX_PLAYERS; i++) kfx_play(nullptr, 3, 255);
  EXPECT_TRUE(Logged("kfx_play(): ERROR! no free players available\n"));
  At(0);
  char hold[8];
  // The status shows the upper 16 bits of the name's key as four hex digits. With the p and the
  // closing zero that is 6 of the 8 bytes.
  snprintf(hold, sizeof(hold), "p%04X", kfx_name_key("hold") >> 16);
  EXPECT_NE(std::string(kfx_player_status()).find(hold), std::string::npos);
  kfx_stop_all();
  At(1);
  EXPECT_EQ(std::string(kfx_player_status()).substr(0, 5), "-----");
}

}  // namespace
