// Bank files: the grammar, its messages, the first pass and its arrays, timing prefixes,
// constants and expressions, groups, and the bank table.
#include "media/kfx_fixture.h"

#include "support/failalloc.h"

namespace {

using kfxtest::CountLogged;
using kfxtest::KfxTest;
using kfxtest::Logged;
using kfxtest::LogText;
using kfxtest::Ramp;
using kfxtest::WavBytes;
using kfxtest::WavSpec;

// Puts two sounds in the folder that bank texts name them from, so a rejected PLAY in these tests
// comes from its line and not from a missing file, except where a case names one on purpose.
class KfxBank : public KfxTest {
 protected:
  void SetUp() override {
    KfxTest::SetUp();
    // 2 seconds of mono at 44100 Hz, and a short one.
    Write("two.wav", WavBytes(std::vector<int16_t>(88200, 1)));
    // 100 samples at 44100 Hz last about 2.3 ms; two.wav's 88200 samples make exactly the 2 s that
    // the WAITFOR sums below count on.
    Write("s.wav", WavBytes(Ramp(100, 0, 1)));
  }
  // Must name the same "snd/" folder that Write uses, because the parser's messages and the bank
  // table both go by the full path.
  std::string BankPath(const std::string& name) { return root.path() + "/snd/" + name; }
  // The line's rejection as the parser logs it.
  std::string Rejected(const std::string& bank, int line, const std::string& msg) {
    // The blank and newline come after the message, so a message that ends in its own newline is
    // logged as "...\n \n". Logged compares this text exactly, including the line number, which
    // counts from 1.
    return "'" + BankPath(bank) + "'[" + std::to_string(line) + "]: ERROR! " + msg + " \n";
  }
  // All playlists of a bank share one command array, and a playlist's first is its offset into it.
  // Nothing here checks i, so compare the playlist's count before asking for a command.
  const kfx_command& Command(kfx_bank* b, int playlist, int i) {
    return b->commands.items[b->playlists.items[playlist].first + i];
  }
};

// Each case is the middle line of a three-line playlist. A bad command costs only itself: the bank
// still loads, the playlist is kept, and its one stored command is the END after the bad line.
TEST_F(KfxBank, RejectedLinesAndTheirMessages) {
  struct Case {
    const char* line;  // the second line of a playlist
    const char* message;
  } cases[] = {
      {"STOP", "Too few arguments to STOP\n"},
      {"STOP 16", "Track number too high! Must be less than 16\n"},
      {"PLAY", "PLAY requires arguments\n"},
      {"PLAY 0,'s.wav'", "Too few arguments to PLAY\n"},
      {"PLAY 16,'s.wav',1", "Track number too high! Must be less than 16\n"},
      {"PLAY 0,s.wav,1", "Syntax error: string must surrounded by single quotes\n"},
      {"PLAY 0,'nope.wav',1", "couldn't open sound file 'nope.wav'"},
      {"SETVOL", "No arguments!\n"},
      {"SETVOL 0,256,0", "Volume must be in the range 0-255\n"},
      {"SETVOL 0,100,-1", "Ramp time must be positive\n"},
      {"SETVOL 0,100", "Not enough arguments!\n"},
      {"SETVOL 0,NOPE,0", "Volume must be in the range 0-255\n"},
      {"SETVOL 20,100,0", "Track number too high! Must be less than 16\n"},
      {"LOOPSTART", "No arguments!\n"},
      {"UNDUCK 3", "NOT ENOUGH ARGUMENTS\n"},
      {"UNDUCK 3,-2", "Ramp time must be positive\n"},
      {"UNDUCK 16,1", "Track number too high! Must be less than 16\n"},
      {"DUCK 3,300,0", "Volume must be in the range 0-255\n"},
      {"DUCK 3,30,-1", "Ramp time must be positive\n"},
      {"DUCK 3,30", "Not enough arguments!\n"},
      {"DUCK 17,30,0", "Track number too high! Must be less than 16\n"},
      {"WAITFOR 2", "'WAITFOR' without 'PLAY'\n"},
      {"SETPAN 0,10", "Not enough arguments!\n"},
      {"SETFREQ 0,10,-1", "Ramp time must be positive\n"},
      {"GOTO there", "Syntax error: string must surrounded by single quotes\n"},
      {"PLAYGROUP 0,'nogroup'", "PLAYGROUP: invalid group name 'nogroup'\n"},
      {"PLAYGROUP", "Too few arguments to PLAYGROUP\n"},
      {"[1 STOP 0", "missing closing ']' after time, ignoring command"},
      {"[x] STOP 0", "invalid time value, ignoring command"},
      {"[", "Syntax error after '['"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Emptied for each case, so a message left by an earlier case can't satisfy this one.
    kfxtest::Capture::lines.clear();
    // A fresh path for each case, since loading a path the table already holds gives back the old
    // bank without parsing the new text, as TheBankTable shows.
    std::string name = "b" + std::to_string(n++) + ".txt";
    kfx_bank* b = Load(name, std::string("PLAYLIST 1,'p',128,1\n") + c.line + "\nEND\n");
    ASSERT_NE(b, nullptr) << c.line;
    EXPECT_TRUE(Logged(Rejected(name, 2, c.message))) << c.line << "\n" << LogText();
    ASSERT_EQ(b->playlists.count, 1);
    EXPECT_EQ(b->playlists.items[0].count, 1) << c.line << ": only END is stored";
    kfx_bank_free(b);
  }
  // The log holds only the last case by now, so this line belongs to "[" and that case has to stay
  // at the end of the table.
  EXPECT_TRUE(Logged("kfx_parse_opcodes() unhandled time result\n"));
}

// A plain prefix is an absolute time and one with "+" counts from the current time, which WAITFOR
// moves to the end of what its track is doing. PLAY at 2 s plus 2 s of sound gives 4, "+0.5" gives
// 4.5, and the 1.5 s volume ramp gives 6.
TEST_F(KfxBank, TimePrefixesAndWaitFor) {
  kfx_bank* b = Load("t.txt",
                     "PLAYLIST 1,'p',128,1\n"
                     "[2] PLAY 0,'two.wav',1\n"
                     "[1] STOP 0\n"
                     "WAITFOR 0\n"
                     "[+0.5] STOP 0\n"
                     "SETVOL 0,100,1.5\n"
                     "WAITFOR 0\n"
                     "SIGNAL 4\n"
                     "END\n");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(Logged(Rejected("t.txt", 3, "time is less than previous command, ignoring command")));
  // Seven of the eight lines are stored. "[1] STOP 0" is dropped because 1 is below the PLAY's 2,
  // so index 1 is the first WAITFOR and index 2 the second STOP.
  ASSERT_EQ(b->playlists.items[0].count, 7);
  EXPECT_FLOAT_EQ(Command(b, 0, 0).time, 2.0f);
  EXPECT_EQ(Command(b, 0, 2).opcode, KFX_OP_STOP);
  EXPECT_FLOAT_EQ(Command(b, 0, 2).time, 4.5f) << "the PLAY's time + 2 s + 0.5 s";
  EXPECT_FLOAT_EQ(Command(b, 0, 5).time, 6.0f) << "after the SETVOL's ramp";
  // The highest track number plus one, not a count of tracks: PLAY on track 0 gives 1, and the
  // next playlist test gets 4 from track 3 alone.
  EXPECT_EQ(b->playlists.items[0].tracksUsed, 1);
}

// A value is a 32-bit word, signed or an unsigned hex mask; a number or a sum past that is
// refused, not wrapped or overflowed.
TEST_F(KfxBank, ExpressionsOutsideAWordAreRefused) {
  // The two edges are the point: 0xFFFFFFFF is accepted as a mask and comes back as -1, yet adding
  // 1 to it is refused. The operand must therefore be summed as 4294967295; summed as -1 it would
  // give an acceptable 0.
  struct Case {
    const char* text;
    int result, value;
  } const cases[] = {
      {"7+5-2", 0, 10},
      {"0xFFFFFFFF", 0, -1},
      {"-2147483648", 0, int(-2147483648LL)},
      {"11111111111111111111111111111111111+1", -1, 0},
      {"0xFFFFFFFF+1", -1, 0},
      {"-2147483648-1", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int value = 0;
    EXPECT_EQ(kfx_eval_expr(c.text, &value, nullptr), c.result);
    // The value counts only when the result is 0; for refused texts the table's 0 is a filler and
    // the log is checked instead.
    if (c.result == 0) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_TRUE(Logged("VALUE OUT OF RANGE"));
    }
  }
}

// Constants may be built from expressions and used in later ones: PRIO+2 is 102 and 0x10 - 1 is
// 15. Arguments left off the end of a PLAYLIST line are reported but not fatal, and take priority
// 128 and trackmask 255.
TEST_F(KfxBank, PlaylistLineArgumentsConstantsAndExpressions) {
  kfx_bank* b = Load("p.txt",
                     "; comment\n"
                     "   \t\n"
                     "CONSTANT PRIO 100\n"
                     "CONSTANT MASK 0x10 - 1\n"
                     "PLAYLIST 7,'seven',PRIO+2,MASK ; the mask is 15\n"
                     "PLAY 3,'s.wav',1\n"
                     "END\n"
                     "PLAYLIST 8,'eight'\n"
                     "END\n"
                     "PLAYLIST 9,'nine',5\n"
                     "END\n"
                     "PLAYLIST 10,'ten',UNDEFINED,1\n"
                     "END\n"
                     "PLAYLIST 11,'eleven',300,1\n"
                     "END\n");
  ASSERT_NE(b, nullptr);
  const kfx_playlist& p7 = b->playlists.items[0];
  EXPECT_EQ(p7.priority, 102);
  EXPECT_EQ(p7.trackmask, 15);
  EXPECT_STREQ(p7.name, "seven");
  EXPECT_EQ(p7.key, kfx_name_key("seven"));
  EXPECT_EQ(p7.tracksUsed, 4);
  const kfx_playlist& p8 = b->playlists.items[1];
  EXPECT_EQ(p8.priority, 128);
  EXPECT_EQ(p8.trackmask, 255);
  EXPECT_EQ(p8.tracksUsed, 0);
  EXPECT_TRUE(Logged("ERROR! no priority arg\n"));
  // Items are in file order, not by playlist number: index 2 is playlist 9, which gave a priority
  // but no mask.
  EXPECT_EQ(b->playlists.items[2].trackmask, 255);
  EXPECT_TRUE(Logged("ERROR! no trackmask arg\n"));
  EXPECT_TRUE(Logged("INVALID SYMBOL: 'UNDEFINED'\n"));
  EXPECT_TRUE(Logged("priority must be in the range 0-255\n"));
  // A rejected PLAYLIST leaves its commands at the file level, where the first one ends parsing.
  EXPECT_TRUE(Logged(Rejected("p.txt", 13, "invalid opcode 'END'")));
  EXPECT_EQ(b->playlists.count, 3);
}

// These are errors in lines at the file level. Even a file with nothing usable in it, such as the
// lone BOGUS line, loads as a bank rather than failing.
TEST_F(KfxBank, PlaylistLineErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[1] PLAYLIST 1,'a',1,1\nEND\n", "nonzero time before playlist call!\n"},
      {"PLAYLIST\nEND\n", "ERROR! not enough args to PLAYLIST\n"},
      {"PLAYLIST 1,'a',1,1\nEND\nPLAYLIST 1,'b',1,1\nEND\n", "ERROR! duplicate playlist number, ignoring\n"},
      {"PLAYLIST 1,'a',1,0\nEND\n", "trackmask must be non-zero\n"},
      {"PLAYLIST 1,a,1,1\nEND\n", "Syntax error: string must surrounded by single quotes\n"},
      {"CONSTANT\n", "No arguments to CONSTANT!\n"},
      {"GROUP 'g'\nEND\n", "ERROR! Couldn't get repeat number\n"},
      {"GROUP g,1\nEND\n", "Syntax error: string must surrounded by single quotes\n"},
      {"BOGUS 1\n", "invalid opcode 'BOGUS'"},
  };
  int n = 0;
  for (const Case& c : cases) {
    kfxtest::Capture::lines.clear();
    kfx_bank* b = Load("e" + std::to_string(n++) + ".txt", c.text);
    ASSERT_NE(b, nullptr) << c.text;
    // The parser puts its own "ERROR! " before each message, so a table entry that begins with
    // "ERROR!" is expected twice over in the log.
    EXPECT_TRUE(Logged(std::string("ERROR! ") + c.message)) << c.text << "\n" << LogText();
    kfx_bank_free(b);
  }
}

// The five lines given are stored as they stand and the missing END becomes the sixth command, so
// a player of the list still finds its end.
TEST_F(KfxBank, MissingEndIsAddedAndLoopZeroIsStoredAsForEver) {
  kfx_bank* b = Load("m.txt",
                     "PLAYLIST 1,'p',128,1\n"
                     "LOOPSTART 0\n"
                     "LOOPSTART 2\n"
                     "SIGNAL 1\n"
                     "LOOPEND\n"
                     "LOOPEND\n");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(Logged("ERROR! missing END token in playlist -- added \n"));
  ASSERT_EQ(b->playlists.items[0].count, 6);
  EXPECT_EQ(Command(b, 0, 5).opcode, KFX_OP_END);
  EXPECT_EQ(Command(b, 0, 0).a.count, KFX_LOOP_FOREVER);
  EXPECT_EQ(Command(b, 0, 1).a.count, 2);
  // The END is added before the last command is checked, so the file draws only the one complaint.
  EXPECT_FALSE(Logged("Last command must be 'END'"));
}

TEST_F(KfxBank, MarkersSetPanAndFreqAreStored) {
  kfx_bank* b = Load("o.txt",
                     "PLAYLIST 1,'p',128,1\n"
                     "ONMARKER 5 SIGNAL 9\n"
                     "SETPAN 0,10,0\n"
                     "SETFREQ 0,-3,1\n"
                     "MARKER 5\n"
                     "END\n");
  ASSERT_NE(b, nullptr);
  // ONMARKER and the command behind it are stored as one entry. The marker number sits in the
  // upper 16 bits with the low bit set, so marker 5 gives 0x50001, and the arguments are those of
  // the SIGNAL.
  EXPECT_EQ(Command(b, 0, 0).marker, (5u << 16) | 1u);
  EXPECT_EQ(Command(b, 0, 0).a.number, 9);
  EXPECT_EQ(Command(b, 0, 1).opcode, KFX_OP_SETPAN);
  // SETFREQ keeps its arguments in the same member as SETPAN. Its value may be negative; only a
  // negative ramp time is refused.
  EXPECT_EQ(Command(b, 0, 2).a.pan.value, -3);
  EXPECT_EQ(Command(b, 0, 3).a.number, 5);
}

// Weights are divided by their sum: 1, the default 1 and 2 add up to 4, giving 0.25, 0.25 and 0.5.
TEST_F(KfxBank, GroupsNormaliseWeightsAndCapTheAvoidCount) {
  kfx_bank* b = Load("g.txt",
                     "GROUP 'g',5\n"
                     "SOUND 's.wav',1\n"
                     "SOUND 'two.wav'\n"
                     "SOUND 's.wav',2\n"
                     "END\n"
                     "PLAYLIST 1,'p',128,1\n"
                     "PLAYGROUP 2,'g',0\n"
                     "END\n");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->groups.count, 1);
  const kfx_group& g = b->groups.items[0];
  EXPECT_EQ(g.count, 3);
  // The 5 asked for is cut to one less than the three sounds, which leaves at least one to draw
  // from.
  EXPECT_EQ(g.avoid, 2);
  EXPECT_FLOAT_EQ(b->groupSounds.items[0].weight, 0.25f);
  EXPECT_FLOAT_EQ(b->groupSounds.items[1].weight, 0.25f) << "no weight weighs 1";
  EXPECT_FLOAT_EQ(b->groupSounds.items[2].weight, 0.5f);
  EXPECT_EQ(b->sounds.count, 2) << "s.wav once";
  // The command points into the bank's own groups array, so that array must not move once commands
  // have been stored.
  EXPECT_EQ(Command(b, 0, 0).a.play.group, &b->groups.items[0]);
  EXPECT_EQ(Command(b, 0, 0).a.play.repeat, 0);
  EXPECT_EQ(b->playlists.items[0].tracksUsed, 3);
}

