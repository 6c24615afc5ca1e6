// WIFI_DETAILS: the USB WiFi adapter and its link as the system sees them. A process reads them
// every 40 frames into the page's record; the page draws whatever the record holds.
#include <cstdio>
#include <cstring>

#include "core/proc.h"
#include "core/sys.h"
#include "objects/obj.h"
#include "operator/diag_local.h"
#include "operator/diag_wifi.h"

namespace {

// Shows the adapter's state through a reader and a drawer that meet in gRead. The first draw of
// WifiDetailsExit tests for WiFi support and starts WiFiDetailsProc, which fills a local record
// and copies it over gRead on each pass. Later draws only turn that record into rows, colours and
// an icon. Select kills the process and clears gStarted, so the next visit begins again.
constexpr uint32_t kGreen = 0x00FF00, kYellow = 0xFFFF00;
constexpr const char* kBigFont = "sans20";
// The signal icon beside the signal rows, in the 2-D camera.
constexpr float kIconX = 48.0f, kIconY = 30.45f;
enum { kStack = 16384, kReadFrames = 40, kNoSignalDbm = -120 };

struct Details {
  int found;  // an adapter whose link could be read
  char model[DIAG_NET_TEXT];
  char interfaceName[DIAG_NET_TEXT];
  DiagWifiLink link;
  uint32_t address;
} gRead;
// gStarted is set even when WiFi is unsupported, so the support test runs once a visit and not at
// each draw.
int gStarted, gSupported;

void KillIcons() { DiagWifiKillIcons(); }

void KillProc() {
  int32_t kill[2] = {0xFFFF, DIAG_WIFI_DETAILS_PROC_ID};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(kill));
}

void Row(const char* label, float y, const char* value, uint32_t colour) {
  DiagDrawValueText(label, 20, y, DIAG_TITLE);
  DiagPlainText(kDiagFont, colour, "", value, 22 / kDiagUnitsX, y / kDiagUnitsY, DIAG_ALIGN_LEFT);
}

void DrawUnsupported() {
  DiagPrintf(kBigFont, DIAG_RED, 0.5f, 32 / kDiagUnitsY, DIAG_ALIGN_CENTRE, "%s",
             "Operating system does not support Wi-Fi!");
  static const char* const kLines[] = {"Please call customer service",
                                       "for a system restore disc",
                                       "with Wi-Fi support."};
  const float ys[] = {24, 20, 16};
  for (int i = 0; i < 3; i++)
    DiagPrintf(kDiagFont, kYellow, 0.5f, ys[i] / kDiagUnitsY, DIAG_ALIGN_CENTRE, "%s", kLines[i]);
}

