// The simulated JAMMA board. Lines from the driver are assembled as the board does (a "\n", the
// letter, hex pairs, "\r"); the answers use the driver's own protocol header, so both sides read
// every field at the same place.
#include "jamma_sim.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "cabinet/jamma.h"
#include "sim_pty.h"

// Plays the cabinet's JAMMA board for the driver over a pseudo-terminal. Bytes read by JamSimPump
// go through Feed, which cuts them into lines, and HandleLine, which updates the state and answers
// through Send. The other entry points change the same state from the test's side, so they and the
// pump take the one mutex, and the helpers in the first unnamed namespace expect it to be held
// already. The mutex is not recursive: a helper must not call a public function that locks. Script
// lines run on top of those public functions and hold no lock while they wait.
struct JamSim {
  SimPty pty;
  std::mutex lock;
  std::thread thread;
  std::atomic<bool> stop{false}, abortScript{false};
  int payMs = 0;
  std::string line;
  bool inLine = false;
  uint8_t counters[32] = {};
  // resetPending starts true, so the 'c' answers report a reset until the driver sends a 'C' line
  // with JAMMA_C2_RESET_SEEN.
  bool ready = true, silent = false, empty[2] = {}, tbSet = false, resetPending = true;
  uint8_t tbX = 0, tbY = 0, dip = 0, hw = 0x01, fw = 0x63;
  JamSimCounts c = {};
};

namespace {

void Send(JamSim* s, char letter, const uint8_t* m, int n) {
  if (s->silent) return;
  // The longest message built here is a gun report of 30 bytes, which takes 60 hex digits plus the
  // letter and the line framing. A larger JAMSIM_GUN_LINES therefore needs a larger buffer.
  char text[64];
  int len = JammaFormatLine(text, letter, m, n, "\r");
  SimPtyWrite(&s->pty, text, size_t(len));
}

// The table numbers bytes with the letter as byte 0, while m starts after the letter, hence the "-
// 1" on each index. Counters run freely in 8 bits and the field's mask cuts them down: through a
// 4-bit mask a counter of 17 is sent as 1.
void SendSwitches(JamSim* s) {
  uint8_t m[JAMMA_SWITCH_LEN - 1] = {};
  m[0] = s->ready ? JAMMA_SWITCH_READY_BIT : 0;
  for (const JammaSwitchField* f = JammaSwitchTable(0); f->name; f++)
    m[f->byte - 1] |= uint8_t((s->counters[f->counter] & f->mask) << f->shift);
  // Must follow the table loop, since the axis bytes replace whatever the loop put there.
  if (s->tbSet) m[1] = s->tbX, m[2] = s->tbY;
  Send(s, 'S', m, sizeof m);
}

void SendStatus(JamSim* s) {
  uint8_t m[JAMMA_STATUS_LEN - 1] = {0xFF, 0xFF, 0xFF, 0x00, 0x00};
  m[JAMMA_STATUS_DIP_BYTE - 1] = uint8_t(~s->dip);
  Send(s, 's', m, sizeof m);
}

// The count travels in 10 bits, the top two sharing the flag byte: 300 (0x12C) gives 1 in the low
// bits of m[0] and 0x2C in m[1].
void SendTicketReport(JamSim* s, int d, uint8_t flags) {
  int n = s->c.pending[d];
  uint8_t m[2] = {uint8_t(flags | (d ? JAMMA_T_DISP2 : 0) | ((n >> 8) & 3)), uint8_t(n & 0xFF)};
  Send(s, 't', m, 2);
}

// Only a bit going from 0 to 1 counts, so repeating an 'H' line with the meter still on adds
// nothing. The two meter 2 bits rising in the same line count once.
void MeterEdges(JamSim* s, uint8_t now) {
  uint8_t rising = uint8_t(now & ~s->c.outputs);
  if (rising & JAMMA_H_METER1) s->c.meter[0]++;
  if (rising & (JAMMA_H_METER2 | JAMMA_H_METER2_TB)) s->c.meter[1]++;
  if (rising & JAMMA_H_METER3) s->c.meter[2]++;
  s->c.outputs = now;
}

void Tickets(JamSim* s, const uint8_t* m) {
  int d = (m[0] & JAMMA_T_DISP2) ? 1 : 0;
  int amount = ((m[0] & 3) << 8) | m[1];
  s->c.ticketLines++;
  // A new order of zero clears the dispenser's debt; any other amount is added to it, up to
  // JAMMA_TICKET_MAX. The report that follows carries the resulting total, not the amount
  // received.
  if ((m[0] & JAMMA_T_NEW) && amount == 0) s->c.pending[d] = 0;
  else s->c.pending[d] = std::min(s->c.pending[d] + amount, int(JAMMA_TICKET_MAX));
  SendTicketReport(s, d, JAMMA_T_TOOK);
}

// Serves both 'c' and 'C': a 'c' passes n = 0, which leaves the stored byte alone and just echoes
// it. The answer to the line that acknowledges the reset still carries JAMMA_CAP_RESET; later ones
// drop it.
void Config(JamSim* s, const uint8_t* m, int n) {
  if (n >= 1) s->c.config = m[0];
  bool seen = n >= 2 && (m[1] & JAMMA_C2_RESET_SEEN);
  uint8_t echo[2] = {uint8_t(s->c.config & JAMMA_C1_ECHO_MASK),
                     uint8_t(JAMMA_CAP_4000 | ((s->resetPending || seen) ? JAMMA_CAP_RESET : 0))};
  if (seen) s->resetPending = false;
  Send(s, 'c', echo, 2);
}

void HandleLine(JamSim* s, const std::string& line) {
  if (line.empty()) return;
  uint8_t m[64];
  // Everything after the letter must decode as hex, even for letters the switch ignores; otherwise
  // the line counts as bad and gets no answer. An unknown letter with a good body is dropped
  // without being counted.
  int n = JammaDecodeHex(line.data() + 1, int(line.size()) - 1, m, sizeof m);
  if (n < 0) {
    s->c.badLines++;
    return;
  }
  switch (line[0]) {
    case 'v': {
      uint8_t v[2] = {s->hw, s->fw};
      Send(s, 'v', v, 2);
      break;
    }
    case 's': SendStatus(s); break;
    case 'S': SendSwitches(s); break;
    case 'c': Config(s, nullptr, 0); break;
    case 'C': s->c.configLines++, Config(s, m, n); break;
    case 'H':
      // The XOR turns the inverted wire bits into "1 means on" before edges are looked for, so
      // c.outputs holds true output levels.
      if (n >= 1) MeterEdges(s, uint8_t(m[0] ^ JAMMA_H_INVERT));
      break;
    case 'T':
      if (n >= 2) Tickets(s, m);
      break;
    case 'W':
      s->c.watchdogLines++;
      if (n >= 1) s->c.watchdogValue = m[0];
      break;
    case 'P':
      if (n >= 2) s->c.slotLines++, s->c.lastSlot = m[0] << 8 | m[1];
      break;
    default: break;
  }
}

// inLine and line live in JamSim because a read may end in the middle of a line; the next call
// carries on from there. A "\n" throws away an unfinished line, and bytes outside a line are
// ignored.
int Feed(JamSim* s, const char* bytes, size_t n) {
  int lines = 0;
  for (size_t i = 0; i < n; i++) {
    char ch = bytes[i];
    if (ch == '\n') {
      s->inLine = true;
      s->line.clear();
    } else if (ch == '\r' && s->inLine) {
      s->inLine = false;
      if (!s->line.empty()) HandleLine(s, s->line), lines++;
    } else if (s->inLine && s->line.size() < 64) {
      s->line += ch;
    }
  }
  return lines;
}

struct KeyRow {
  char key;
  int input;
};
const KeyRow kKeys[] = {{'1', 7}, {'2', 8}, {'s', 5}, {'S', 6}, {'t', 11}, {'e', 10},
                        {'V', 12}, {'v', 13}, {'b', 9}, {'l', 17}};

}  // namespace

