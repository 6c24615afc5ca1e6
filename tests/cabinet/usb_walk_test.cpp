// The walk over present USB devices on the simulated bus: every device socket in name order,
// other names passed over, and a visitor that stops the walk.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cabinet/usb_seam.h"
#include "support/testroot.h"

namespace {

using Seen = std::vector<std::pair<uint16_t, uint16_t>>;

int Collect(uint16_t vendor, uint16_t product, void* context) {
  static_cast<Seen*>(context)->emplace_back(vendor, product);
  return 0;
}

TEST(UsbWalk, VisitsEverySimulatedDeviceInNameOrder) {
  qtest::TempRoot root;
  for (const char* name : {"0BDA-8187", "148F-2573", "04b4-1234", "junk", "12345-678", "0BDA_8187", "0BDA-81"})
    root.write(std::string("dev/usbsim/") + name, "");
  Seen seen;
  EXPECT_EQ(UsbWalk(Collect, &seen), 0);
  EXPECT_EQ(seen, (Seen{{0x04B4, 0x1234}, {0x0BDA, 0x8187}, {0x148F, 0x2573}}));

  // The visitor's first non-zero result ends the walk and is its result.
  int visits = 0;
  auto stopAtRealtek = [](uint16_t vendor, uint16_t, void* context) {
    ++*static_cast<int*>(context);
    return vendor == 0x0BDA ? 7 : 0;
  };
  EXPECT_EQ(UsbWalk(stopAtRealtek, &visits), 7);
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(UsbWalk(nullptr, nullptr), USB_E_ARG);
}

TEST(UsbWalk, AnEmptySimulatedBusHasNoDevices) {
  qtest::TempRoot root;
  root.write("dev/usbsim/.keep", "");
  Seen seen;
  EXPECT_EQ(UsbWalk(Collect, &seen), 0);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
