// Card readers: the track checks (prefix, kind, names, the 19-digit number and its Luhn check),
// and the serial reader against the simulated reader on a pseudo-terminal: the handshakes, the
// events of a swipe, unreadable tracks and the re-arm, bad lengths, the speed and the close.
#include <gtest/gtest.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cabinet/card.h"
#include "card_sim.h"
#include "support/testroot.h"

namespace {

// The tracks of a card as the simulated reader builds them.
const auto Number = CardSimNumber;
const auto Track1 = CardSimTrack1;
const auto Track2 = CardSimTrack2;

const std::string kNumber = Number("123456789001002003");

int Check(int track, const std::string& t, CardRecord* c) {
  memset(c, 0, sizeof(*c));
  return CardCheckTrack(track, reinterpret_cast<const uint8_t*>(t.data()), int(t.size()), c);
}

TEST(CardCheck, TracksIdentifyACardOnlyWithTheirPrefixKindAndCheckedNumber) {
  CardRecord c;
  ASSERT_EQ(Track1(':', "DOE/JOHN Q", kNumber).size(), 54u);
  ASSERT_EQ(Check(1, Track1(':', "DOE/JOHN Q", kNumber), &c), 1);
  EXPECT_EQ(c.kind, 1);
  EXPECT_EQ(c.kindCode, 1);
  EXPECT_EQ(c.number, 123456789u);
  EXPECT_EQ(c.group1, 1u);
  EXPECT_EQ(c.group2, 2u);
  EXPECT_EQ(c.group3, 3u);
  EXPECT_STREQ(c.lastName, "DOE");
  EXPECT_STREQ(c.firstName, "JOHN");
  EXPECT_STREQ(c.middleName, "Q");
  ASSERT_EQ(Check(1, Track1('<', "PLAYER ONE", kNumber), &c), 1);  // no '/': the first name only
  EXPECT_EQ(c.kind, 0);
  EXPECT_STREQ(c.firstName, "PLAYER ONE");
  EXPECT_STREQ(c.lastName, "");
  ASSERT_EQ(Check(2, Track2('>', kNumber), &c), 1);
  EXPECT_EQ(c.kind, -1);
  EXPECT_EQ(c.kindCode, 2);

  std::string badLuhn = kNumber;
  badLuhn[18] = char('0' + (badLuhn[18] - '0' + 1) % 10);
  std::string blank = kNumber;
  blank[9] = ' ';
  std::string sign = kNumber;
  sign[0] = '+';
  const std::string cases[] = {
      Track1('?', "DOE/JOHN", kNumber), Track1(':', "DOE/JOHN", badLuhn),
      Track1(':', "DOE/JOHN", blank),   Track1(':', "DOE/JOHN", sign),
      Track1(':', "DOE/JOHN", kNumber) + "x",  // not 54 long
      "%X" + Track1(':', "DOE/JOHN", kNumber).substr(2),
  };
  for (const std::string& t : cases) EXPECT_EQ(Check(1, t, &c), 0) << t;
  EXPECT_EQ(Check(2, Track2(':', kNumber).substr(0, 25), &c), 0);
}

TEST(CardCheck, VersionAndCallsWithoutAReader) {
  CardShutdown();
  EXPECT_EQ(CardSetCallback(CardIgnoreEvent), CARD_ERR_NO_READER);
  EXPECT_EQ(CardLoop(), CARD_ERR_NO_READER);
  EXPECT_EQ(CardOpen(0), CARD_ERR_OPEN);
  char v[8];
  CardGetVersion(v, 2);
  EXPECT_STREQ(v, "5");
  CardGetVersion(v, sizeof v);
  EXPECT_STREQ(v, "5d");
}

std::vector<int> g_events;
int RecordEvent(int code, CardRecord*) {
  g_events.push_back(code);
  return 0;
}
int ShortSleep(int) {
  usleep(1000);
  return 0;
}

class CardSerial : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  CardSim* sim = nullptr;
  void SetUp() override {
    g_events.clear();
    CardSetSleep(ShortSleep);
    sim = CardSimCreate(root.path().c_str());
    ASSERT_NE(sim, nullptr);
    CardSimStart(sim);
    ASSERT_EQ(CardInit(), 0);
    ASSERT_EQ(CardOpen(CARD_TYPE_SERIAL), 0);
    CardSetCallback(RecordEvent);
    // The reader is armed: requests 1, 3, 4 and 5.
    ASSERT_TRUE(WaitCommands(4));
    CardSimClearCommands(sim);
  }
  void TearDown() override {
    CardShutdown();
    CardSimDestroy(sim);
    CardSetSleep(nullptr);
  }
  bool WaitCommands(size_t n) {
    for (int i = 0; i < 30000 && CardSimCommands(sim).size() < n; i++) usleep(1000);
    return CardSimCommands(sim).size() >= n;
  }
  bool LoopUntil(size_t events) {
    for (int i = 0; i < 30000 && g_events.size() < events; i++) {
      CardLoop();
      usleep(1000);
    }
    return g_events.size() >= events;
  }
  // The card is taken out once the reader has its three card-in commands: each command flushes
  // the input before it is sent, so a card pulled within that handshake (no hand is that quick)
  // would lose its removal.
  void Swipe(const std::string& t1, const std::string& t2) {
    size_t before = CardSimCommands(sim).size();
    CardSimInsert(sim);
    ASSERT_TRUE(LoopUntil(1));
    ASSERT_TRUE(WaitCommands(before + 3));
    CardSimRemove(sim, t1, t2);
  }
  // The second command byte and argument bytes of each command since the last clear, as text.
  std::string Commands() {
    std::string out;
    for (const auto& c : CardSimCommands(sim)) {
      char w[32];
      if (c[0] == 0x1B && c[1] == 0x30) snprintf(w, sizeof w, "%d ", 1 + c[3] * 2 + c[5]);
      else if (c[0] == 0x1B) snprintf(w, sizeof w, "5 ");
      else if (c[1] == 0x12) snprintf(w, sizeof w, "in ");
      else if (c[1] == 0x13) snprintf(w, sizeof w, "len%d ", c[3]);
      else snprintf(w, sizeof w, "data%d ", c[3]);
      out += w;
    }
    return out;
  }
};