// The arrays are sized by a first pass over the file, and the second pass must hold to those sizes
// even when the two passes count differently.
TEST_F(KfxBank, AnArrayPastItsCountIsRefused) {
  // The first pass counts a GROUP named 'SOUNDFX' as a sound: the groups array has no room left.
  kfx_bank* b = Load("x.txt",
                     "GROUP 'SOUNDFX',0\n"
                     "SOUND 's.wav',1\n"
                     "END\n"
                     "PLAYLIST 1,'p',128,1\n"
                     "PLAY 0,'two.wav',1\n"
                     "END\n");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->groups.cap, 0);
  EXPECT_EQ(b->groups.count, 0);
  EXPECT_TRUE(Logged(Rejected("x.txt", 1, "ERROR! too many groups\n")));
  EXPECT_EQ(b->playlists.count, 1) << "the rest of the file still loads";
  EXPECT_EQ(b->playlists.items[0].count, 2);
}

TEST_F(KfxBank, TheBankTable) {
  std::string text = "PLAYLIST 1,'p',128,1\nPLAY 0,'s.wav',1\nEND\n";
  kfx_bank* first = Load("same.txt", text);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(kfx_bank_load(BankPath("same.txt").c_str()), first);
  EXPECT_TRUE(Logged("kfx_bank_load(): Warning! trying to re-load bank " + BankPath("same.txt") + "\n"));
  // The first bank and these KFX_BANKS - 1 more fill every slot, so the load after the loop has
  // nowhere to go.
  for (int i = 1; i < KFX_BANKS; i++) ASSERT_NE(Load("b" + std::to_string(i) + ".txt", text), nullptr) << i;
  EXPECT_EQ(Load("b33.txt", text), nullptr);
  EXPECT_TRUE(Logged("kfx_bank_load() no more bank space for " + BankPath("b33.txt") + "\n"));
  EXPECT_EQ(kfx_bank_unload(BankPath("same.txt").c_str()), 0);
  EXPECT_EQ(kfx_bank_unload(BankPath("same.txt").c_str()), -1);
  // Unloading empties the slot and leaves the other banks where they are.
  EXPECT_EQ(kfx_bank_at(0), nullptr);
  // A slot is free again here, so the null can only come from the file that won't open.
  EXPECT_EQ(kfx_bank_load((root.path() + "/none.txt").c_str()), nullptr);
  EXPECT_TRUE(Logged("playlist_parse(): ERROR! Couldn't open " + root.path() + "/none.txt\n"));
  // Static because the callback is a plain function pointer, and a lambda that captures can't
  // become one; cleared in case the test is run more than once in a process.
  static std::vector<std::pair<std::string, int>> seen;
  seen.clear();
  kfx_foreach_playlist([](const char* name, int number) { seen.push_back({name, number}); });
  // 32 banks less the one unloaded, with one playlist each. All of them are number 1, which shows
  // that the duplicate check stays within a bank.
  EXPECT_EQ(seen.size(), 31u);
}

