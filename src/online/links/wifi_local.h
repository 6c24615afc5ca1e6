// The WiFi module's pieces shared by the link read, the scan, and their tests, fuzz target and
// benchmark.
#pragma once
#include <cstdint>

#include "online/links/wifi.h"

struct iw_range;
struct iw_quality;

extern const char* const kWifiModeNames[8];
const char* WifiModeName(int mode);

// Quality and signal of a statistics triple into e (nothing without range, or with a zero level
// that carries neither the dBm nor the RCPI flag).
void WifiFormQuality(const struct iw_quality* q, const struct iw_range* range, int hasRange,
                     WifiInfo* e);

// Walks a scan result stream into table (cleared first, at most WIFI_SCAN_MAX entries); the
// number of cells stored.
int WifiScanWalk(const uint8_t* buffer, int length, int weVersion, const struct iw_range* range,
                 int hasRange, WifiInfo* table);

struct WifiSeam;
// The interface's range information into range: 1 when read, else 0 (range cleared).
int WifiReadRange(WifiSeam* seam, const char* ifname, struct iw_range* range);