JamSim* JamSimCreate(const char* root, const char* device) {
  JamSim* s = new JamSim;
  if (SimPtyOpen(&s->pty, root, device) != 0) {
    delete s;
    return nullptr;
  }
  return s;
}

void JamSimDestroy(JamSim* s) {
  if (!s) return;
  // The pump thread uses both the terminal and s, so it must be joined before either goes.
  JamSimStop(s);
  SimPtyClose(&s->pty);
  delete s;
}

int JamSimPump(JamSim* s, int timeoutMs) {
  struct pollfd pfd = {s->pty.master, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0 || !(pfd.revents & POLLIN)) return 0;
  char buf[512];
  ssize_t got = read(s->pty.master, buf, sizeof buf);
  if (got <= 0) return 0;
  // Locked only after the wait and the read, so other threads can press keys or read counts while
  // the pump sits in poll.
  std::lock_guard<std::mutex> g(s->lock);
  return Feed(s, buf, size_t(got));
}

void JamSimStart(JamSim* s, int payMs) {
  if (s->thread.joinable()) return;
  s->stop = false;
  s->payMs = payMs;
  s->thread = std::thread([s] {
    auto next = std::chrono::steady_clock::now();
    while (!s->stop) {
      // The short timeout bounds how long JamSimStop waits and how late a pay step can be.
      JamSimPump(s, 2);
      if (s->payMs <= 0) continue;
      auto now = std::chrono::steady_clock::now();
      if (now < next) continue;
      // Counted from now rather than from the previous deadline, so a delayed thread does not pay
      // a burst of tickets to catch up.
      next = now + std::chrono::milliseconds(s->payMs);
      JamSimPayStep(s);
    }
  });
}