void DrawDetails() {
  const DiagWifiLink& l = gRead.link;
  char address[DIAG_NET_ADDRESS_TEXT];
  // Read byte by byte in memory order, so the printed order does not depend on the processor's
  // byte order.
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&gRead.address);
  snprintf(address, sizeof address, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  if (!gRead.found) {
    Row("STATUS: ", 35, "Not Connected", DIAG_RED);
    Row("ADAPTER: ", 32, "Not Found", DIAG_RED);
    Row("IP ADDRESS: ", 29, "Not Found", DIAG_RED);
    const char* labels[] = {"ADAPTER MAC ADDRESS: ", "INTERFACE: ", "SSID: ", "FREQUENCY: ", "BIT RATE: ",
                            "LINK QUALITY: ", "SIGNAL STRENGTH: "};
    // Steps down from 26 by 3 to 8, the same heights the rows have when an adapter is found.
    for (int i = 0; i < 7; i++) Row(labels[i], 26 - 3.0f * float(i), "N/A", DIAG_WHITE);
    KillIcons();
    return;
  }
  bool associated = l.mode == DIAG_WIFI_ASSOCIATED;
  const char* status = associated ? (gRead.address ? "Connected" : "Obtaining IP Address...")
                       : l.mode == DIAG_WIFI_LOCATING ? "Locating Access Point..."
                                                      : "Not Connected";
  // Green needs both the association and an address. An association with address 0 is still
  // waiting for one, and so is not shown as connected.
  uint32_t colour = associated && gRead.address ? kGreen : l.mode >= DIAG_WIFI_LOCATING ? kYellow : uint32_t(DIAG_RED);
  bool linked = l.mode >= DIAG_WIFI_LOCATING;
  Row("STATUS: ", 35, status, colour);
  Row("ADAPTER: ", 32, gRead.model, DIAG_WHITE);
  Row("IP ADDRESS: ", 29, gRead.address ? address : "Not Found", gRead.address ? DIAG_WHITE : uint32_t(DIAG_RED));
  Row("ADAPTER MAC ADDRESS: ", 26, l.adapterMac, DIAG_WHITE);
  Row("INTERFACE: ", 23, gRead.interfaceName, DIAG_WHITE);
  DiagDrawValueText("SSID: ", 20, 20, DIAG_TITLE);
  DiagWifiNameText(DIAG_WHITE, l.ssid, 22 / kDiagUnitsX, 20 / kDiagUnitsY, DIAG_ALIGN_LEFT);
  Row("FREQUENCY: ", 17, l.frequency, DIAG_WHITE);
  Row("BIT RATE: ", 14, linked ? l.bitRate : "N/A", DIAG_WHITE);
  Row("LINK QUALITY: ", 11, linked ? l.quality : "N/A", DIAG_WHITE);
  Row("SIGNAL STRENGTH: ", 8, linked ? l.signal : "N/A", DIAG_WHITE);
  // Without a link the level passed on is -120, not whatever the record holds. A signal text of
  // "UNKNOWN" draws no icon.
  if (strcmp(l.signal, "UNKNOWN") != 0)
    DiagWifiIcon(DiagH().wifiSignalBars(linked ? l.signalDbm : kNoSignalDbm), kIconX, kIconY);
}

}  // namespace

void WiFiDetailsProc(Proc* self) {
  const DiagHooks& h = DiagH();
  for (;;) {
    // Starts from zero on each pass, so a lost adapter shows as not found and not with old values.
    // It is local because the sleep below lets the page draw while the reading is half done.
    Details d{};
    if (h.wifiFindUsbAdapter(d.model, sizeof d.model, d.interfaceName, sizeof d.interfaceName) == 1) {
      int rc = h.wifiGetLinkInfo(d.interfaceName, &d.link);
      ProcControl(self, PROC_OP_SLEEP, 1);
      d.found = rc == 0;
      // A failed read becomes 0, which the page takes as no address yet.
      if (d.found && DiagNetIf().address(d.interfaceName, &d.address) != 0) d.address = 0;
    }
    gRead = d;
    ProcControl(self, PROC_OP_SLEEP, kReadFrames);
  }
}

int WifiDetailsExit(int event, DiagMenuItem* item) {
  switch (event) {
    case DIAG_EV_PREVIOUS: DiagCursorUp(); return 0;
    case DIAG_EV_NEXT: DiagCursorDown(); return 0;
    case DIAG_EV_SELECT:
      KillProc();
      gStarted = 0;
      DiagItemDefault(DIAG_EV_SELECT, item);
      KillIcons();
      return 0;
    case DIAG_EV_DRAW: break;
    default: return 0;
  }
  DiagItemDefault(DIAG_EV_DRAW, item);
  if (!gStarted) {
    gStarted = 1;
    // Clears the last visit's values, so the page shows "Not Found" until the first reading is in.
    gRead = Details{};
    gSupported = DiagWifiSupported();
    if (gSupported) {
      int rc = ProcCreate(nullptr, "WiFiDetailsProc", kStack, 0, DIAG_WIFI_DETAILS_PROC_ID, WiFiDetailsProc);
      // gStarted stays 1 after a failure, so the start is not tried again at each draw; the page
      // keeps the empty record.
      if (rc < 0) SysLog("WiFiDetailsProc could not start (%d)\n", rc);
    }
  }
  if (gSupported) DrawDetails();
  else DrawUnsupported();
  return 0;
}

void DiagWifiDetailsReset() {
  // Killed first, or a later pass could fill the cleared record again.
  KillProc();
  gRead = Details{};
  gStarted = gSupported = 0;
}