TEST_F(CardSerial, AGoodSwipeIdentifiesTheCardFromTrackOneOnly) {
  Swipe(Track1(':', "DOE/JOHN", kNumber), Track2(':', kNumber));
  ASSERT_TRUE(LoopUntil(3));
  for (int i = 0; i < 20; i++) CardLoop();
  EXPECT_EQ(g_events, (std::vector<int>{CARD_EV_INSERTED, CARD_EV_REMOVED, CARD_EV_TRACK1}));
  WaitCommands(9);
  EXPECT_EQ(Commands(), "2 3 in len1 data1 len2 data2 1 4 ");
  EXPECT_EQ(CardSimBadFrames(sim), 0);
}

TEST_F(CardSerial, UnreadableTracksReportAFailedReadAndReArmTheReader) {
  Swipe("", "");
  ASSERT_TRUE(LoopUntil(3));
  EXPECT_EQ(g_events, (std::vector<int>{CARD_EV_INSERTED, CARD_EV_REMOVED, CARD_EV_UNREADABLE}));
  // On the quiet reads that follow: 2 and 4, then 4, 3, 4, then 1 and 4.
  WaitCommands(5 + 7);
  EXPECT_EQ(Commands(), "2 3 in len1 len2 2 4 4 3 4 1 4 ");
}

TEST_F(CardSerial, ABadTrackOneOrALengthPastItsAreaFallsToTrackTwoOrNoCard) {
  Swipe(Track1('?', "DOE/JOHN", kNumber), "");
  ASSERT_TRUE(LoopUntil(3));
  for (int i = 0; i < 20; i++) CardLoop();
  EXPECT_EQ(g_events, (std::vector<int>{CARD_EV_INSERTED, CARD_EV_REMOVED, CARD_EV_NO_CARD}));
  // A card that comes while the reader is still being re-armed is flushed with its input.
  ASSERT_TRUE(WaitCommands(8));
  g_events.clear();
  CardSimForceLength(sim, 1, 200);
  Swipe(Track1(':', "DOE/JOHN", kNumber), Track2('<', kNumber));
  ASSERT_TRUE(LoopUntil(3));
  EXPECT_EQ(g_events, (std::vector<int>{CARD_EV_INSERTED, CARD_EV_REMOVED, CARD_EV_TRACK2}));
}

TEST_F(CardSerial, AnOddSpeedOpensAt115200AndCloseWaitsForTheThread) {
  ASSERT_EQ(CardReopen(3, 38400), 0);
  int fd = open((root.path() + "/dev/ttyS2").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  struct termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
  EXPECT_EQ(CardIsOpen(), 1);
  CardClose();
  EXPECT_EQ(CardIsOpen(), 0);
}

}  // namespace

