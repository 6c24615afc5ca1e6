// The WiFi settings the operator enters, their tables and the settings file the cabinet's network
// start-up reads as shell assignments. The file is written whole: a temporary file beside it,
// synced, then renamed over it, so a failed save keeps the old settings. It holds the key, so it is
// made for the owner alone, and the key is never logged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/root.h"
#include "core/sys.h"
#include "operator/diag_local.h"
#include "operator/diag_wifi.h"

namespace {

constexpr mode_t kFileMode = 0600;
constexpr const char* kSimulatedAdapters = "/dev/wifisim";

const DiagWifiEncryption kEncryptions[DIAG_WIFI_ENCRYPTIONS] = {
    {"Disabled / Open", "NONE", "", {"No Security", "", "", ""}, 0, 0, nullptr},
    {"WEP (64-Bit)", "WEP", "", {"WEP Security,", "64-bit Hex Key.", "Key must be", "10 digits long."}, 10, 10,
     "ENTER 64-BIT WEP KEY"},
    {"WEP (128-Bit)", "WEP", "", {"WEP Security,", "128-bit Hex Key.", "Key must be", "26 digits long."}, 26, 26,
     "ENTER 128-BIT WEP KEY"},
    {"WEP (256-Bit)", "WEP", "", {"WEP Security,", "256-bit Hex Key.", "Key must be", "58 digits long."}, 58, 58,
     "ENTER 256-BIT WEP KEY"},
    {"WPA-PSK (AES)", "WPAPSK", "AES", {"WPA Security,", "Pre-shared Key.", "Using AES cipher.", "Up to 63 digits long."},
     8, 63, "ENTER WPA KEY"},
    {"WPA-PSK (TKIP)", "WPAPSK", "TKIP",
     {"WPA Security,", "Pre-shared Key.", "Using TKIP cipher.", "Up to 63 digits long."}, 8, 63, "ENTER WPA KEY"},
    {"WPA2 (TKIP + AES)", "WPA2", "",
     {"WPA2 Security,", "Pre-shared Key.", "Using TKIP cipher.", "Up to 63 digits long."}, 8, 63, "ENTER WPA KEY"},
};

const char* const kChannels[DIAG_WIFI_CHANNELS] = {"auto", "1", "2",  "3",  "4",  "5",  "6", "7",
                                                   "8",    "9", "10", "11", "12", "13", "14"};

// Every backslash doubled, then a backslash before each backtick, double quote and dollar sign:
// the value is a literal inside the double quotes of a shell line. -1 when it does not fit.
int Escape(const char* in, char* out, int size) {
  int n = 0;
  for (const char* p = in; *p; p++) {
    bool special = *p == '\\' || *p == '`' || *p == '"' || *p == '$';
    if (n + (special ? 2 : 1) >= size) return -1;
    if (special) out[n++] = '\\';
    out[n++] = *p;
  }
  out[n] = 0;
  return n;
}

bool OneOf(const char* value, const char* const* table, int count) {
  for (int i = 0; i < count; i++)
    if (strcmp(value, table[i]) == 0) return true;
  return false;
}

bool KnownType(const char* type, const char* cipher) {
  for (const DiagWifiEncryption& e : kEncryptions)
    if (strcmp(type, e.type) == 0 && strcmp(cipher, e.cipher) == 0) return true;
  return false;
}

}  // namespace

const DiagWifiEncryption* DiagWifiEncryptions() { return kEncryptions; }
const char* const* DiagWifiChannels() { return kChannels; }

int DiagWifiEscape(const char* in, char* out, int size) {
  if (!in || !out || size <= 0) return -1;
  return Escape(in, out, size);
}

int DiagWifiFormat(const WifiNetworkSettings* s, char* out, int size) {
  if (!s || !out || size <= 0) return DIAG_WIFI_BAD_VALUE;
  // Only the tables' own words for the type, cipher and channel: they are written unescaped.
  if (!KnownType(s->encType, s->cipher) || !OneOf(s->channel, kChannels, DIAG_WIFI_CHANNELS))
    return DIAG_WIFI_BAD_VALUE;
  char ssid[2 * sizeof s->ssid], key[2 * sizeof s->key];
  if (Escape(s->ssid, ssid, sizeof ssid) < 0 || Escape(strcmp(s->encType, "NONE") == 0 ? "" : s->key, key, sizeof key) < 0)
    return DIAG_WIFI_BAD_VALUE;
  int n = snprintf(out, size_t(size), "ESSID=\"%s\"\nENCRYPTION_TYPE=\"%s\"\nCIPHER=\"%s\"\nKEY=\"%s\"\nCHANNEL=\"%s\"\n",
                   ssid, s->encType, s->cipher, key, s->channel);
  return n < 0 || n >= size ? DIAG_WIFI_BAD_VALUE : n;
}

int DiagWifiSave(const WifiNetworkSettings* s) {
  char text[DIAG_WIFI_FILE_MAX + 1];
  int n = DiagWifiFormat(s, text, sizeof text);
  if (n < 0) {
    SysLog("WiFi settings not saved: a value is not one the file can hold\n");
    return n;
  }
  char path[DIAG_PATH_SIZE], temp[DIAG_PATH_SIZE];
  if (SysRootPath(DIAG_WIFI_FILE, path, sizeof path) < 0 ||
      snprintf(temp, sizeof temp, "%s.new", path) >= int(sizeof temp))
    return DIAG_WIFI_WRITE_FAILED;
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    SysLog("WiFi settings not saved: %s cannot be made (%s)\n", temp, strerror(errno));
    return DIAG_WIFI_WRITE_FAILED;
  }
  bool ok = fchmod(fd, kFileMode) == 0 && write(fd, text, size_t(n)) == n && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp, path) != 0) {
    SysLog("WiFi settings not saved: %s could not be written (%s); the old ones stay\n", temp, strerror(errno));
    unlink(temp);
    return DIAG_WIFI_WRITE_FAILED;
  }
  SysLog("WiFi settings saved for network \"%s\" (%s)\n", s->ssid, s->encType);
  return 0;
}

int DiagWifiSupported() {
  char path[DIAG_PATH_SIZE];
  // The simulated adapter of the test rigs answers for the system's wireless extensions.
  struct stat st{};
  if (SysRootPath(kSimulatedAdapters, path, sizeof path) >= 0 && stat(path, &st) == 0 && S_ISDIR(st.st_mode))
    return 1;
  if (SysProcPath("net/wireless", path, sizeof path) < 0) return 0;
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  fclose(f);
  return 1;
}

void DiagWifiMaskedKey(const char* key, char* out, int size) {
  if (!out || size <= 0) return;
  int n = 0;
  for (const char* p = key ? key : ""; *p && n < size - 1; p++) out[n++] = '*';
  out[n] = 0;
}
