// The simulated JAMMA board behind a pseudo-terminal: it answers the driver's requests ('v', 's',
// 'c', 'S'), applies 'C', 'H', 'T', 'W' and 'P', keeps 4-bit transition counters for its switches
// and two dispensers that pay one ticket per step of its clock. Thread-safe: a test may pump it
// from a thread of its own and press keys or read counts from another.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct JamSim;

struct JamSimCounts {
  int meter[3];          // rising edges of the meter outputs (meter 2 in either bit)
  int paid[2];           // tickets paid per dispenser
  int pending[2];        // tickets the board still has to pay
  int ticketLines;       // 'T' lines taken
  int watchdogLines;     // 'W' lines
  int watchdogValue;
  int configLines;       // 'C' lines
  int slotLines;         // 'P' lines
  int lastSlot;          // the last 'P' value
  uint8_t outputs;       // the last 'H' byte, inversion removed
  uint8_t config;        // the last 'C' first byte
  int badLines;          // lines it could not read
};

// Makes the pseudo-terminal and links root + device ("/dev/ttyS0") to it; null on failure.
JamSim* JamSimCreate(const char* root, const char* device = "/dev/ttyS0");
void JamSimDestroy(JamSim* s);

// Reads what the driver sent (waiting up to timeoutMs for it) and answers it. Returns the number
// of lines handled, or -1 when the line is gone.
int JamSimPump(JamSim* s, int timeoutMs);
// Runs the pump on a thread of its own until JamSimStop; with payMs > 0 the dispensers also pay
// a ticket every payMs of real time.
void JamSimStart(JamSim* s, int payMs = 0);
void JamSimStop(JamSim* s);

// A key of the cabinet: '1' coin 1, '2' coin 2, 's' start, 't' test, 'e' service, 'v' volume
// down, 'V' volume up, 'b' bill, 'l' tilt. A press and a release, each its own 'S' line.
int JamSimKey(JamSim* s, char key);
// Adds n transitions to board input `input` (1..17) and sends one 'S' line.
void JamSimTransitions(JamSim* s, int input, int n);
void JamSimTrackball(JamSim* s, int x, int y);  // the raw axis bytes of the next 'S' lines
// One scan report of light gun `gun` (0 or 1): `lines` lit scan lines (1..JAMSIM_GUN_LINES)
// centred on scan line `line`, each lit at `column`, in the board's coordinates before the
// driver's calibration. With `trigger` it is a trigger pull, else a position report (which the
// driver takes only with continuous reports on). Returns -1 for a gun, line or column out of range.
enum { JAMSIM_GUN_LINES = 12 };
int JamSimGun(JamSim* s, int gun, bool trigger, int column, int line, int lines = 3);
void JamSimSetReady(JamSim* s, bool ready);
void JamSimSetSilent(JamSim* s, bool silent);   // answers nothing
void JamSimSetEmpty(JamSim* s, int dispenser, bool empty);  // reports errors instead of paying
void JamSimSetDip(JamSim* s, uint8_t dip);
void JamSimSetFirmware(JamSim* s, uint8_t hw, uint8_t fw);
// One step of the dispensers' clock: each one with tickets to pay pays one and reports it.
void JamSimPayStep(JamSim* s);
void JamSimSendRaw(JamSim* s, const std::string& bytes);
void JamSimText(JamSim* s, const char* text);   // "*R" restart, "*W" watchdog
JamSimCounts JamSimGetCounts(JamSim* s);
// The counts as one line of name=value words.
std::string JamSimCountsText(const JamSimCounts& c);

// Runs one script line (see jammasim's usage); returns 0, 1 for "quit", -1 for a bad line.
int JamSimScriptLine(JamSim* s, const std::string& line);
// Ends the waits of a running script line; later lines return 1.
void JamSimAbortScript(JamSim* s);
// C escapes (\n \r \t \\ \xHH) of a script's raw text.
std::string JamSimUnescape(const std::string& text);
