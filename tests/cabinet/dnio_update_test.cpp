// The S-record loader and the firmware update against the simulated board's bootloader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "cabinet/dnio.h"
#include "cabinet/srecord.h"
#include "support/testroot.h"

namespace {

// An S1 line for the bytes at address, with its checksum.
std::string S1(int address, const std::vector<int>& data) {
  int count = int(data.size()) + 3;
  unsigned sum = unsigned(count + (address >> 8) + (address & 0xFF));
  char buf[600];
  int n = snprintf(buf, sizeof(buf), "S1%02X%04X", count, address);
  for (int b : data) {
    n += snprintf(buf + n, sizeof(buf) - size_t(n), "%02X", b);
    sum += unsigned(b);
  }
  snprintf(buf + n, sizeof(buf) - size_t(n), "%02X\n", (~sum) & 0xFF);
  return buf;
}

TEST(Srecord, ImagesAndBadRecords) {
  std::vector<uint8_t> image(SREC_IMAGE);
  std::string good = "S00600004844521B\n" + S1(0x8000, {1, 2, 3}) + S1(0xFFFD, {9, 9}) + "S9030000FC\n";
  int records = 0;
  ASSERT_EQ(SrecParse(good.data(), good.size(), image.data(), &records), SREC_OK);
  EXPECT_EQ(records, 2);
  EXPECT_EQ(image[0x8000], 1);
  EXPECT_EQ(image[0x8002], 3);
  EXPECT_EQ(image[0x8003], 0xFF);
  EXPECT_EQ(image[0xFFFE], 9);
  std::string line = S1(0x8000, {1, 2, 3});
  struct Case { std::string text; int rc; } cases[] = {
      {"S107" + line.substr(4), SREC_BAD_COUNT},  // count says 7, 6 given
      {S1(0xFFFE, {1, 2}), SREC_BAD_ADDRESS},      // past the image's last byte
      {line.substr(0, 9) + "G" + line.substr(10), SREC_BAD_HEX},
      {line.substr(0, line.size() - 3) + "00\n", SREC_BAD_CHECKSUM},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SrecParse(c.text.data(), c.text.size(), image.data(), nullptr), c.rc) << c.text;
}

// Real pauses, cut to 50 ms: the simulated board turns into its bootloader on its own thread, so
// the tries to open the bootloader must give it time; the 10 s wait before writing need not last.
void ShortSleep(int ms) { usleep(useconds_t(std::min(ms, 50)) * 1000); }

TEST(DnioUpdate, TheBootloaderGetsTheImage) {
  qtest::TempRoot root;
  DNIO_SetSleep(ShortSleep);
  std::string bad = root.write("bad.s19", S1(0xFFFF, {1}));
  DNIO_Init();
  EXPECT_EQ(DNIO_UpdateFirmware(), DNIO_ERROR);  // no image
  EXPECT_EQ(DNIO_LoadFirmware(bad.c_str()), DNIO_ERROR);
  EXPECT_EQ(DNIO_UpdateFirmware(), DNIO_ERROR);  // nothing flashed after a bad file
  std::vector<int> code;
  for (int i = 0; i < 32; i++) code.push_back(i * 7 & 0xFF);
  std::string path = root.write("fw.s19", S1(0x8000, code) + S1(0xF9F8, {0xAA, 0xBB}));
  ASSERT_EQ(DNIO_LoadFirmware(path.c_str()), 0);
  BoardSim board{0, 2};
  ASSERT_EQ(board.Start(), 0);
  ASSERT_EQ(DNIO_Connect(), 0);
  board.FailRequests(0x81, 12);  // the first piece fails its ten tries once and is started over
  ASSERT_EQ(DNIO_UpdateFirmware(), 0);
  int active = 1, stage = 0, error = -1;
  double progress = 0;
  ASSERT_TRUE(qtest::SampleUntil([&] {
    DNIO_GetUpdateStatus(&active, &stage, &progress, &error);
    return active == 0;
  }, false));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(stage, DNIO_STAGE_FINISH);
  EXPECT_DOUBLE_EQ(progress, 1.0);
  EXPECT_TRUE(board.InBootloader());
  std::vector<uint8_t> flash = board.Flash();
  for (int i = 0; i < 32; i++) EXPECT_EQ(flash[size_t(0x8000 + i)], code[size_t(i)]);
  EXPECT_EQ(flash[0xF9F9], 0xBB);
  EXPECT_EQ(flash[0xF000], 0xFF);  // erased, not in the image
  EXPECT_EQ(flash[0x1000], 0x00);  // below the erased pages
  EXPECT_EQ(board.FinishCount(), 2);
  DNIO_Disconnect();
  board.Stop();
  DNIO_SetSleep(nullptr);
}

}  // namespace
