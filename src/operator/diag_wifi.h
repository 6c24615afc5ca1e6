// The WiFi pages' settings, tables and settings file. Main thread only.
#pragma once
#include "operator/diag_online.h"

enum {
  DIAG_WIFI_ENCRYPTIONS = 7,
  DIAG_WIFI_CHANNELS = 15,
  DIAG_WIFI_DESCRIPTION_LINES = 4,
  DIAG_WIFI_SSID_TYPED = 32,
  DIAG_WIFI_KEY_TYPED = 63,
  DIAG_WIFI_FILE_MAX = 1023,
  DIAG_WIFI_SCAN_MAX = 64,
  DIAG_WIFI_BARS = 10,
};
#define DIAG_WIFI_FILE "/ordwynsys/dipsw/wifi_config"
#define DIAG_WIFI_HIDDEN "******** HIDDEN ********"

enum DiagWifiResult {
  DIAG_WIFI_BAD_VALUE = -1,     // a type, cipher or channel not of the tables, or a value too long
  DIAG_WIFI_WRITE_FAILED = -2,  // the file could not be written: the old one stays
};

// The network the operator enters, cleared as a whole before a new entry.
struct WifiNetworkSettings {
  char interfaceName[32];
  char model[64];
  char ssid[65];
  char channel[32];
  char encType[12];
  char cipher[12];
  char key[128];
};

// One row of the encryption list: its label, the type and cipher written, the four lines beside the
// list, and the key's length limits and prompt (none for an open network).
struct DiagWifiEncryption {
  const char* label;
  const char* type;
  const char* cipher;
  const char* description[DIAG_WIFI_DESCRIPTION_LINES];
  int keyMin, keyMax;
  const char* keyPrompt;
};
const DiagWifiEncryption* DiagWifiEncryptions();  // DIAG_WIFI_ENCRYPTIONS rows
const char* const* DiagWifiChannels();            // "auto", "1" .. "14"

// The value made safe inside a shell line's double quotes: the length, or -1 when it does not fit.
int DiagWifiEscape(const char* in, char* out, int size);
// The whole file's text: its length, or DIAG_WIFI_BAD_VALUE.
int DiagWifiFormat(const WifiNetworkSettings* settings, char* out, int size);
// Writes the settings file whole at mode 0600 (temporary file, synced, renamed): 0, or a
// DiagWifiResult with the old file kept.
int DiagWifiSave(const WifiNetworkSettings* settings);
// 1 when the system supports WiFi ("/proc/net/wireless" opens).
int DiagWifiSupported();
// One '*' a character of the key.
void DiagWifiMaskedKey(const char* key, char* out, int size);

// WIFI_DETAILS and its reading process.
enum { DIAG_WIFI_DETAILS_PROC_ID = 35 };
void WiFiDetailsProc(struct Proc* self);
int WifiDetailsExit(int event, DiagMenuItem* item);
void DiagWifiDetailsReset();

// The signal icon "wifiSig<bars>" (0..10) alone at x, y of the 2-D camera, and the icons killed.
void DiagWifiIcon(int bars, float x, float y);
void DiagWifiKillIcons();
// An outside text (a network's name) in the names' font scaled to the small rows, drawn literally
// with its control characters left out, into the menu's texts.
void DiagWifiNameText(uint32_t colour, const char* text, float x, float y, int align);

// WIFI_SETUP: the item's handler starts the dialog; its processes hand over through the setup's
// flags; the way back to WIFI_MENU; the switch callbacks of the dialog buttons and the list scroll
// removed.
int WifiSetupItem(int event, DiagMenuItem* item);
void EditWiFiSettingsProc(struct Proc* self);
void DisplayAvailableWiFiNetworksProc(struct Proc* self);
void WiFiEnterNetworkInfoProc(struct Proc* self);
void DisplayEncryptionTypesProc(struct Proc* self);
void DisplayWiFiChannelsProc(struct Proc* self);
void ConfirmSaveWiFiSettingsProc(struct Proc* self);
void WifiLeave();
void WifiClearSwitchCallbacks();
// The settings entered so far, the list's selection, and the whole setup forgotten.
const WifiNetworkSettings* DiagWifiEntered();
int DiagWifiSetupSelection();
void DiagWifiSetupReset();
