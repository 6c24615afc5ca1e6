// The simulated board's reports, its reaction to the output reports and its bootloader.
#include "boardsim.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "cabinet/dnio.h"
#include "usbsim_device.h"

namespace {
// Plays a USB I/O board and its bootloader on two simulated devices that share one lock. Run pays
// tickets on a clock and sends both input reports, built from the switch counters, analog values
// and dispenser counts. OnOut takes the host's reports the other way: length and checksum are
// checked first, then the payload changes the same counts that the next input report shows. The
// "PROG" report leads to EnterBootloader, after which OnControl serves flash requests and Run
// sends no more reports. Methods that take the lock must not be called with it held, since
// std::mutex is not recursive.
enum { kPayload = 3, kChecksum = 63, kBootFlash = 0x10000 };
enum { kReqWrite = 0x81, kReqErase = 0x82, kReqFinish1 = 0x84, kReqFinish2 = 0x85, kReqVerify = 0x87,
       kReqStatus = 0x8F };

// Where each switch's counter nibble goes in a kind 2 payload (as the library reads it).
const uint8_t kNibbleAt[19][2] = {
    {0, 1}, {0, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 1}, {3, 0}, {5, 1}, {5, 0}, {6, 1},
    {6, 0}, {7, 1}, {7, 0}, {9, 1}, {9, 0}, {10, 1}, {10, 0}, {8, 1}, {1, 0},
};

// A new identity for every board made, never 0: the process, the clock and a running number.
uint32_t NewIdentity() {
  // The running number keeps two boards made in the same clock tick of one process apart; a result
  // of 0 becomes 1, because 0 stands for a board without identity.
  static std::atomic<uint32_t> made{0};
  uint64_t t = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  uint32_t id = uint32_t(t ^ (t >> 32)) * 2654435761u ^ uint32_t(getpid()) << 16 ^ made.fetch_add(1);
  return id ? id : 1;
}

// Most significant byte first, filled from the last byte back: 0x01020304 gives 01 02 03 04.
void PutBe(uint8_t* p, uint32_t v) {
  for (int i = 3; i >= 0; i--, v >>= 8) p[i] = uint8_t(v);
}
uint32_t Be(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The sum of bytes 0 to 62, modulo 256, must equal byte 63. It reads all 64 bytes, so the caller
// checks the length first.
bool ChecksumOk(const uint8_t* r) {
  uint8_t sum = 0;
  for (int i = 0; i < kChecksum; i++) sum = uint8_t(sum + r[i]);
  return sum == r[kChecksum];
}
// Has to come after the payload is filled in, since the sum covers the kind byte and every payload
// byte.
void Finish(uint8_t* r, int kind) {
  r[0] = uint8_t(kind);
  uint8_t sum = 0;
  for (int i = 0; i < kChecksum; i++) sum = uint8_t(sum + r[i]);
  r[kChecksum] = sum;
}
}  // namespace

// A report period of 0 or less becomes 5 ms, so Run always sleeps between two rounds.
BoardSim::BoardSim(int payMs, int reportMs)
    : payMs_(payMs), reportMs_(reportMs > 0 ? reportMs : 5), identity_(NewIdentity()) {
  board_ = std::make_unique<UsbSimDevice>(
      DNIO_VENDOR, DNIO_PRODUCT, [this](int ep, const uint8_t* d, int n) { OnOut(ep, d, n); });
  boot_dev_ = std::make_unique<UsbSimDevice>(
      DNIO_BOOT_VENDOR, DNIO_BOOT_PRODUCT, nullptr,
      [this](int type, int request, int value, int index, uint8_t* data, int length, int* reply) {
        return OnControl(type, request, value, index, data, length, reply);
      });
  flash_.assign(kBootFlash, 0x00);
}

BoardSim::~BoardSim() { Stop(); }

// A failed plug returns before the thread exists. Clearing the stop flag first lets a stopped
// board be started again.
int BoardSim::Start() {
  if (board_->Plug() != 0) return -1;
  stop_.store(false);
  thread_ = std::thread([this] { Run(); });
  return 0;
}

// The threads end before the devices are unplugged, so Run cannot send in between. The joinable
// checks pass over a thread that never ran or was joined already, as when the destructor follows
// an explicit Stop.
void BoardSim::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (unplug_.joinable()) unplug_.join();
  board_->Unplug();
  boot_dev_->Unplug();
}

