// The board's firmware update: an S-record image loaded from a file and written through the
// bootloader (0x15A2/0x0035) with vendor control transfers, each followed by a status read, on a
// thread of its own that reports its stage and progress in object 35.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "cabinet/dnio.h"
#include "cabinet/dnio_local.h"
#include "cabinet/srecord.h"
#include "cabinet/usbdev.h"

namespace {

enum {
  kReqWrite = 0x81, kReqErase = 0x82, kReqFinish2 = 0x84, kReqFinish1 = 0x85, kReqVerify = 0x87,
  kReqStatus = 0x8F, kTypeOut = 0x40, kTypeIn = 0xC0, kControlTimeout = 1000, kTries = 10,
  kFirstErase = 0x10B0, kFirstEraseEnd = 0x11FF, kPage = 512, kPagesFrom = 0x1200,
  kPagesLast = 0xFA00, kPiece = 8, kWriteFrom = 0x8000, kWriteLast = 63999, kWaitMs = 10000,
  kBootOpenTries = 40, kBootOpenPauseMs = 50, kMaxFile = 1 << 20,
};
const double kProgressSpan = 31231.0;

std::vector<uint8_t> gImage;
std::atomic<bool> gActive;
std::atomic<int> gStage, gError;
std::atomic<double> gProgress;
USBDEV_Device* gBoot;

// One request and its status read: true when the bootloader reports success.
bool Request(int request, int first, int last, const uint8_t* data, int length) {
  uint8_t buf[kPiece];
  if (length > 0) memcpy(buf, data, size_t(length));
  if (USBDEV_Control(gBoot, kTypeOut, request, first, last, length ? buf : nullptr, length, kControlTimeout) != 0)
    return false;
  uint8_t status = 0;
  if (USBDEV_Control(gBoot, kTypeIn, kReqStatus, 0, 0, &status, 1, kControlTimeout) != 0) return false;
  return status == 1;
}

bool Tries(int request, int first, int last, const uint8_t* data, int length) {
  for (int t = 0; t < kTries; t++)
    if (Request(request, first, last, data, length)) return true;
  return false;
}

bool Fail(int stage) {
  gError.store(stage);
  return false;
}

bool Erase() {
  gStage.store(DNIO_STAGE_ERASE);
  if (!Tries(kReqErase, kFirstErase, kFirstEraseEnd, nullptr, 0)) return Fail(DNIO_STAGE_ERASE);
  for (int a = kPagesFrom; a <= kPagesLast; a += kPage)
    if (!Tries(kReqErase, a, a + kPage - 1, nullptr, 0)) return Fail(DNIO_STAGE_ERASE);
  return true;
}

void Progress(int address) { gProgress.store((address - kWriteFrom) / kProgressSpan); }

bool BlankCheck() {
  gStage.store(DNIO_STAGE_BLANK);
  const uint8_t blank[kPiece] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int a = kWriteFrom; a + kPiece - 1 <= kWriteLast; a += kPiece) {
    Progress(a);
    if (!Tries(kReqVerify, a, a + kPiece - 1, blank, kPiece)) return Fail(DNIO_STAGE_BLANK);
  }
  return true;
}

// Each piece is written and verified; one that fails is started over up to ten more times.
bool WriteAndVerify() {
  for (int a = kWriteFrom; a + kPiece - 1 <= kWriteLast; a += kPiece) {
    Progress(a);
    const uint8_t* piece = gImage.data() + a;
    bool done = false;
    for (int round = 0; round <= kTries && !done; round++) {
      gStage.store(DNIO_STAGE_WRITE);
      if (!Tries(kReqWrite, a, a + kPiece - 1, piece, kPiece)) continue;
      gStage.store(DNIO_STAGE_VERIFY);
      done = Tries(kReqVerify, a, a + kPiece - 1, piece, kPiece);
    }
    if (!done) return Fail(gStage.load());
  }
  return true;
}

void UpdateThread() {
  gStage.store(DNIO_STAGE_START);
  bool ok = Erase() && BlankCheck();
  if (ok) {
    gStage.store(DNIO_STAGE_WAIT);
    DNIO_Sleep(kWaitMs);
    ok = WriteAndVerify();
  }
  if (ok) {
    gStage.store(DNIO_STAGE_FINISH);
    gProgress.store(1.0);
    if (!Request(kReqFinish1, 0, 0, nullptr, 0) || !Request(kReqFinish2, 0, 0, nullptr, 0))
      Fail(DNIO_STAGE_FINISH);
  }
  USBDEV_Close(gBoot);
  gBoot = nullptr;
  gActive.store(false);
}

USBDEV_Device* OpenBoot() {
  return USBDEV_Open(DNIO_BOOT_VENDOR, DNIO_BOOT_PRODUCT, 1, 0, DNIO_EP_IN, DNIO_EP_OUT, DNIO_REPORT,
                     DNIO_REPORT, DNIO_TIMEOUT_MS, DNIO_TIMEOUT_MS);
}

}  // namespace

int DNIO_LoadFirmware(const char* path) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) return DnioFail(DNIO_ERROR);
  std::vector<char> text(kMaxFile);
  size_t n = fread(text.data(), 1, text.size(), f);
  bool tooLong = fgetc(f) != EOF;
  fclose(f);
  std::vector<uint8_t> image(SREC_IMAGE);
  if (tooLong || SrecParse(text.data(), n, image.data(), nullptr) != SREC_OK) return DnioFail(DNIO_ERROR);
  gImage.swap(image);
  return 0;
}

int DNIO_UpdateFirmware() {
  if (gImage.empty() || gActive.load()) return DnioFail(DNIO_ERROR);
  if (!gBoot) {
    for (uint8_t b : {uint8_t(77), uint8_t(69)}) {
      uint8_t r[DNIO_REPORT] = {};
      memcpy(r + 3, "PROG", 4);
      r[7] = b;
      r[0] = 7;
      uint8_t sum = 0;
      for (int i = 0; i < DNIO_REPORT - 1; i++) sum = uint8_t(sum + r[i]);
      r[DNIO_REPORT - 1] = sum;
      DnioWriteReport(r);
    }
    for (int t = 0; t < kBootOpenTries && !gBoot; t++) {
      gBoot = OpenBoot();
      if (!gBoot) DNIO_Sleep(kBootOpenPauseMs);
    }
  }
  if (!gBoot) return DnioFail(DNIO_ERROR);
  gError.store(0);
  gProgress.store(0);
  gActive.store(true);
  std::thread(UpdateThread).detach();
  return 0;
}

int DNIO_GetUpdateStatus(int* active, int* stage, double* progress, int* error) {
  if (active) *active = gActive.load() ? 1 : 0;
  if (stage) *stage = gStage.load();
  if (progress) *progress = gProgress.load();
  if (error) *error = gError.load();
  return 0;
}