TEST_F(KfxBank, AFailedAllocationFreesWhatWasTaken) {
  // Only the allocator is replaced; the message checks below rely on the captured log staying
  // installed.
  kfx_sys_hooks hooks = {.alloc = qtest::FailAlloc::Alloc, .free = qtest::FailAlloc::Free};
  kfx_set_sys_hooks(&hooks);
  // In the order in which the bank's blocks are taken: the nth entry is what the nth allocation's
  // failure logs. A change to that order has to be made here too.
  const char* messages[] = {
      "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank\n",
      "kfx_bank_alloc(): ERROR! Couldn't mem for command data\n",
      "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank playlists\n",
      "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank sound buffers\n",
      "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank group data\n",
      "kfx_bank_alloc(): ERROR! Couldn't alloc mem for bank group sound data\n",
  };
  std::string text = "GROUP 'g',0\nSOUND 's.wav'\nEND\nPLAYLIST 1,'p',128,1\nPLAY 0,'s.wav',1\nEND\n";
  Write("f.txt", text);
  for (int n = 1; n <= 6; n++) {
    kfxtest::Capture::lines.clear();
    qtest::FailAlloc::Reset(n);
    EXPECT_EQ(kfx_bank_load(BankPath("f.txt").c_str()), nullptr) << n;
    EXPECT_TRUE(Logged(messages[n - 1])) << n;
    // A failure at step n must give back the n - 1 blocks taken before it.
    EXPECT_EQ(qtest::FailAlloc::live, 0) << n;
  }
  qtest::FailAlloc::Reset(7);  // the sound's buffer: the lines naming it are refused
  kfx_bank* b = kfx_bank_load(BankPath("f.txt").c_str());
  ASSERT_NE(b, nullptr);
  // The group stays, with no sounds in it: a failed sound buffer costs the lines that name it, not
  // the bank.
  EXPECT_EQ(b->groups.items[0].count, 0);
  EXPECT_TRUE(Logged("couldn't open sound file 's.wav'"));
  // Freed while the counting allocator is still installed, so its count can come back to 0.
  kfx_bank_free(b);
  EXPECT_EQ(qtest::FailAlloc::live, 0);
}

// Each line takes a row, quoted or not. The bare word on the third line leaves its row's key at 0
// but is still counted in the 3 returned.
TEST_F(KfxBank, TheChannelTable) {
  std::string path = Write("ch.txt", "'one'\n'two'\nnone\n");
  kfx_channel_entry table[16];
  EXPECT_EQ(kfx_parse_channels(path.c_str(), table), 3);
  EXPECT_EQ(table[0].key[0], kfx_name_key("one"));
  EXPECT_EQ(table[1].key[0], kfx_name_key("two"));
  EXPECT_EQ(table[2].key[0], 0u);
  EXPECT_EQ(kfx_parse_channels((path + "x").c_str(), table), -1);
  EXPECT_TRUE(Logged(" kfx_parse_channels(): Couldn't open " + path + "x\n"));
}

}  // namespace