#include "cabinet/card_local.h"
#include "card_hid_sim.h"

namespace {

CardRecord g_lastRecord;

// The HID reader against the simulated HID reader on the simulated USB bus.
class CardHid : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  CardHidSim sim;
  void SetUp() override {
    g_events.clear();
    CardSetSleep(ShortSleep);
    ASSERT_EQ(sim.Plug(), 0);
    ASSERT_EQ(CardInit(), 0);
    ASSERT_EQ(CardOpen(CARD_TYPE_HID), 0);
    CardSetCallback(RecordEvent);
    for (int i = 0; i < 30000 && sim.Commands().size() < 6; i++) usleep(1000);
  }
  void TearDown() override {
    CardShutdown();
    sim.Unplug();
    CardSetSleep(nullptr);
  }
  // CardLoop until the events have come, then a few passes more: no further event may follow.
  bool LoopUntil(size_t events) {
    for (int i = 0; i < 30000 && g_events.size() < events; i++) {
      CardLoop();
      usleep(1000);
    }
    for (int i = 0; i < 20; i++) {
      CardLoop();
      usleep(1000);
    }
    return g_events.size() >= events;
  }
};

TEST_F(CardHid, TheReaderIsSetUpAndASwipesTrackLinesIdentifyTheCard) {
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"L0\r", "L1\r", "L0\r", "L2\r", "ID\r", "WD\r"}));
  EXPECT_EQ(sim.BadReports(), 0);
  // The answers (the reader's name to "ID\r") are kept as the reader's text.
  for (int i = 0; i < 30000 && !(CardGetReader()->status & CARD_ST_TEXT); i++) usleep(1000);
  EXPECT_TRUE(CardGetReader()->status & CARD_ST_TEXT);
  CardSetCallback([](int code, CardRecord* r) {
    if (r && code == CARD_EV_TRACK1) memcpy(&g_lastRecord, r, sizeof *r);
    return RecordEvent(code, r);
  });
  ASSERT_EQ(sim.Swipe(Track1(':', "DOE/JOHN", kNumber), Track2(':', kNumber)), 0);
  ASSERT_TRUE(LoopUntil(3));
  EXPECT_EQ(g_events, (std::vector<int>{CARD_EV_INSERTED, CARD_EV_REMOVED, CARD_EV_TRACK1}));
  EXPECT_STREQ(g_lastRecord.firstName, "JOHN");
  EXPECT_STREQ(g_lastRecord.lastName, "DOE");
  EXPECT_EQ(g_lastRecord.number, 123456789u);
}

// Track 2 alone identifies; no track read is the read failure; the reader takes the next card.
TEST_F(CardHid, ATrackUnreadIsLeftOutAndNoTrackReadIsAReadFailure) {
  struct Case {
    std::string t1, t2;
    int last;
  } cases[] = {
      {"", Track2('<', kNumber), CARD_EV_TRACK2},
      {"", "", CARD_EV_UNREADABLE},
      {Track1('<', "X", kNumber), "", CARD_EV_TRACK1},
  };
  for (const Case& c : cases) {
    g_events.clear();
    ASSERT_EQ(sim.Swipe(c.t1, c.t2), 0);
    ASSERT_TRUE(LoopUntil(3)) << c.last;
    EXPECT_EQ(g_events, (std::vector<int>{CARD_EV_INSERTED, CARD_EV_REMOVED, c.last}));
  }
}

TEST(CardHidReports, ACountPastTheDataBytesIsCutAndTheRingNeverOverflows) {
  ASSERT_EQ(CardInit(), 0);
  CardReader* r = CardGetReader();
  r->ringFill = r->ringRead = 0;
  const uint8_t report[8] = {0, 200, 'a', 'b', 'c', 'd', 'e', 'f'};
  CardHidFeedReport(r, report, 8);
  EXPECT_EQ(r->ringFill, 6);
  r->ringFill = r->ringCap - 2;
  CardHidFeedReport(r, report, 8);
  EXPECT_EQ(r->ringFill, r->ringCap);
  EXPECT_EQ(r->error & 1u, 1u);
  r->ringFill = r->ringRead = 0;
  r->error = 0;
  CardShutdown();
}

}  // namespace
