// SYSTEM_INFORMATION's own pages: the version lines of every software and hardware part (read
// from the libraries, the boards, the kernel's "/proc" and "/sys" files through their fixture
// roots) and the DIP-switch screen. Texts from files and devices are drawn literally.
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "cabinet/gun_aim.h"
#include "cabinet/inp.h"
#include "cabinet/io.h"
#include "cabinet/jamma.h"
#include "core/base/file.h"
#include "core/clock.h"
#include "core/loc.h"
#include "core/root.h"
#include "core/sys.h"
#include "game/game.h"
#include "operator/diag_local.h"

namespace {

// Turns a kind number into a line of version text for a menu item, and runs a live screen of the
// DIP switches. DiagVersionItem passes its item's target to DiagVersionValue, which tries
// LibraryKind, then SystemKind, and puts a fixed word in place of an empty result.
// DiagDipSwitchItem records the state of a set of switches and then installs DiagDipSwitchDraw and
// DiagInfoExitCheck. From then on the first redraws the screen and asks for fresh input, while the
// second compares the switches with that record to decide when to return to the menu.
enum {
  kKindSound = 0,
  kKindJamma = 1,
  kKindInfo1 = 3,
  kKindSoftware = 4,
  kKindInfo5 = 5,
  kKindInfo3 = 6,
  kKindGun0 = 7,
  kKindGun1 = 8,
  kKindNet = 9,
  kKindKernel = 10,
  kKindProcessor = 11,
  kKindBios = 12,
  kKindMemory = 13,
  kKindDnio = 15,
  kSoundVersionFlag = 1,
  kInfoFirst = 1,  // the information texts the kinds 3, 5 and 6 show
  kInfoFifth = 5,
  kInfoThird = 3,
  kBoardText = 256,
  kModelMax = 64,
  kPathSize = 512,
  kFieldSize = 128,
  kLineSize = 1024,
  kVersionMajor = 1,
  kVersionMinor = 80,
  kVersionBuild = 0,
  kDipRows = 8,
  kDipRefreshMs = 64,
};
const char* const kUnavailable = "UNAVAILABLE";
// Stands for a kernel release or processor name that could not be read; kUnavailable covers the
// kinds that leave the buffer empty.
const char* const kNone = "--";
// The tab and colon are part of the key: they keep the match to this exact field, not the separate
// "model" line of the same file.
const char* const kModelKey = "model name\t: ";
const char* const kMemKey = "MemTotal:";
// Both are fixed when this source is compiled, so a build that does not recompile it shows the
// older date and time.
const char* const kBuildDate = __DATE__;
const char* const kBuildTime = __TIME__;
constexpr float kValueOffset = 15.0f;
constexpr uint32_t kDipOn = DIAG_HIGHLIGHT;
constexpr float kDipHeaderX = 0.015625f, kDipHeaderY = 0.95833f, kDipTitleX = 0.078125f,
                kDipTitleY = 0.875f;
constexpr float kDipTop = 0.79167f, kDipStep = 0.045833f, kDipNameX = 0.078125f,
                kDipStateX = 0.46875f, kDipUseX = 0.625f;
constexpr float kDipPromptX = 0.5f, kDipPromptY = 0.041667f, kDipClockY = 4.0f;

// The BIOS lines: the file under "/sys" and the label of each.
struct BiosField {
  const char* file;
  const char* label;
};
const BiosField kBios[] = {{"class/dmi/id/bios_vendor", "VENDOR"},
                           {"class/dmi/id/bios_version", "VERSION"},
                           {"class/dmi/id/bios_date", "DATE"}};

uint64_t gDipPollMs;
int gDipSnapshot[DIAG_SNAPSHOT_SWITCHES];

// The text goes through "%s", so a percent sign in it is not read as a format. Too long a text is
// cut; it must not overlap the buffer.
void Put(char* buffer, int size, const char* text) { snprintf(buffer, size_t(size), "%s", text); }

// Without a line break strcspn gives the full length, and the terminator is just written over
// itself.
void CutAtLineEnd(char* text) { text[strcspn(text, "\r\n")] = 0; }

// The rest of the first line of a "/proc" file that begins with key (blanks after it skipped),
// cut to size - 1 bytes.
bool ProcLine(const char* rel, const char* key, char* out, int size) {
  char path[kPathSize];
  if (SysProcPath(rel, path, sizeof path) < 0) return false;
  FILE* f = fopen(path, "r");
  if (!f) return false;
  char line[kLineSize];
  size_t keyLength = strlen(key);
  bool found = false;
  while (!found && fgets(line, sizeof line, f)) {
    if (strncmp(line, key, keyLength) != 0) continue;
    // For example "MemTotal:       16384 kB" gives "16384 kB": the key is passed over, then the
    // blanks, and the line break is cut off below.
    const char* value = line + keyLength;
    value += strspn(value, " \t");
    Put(out, size, value);
    CutAtLineEnd(out);
    // A matching line with an empty value does not count, and the search goes on. If nothing is
    // found, out may never have been written, so callers may read it only after true.
    found = out[0] != 0;
  }
  fclose(f);
  return found;
}

// A "/sys" file's first bytes with its line breaks as blanks; false when it does not open.
bool SysfsText(const char* rel, char* out, int size) {
  char path[kPathSize];
  if (SysSysfsPath(rel, path, sizeof path) < 0) return false;
  FILE* f = fopen(path, "r");
  if (!f) return false;
  // One byte is kept back for the terminator, as fread adds none.
  size_t n = fread(out, 1, size_t(size - 1), f);
  fclose(f);
  out[n] = 0;
  for (char* p = out; *p; p++)
    if (*p == '\n' || *p == '\r') *p = ' ';
  // An empty file counts as a failure too, so its caller shows N/A.
  return n > 0;
}

void Bios(char* buffer, int size) {
  char text[DIAG_PAGE_TEXT_SIZE] = "";
  for (const BiosField& f : kBios) {
    char value[kFieldSize];
    char line[DIAG_PAGE_TEXT_SIZE];
    bool last = &f == &kBios[sizeof kBios / sizeof kBios[0] - 1];
    // A value read from a file brings its own closing blank, made from the line break; "N/A" has
    // none and gets one unless it is last. A missing version thus gives "VERSION: N/A DATE: ...".
    if (SysfsText(f.file, value, sizeof value))
      snprintf(line, sizeof line, "%s%s: %s", text, f.label, value);
    else
      snprintf(line, sizeof line, "%s%s: N/A%s", text, f.label, last ? "" : " ");
    // Each round is built in line and then copied back, since snprintf may not read from the
    // buffer it writes.
    Put(text, sizeof text, line);
  }
  Put(buffer, size, text);
}

void Software(char* buffer, int size) {
  char version[kFieldSize];
  // The numbers are padded to two digits: 1, 80 and 0 give "01.80.00.", followed by the country
  // code and the suffix.
  snprintf(version, sizeof version, "%02d.%02d.%02d.%s%s", kVersionMajor, kVersionMinor, kVersionBuild,
           localizationGetCountryCode(), GameVersionSuffix());
  // This value carries its own font and colour tags, which is why DiagVersionItem must draw this
  // kind as markup.
  snprintf(buffer, size_t(size), "<f %s><c 0x%x>%s - Build: %s %s", kDiagFont, unsigned(DIAG_HEADER),
           version, kBuildDate, kBuildTime);
}

void Kernel(char* buffer, int size) {
  struct utsname u;
  Put(buffer, size, uname(&u) == 0 && u.release[0] ? u.release : kNone);
}

// The kinds whose source is a library or board of ours; false for the others.
bool LibraryKind(int kind, char* buffer, int size) {
  // True means that the kind belongs here, not that a text was obtained: a source that fails may
  // leave the buffer empty, and DiagVersionValue deals with that.
  switch (kind) {
    case kKindSound: DiagH().sndGetVersionText(kSoundVersionFlag, buffer, size); return true;
    case kKindJamma: {
      char text[kBoardText] = "";
      JammaOp(JAMMAOP_VERSION_TEXT, reinterpret_cast<intptr_t>(text), sizeof text);
      // The board's reply may fill the buffer without a terminator, so the last byte is forced.
      text[sizeof text - 1] = 0;
      Put(buffer, size, text);
      return true;
    }
    case kKindInfo1: SysGetInfoText(kInfoFirst, buffer, size, nullptr); return true;
    case kKindInfo5: SysGetInfoText(kInfoFifth, buffer, size, nullptr); return true;
    case kKindInfo3: SysGetInfoText(kInfoThird, buffer, size, nullptr); return true;
    case kKindGun0:
    // The two kinds are consecutive, so the difference is the gun's index: 8 - 7 asks for gun 1.
    case kKindGun1: snprintf(buffer, size_t(size), "%x", unsigned(GunGetFirmwareVersion(kind - kKindGun0))); return true;
    case kKindNet: DiagH().netGetVersion(buffer, size); return true;
    case kKindDnio:
      snprintf(buffer, size_t(size), "HW:%0X SW:%0X", unsigned(IoGetBoardVersion()), unsigned(IoGetLibraryVersion()));
      return true;
    default: return false;
  }
}

bool SystemKind(int kind, char* buffer, int size) {
  switch (kind) {
    case kKindSoftware: Software(buffer, size); return true;
    case kKindKernel: Kernel(buffer, size); return true;
    case kKindProcessor: {
      char model[kModelMax + 1];
      // ProcLine stops at the first match, so a machine with several processors shows the first
      // one's name.
      Put(buffer, size, ProcLine("cpuinfo", kModelKey, model, sizeof model) ? model : kNone);
      return true;
    }
    case kKindBios: Bios(buffer, size); return true;
    case kKindMemory: {
      char mem[kFieldSize];
      Put(buffer, size, ProcLine("meminfo", kMemKey, mem, sizeof mem) ? mem : "N/A");
      return true;
    }
    default: return false;
  }
}

void DipRow(int i, uint32_t dip) {
  // Bit i is row i, counted from the lowest: a word of 0x05 lights rows 0 and 2, labelled 1 and 3.
  bool on = (dip >> i & 1) != 0;
  uint32_t colour = on ? kDipOn : DIAG_WHITE;
  // Lower rows have a smaller y: row 0 is at 0.79167 and row 7 at about 0.47084.
  float y = kDipTop - kDipStep * float(i);
  DiagKey(colour, "DIPSWITCH", DIAG_ALIGN_LEFT, kDipNameX, y, i + 1);
  DiagKey(colour, on ? "ON" : "OFF", DIAG_ALIGN_LEFT, kDipStateX, y);
  DiagKey(colour, "UNUSED", DIAG_ALIGN_LEFT, kDipUseX, y);
}

}  // namespace

