// The simulated serial card reader.
#include "card_sim.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "sim_pty.h"

// Holds one reader's terminal, its pump thread and the state they share with the callers. The
// thread started by CardSimStart appends what it reads to the input buffer; Frames cuts whole
// frames out of it, logs each good command and has Answer reply from the tracks that CardSimRemove
// stored. The one lock covers that state and the writes, so an answer and a card frame never mix.
struct CardSim {
  SimPty pty;
  std::mutex lock;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::vector<uint8_t> in;
  std::string track[2];
  int force[2] = {-1, -1};
  std::vector<std::vector<uint8_t>> commands;
  int bad = 0;
};

namespace {

const uint8_t kAck[6] = {0x24, 0x00, 0x02, 0x90, 0x00, 0xB6};

void Write(CardSim* s, const std::vector<uint8_t>& bytes) { SimPtyWrite(&s->pty, bytes.data(), bytes.size()); }

// Every good command is acknowledged; the length query (1A 13) and data query (1A 14) append their
// data when cmd[3] names track 1 or 2. The caller holds the lock.
void Answer(CardSim* s, const std::vector<uint8_t>& cmd) {
  std::vector<uint8_t> reply(kAck, kAck + 6);
  if (cmd.size() >= 4 && cmd[0] == 0x1A && cmd[1] == 0x13 && cmd[3] >= 1 && cmd[3] <= 2) {
    const std::string& t = s->track[cmd[3] - 1];
    int len = s->force[cmd[3] - 1] >= 0 ? s->force[cmd[3] - 1] : int(t.size());
    // The length is sent in one byte: a 54-character track 1 gives 0x36.
    reply.insert(reply.end(), {0x00, 0x00, 0x00, 0x9F, uint8_t(len), 0x00});
  } else if (cmd.size() >= 5 && cmd[0] == 0x1A && cmd[1] == 0x14 && cmd[3] >= 1 && cmd[3] <= 2) {
    const std::string& t = s->track[cmd[3] - 1];
    reply.insert(reply.end(), {0x00, 0x00, 0x00});
    reply.insert(reply.end(), t.begin(), t.end());
    reply.insert(reply.end(), {0x00, 0x00, 0x00});
  }
  Write(s, reply);
}

// Takes complete frames from the input: 'B', the length of the command bytes, the bytes, check.
void Frames(CardSim* s) {
  while (!s->in.empty()) {
    // Bytes ahead of a 'B' are dropped one at a time, so the reader finds the next frame after
    // noise.
    if (s->in[0] != 'B') {
      s->in.erase(s->in.begin());
      continue;
    }
    if (s->in.size() < 3) return;
    size_t len = size_t(s->in[1]) << 8 | s->in[2];
    // An incomplete frame stays in the buffer until a later read brings the rest.
    if (s->in.size() < 4 + len) return;
    uint8_t x = 0;
    // The check is the XOR of everything before it, 'B' and length included: 42 00 04 1A 13 00 01
    // needs 4E.
    for (size_t i = 0; i < 3 + len; i++) x ^= s->in[i];
    std::vector<uint8_t> cmd(s->in.begin() + 3, s->in.begin() + 3 + long(len));
    bool ok = len >= 1 && x == s->in[3 + len];
    // The frame is removed before it is judged, so a bad one is counted once and the next can
    // follow.
    s->in.erase(s->in.begin(), s->in.begin() + 4 + long(len));
    if (!ok) {
      s->bad++;
      continue;
    }
    s->commands.push_back(cmd);
    Answer(s, cmd);
  }
}

}  // namespace

CardSim* CardSimCreate(const char* root, const char* device) {
  CardSim* s = new CardSim;
  if (SimPtyOpen(&s->pty, root, device) != 0) {
    delete s;
    return nullptr;
  }
  return s;
}

// Takes null. The pump is joined before the terminal closes, as it polls and reads that
// descriptor.
void CardSimDestroy(CardSim* s) {
  if (!s) return;
  CardSimStop(s);
  SimPtyClose(&s->pty);
  delete s;
}

void CardSimStart(CardSim* s) {
  // A second start while the thread exists does nothing.
  if (s->thread.joinable()) return;
  s->stop = false;
  s->thread = std::thread([s] {
    while (!s->stop) {
      struct pollfd pfd = {s->pty.master, POLLIN, 0};
      // The 2 ms limit lets the loop notice the stop flag when no input comes.
      if (poll(&pfd, 1, 2) <= 0 || !(pfd.revents & POLLIN)) continue;
      uint8_t buf[512];
      ssize_t got = read(s->pty.master, buf, sizeof buf);
      if (got <= 0) continue;
      std::lock_guard<std::mutex> g(s->lock);
      s->in.insert(s->in.end(), buf, buf + got);
      Frames(s);
    }
  });
}

void CardSimStop(CardSim* s) {
  s->stop = true;
  if (s->thread.joinable()) s->thread.join();
}

void CardSimInsert(CardSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  Write(s, {0x24, 0x00, 0x02, 0x64, 0xA0, 0x00});
}

void CardSimRemove(CardSim* s, const std::string& t1, const std::string& t2) {
  std::lock_guard<std::mutex> g(s->lock);
  // The tracks are stored before the card out frame is sent, so the queries it prompts find the
  // new card.
  s->track[0] = t1;
  s->track[1] = t2;
  Write(s, {0x24, 0x00, 0x02, 0x64, 0xA1, 0x00});
}

void CardSimForceLength(CardSim* s, int t, int length) {
  std::lock_guard<std::mutex> g(s->lock);
  if (t >= 1 && t <= 2) s->force[t - 1] = length;
}

std::vector<std::vector<uint8_t>> CardSimCommands(CardSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  return s->commands;
}

int CardSimBadFrames(CardSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  return s->bad;
}

void CardSimClearCommands(CardSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  s->commands.clear();
}

std::string CardSimNumber(const std::string& digits18) {
  std::string all = "1995" + digits18;
  int sum = 0;
  // Doubling starts at the last digit because the check digit will stand to its right.
  bool dbl = true;
  for (int i = int(all.size()) - 1; i >= 0; i--, dbl = !dbl) {
    int d = all[size_t(i)] - '0';
    // A doubled 7 is 14 and counts as 1 + 4 = 5.
    if (dbl) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
  }
  // For 123456789001002003 the sum is 77, so the check digit is 3; the outer modulo turns 10 into
  // 0.
  return digits18 + char('0' + (10 - sum % 10) % 10);
}

std::string CardSimTrack1(char kind, const std::string& name, const std::string& number) {
  std::string field = name + "^";
  // Pads with spaces or cuts to 27 characters, so the track is always 54 long for a 19-digit
  // number.
  field.resize(27, ' ');
  return "%P1995" + std::string(1, kind) + field + number + "?";
}

std::string CardSimTrack2(char kind, const std::string& number) {
  return ";1995" + std::string(1, kind) + number + "?";
}
