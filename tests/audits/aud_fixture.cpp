/*
 * Puts one settable, recording World behind the audit store's hooks and builds audit file images
 * byte by byte. The hooks are plain functions without a context argument, so they reach the test's
 * values through W(), and a value changed in mid-test counts from the next hook call. SetUp
 * replaces the World before AudInit, so nothing recorded by an earlier test remains.
 */
#include "aud_fixture.h"

#include <filesystem>
#include <zlib.h>

#include "core/sys.h"

namespace audtest {

World& W() {
  static World w;
  return w;
}

static int CabMode() { return W().cabMode; }
static uint32_t Clock() { return W().clockMs; }
static int64_t Utc() { return W().utc; }
static int Connected() { return W().boardConnected; }
static int Dispense(int d, int n) {
  W().dispensed.push_back({d, n});
  return W().dispenseResult;
}
static int Meter(int m, int n) {
  W().jamma.push_back({-1, m, n});  // the USB meter, recorded with op -1
  return 0;
}
// Returns the same result as the USB dispenser, so one setting serves both paths.
static int Jamma(int op, int a, int b) {
  W().jamma.push_back({op, a, b});
  return W().dispenseResult;
}
static const LocAdjDefault* Region() { return W().region; }
static int SetAdj(const uint8_t* r, int len) {
  W().setAdjustment.emplace_back(r, r + len);
  return 0;
}
static int SyncAdj(int count, const uint8_t* r) {
  // The records lie back to back and are kept as one entry per call.
  W().syncQueries.emplace_back(r, r + count * ADJ_SYNC_RECORD_SIZE);
  return 0;
}
static int Mirror(const uint8_t* r) {
  W().mirror.emplace_back(r, r + AUD_MIRROR_RECORD_SIZE);
  return 7;
}
static void RecordInfo(int* d, int* t, int* b) {
  *d = W().difficulty;
  *t = W().topStack;
  *b = W().blocksGiven;
}

void InstallWorld() {
  AudHooks h = {};
  h.cabMode = CabMode;
  h.gameClockMs = Clock;
  h.timeUtc = Utc;
  h.ioIsConnected = Connected;
  h.ioDispenseTickets = Dispense;
  h.ioAddCoinMeter = Meter;
  h.jammaOp = Jamma;
  h.regionAdjDefaults = Region;
  h.netReqSetAdjustment = SetAdj;
  h.netReqSyncAdjustments = SyncAdj;
  h.netReqSubmitMirrorAudit = Mirror;
  h.gameRecordInfo = RecordInfo;
  AudSetHooks(nullptr);
  AudSetHooks(&h);
}

void AudTest::SetUp() {
  // Keeps expected local times independent of the machine's time zone.
  setenv("TZ", "UTC", 1);
  tzset();
  std::filesystem::create_directories(Dir());
  W() = World{};
  SysGetState()->audDir[0] = 0;
  AudSetIo(nullptr);
  AudSetDirList(nullptr);
  InstallWorld();
  AudResetState();
  AudInit();
}

void AudTest::TearDown() {
  AudSetIo(nullptr);
  AudSetHooks(nullptr);
  AudResetState();
}

std::string AudTest::Read(const std::string& name) const { return qtest::ReadFile(File(name)); }

void AudTest::Write(const std::string& name, const std::string& bytes) const {
  qtest::WriteFile(File(name), bytes);
}

// The World stays as it is, so the clock and cabinet mode carry over.
int AudTest::Restart() {
  AudResetState();
  AudInit();
  return AudLoadAllData();
}

static void Put32(std::string& s, uint32_t v) {
  // Low byte first: 0x201 becomes 01 02 00 00.
  for (int i = 0; i < 4; i++) s.push_back(char(v >> (8 * i)));
}

std::string FileImage(uint32_t index, const std::string& data, uint32_t version) {
  std::string s = "QNAD";
  Put32(s, index);
  Put32(s, 9);
  Put32(s, 0);
  Put32(s, (uint32_t)data.size());
  // Fills the header to 32 bytes; 92 data bytes then put the CRC at 124 and the version at 128.
  s.append(12, '\0');
  s += data;
  Put32(s, (uint32_t)crc32(0, (const Bytef*)data.data(), (uInt)data.size()));
  Put32(s, version);
  return s;
}

std::string Words(std::initializer_list<int32_t> words, size_t totalWords) {
  std::string s;
  for (int32_t w : words) Put32(s, (uint32_t)w);
  // Pads with zeros, but also cuts words beyond totalWords.
  s.resize(totalWords * 4, '\0');
  return s;
}

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | (uint8_t)s.at(at + i);
  return v;
}

}  // namespace audtest