void DiagVersionValue(int kind, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  // SystemKind is asked only about kinds LibraryKind does not know. A kind unknown to both, such
  // as 2 or 14, stays empty and ends as kUnavailable.
  if (!LibraryKind(kind, buffer, size) && !SystemKind(kind, buffer, size)) buffer[0] = 0;
  buffer[size - 1] = 0;
  if (!buffer[0]) Put(buffer, size, kUnavailable);
}

int DiagVersionItem(int event, DiagMenuItem* item) {
  if (!item) return 0;
  if (event == DIAG_EV_PREVIOUS || event == DIAG_EV_NEXT) return DiagItemDefault(event, item);
  if (event != DIAG_EV_DRAW) return 0;
  DiagKey(DIAG_WHITE, item->label, DIAG_ALIGN_LEFT, item->x / kDiagUnitsX, item->y / kDiagUnitsY);
  char value[DIAG_PAGE_TEXT_SIZE];
  int kind = int(item->target);
  // Nothing is kept between draws: each one asks the source again, opening the files anew for the
  // processor, memory and BIOS lines.
  DiagVersionValue(kind, value, sizeof value);
  float x = (item->x + kValueOffset) / kDiagUnitsX, y = item->y / kDiagUnitsY;
  if (kind == kKindSoftware) {  // our own markup
    DiagMarkup(value, DIAG_HEADER, x, y, DIAG_ALIGN_LEFT);
    return 0;
  }
  // What the kernel, the files and the boards say is text, never markup.
  DiagLiteralText(kDiagFont, DIAG_WHITE, "", value, int(strlen(value)), x, y, DIAG_ALIGN_LEFT);
  return 0;
}

int DiagDipSwitchItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  DiagClearInputCallbacks();
  // Zero makes the first draw ask for the switches without waiting out the interval, unless the
  // clock itself is below 64 ms.
  gDipPollMs = 0;
  // The press that chose the item must not end the screen.
  InpState* s = InpGetState();
  for (int sw : {INP_SW_START1, INP_SW_START2, INP_SW_TEST})
    if (s->sw[sw] & 1) s->sw[sw] = 0;
  // Taken before the update function is installed, because DiagInfoExitCheck measures every change
  // against these words.
  for (int i = 0; i < DIAG_SNAPSHOT_SWITCHES; i++) gDipSnapshot[i] = DiagSwitchWord(kDiagSnapshotSwitches[i]);
  DiagSetDrawFunction(DiagDipSwitchDraw);
  DiagSetUpdateFunction(DiagInfoExitCheck);
  return 0;
}

void DiagDipSwitchDraw() {
  // The whole screen is rebuilt on each call, so the former texts must go first or they would pile
  // up. The next text drawn makes a new group.
  DiagKillMenuTexts();
  DiagKillBoxes();
  DiagUseLabelFont();
  char version[DIAG_PAGE_TEXT_SIZE];
  DiagVersionText(version, sizeof version);
  DiagMarkup(version, DIAG_HEADER, kDipHeaderX, kDipHeaderY, DIAG_ALIGN_LEFT);
  DiagKey(DIAG_TITLE, "DIPSWITCH_SETTINGS", DIAG_ALIGN_LEFT, kDipTitleX, kDipTitleY);
  uint32_t dip = InpGetState()->dip;
  for (int i = 0; i < kDipRows; i++) DipRow(i, dip);
  DiagDrawClock(kDipClockY);
  DiagKey(DIAG_PROMPT, "START_TO_EXIT_20", DIAG_ALIGN_CENTRE, kDipPromptX, kDipPromptY);
  uint64_t now = SysTimeMs();
  // Only the request below is limited, so it has to stay last. After one at 1000 ms, a draw at
  // 1063 returns here and one at 1064 asks again.
  if (now - gDipPollMs < uint64_t(kDipRefreshMs)) return;
  gDipPollMs = now;
  // Asked for after the rows were drawn from the present word, so any change it brings appears in
  // a later draw.
  InpForceStatusPoll();
  JammaOp(JAMMAOP_ASK_STATUS_LINE);
}

void DiagInfoExitCheck() {
  bool moved = false;
  for (int i = 0; i < DIAG_SNAPSHOT_SWITCHES; i++) {
    int sw = kDiagSnapshotSwitches[i];
    // A switch counts only if it is held and its word differs from the snapshot; one held
    // unchanged since the screen opened does not.
    moved |= DiagHeld(sw) && DiagSwitchWord(sw) != gDipSnapshot[i];
  }
  // Two conditions must meet: a change on some switch of the snapshot, and a start or test switch
  // held now. Other switches alone do not leave the screen.
  if (moved && (DiagHeld(INP_SW_START1) || DiagHeld(INP_SW_START2) || DiagHeld(INP_SW_TEST)))
    DiagBackToPage(DIAG_PG_SYSTEM_INFORMATION);
}
