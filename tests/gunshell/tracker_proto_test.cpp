// The cameras' packets: framing, checksums, report decoding and the command bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gun_cam_sim.h"
#include "gunshell/tracker/tracker.h"

namespace {

// Feeds camera bytes through the framer and whole packets through the decoder, then checks the
// command builder on its own. Frame pushes a string one byte at a time and gathers the events and
// accepted packets; Decode expects the decoder to return 0 and hands back the report. Well-formed
// input comes from the simulator's builders, while the bad input is altered from it or spelled
// out. Both helpers reuse a static object that they clear at the start of a call, so calls don't
// affect each other but must not overlap on two threads.
struct Framed {
  std::vector<int> events;         // every event but MORE
  std::vector<std::string> packets;  // the accepted ones
};

Framed Frame(const std::string& bytes) {
  static CmgrFramer f;
  CmgrFramerReset(&f);
  Framed out;
  for (unsigned char c : bytes) {
    int ev = CmgrFramerPush(&f, c);
    if (ev == CMGR_FRAME_MORE) continue;
    out.events.push_back(ev);
    if (ev == CMGR_FRAME_PACKET) {
      out.packets.emplace_back(reinterpret_cast<char*>(f.buf), size_t(f.len));
      // The packet is copied out of f.buf before this reset. After a BAD event the loop simply
      // goes on, so the framer has to recover without help.
      CmgrFramerReset(&f);
    }
  }
  return out;
}

CmgrReport Decode(const std::string& packet, int kind) {
  static CmgrReport r;
  // Starting from zeros lets the short-body test read 0 from fields that the packet doesn't reach.
  r = CmgrReport{};
  EXPECT_EQ(cmgr_decode_report(reinterpret_cast<const uint8_t*>(packet.data()), int(packet.size()),
                               kind, &r),
            0);
  return r;
}

TEST(CmgrFraming, PacketsChecksumsAndRejections) {
  std::string good = GunCamPacket('G', "F3E");
  // Picks a checksum that surely differs from the real one: 02 if that is 01, otherwise 01. It
  // can't come out as 00, which would pass whatever the sum.
  std::string wrong = good.substr(0, good.size() - 2) + (good.substr(good.size() - 2) == "01" ? "02" : "01");
  std::string zeroed = "Gjunk!z00";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> events;
    int accepted;
  } cases[] = {
      {"good", good, {CMGR_FRAME_PACKET}, 1},
      {"checksum mismatch", wrong, {CMGR_FRAME_BAD}, 0},
      {"checksum 00 always passes", zeroed, {CMGR_FRAME_PACKET}, 1},
      {"a command letter starts no packet", "W", {CMGR_FRAME_OTHER}, 0},
      // A 'Y' inside an 'X' rejects the 'X' and is dropped: its body bytes are then no packet.
      {"interrupted", "X01Y" + GunCamPacket('G', "123").substr(1),
       {CMGR_FRAME_BAD, CMGR_FRAME_OTHER, CMGR_FRAME_OTHER, CMGR_FRAME_OTHER, CMGR_FRAME_OTHER,
        CMGR_FRAME_OTHER, CMGR_FRAME_OTHER},
       0},
      {"noise between packets", "~~" + good, {CMGR_FRAME_OTHER, CMGR_FRAME_OTHER, CMGR_FRAME_PACKET}, 1},
  };
  for (const Case& c : cases) {
    Framed f = Frame(c.bytes);
    // In the interrupted case X, 0 and 1 give MORE and Y gives BAD; the six bytes left, 1, 2, 3, z
    // and two checksum digits, then give OTHER one by one.
    EXPECT_EQ(f.events, c.events) << c.name;
    EXPECT_EQ(int(f.packets.size()), c.accepted) << c.name;
  }
  // Checksum digits in lower case parse as well.
  std::string lower = good;
  for (size_t i = lower.size() - 2; i < lower.size(); i++) lower[i] = char(tolower(lower[i]));
  EXPECT_EQ(Frame(lower).packets.size(), 1u);
}

TEST(CmgrFraming, APacketOfTenThousandTwoHundredFortyOneBytesWithoutZIsRejected) {
  std::string body(CMGR_MAX_PACKET - 2, '0');  // with its letter: one byte below the limit
  Framed fits = Frame(GunCamPacket('Z', body));
  EXPECT_EQ(fits.packets.size(), 1u);
  // One zero more than the packet that fits, so letter and body fill the limit before any z. The
  // closing 00 would pass as a checksum, so only the length can cause the rejection.
  Framed over = Frame("Z" + std::string(CMGR_MAX_PACKET - 1, '0') + "z00");
  ASSERT_FALSE(over.events.empty());
  EXPECT_EQ(over.events[0], CMGR_FRAME_BAD);
  EXPECT_TRUE(over.packets.empty());
}

