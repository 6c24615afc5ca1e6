// The simulated cellular modem.
#include "modem_sim.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "jamma_sim.h"
#include "sim_pty.h"

// The header's extern declaration gives this array external linkage; a const at namespace scope
// would otherwise be local to this file.
const char kModemSimImei[] = "490154203237518";

// lock guards the line, the buffers, the settings and the command list, which the answering thread
// and the callers share. stop is atomic because the loop reads it without the lock.
struct ModemSim {
  std::string root, device;
  SimPty pty;
  std::mutex lock;
  std::thread thread;
  std::atomic<bool> stop{false};
  // Bytes received but not yet ended by a carriage return.
  std::string in;
  std::string tail;  // the second part of a split answer
  std::string imei = kModemSimImei;
  int rssi = 17, ber = 99;
  bool echo = true;
  // Byte count at which the next answer is cut; -1 when no split is asked for.
  int splitAt = -1;
  // Matched against the lower-cased word without its carriage return, so an entry with capitals
  // has no effect.
  std::set<std::string> fail, silent;
  std::vector<std::string> commands;
};

namespace {

constexpr int kPollMs = 2;
constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";

// The reply lines of each known command word; empty for one that only says OK.
std::string Lines(ModemSim* s, const std::string& word) {
  char t[96];
  if (word == "ati5" || word == "at+gsn") return s->imei;
  // The comma operator fills t first, then copies it into the returned string before t goes out of
  // scope.
  if (word == "at+csq") return snprintf(t, sizeof t, "+CSQ: %d,%d", s->rssi, s->ber), t;
  if (word == "at+gmi") return "Sierra Wireless, Incorporated";
  if (word == "at+gmm") return "MC8775";
  if (word == "at+cbc") return "+CBC: 0,80,4150";
  if (word == "at+cgreg?") return "+CGREG: 0,1";
  if (word == "at!iccid?") return "!ICCID: 89014103211118510720";
  if (word == "at+cnum") return "+CNUM: \"Line 1\",\"+15551234567\",145";
  return "";
}

// Lines returns an empty string both for "at" and for a word it lacks, so this list decides
// between OK and ERROR. A new command with reply lines has to be added in both places.
bool Known(const std::string& word) {
  static const std::set<std::string> kWords = {"at",     "ati5",      "at+gsn",    "at+csq",
                                               "at+gmi", "at+gmm",    "at+cbc",    "at+cgreg?",
                                               "at!iccid?", "at+cnum"};
  return kWords.count(word) != 0;
}

// True when the driver has read every byte the line holds for it.
bool Drained(ModemSim* s) {
  // Asks the held slave side how many bytes are still unread. With no slave, or when ioctl fails,
  // the line counts as drained, so a tail is not held back for good.
  int queued = 0;
  return s->pty.slaveHold < 0 || ioctl(s->pty.slaveHold, FIONREAD, &queued) != 0 || queued == 0;
}

// A split answer keeps its tail until the driver has read the head.
void Send(ModemSim* s, const std::string& text) {
  if (!s->tail.empty()) {
    s->tail += text;  // after the split answer, in order
    return;
  }
  int at = s->splitAt;
  // Cleared before the range check, so a position past the end is used up too and that answer goes
  // out whole.
  s->splitAt = -1;
  if (at < 0 || at >= int(text.size())) {
    SimPtyWrite(&s->pty, text.data(), text.size());
    return;
  }
  // The position counts from the start of the echo. "at\r" is answered with 9 bytes,
  // "at\r\r\nOK\r\n"; a split at 4 sends "at\r\r" now and leaves "\nOK\r\n" as the tail.
  SimPtyWrite(&s->pty, text.data(), size_t(at));
  s->tail += text.substr(size_t(at));
}

// Runs with the lock held by ModemSimPump. command still ends in its carriage return, so it has at
// least one byte to cut off.
void Answer(ModemSim* s, const std::string& command) {
  std::string word = command.substr(0, command.size() - 1);
  for (char& c : word) c = char(tolower(static_cast<unsigned char>(c)));
  // Recorded before the silent check, so unanswered commands are listed as well.
  s->commands.push_back(word);
  if (s->silent.count(word)) return;
  // The echo repeats the bytes as they came, capitals included. "AT+CSQ\r" gives "AT+CSQ\r", then
  // "\r\n+CSQ: 17,99\r\n", then "\r\nOK\r\n".
  std::string out = s->echo ? command : "";
  if (!Known(word) || s->fail.count(word)) {
    out += kError;
  } else {
    std::string lines = Lines(s, word);
    if (!lines.empty()) out += "\r\n" + lines + "\r\n";
    out += kOk;
  }
  Send(s, out);
}

}  // namespace

ModemSim* ModemSimCreate(const char* root, const char* device) {
  ModemSim* s = new ModemSim;
  s->root = root ? root : "";
  s->device = device;
  if (SimPtyOpen(&s->pty, root, device) != 0) {
    delete s;
    return nullptr;
  }
  return s;
}

void ModemSimDestroy(ModemSim* s) {
  if (!s) return;
  // The thread uses the master descriptor and s itself, so it has to end before either goes away.
  ModemSimStop(s);
  SimPtyClose(&s->pty);
  delete s;
}