void JamSimStop(JamSim* s) {
  s->stop = true;
  if (s->thread.joinable()) s->thread.join();
}

void JamSimTransitions(JamSim* s, int input, int n) {
  std::lock_guard<std::mutex> g(s->lock);
  if (input < 1 || input > 31) return;
  // Adding 1 flips the switch and adding 2 is a full press and release; the uint8_t cast wraps 255
  // + 1 to 0.
  s->counters[input] = uint8_t(s->counters[input] + n);
  SendSwitches(s);
}

int JamSimKey(JamSim* s, char key) {
  for (const KeyRow& k : kKeys) {
    if (k.key != key) continue;
    // Each call takes the lock by itself, so another thread's line may fall between the press and
    // the release.
    JamSimTransitions(s, k.input, 1);
    JamSimTransitions(s, k.input, 1);
    return 0;
  }
  return -1;
}

void JamSimTrackball(JamSim* s, int x, int y) {
  std::lock_guard<std::mutex> g(s->lock);
  s->tbSet = true;
  s->tbX = uint8_t(x);
  s->tbY = uint8_t(y);
  SendSwitches(s);
}

int JamSimGun(JamSim* s, int gun, bool trigger, int column, int line, int lines) {
  // The line's bytes: flags, a spare byte, the first lit line (10 bits) and its column (11
  // bits), a (kind, column) pair per further line, and the end pair.
  enum : uint8_t { FLAGS = 0xF0, TRIGGER = 0x3, PAIR_LINE = 0x30, PAIR_END = 0xC0 };
  constexpr int kLineMax = 0x3FF, kColumnMax = 0x7FF, kHead = 6;
  int first = line - (lines - 1) / 2;
  if (gun < 0 || gun > 1 || lines < 1 || lines > JAMSIM_GUN_LINES || column < 0 || column > kColumnMax ||
      first < 0 || first + lines - 1 > kLineMax)
    return -1;
  uint8_t m[kHead + 2 * JAMSIM_GUN_LINES] = {};
  int n = 0;
  m[n++] = uint8_t(FLAGS | (trigger ? TRIGGER : 0));
  m[n++] = 0;
  m[n++] = uint8_t(first >> 8), m[n++] = uint8_t(first);
  m[n++] = uint8_t(column >> 8), m[n++] = uint8_t(column);
  // The column's top three bits fit below PAIR_LINE: column 0x123 gives the pair 0x31, 0x23.
  for (int i = 1; i < lines; i++) m[n++] = uint8_t(PAIR_LINE | column >> 8), m[n++] = uint8_t(column);
  m[n++] = PAIR_END, m[n++] = 0;
  std::lock_guard<std::mutex> g(s->lock);
  Send(s, gun ? 'G' : 'g', m, n);
  return 0;
}

void JamSimSetReady(JamSim* s, bool ready) {
  std::lock_guard<std::mutex> g(s->lock);
  s->ready = ready;
  SendSwitches(s);
}

void JamSimSetSilent(JamSim* s, bool silent) {
  std::lock_guard<std::mutex> g(s->lock);
  s->silent = silent;
}

void JamSimSetEmpty(JamSim* s, int d, bool empty) {
  std::lock_guard<std::mutex> g(s->lock);
  if (d >= 0 && d <= 1) s->empty[d] = empty;
}

void JamSimSetDip(JamSim* s, uint8_t dip) {
  std::lock_guard<std::mutex> g(s->lock);
  // Nothing is sent here; the driver sees the new setting when it next asks with 's'.
  s->dip = dip;
}

void JamSimSetFirmware(JamSim* s, uint8_t hw, uint8_t fw) {
  std::lock_guard<std::mutex> g(s->lock);
  s->hw = hw;
  s->fw = fw;
}

void JamSimPayStep(JamSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  for (int d = 0; d < 2; d++) {
    if (s->c.pending[d] <= 0) continue;
    // An empty dispenser keeps its debt and reports the error again on each step until it is
    // refilled or the debt is cleared.
    if (s->empty[d]) {
      SendTicketReport(s, d, JAMMA_T_ERROR);
      continue;
    }
    s->c.pending[d]--;
    s->c.paid[d]++;
    SendTicketReport(s, d, 0);
  }
}

void JamSimSendRaw(JamSim* s, const std::string& bytes) {
  std::lock_guard<std::mutex> g(s->lock);
  // Goes past Send, so raw bytes reach the driver even while the board is silent.
  SimPtyWrite(&s->pty, bytes.data(), bytes.size());
}