void BoardSim::Unplug() { board_->Unplug(); }
int BoardSim::Replug() { return board_->Plug(); }
bool BoardSim::HostConnected() const { return board_->HostConnected(); }

// An even n leaves the switch as it was but still moves its counter. The inner scope ends before
// SendReports, which takes the same lock.
void BoardSim::Transitions(int object, int n) {
  if (object < 0 || object > 18) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    counts_[object] += uint32_t(n);
  }
  SendReports();
}
void BoardSim::Press(int object) {
  std::lock_guard<std::mutex> lock(mu_);
  // An odd count means pressed, so pressing a pressed switch adds no transition. No report is sent
  // here; the next regular one carries the change.
  if (object >= 0 && object <= 18 && !(counts_[object] & 1)) counts_[object]++;
}
void BoardSim::Release(int object) {
  std::lock_guard<std::mutex> lock(mu_);
  if (object >= 0 && object <= 18 && (counts_[object] & 1)) counts_[object]++;
}
void BoardSim::SetAnalog(int index, int value) {
  std::lock_guard<std::mutex> lock(mu_);
  if (index >= 0 && index < 4) analog_[index] = value & 0xFFF;
}
void BoardSim::SetDispenserStatus(int d, int bits) {
  std::lock_guard<std::mutex> lock(mu_);
  // Bit 0 stops the dispenser from paying; both bits go out in the kind 1 report.
  if (d == 0 || d == 1) dispStatus_[d] = uint8_t(bits & 3);
}
void BoardSim::SetResetBit(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  status_ = on ? uint8_t(status_ | 1) : uint8_t(status_ & ~1);
}
void BoardSim::SetIdentity(uint32_t id) {
  std::lock_guard<std::mutex> lock(mu_);
  identity_ = id;
}
uint32_t BoardSim::Identity() const {
  std::lock_guard<std::mutex> lock(mu_);
  return identity_;
}

// An empty or jammed dispenser (status bit 0) pays nothing.
void BoardSim::PayStep() {
  std::lock_guard<std::mutex> lock(mu_);
  for (int d = 0; d < 2; d++)
    if (c_.ticketsLeft[d] > 0 && !(dispStatus_[d] & 1)) {
      c_.ticketsLeft[d]--;
      c_.ticketsPaid[d]++;
    }
}

BoardSimCounts BoardSim::Counts() {
  std::lock_guard<std::mutex> lock(mu_);
  return c_;
}

std::vector<uint8_t> BoardSim::Flash() {
  std::lock_guard<std::mutex> lock(mu_);
  return flash_;
}

void BoardSim::FailRequests(int request, int n) {
  std::lock_guard<std::mutex> lock(mu_);
  // Only requests with this code use up the n failures; a status request never does, as OnControl
  // answers it before counting.
  failRequest_ = request;
  failLeft_ = n;
}

// Needs mu_ held and a zeroed buffer, because the bytes it does not write are sent as they are.
void BoardSim::BuildKind1(uint8_t* r) {
  uint8_t* p = r + kPayload;
  p[1] = uint8_t(version_), p[2] = uint8_t(version_ >> 8), p[3] = uint8_t(version_ >> 16);
  const int* left = c_.ticketsLeft;
  // From the top: status bit 0 of dispensers 1 and 2, status bit 1 of both, then the upper two
  // bits of each ticket count. With 700 (0x2BC) tickets left on the first, bits 3 and 2 hold 2 and
  // p[5] holds 0xBC.
  p[4] = uint8_t((dispStatus_[0] & 1) << 7 | (dispStatus_[0] >> 1) << 5 | (dispStatus_[1] & 1) << 6 |
                 (dispStatus_[1] >> 1) << 4 | ((left[0] >> 8) & 3) << 2 | ((left[1] >> 8) & 3));
  p[5] = uint8_t(left[0]);
  p[6] = uint8_t(left[1]);
  p[7] = uint8_t((status_ & 1) << 7 | ((status_ >> 1) & 1) << 6 | ((status_ >> 2) & 1) << 3);
  if (identity_) {
    PutBe(p + 8, identity_);
    PutBe(p + 16, uint32_t(c_.ticketsPaid[0]));
  }
  Finish(r, 1);
}

