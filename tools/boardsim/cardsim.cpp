// cardsim ROOT (tools/cardsim): puts the USB HID card reader on the simulated USB bus under ROOT
// and swipes a card for each line read from standard input until its end or an interrupt.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "card_hid_sim.h"
#include "card_sim.h"

namespace {

volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

enum { kDigits = 18, kLookMs = 100, kReadChunk = 256 };
constexpr char kDefaultDigits[] = "123456789001002003";

constexpr char kUsage[] =
    "usage: cardsim ROOT\n"
    "Each line of standard input swipes a card:\n"
    "  operator|player|third [DIGITS [NAME]]  both tracks of a card: DIGITS are its 18 digits\n"
    "                                         (the check digit is added), NAME \"LAST/FIRST M\"\n"
    "  track2 operator|player|third [DIGITS]  track 1 unread\n"
    "  unreadable                             neither track read\n"
    "  (empty)                                the operator card 123456789001002003 \"DOE/JOHN\"\n";

char Kind(const std::string& word) {
  if (word == "operator") return ':';
  if (word == "player") return '<';
  if (word == "third") return '>';
  return 0;
}

bool AllDigits(const std::string& s) {
  if (s.size() != kDigits) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The tracks of one line; false for a line that names no card.
bool Tracks(const std::string& line, std::string* t1, std::string* t2) {
  std::istringstream in(line.empty() ? "operator" : line);
  std::string word, digits = kDefaultDigits, name = "DOE/JOHN";
  in >> word;
  if (word == "unreadable") {
    t1->clear();
    t2->clear();
    return true;
  }
  bool track2Only = word == "track2";
  if (track2Only) in >> word;
  char kind = Kind(word);
  if (!kind) return false;
  if (std::string given; in >> given) {
    if (!AllDigits(given)) return false;
    digits = given;
  }
  std::getline(in >> std::ws, name);
  if (name.empty()) name = "DOE/JOHN";
  const std::string number = CardSimNumber(digits);
  *t1 = track2Only ? "" : CardSimTrack1(kind, name, number);
  *t2 = CardSimTrack2(kind, number);
  return true;
}

// Swipes the card of one line.
void Take(CardHidSim* reader, const std::string& line) {
  std::string t1, t2;
  if (!Tracks(line, &t1, &t2)) {
    fprintf(stderr, "cardsim: not a card: %s\n", line.c_str());
    return;
  }
  if (reader->Swipe(t1, t2) != 0) fputs("cardsim: no game has the reader open\n", stderr);
  else puts("cardsim: swiped");
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    fputs(kUsage, stderr);
    return 2;
  }
  setenv("QUENDLE_ROOT", argv[1], 1);
  CardHidSim reader;
  if (reader.Plug() != 0) {
    fprintf(stderr, "cardsim: cannot make the reader's socket under %s/dev\n", argv[1]);
    return 1;
  }
  printf("cardsim: the USB HID card reader under %s\n", argv[1]);
  fflush(stdout);
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Standard input is looked at a few times a second, so that the reader's being opened and closed
  // by the game is told as it happens.
  std::string pending;
  bool open = false, ended = false;
  while (!gStop && !ended) {
    if (reader.HostConnected() != open) {
      open = !open;
      puts(open ? "cardsim: the game opened the reader" : "cardsim: the game closed the reader");
      fflush(stdout);
    }
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, kLookMs) <= 0) continue;
    char buf[kReadChunk];
    ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got <= 0) {
      ended = got == 0 || (errno != EINTR && errno != EAGAIN);
      continue;
    }
    pending.append(buf, size_t(got));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
      Take(&reader, pending.substr(0, nl));
  }
  if (!pending.empty() && !gStop) Take(&reader, pending);  // a last line without its line feed
  reader.Unplug();
  return 0;
}
