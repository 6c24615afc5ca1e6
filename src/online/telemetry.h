// Telemetry: named cabinet sensors read from small system files, configured by "telemLUT.xml"
// (paths, queries, query definitions, timers) and "telemFields.xml" (the fields to sample), and
// an hourly history of the bytes sent and received on "eth0" and "ppp0".
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  TELEM_TEXT = 256,
  TELEM_TITLE = 64,
  TELEM_FORMAT_WIDTH_MAX = 255,  // a scanned text fits the sample's text with its terminator
};

// One sample: the sensor's id, its value (-1 unread), its scanned text (empty: none), and its
// postfix and field name (the sensor's own texts, "" when absent).
struct TelemetrySample {
  int32_t id;
  float value;
  char text[TELEM_TEXT];
  const char* postfix;
  const char* name;
};
struct TelemetryTimer {
  char title[TELEM_TITLE];
  int days, weeks, months;
};

// Parses both buffers and builds the sensors. 1, or 0 after logging the failure (sampling then
// gives 0 records).
int TelemetryInit(const char* lut, const char* fields, int lutLength, int fieldsLength);
void TelemetryRelease();
// Samples every sensor into the sample array; the number of records written.
int TelemetrySampleSensors();
const TelemetrySample* TelemetrySamples();
// What the configuration built: the sensors (file path, scan format with its width, "" when
// none), the field names, the timers and the interval in hours.
int TelemetrySensorCount();
const char* TelemetrySensorFile(int index);
const char* TelemetrySensorFormat(int index);
int TelemetryFieldCount();
int TelemetryTimerCount();
const TelemetryTimer* TelemetryTimers();
int TelemetryInterval();
// A sensor's scan format as read: one text conversion ("%s" or "%[...]", width at most 255) with
// any literal text and skipped ("%*...") conversions around it. The accepted form, with the
// width made explicit, goes to out; 0 refused.
int TelemetryCheckFormat(const char* format, char* out, size_t size);

// ---- Byte traffic -----------------------------------------------------------------------------

enum {
  TELEM_NET_VERSION = 1,
  TELEM_NET_HOURS = 1440,            // 60 days of hourly slots; one more for what dropped out
  TELEM_NET_SLOTS = TELEM_NET_HOURS + 1,
  TELEM_NET_BLOCK_SIZE = 23064,
  TELEM_NET_ROLL_FRAMES = 18000,     // TelemetrySave rolls on every 18000th call
  TELEM_NET_PATH = 127,
};
enum { TELEM_DIR_TX = 0, TELEM_DIR_RX = 1, TELEM_IF_ETH0 = 0, TELEM_IF_PPP0 = 1 };
struct TelemetryNetBlock {
  int32_t version;
  int32_t hourBase;  // seconds since 1970 of slot 0's hour
  uint32_t counters[2][2][TELEM_NET_SLOTS];  // [direction][interface][slot]
};
static_assert(sizeof(TelemetryNetBlock) == TELEM_NET_BLOCK_SIZE);

// Reads /proc/net/dev: out[0] received bytes, out[1] sent bytes (low 32 bits). 1 when the
// interface's line was found, else 0 (zero counters).
int UpdateNetData(const char* interfaceName, uint32_t out[2]);
// The same over a text held in memory (what the file held).
int TelemetryParseNetDev(const char* text, size_t length, const char* interfaceName, uint32_t out[2]);
int TelemetrySave();  // once a frame; 0
// Clears the block, keeps the path ("" keeps the history in memory), loads the file and primes
// the raw counters.
void TelemetryNetLoad(const char* path);
// One roll at once (the clock read, the hours moved, the counters added, the block written):
// 1 written, 0 nothing written (no path), -1 the write failed.
int TelemetryNetRoll();
// Bytes of (interface, direction) over the last 1..1440 hours; -1 for bad arguments.
int64_t TelemetryNetHours(int interfaceIndex, int direction, int hours);
int64_t TelemetryNetLastRaw(int interfaceIndex, int direction);  // -1 for bad arguments
int TelemetryNetInterfaceIndex(const char* name);                // "eth0" 0, "ppp0" 1, else -1
const TelemetryNetBlock* TelemetryNetGetBlock();
void TelemetrySetClock(int64_t (*now)());  // null: time()