void JamSimText(JamSim* s, const char* text) {
  JamSimSendRaw(s, std::string("\n") + text + "\r");
}

JamSimCounts JamSimGetCounts(JamSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  return s->c;
}

// jammasim compares successive texts to decide when to rewrite its counts file, so only a change
// in a value printed here triggers that.
std::string JamSimCountsText(const JamSimCounts& c) {
  char text[512];
  snprintf(text, sizeof text,
           "meter1=%d meter2=%d meter3=%d paid1=%d paid2=%d pending1=%d pending2=%d tlines=%d "
           "wlines=%d wvalue=%d clines=%d outputs=0x%02x bad=%d",
           c.meter[0], c.meter[1], c.meter[2], c.paid[0], c.paid[1], c.pending[0], c.pending[1],
           c.ticketLines, c.watchdogLines, c.watchdogValue, c.configLines, c.outputs, c.badLines);
  return text;
}

std::string JamSimUnescape(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); i++) {
    // A lone backslash at the end is kept as it is. An unknown escape yields its own character,
    // which is also how a doubled backslash becomes one.
    if (t[i] != '\\' || i + 1 >= t.size()) {
      out += t[i];
      continue;
    }
    char e = t[++i];
    if (e == 'n') out += '\n';
    else if (e == 'r') out += '\r';
    else if (e == 't') out += '\t';
    else if (e == 'x' && i + 2 < t.size()) {
      out += char(strtol(t.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else out += e;
  }
  return out;
}

void JamSimAbortScript(JamSim* s) { s->abortScript = true; }

namespace {
// Waits in short slices until the time is up, the condition holds or the script is aborted.
template <typename F>
void ScriptWait(JamSim* s, int ms, F done) {
  // The condition runs without the lock held, so it may call JamSimGetCounts.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!s->abortScript && std::chrono::steady_clock::now() < until && !done())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
}  // namespace

int JamSimScriptLine(JamSim* s, const std::string& line) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || word[0] == '#') return 0;
  int a = 0, b = 0;
  if (word == "quit") return 1;
  if (s->abortScript) return 1;
  if (word == "wait") {
    in >> a;
    ScriptWait(s, a, [] { return false; });
  } else if (word == "key") {
    std::string k;
    in >> k;
    if (k.empty() || JamSimKey(s, k[0]) < 0) return -1;
  } else if (word == "coin" || word == "start" || word == "test" || word == "service") {
    // Stays 1 when the line has no number, so "coin" alone means one press.
    int n = 1;
    in >> n;
    char k = word == "coin" ? '1' : word == "start" ? 's' : word == "test" ? 't' : 'e';
    for (int i = 0; i < n; i++) {
      JamSimKey(s, k);
      ScriptWait(s, 150, [] { return false; });
    }
  } else if (word == "switch") {
    in >> a >> b;
    JamSimTransitions(s, a, b);
  } else if (word == "trackball") {
    in >> a >> b;
    JamSimTrackball(s, a, b);
  } else if (word == "gun" || word == "pull") {
    int x = 0, y = 0;
    in >> a >> x >> y;
    // Scripts number guns from 1, JamSimGun from 0; "empty" shifts its dispenser the same way.
    if (JamSimGun(s, a - 1, word == "pull", x, y) < 0) return -1;
  } else if (word == "raw") {
    std::string rest;
    // Takes the rest of the line whole, so spaces inside the raw text survive; only the leading
    // ones are cut.
    std::getline(in, rest);
    size_t p = rest.find_first_not_of(' ');
    JamSimSendRaw(s, JamSimUnescape(p == std::string::npos ? "" : rest.substr(p)));
  } else if (word == "text") {
    std::string t;
    in >> t;
    JamSimText(s, t.c_str());
  } else if (word == "silent" || word == "ready") {
    std::string v;
    in >> v;
    if (word == "silent") JamSimSetSilent(s, v == "on");
    else JamSimSetReady(s, v == "on");
  } else if (word == "empty") {
    std::string v;
    in >> a >> v;
    JamSimSetEmpty(s, a - 1, v == "on");
  } else if (word == "pay") {
    JamSimPayStep(s);
  } else if (word == "waitfile") {
    std::string path;
    in >> path >> b;
    // Running out of time is not an error: the line still returns 0 and the script goes on, as
    // with "waitpaid".
    ScriptWait(s, b, [&] { return access(path.c_str(), F_OK) == 0; });
  } else if (word == "waitpaid") {
    in >> a >> b;
    ScriptWait(s, b, [&] {
      JamSimCounts c = JamSimGetCounts(s);
      // Compares the total of both dispensers since the board was created, not since this line
      // began.
      return c.paid[0] + c.paid[1] >= a;
    });
  } else {
    return -1;
  }
  return 0;
}
