// The camera manager and its readers against simulated cameras on pseudo-terminals.
#include <string>

#include "tracker_fixture.h"

namespace {

using trktest::AdvanceMs;
using trktest::Printed;
using trktest::WaitFor;

// Runs the camera manager against simulated cameras, from the scan to stored reports, status bits
// and commands, and reads the results through its public calls. The manager works in the
// background, so a test polls with WaitFor before it checks. A test that sends single packets
// waits for Ready first, as earlier bytes would be lost. Time limits hang on the fixture's fake
// clock, which stands still until AdvanceMs moves it.
class CmgrPty : public trktest::CameraFixture {};

TEST_F(CmgrPty, TwoCamerasGetPlayersInScanOrderAndTheirReportsAreStored) {
  GunCamSim* a = Plug(0, GUNCAM_KIND_FAST, "SER0");
  GunCamSim* b = Plug(1, GUNCAM_KIND_FAST, "SER1");
  ASSERT_EQ(cmgr_init(0), 0);
  ASSERT_TRUE(WaitFor([] { return CmgrConnectionCount() == 2; }));
  ASSERT_TRUE(Ready(a));
  ASSERT_TRUE(Ready(b));
  CmgrSlotView v;
  ASSERT_EQ(CmgrGetSlotView(0, &v), 0);
  EXPECT_STREQ(v.devicePath, "/dev/ttyUSB0");
  EXPECT_STREQ(v.serial, "SER0");
  ASSERT_EQ(CmgrGetSlotView(1, &v), 0);
  EXPECT_STREQ(v.serial, "SER1");
  // A pseudo-terminal has no serial settings: the fast kind's ioctl fails, and reading goes on.
  EXPECT_NE(Printed().find("ioctl(TIOCGSERIAL)\n"), std::string::npos);

  GunCamImage img;
  GunCamDrawSpot(&img, 100, 200, 3);
  GunCamDrawSpot(&img, 500, 50, 2);
  auto blobs = GunCamBlobs(img);
  ASSERT_EQ(GunCamSend(a, GunCamPacket('X', GunCamXBody(blobs, GUNCAM_KIND_FAST, nullptr))), 0);
  // GunCamSend returns before the packet is decoded. A count of 1 means this first frame is stored
  // and its spots can be read.
  ASSERT_TRUE(WaitFor([] { return cmgr_get_frame_counter(0) == 1; }));
  float spots[CMGR_SPOTS][3];
  ASSERT_EQ(cmgr_get_spots(0, spots), 2);
  // The spot drawn second comes back first: the one at y 50 precedes the one at y 200. So blobs[1]
  // below is the spot at 100,200.
  EXPECT_FLOAT_EQ(spots[0][0], 500);
  EXPECT_FLOAT_EQ(spots[0][1], 50);
  EXPECT_FLOAT_EQ(spots[1][0], 100);
  EXPECT_FLOAT_EQ(spots[1][2], float(blobs[1].count));
  // The array was never initialised, so this 0 shows that cmgr_get_spots also writes the entries
  // past the two it counts.
  EXPECT_EQ(spots[2][2], 0);

  GunCamSend(a, GunCamPacket('G', "F3E"));
  int info[4] = {1, 2, 3, 0x1FFFF};
  GunCamSend(a, GunCamPacket('Y', GunCamYBody(info, 9, 0x21, 4)));
  uint8_t z[32] = {};
  GunCamSend(a, GunCamPacket('Z', GunCamZBody(z, z)));
  // G, Y and Z went down the same line in that order, so once Z has taken effect the other two can
  // be checked without a wait. Z carries the same 32 bytes twice, hence the match.
  ASSERT_TRUE(WaitFor([] { return irt_getZReportMatch(0) == 1; }));
  EXPECT_EQ(cmgr_get_g_value(0, 2), 4);
  EXPECT_EQ(cmgr_get_g_half(0, 0), 7);
  EXPECT_EQ(cmgr_get_g_bit(0, 3), 0);
  EXPECT_EQ(cmgr_get_g_value(0, 5), -1);
  int f[6];
  ASSERT_EQ(cmgr_get_gun_info_fields(0, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]), 0);
  // The fourth field was given as 0x1FFFF, which needs 17 bits; 0xFFFF is what comes back.
  EXPECT_EQ(f[3], 0xFFFF);
  EXPECT_EQ(f[5], 0x21);
  EXPECT_EQ(irt_getGunFirmwareVersion(0), 0x21);
  int type = -1;
  EXPECT_EQ(cmgr_get_camera_type(0, &type), 0);
  EXPECT_EQ(type, 4);
  int recv, sw, bad, ver;
  EXPECT_EQ(cmgr_get_connection_stats(0, &recv, &sw, &bad, &ver), 0);
  EXPECT_EQ(recv, 1);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(ver, 0x21);
  EXPECT_EQ(cmgr_reset_gun_info(0), 0);
  cmgr_get_camera_type(0, &type);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(cmgr_get_connection_stats(4, &recv, &sw, &bad, &ver), -1);
  // recv held 1 from the call above, so a failing call still has to set its outputs.
  EXPECT_EQ(recv, 0);
  EXPECT_TRUE(WaitFor([this] { return !StatusBit(0) && !StatusBit(1); }));