TEST(CmgrDecode, SpotReportsOfBothKinds) {
  CmgrReport empty = Decode(GunCamPacket('X', "00"), 0);
  EXPECT_EQ(empty.spotCount, 0);

  // Sums 400 and 800 over 4 pixels; a record of count 0 and one of 255 give no spot.
  CmgrReport fast = Decode(GunCamPacket('X', "03" "00190" "00320" "04" "0000"
                                               "00190" "00320" "00" "0000"
                                               "00190" "00320" "FF" "0000"), 0);
  ASSERT_EQ(fast.spotCount, 1);
  EXPECT_FLOAT_EQ(fast.spots[0][0], 100.0f);
  EXPECT_FLOAT_EQ(fast.spots[0][1], 200.0f);
  EXPECT_FLOAT_EQ(fast.spots[0][2], 4.0f);

  // Kind 1 packs a place into six digits: 12C is 300 and 0C8 is 200, and the second number lands
  // in slot 0. The trailing 735 holds the inputs of channels 0 to 2.
  CmgrReport slow = Decode(GunCamPacket('X', "01" "12C0C8" "735"), 1);
  ASSERT_EQ(slow.spotCount, 1);
  EXPECT_FLOAT_EQ(slow.spots[0][0], 200.0f);
  EXPECT_FLOAT_EQ(slow.spots[0][1], 300.0f);
  EXPECT_FLOAT_EQ(slow.spots[0][2], 30.0f);
  EXPECT_EQ(slow.inputMask, 0x7);
  EXPECT_EQ(slow.inputs[0], 7);
  EXPECT_EQ(slow.inputs[2], 5);
}

TEST(CmgrDecode, ShortBodiesDecodeOnlyWhatTheyHold) {
  // Five records claimed, one and a half present: one spot, nothing read past the body.
  CmgrReport r = Decode(GunCamPacket('X', "05" "00190" "00320" "04" "0000" "0019"), 0);
  EXPECT_EQ(r.spotCount, 1);
  CmgrReport y = Decode(GunCamPacket('Y', "00010002"), 0);
  EXPECT_EQ(y.info[0], 1);
  EXPECT_EQ(y.info[1], 2);
  EXPECT_EQ(y.info[2], 0);
  EXPECT_EQ(y.firmware, 0);
  // A field that stops at a non-digit parses what came before it.
  CmgrReport g = Decode(GunCamPacket('G', "4"), 0);
  EXPECT_EQ(g.inputs[0], 4);
  EXPECT_EQ(g.inputs[1], 0);
}

TEST(CmgrDecode, InputYAndZReports) {
  struct Case {
    const char* digits;
    int kind;
    int mask;
    int values[5];
  } cases[] = {
      {"F3E", 0, 0x1F, {15, 3, 4, 14, 15}},
      {"FFF", 0, 0x1F, {15, 15, 0, 15, 0}},
      {"123", 1, 0x0B, {1, 2, 0, 3, 0}},  // channels 0, 1 and 3
  };
  for (const Case& c : cases) {
    CmgrReport r = Decode(GunCamPacket('G', c.digits), c.kind);
    EXPECT_EQ(r.inputMask, c.mask) << c.digits;
    // Channels outside the mask are skipped, so their zeros in the table are only fillers. The
    // three digits land on channels 0, 1 and 3; for kind 0 the decoder works out channels 2 and 4
    // as well.
    for (int n = 0; n < 5; n++)
      if (c.mask & (1 << n)) EXPECT_EQ(r.inputs[n], c.values[n]) << c.digits << " channel " << n;
  }
  int info[4] = {0x1234, 0xBEEF, 2, 0xFFFF};
  CmgrReport y = Decode(GunCamPacket('Y', GunCamYBody(info, 0x7E, 0x21, 0x05)), 0);
  EXPECT_EQ(y.info[1], 0xBEEF);
  EXPECT_EQ(y.info[3], 0xFFFF);
  EXPECT_EQ(y.infoByte, 0x7E);
  EXPECT_EQ(y.firmware, 0x21);
  EXPECT_EQ(y.cameraType, 0x05);

  uint8_t a[32], b[32];
  // No position holds the same byte in both blocks, so swapped or shifted halves would show.
  for (int i = 0; i < 32; i++) a[i] = uint8_t(i * 7), b[i] = uint8_t(255 - i);
  CmgrReport z = Decode(GunCamPacket('Z', GunCamZBody(a, b)), 0);
  EXPECT_EQ(0, memcmp(z.zFirst, a, 32));
  EXPECT_EQ(0, memcmp(z.zSecond, b, 32));
  CmgrReport none;
  const uint8_t w[] = {'W', '1', 'z', '0', '0'};
  EXPECT_EQ(cmgr_decode_report(w, 5, 0, &none), -1);
}

TEST(CmgrCommand, LayoutsAndChecksums) {
  uint8_t out[16];
  int n = CmgrBuildCommand(CMGR_CMD_W1, nullptr, out);
  char sum[3];
  // 87 + 49 + 122 is 258, so the digits are 02: the sum takes in the closing z and wraps at 256.
  snprintf(sum, sizeof(sum), "%02x", ('W' + '1' + 'z') % 256);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), std::string("W1z") + sum);
  struct Case {
    int type;
    const char* payload;
    std::string head;
  } cases[] = {{CMGR_CMD_W2, "ABCD", "W2ABCDz"}, {CMGR_CMD_W3, nullptr, "W3z"},
               {CMGR_CMD_W5, "310C32", "W5310C32z"}, {CMGR_CMD_W6, "7", "W67z"}};
  for (const Case& c : cases) {
    n = CmgrBuildCommand(c.type, c.payload, out);
    ASSERT_EQ(size_t(n), c.head.size() + 2) << c.head;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.head.size()), c.head);
    snprintf(sum, sizeof(sum), "%02x", cmgr_checksum(out, int(c.head.size())));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + c.head.size(), 2), sum);
  }
  EXPECT_EQ(CmgrBuildCommand(7, "x", out), 0);
}

}  // namespace