void BoardSim::BuildKind2(uint8_t* r) {
  uint8_t* p = r + kPayload;
  for (int o = 0; o < 19; o++) {
    // Only the count modulo 16 is sent: 17 transitions show as 1, and 16 between two reports look
    // like none.
    uint8_t nib = uint8_t(counts_[o] & 0xF);
    uint8_t& b = p[kNibbleAt[o][0]];
    // Replaces one half of the byte and keeps the other, which belongs to another switch. Object 0
    // goes to the high half of p[0], object 1 to the low half.
    b = kNibbleAt[o][1] ? uint8_t((b & 0x0F) | nib << 4) : uint8_t((b & 0xF0) | nib);
  }
  // The upper four bits of two inputs share a byte and the low eight follow on their own: 0xABC
  // and 0x123 give p[11] = 0xA1, p[13] = 0xBC and p[14] = 0x23.
  p[11] = uint8_t((analog_[0] >> 8) << 4 | (analog_[1] >> 8));
  p[12] = uint8_t((analog_[2] >> 8) << 4 | (analog_[3] >> 8));
  p[13] = uint8_t(analog_[0]), p[14] = uint8_t(analog_[1]);
  p[15] = uint8_t(analog_[2]), p[16] = uint8_t(analog_[3]);
  p[17] = 0xFF;
  Finish(r, 2);
}

// Reports leave in the order they were built, as from the real board: the reporting thread and
// a test that pays and reports at once never send an older count after a newer one.
void BoardSim::SendReports() {
  std::lock_guard<std::mutex> order(reportMu_);
  uint8_t k1[64] = {}, k2[64] = {};
  {
    // mu_ covers only the building, so output reports and control requests can be handled while
    // the sends run. reportMu_ is taken before mu_; the reverse order elsewhere could deadlock.
    std::lock_guard<std::mutex> lock(mu_);
    BuildKind1(k1);
    BuildKind2(k2);
  }
  board_->SendIn(DNIO_EP_IN, k2, 64);
  board_->SendIn(DNIO_EP_IN, k1, 64);
}

void BoardSim::Run() {
  auto nextPay = std::chrono::steady_clock::now() + std::chrono::milliseconds(payMs_);
  while (!stop_.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(reportMs_));
    if (payMs_ > 0 && std::chrono::steady_clock::now() >= nextPay) {
      // Counted from the last due time rather than from now, so a late wake-up does not slow the
      // average rate. At most one step is paid per round, so a payMs below reportMs falls behind.
      nextPay += std::chrono::milliseconds(payMs_);
      PayStep();
    }
    if (!boot_.load()) SendReports();
  }
}

// Runs with mu_ held by OnOut. Modes and command replace the old values, while meters and, without
// a set flag, tickets add up.
void BoardSim::ApplyGeneral(const uint8_t* p) {
  c_.generalReports++;
  c_.modes[0] = p[0], c_.modes[1] = p[1];
  c_.command = p[5] & 0x7F;
  if (p[5] & 0x80) status_ &= uint8_t(~1);
  // Ten-bit amounts, the upper two bits in p[6]: p[6] = 0x84 and p[7] = 0x2C set the first
  // dispenser to 300; with p[6] = 0x04 the 300 are added.
  const int amount[2] = {((p[6] >> 2) & 3) << 8 | p[7], (p[6] & 3) << 8 | p[8]};
  const bool set[2] = {(p[6] & 0x80) != 0, (p[6] & 0x40) != 0};
  for (int d = 0; d < 2; d++) {
    int n = set[d] ? amount[d] : c_.ticketsLeft[d] + amount[d];
    // The input report has ten bits for the count, so 1000 left plus 100 stays at 1023.
    c_.ticketsLeft[d] = n > 1023 ? 1023 : n;
  }
  c_.meters[0] += p[9] >> 4;
  c_.meters[1] += p[9] & 0xF;
  c_.analogOff = p[11];
  // The host can overwrite the paid counter, but only with the flag bit set and on a board that
  // has an identity.
  if ((p[12] & 0x80) && identity_) c_.ticketsPaid[0] = int(Be(p + 13));
}