  // Bad packets: a checksum error and an over-long packet are counted and raise the read bit;
  // the next good packet clears it.
  GunCamSend(a, "G123z01");
  // One byte more than CMGR_MAX_PACKET and no z to end it, so the reader has to give up on length
  // alone.
  GunCamSend(a, "X" + std::string(CMGR_MAX_PACKET, '0'));
  ASSERT_TRUE(WaitFor([] {
    CmgrSlotView s;
    return CmgrGetSlotView(0, &s) == 0 && s.badPacketCount == 2;
  }));
  EXPECT_TRUE(StatusBit(IRT_ST_P1_READ_ERROR));
  EXPECT_NE(Printed().find("uh oh crc err : G -  01:"), std::string::npos);
  GunCamSend(a, GunCamPacket('X', "00"));
  // The counter goes from 1 straight to 2: neither bad packet counted as a frame.
  ASSERT_TRUE(WaitFor([] { return cmgr_get_frame_counter(0) == 2; }));
  EXPECT_EQ(cmgr_get_spots(0, spots), 0);
  // There is no wait here, so the bit must already be down when the frame counter goes up.
  EXPECT_FALSE(StatusBit(IRT_ST_P1_READ_ERROR));

  // Commands.
  EXPECT_EQ(cmgr_send_command(1, CMGR_CMD_W1, nullptr), 0);
  std::string got;
  // Bytes may arrive in pieces, so they are gathered over the polls. Five make a whole W1: two for
  // the name, the closing z and two of checksum.
  ASSERT_TRUE(WaitFor([&] { return (got += GunCamTakeCommands(b)).size() >= 5; }));
  EXPECT_EQ(got.substr(0, 3), "W1z");
  EXPECT_EQ(cmgr_send_command(1, 7, "x"), 0);
  EXPECT_EQ(cmgr_send_command(3, CMGR_CMD_W1, nullptr), -1);
}

TEST_F(CmgrPty, CommandsArriveWholeAndAFailedWriteRaisesTheWriteBit) {
  GunCamSim* a = Plug(0, GUNCAM_KIND_FAST, "SER0");
  ASSERT_EQ(cmgr_init(0), 0);
  ASSERT_TRUE(Ready(a));
  ASSERT_EQ(cmgr_send_command(0, CMGR_CMD_W5, "310C32"), 0);
  std::string got;
  // W5 takes 11 bytes: 2 for the name, 6 of payload, the z and 2 of checksum.
  ASSERT_TRUE(WaitFor([&] { return (got += GunCamTakeCommands(a)).size() >= 11; }));
  uint8_t want[16];
  int n = CmgrBuildCommand(CMGR_CMD_W5, "310C32", want);
  EXPECT_EQ(got, std::string(reinterpret_cast<char*>(want), size_t(n)));

  // The camera stops taking bytes: its input fills and a write fails.
  a->readCommands = 0;
  // How many commands fit before a write fails depends on the terminal's buffer. The bound, about
  // 1.1 MB at 11 bytes each, turns a bit that never rises into a failed check, not an endless
  // loop.
  for (int i = 0; i < 100000 && !StatusBit(IRT_ST_P1_WRITE_ERROR); i++)
    cmgr_send_command(0, CMGR_CMD_W5, "310C32");
  EXPECT_TRUE(StatusBit(IRT_ST_P1_WRITE_ERROR));
  a->readCommands = 1;
  // Only a later write that succeeds clears the bit, so each round first drains the camera to make
  // room and then sends a command.
  ASSERT_TRUE(WaitFor([&] {
    GunCamTakeCommands(a);
    cmgr_send_command(0, CMGR_CMD_W1, nullptr);
    return !StatusBit(IRT_ST_P1_WRITE_ERROR);
  }));
}