// Holds the lock from reading to answering, so a setting changed by another thread applies to
// whole answers. The master is non-blocking, so the read loop ends when no bytes are waiting.
int ModemSimPump(ModemSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  if (s->pty.master < 0) return 0;
  char buf[256];
  ssize_t got;
  while ((got = read(s->pty.master, buf, sizeof buf)) > 0) s->in.append(buf, size_t(got));
  // An old tail goes out before new commands are answered; while it has to wait, Send appends
  // their answers to it.
  if (!s->tail.empty() && Drained(s)) {
    SimPtyWrite(&s->pty, s->tail.data(), s->tail.size());
    s->tail.clear();
  }
  int answered = 0;
  size_t end;
  // One read may bring several commands or part of one. From "at\rat+c", "at" is answered and
  // "at+c" stays in the buffer for a later call.
  while ((end = s->in.find('\r')) != std::string::npos) {
    std::string cmd = s->in.substr(0, end + 1);
    s->in.erase(0, end + 1);
    Answer(s, cmd);
    answered++;
  }
  return answered;
}

void ModemSimStart(ModemSim* s) {
  if (s->thread.joinable()) return;
  // Cleared here so that the modem can be started again after ModemSimStop.
  s->stop = false;
  s->thread = std::thread([s] {
    while (!s->stop) {
      int fd;
      {
        std::lock_guard<std::mutex> g(s->lock);
        // Copied under the lock because unplugging and plugging change it; the poll below runs
        // without the lock, so callers need not wait for it.
        fd = s->pty.master;
      }
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        continue;
      }
      struct pollfd pfd = {fd, POLLIN, 0};
      // The result is ignored on purpose: a tail can fall due without new input, so the pump runs
      // after a timeout too.
      poll(&pfd, 1, kPollMs);
      ModemSimPump(s);
    }
  });
}

void ModemSimStop(ModemSim* s) {
  s->stop = true;
  if (s->thread.joinable()) s->thread.join();
}

void ModemSimSetImei(ModemSim* s, const std::string& imei) {
  std::lock_guard<std::mutex> g(s->lock);
  s->imei = imei;
}
void ModemSimSetCsq(ModemSim* s, int rssi, int ber) {
  std::lock_guard<std::mutex> g(s->lock);
  s->rssi = rssi, s->ber = ber;
}
void ModemSimSetEcho(ModemSim* s, bool on) {
  std::lock_guard<std::mutex> g(s->lock);
  s->echo = on;
}
void ModemSimFail(ModemSim* s, const std::string& command, bool on) {
  std::lock_guard<std::mutex> g(s->lock);
  if (on) s->fail.insert(command);
  else s->fail.erase(command);
}
void ModemSimSilent(ModemSim* s, const std::string& command, bool on) {
  std::lock_guard<std::mutex> g(s->lock);
  if (on) s->silent.insert(command);
  else s->silent.erase(command);
}
void ModemSimSplitNext(ModemSim* s, int at) {
  std::lock_guard<std::mutex> g(s->lock);
  s->splitAt = at;
}
// Writes at once, ahead of any tail still waiting. -1 when unplugged.
int ModemSimSendRaw(ModemSim* s, const std::string& bytes) {
  std::lock_guard<std::mutex> g(s->lock);
  if (s->pty.master < 0) return -1;
  return SimPtyWrite(&s->pty, bytes.data(), bytes.size());
}

void ModemSimUnplug(ModemSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  SimPtyClose(&s->pty);
  // Half a command or a waiting tail must not carry over to the next plug. Settings, the command
  // list and a pending split stay.
  s->in.clear();
  s->tail.clear();
}

int ModemSimPlug(ModemSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  if (s->pty.master >= 0) return 0;
  return SimPtyOpen(&s->pty, s->root.c_str(), s->device.c_str());
}

std::vector<std::string> ModemSimCommands(ModemSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  return s->commands;
}

// Words are tried in groups by how many arguments they take, so a missing argument ends in -1
// before any action.
int ModemSimScriptLine(ModemSim* s, const std::string& line) {
  std::istringstream in(line);
  std::string word, arg, onOff;
  if (!(in >> word) || word[0] == '#') return 0;
  if (word == "quit") return 1;
  if (word == "unplug") return ModemSimUnplug(s), 0;
  if (word == "plug") return ModemSimPlug(s) == 0 ? 0 : -1;
  if (word == "raw") {
    // Taken from the line itself, not the stream, to keep spaces inside the text: "raw  a b" sends
    // "a b".
    size_t p = line.find("raw") + 3;
    p = line.find_first_not_of(' ', p);
    return ModemSimSendRaw(s, JamSimUnescape(p == std::string::npos ? "" : line.substr(p))) == 0 ? 0 : -1;
  }
  if (!(in >> arg)) return -1;
  if (word == "wait") {
    // Sleeps on the caller's thread without the lock, so the modem goes on answering meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(atoi(arg.c_str())));
    return 0;
  }
  if (word == "imei") return ModemSimSetImei(s, arg), 0;
  if (word == "split") return ModemSimSplitNext(s, atoi(arg.c_str())), 0;
  if (word == "echo") return ModemSimSetEcho(s, arg == "on"), 0;
  if (!(in >> onOff)) return -1;
  if (word == "csq") return ModemSimSetCsq(s, atoi(arg.c_str()), atoi(onOff.c_str())), 0;
  if (word == "fail") return ModemSimFail(s, arg, onOff == "on"), 0;
  if (word == "silent") return ModemSimSilent(s, arg, onOff == "on"), 0;
  return -1;
}