void BoardSim::ApplyOutputs(const uint8_t* p) {
  c_.outputReports++;
  c_.outputs = p[0];
  // Two 12-bit lamps share three bytes, highest lamps first: bytes AB CD EF at j = 0 set lamp 15
  // to 0xABC and lamp 14 to 0xDEF.
  for (int j = 0; j < 8; j++) {
    const uint8_t* q = p + 12 + 3 * j;
    c_.lamps[15 - 2 * j] = q[0] << 4 | q[1] >> 4;
    c_.lamps[14 - 2 * j] = (q[1] & 0xF) << 8 | q[2];
  }
}

void BoardSim::OnOut(int ep, const uint8_t* r, int n) {
  if (ep != DNIO_EP_OUT) return;
  if (n != 64) {
    std::lock_guard<std::mutex> lock(mu_);
    c_.badReports++;
    return;
  }
  bool prog = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!ChecksumOk(r)) {
      c_.badReports++;
      return;
    }
    if (r[0] == 1) ApplyGeneral(r + kPayload);
    else if (r[0] == 2) ApplyOutputs(r + kPayload);
    else if (r[0] == 7 && memcmp(r + kPayload, "PROG", 4) == 0) prog = r[kPayload + 4] == 69;
  }
  // Called after the lock is released, because EnterBootloader takes it again.
  if (prog) EnterBootloader();
}

// The board detaches and its bootloader attaches; the board's own socket goes from this
// device's thread, so it is removed from another one.
void BoardSim::EnterBootloader() {
  // Only the first call goes on. A second would assign to unplug_ while it is still joinable,
  // which ends the program.
  if (boot_.exchange(true)) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    flash_.assign(kBootFlash, 0x00);
  }
  boot_dev_->Plug();
  unplug_ = std::thread([this] { board_->Unplug(); });
}

int BoardSim::OnControl(int type, int request, int value, int index, uint8_t* data, int length,
                        int* reply) {
  std::lock_guard<std::mutex> lock(mu_);
  *reply = 0;
  // The other requests return 0 even when they fail; their outcome is kept in lastOk_ and read
  // with this one.
  if (request == kReqStatus) {
    data[0] = lastOk_ ? 1 : 0;
    *reply = 1;
    return 0;
  }
  bool fail = request == failRequest_ && failLeft_ > 0;
  if (fail) failLeft_--;
  int first = value, last = index;
  // Both ends are inclusive, so 0 to 0xFFFF covers the whole 64 KiB. The check protects the
  // memset, memcpy and memcmp below.
  if (last < first || last >= kBootFlash) {
    lastOk_ = false;
    return 0;
  }
  switch (request) {
    // A forced failure still erases and only reports the error, whereas a failed write leaves the
    // flash unchanged.
    case kReqErase: memset(flash_.data() + first, 0xFF, size_t(last - first + 1)); lastOk_ = !fail; break;
    case kReqWrite:
      if (!fail) memcpy(flash_.data() + first, data, size_t(std::min(length, last - first + 1)));
      lastOk_ = !fail;
      break;
    case kReqVerify: lastOk_ = !fail && memcmp(flash_.data() + first, data, size_t(std::min(length, last - first + 1))) == 0; break;
    case kReqFinish1: case kReqFinish2: lastOk_ = true; finished_.fetch_add(1); break;
    default: lastOk_ = false; break;
  }
  (void)type;
  return 0;
}