TEST_F(CmgrPty, AnUnpluggedCameraIsReapedLoggedAndFoundAgain) {
  GunCamSim* a = Plug(0, GUNCAM_KIND_FAST, "SER0");
  GunCamSim* b = Plug(1, GUNCAM_KIND_FAST, "SER1");
  ASSERT_EQ(cmgr_init(0), 0);
  ASSERT_TRUE(Ready(a));
  ASSERT_TRUE(Ready(b));
  ASSERT_TRUE(WaitFor([] { return CmgrConnectionCount() == 2; }));
  // The cable goes in the middle of a packet: the packet is dropped, not counted bad.
  GunCamSend(b, "X0");
  // This destroys the simulator, so b must not be used from here on; the camera plugged in later
  // is a new object.
  Unplug(1);
  ASSERT_TRUE(WaitFor([] { return Printed().find("KILLED CONNECTION: [/dev/ttyUSB1, SER1") != std::string::npos; }));
  EXPECT_EQ(Printed().find("RECORDED"), std::string::npos);
  EXPECT_TRUE(WaitFor([this] { return StatusBit(IRT_ST_P2_NOT_CONNECTED); }));
  int32_t t;
  char serial[CMGR_TEXT];
  int player = -1;
  ASSERT_EQ(cmgr_pop_disconnect(&t, serial, &player), 0);
  EXPECT_STREQ(serial, "SER1");
  EXPECT_EQ(player, 1);
  // The single unplug left a single record and the first pop took it, so the queue is empty now.
  EXPECT_EQ(cmgr_pop_disconnect(nullptr, nullptr, nullptr), -1);

  // Plugged in again: found while scanning is forced (the scan the reap scheduled may have
  // passed before the plug went in).
  GunCamSim* again = Plug(1, GUNCAM_KIND_FAST, "SER1");
  cmgr_set_scan_always(1);
  ASSERT_TRUE(Ready(again));
  ASSERT_TRUE(WaitFor([] { return CmgrConnectionCount() == 2; }));
  EXPECT_TRUE(WaitFor([this] { return !StatusBit(IRT_ST_P2_NOT_CONNECTED); }));
}

TEST_F(CmgrPty, OnlyTheDistributorsCamerasWithASerialAreConnected) {
  Plug(0, GUNCAM_KIND_FAST, "SER0", "Dunmere, Inc.", "Other product");
  Plug(1, GUNCAM_KIND_FAST, "", "Dunmere, Inc.", "Lumeno");
  // No Ready follows, as no reader is expected to open either line.
  ASSERT_EQ(cmgr_init(0), 0);
  // Two scans after the start, then none: no camera.
  ASSERT_TRUE(WaitFor([] { return CmgrPendingScans() == 0; }));
  EXPECT_EQ(CmgrConnectionCount(), 0);
  EXPECT_TRUE(StatusBit(IRT_ST_P1_NOT_CONNECTED));
  EXPECT_TRUE(StatusBit(IRT_ST_P2_NOT_CONNECTED));
  CmgrDevice d;
  EXPECT_EQ(CmgrDeviceFromPath((sys_ + "/devices/x/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0").c_str(), &d), -1);
  cmgr_request_scan(1);
  EXPECT_TRUE(WaitFor([] { return CmgrPendingScans() == 0; }));
  // Swapping with no camera connected is not an error.
  EXPECT_EQ(cmgr_swap_players(), 0);
}

