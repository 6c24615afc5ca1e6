// The simulated USB HID card reader.
#include "card_hid_sim.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers the host's command reports and turns swipes into lines of text, all sent through Line,
// which cuts them into input reports. Commands arrive as control requests in Control, which logs
// the text or counts a refusal. The lock guards only the log and the counter and is released
// before a line is sent.
enum : uint16_t { kVendor = 0x0C04, kProduct = 0x01C0 };
enum {
  kEpIn = 0x81, kOutReport = 47, kInReport = 8, kInData = 6, kOutReportId = 2,
  kSetReportType = 0x21, kSetReport = 0x09, kStall = 1,
};
constexpr char kIdAnswer[] = "QUENDLE SIM HID CARD READER 1.0";
constexpr char kAnswer[] = "OK";

// A track line carries the track after its start sentinel: "!T " or "&T " and the data to '?'. An
// unread track's line holds no data, so no end sentinel: the reader's read failure.
std::string TrackLine(char kind, const std::string& track) {
  // Dropping the start sentinel turns "%P1995...?" into "!T P1995...?".
  return std::string(1, kind) + "T " + (track.empty() ? "" : track.substr(1));
}

}  // namespace

// The output callback does nothing, since commands come through the control callback.
CardHidSim::CardHidSim()
    : dev_(std::make_unique<UsbSimDevice>(
          kVendor, kProduct, [](int, const uint8_t*, int) {},
          [this](int type, int request, int, int, uint8_t* data, int length, int* reply) {
            return Control(type, request, data, length, reply);
          })) {}

// dev_ is declared first and would be destroyed last; resetting it here ends the device while the
// lock and log its callback uses still exist.
CardHidSim::~CardHidSim() { dev_.reset(); }

int CardHidSim::Plug() { return dev_->Plug(); }
void CardHidSim::Unplug() { dev_->Unplug(); }

int CardHidSim::Control(int type, int request, uint8_t* data, int length, int* replyLength) {
  *replyLength = 0;
  // The length is tested before data is read. At most 45 text bytes fit behind the two header
  // bytes.
  if (type != kSetReportType || request != kSetReport || length != kOutReport || data[0] != kOutReportId ||
      data[1] > kOutReport - 2) {
    std::lock_guard<std::mutex> g(mu_);
    bad_++;
    return kStall;
  }
  std::string text(reinterpret_cast<const char*>(data + 2), data[1]);
  {
    std::lock_guard<std::mutex> g(mu_);
    commands_.push_back(text);
  }
  Line(text == "ID\r" ? kIdAnswer : kAnswer);
  return 0;
}

int CardHidSim::Line(const std::string& text) {
  const std::string t = text + "\r\n";
  for (size_t at = 0; at < t.size(); at += kInData) {
    // Byte 1 counts the data bytes and the rest stays zero: "OK" with CR LF goes out as one report
    // with count 4.
    uint8_t report[kInReport] = {0, uint8_t(std::min<size_t>(kInData, t.size() - at))};
    memcpy(report + 2, t.data() + at, report[1]);
    if (dev_->SendIn(kEpIn, report, kInReport) < 0) return -1;
  }
  return 0;
}

int CardHidSim::Swipe(const std::string& track1, const std::string& track2) {
  if (!dev_->HostConnected()) return -1;
  // Card present, track 1, track 2, then a NUL line for card gone; the first failed send skips the
  // rest.
  int rc = Line("#");
  if (rc == 0) rc = Line(TrackLine('!', track1));
  if (rc == 0) rc = Line(TrackLine('&', track2));
  if (rc == 0) rc = Line(std::string(1, '\0'));
  return rc;
}

std::vector<std::string> CardHidSim::Commands() {
  std::lock_guard<std::mutex> g(mu_);
  return commands_;
}

int CardHidSim::BadReports() {
  std::lock_guard<std::mutex> g(mu_);
  return bad_;
}