TEST_F(CmgrPty, TheKindSwitchesAfterFiveSecondsOfGarbageButNotOfSilence) {
  GunCamSim* slow = Plug(0, GUNCAM_KIND_SLOW, "SLOW");
  GunCamSim* quiet = Plug(1, GUNCAM_KIND_FAST, "QUIET");
  GunCamImage img;
  GunCamDrawSpot(&img, 300, 200, 2);
  GunCamSetImage(slow, img);
  ASSERT_EQ(cmgr_init(0), 0);
  // Only the quiet camera is waited for with Ready: the slow one's line cannot match until its
  // kind has been switched.
  ASSERT_TRUE(Ready(quiet));
  ASSERT_TRUE(WaitFor([] { return CmgrConnectionCount() == 2; }));
  GunCamStream(slow, 5);  // garbled: the line is at the fast kind's settings
  // Garbage has to be under way before the clock jumps, or the slow camera would look as silent as
  // the other one.
  ASSERT_TRUE(WaitFor([slow] { return slow->framesSent >= 3; }));
  EXPECT_EQ(cmgr_get_frame_counter(0), 0);
  // One millisecond past the limit. The log still prints 5.00, as 5.001 seconds is rounded to two
  // places.
  AdvanceMs(CMGR_INACTIVITY_MS + 1);
  ASSERT_TRUE(WaitFor([] { return cmgr_get_frame_counter(0) > 0; }));
  CmgrSlotView v;
  ASSERT_EQ(CmgrGetSlotView(0, &v), 0);
  EXPECT_EQ(v.firmwareType, 1);
  EXPECT_EQ(v.receiving, 1);
  EXPECT_EQ(v.switchCount, 0);
  EXPECT_NE(Printed().find("[/dev/ttyUSB0, SLOW, "), std::string::npos);
  EXPECT_NE(Printed().find("recorded 5.00 seconds of inactivity.  changing firmware type.\n"), std::string::npos);
  float spots[CMGR_SPOTS][3];
  ASSERT_EQ(cmgr_get_spots(0, spots), 1);
  EXPECT_FLOAT_EQ(spots[0][0], 300);
  EXPECT_FLOAT_EQ(spots[0][2], 30);
  // The silent camera saw the same five seconds and kept its kind.
  ASSERT_EQ(CmgrGetSlotView(1, &v), 0);
  EXPECT_EQ(v.firmwareType, 0);
  EXPECT_EQ(v.switchCount, 0);
}

TEST_F(CmgrPty, TheGunTableKeepsPlayersAndSwapsAreWrittenBack) {
  // A line holds serial, player, version in hex and the connected flag. Scan order alone would
  // make SER0 player 0; the table, written before cmgr_init, puts it in slot 1.
  root_.write("q7/irgun/guninfo.txt", "SER0 1 00 0\nSER1 0 00 0\n");
  GunCamSim* a = Plug(0, GUNCAM_KIND_FAST, "SER0");
  GunCamSim* b = Plug(1, GUNCAM_KIND_FAST, "SER1");
  ASSERT_EQ(cmgr_init(CMGR_FLAG_GUN_TABLE), 0);
  ASSERT_TRUE(Ready(a));
  ASSERT_TRUE(Ready(b));
  ASSERT_TRUE(WaitFor([] { return CmgrConnectionCount() == 2; }));
  CmgrSlotView v;
  ASSERT_EQ(CmgrGetSlotView(1, &v), 0);
  EXPECT_STREQ(v.serial, "SER0");
  // The file is saved in the background. Only the connected flags change here, from 0 to 1.
  ASSERT_TRUE(WaitFor([this] { return root_.read("q7/irgun/guninfo.txt") == "SER0 1 00 1\nSER1 0 00 1\n"; }));
  EXPECT_EQ(cmgr_swap_players(), 0);
  // The swap shows in the slots at once, while the file is waited for. Its lines keep their order
  // and only the player numbers trade places.
  ASSERT_EQ(CmgrGetSlotView(0, &v), 0);
  EXPECT_STREQ(v.serial, "SER0");
  ASSERT_TRUE(WaitFor([this] { return root_.read("q7/irgun/guninfo.txt") == "SER0 0 00 1\nSER1 1 00 1\n"; }));
  cmgr_quit();
  // Checked without a wait: the connections must be gone when cmgr_quit returns. TearDown calls it
  // again, so a second call has to be harmless.
  EXPECT_EQ(CmgrConnectionCount(), 0);
  EXPECT_NE(Printed().find("cmgr_connection_destroy_all: destroyed all connections"), std::string::npos);
}

}  // namespace
