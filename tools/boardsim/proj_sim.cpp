// The simulated Mitsubishi projector.
#include "proj_sim.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "sim_pty.h"

// lock guards the input buffer, the settings and the command list. The loop uses the master
// descriptor without it, which holds because the pair is opened before the thread starts and
// closed after it has ended.
struct ProjSim {
  SimPty pty;
  std::mutex lock;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::string in;
  bool refuse = false, silent = false, power = true;
  int brightness = 50, contrast = 0, lamp = 0, hours = 1234, cmode = 1;
  std::vector<std::string> commands;
};

namespace {

// Runs under the lock; c includes its carriage return. Each exact query is tested before the
// prefix for the matching set, since "00QQ\r" also begins with "00QQ" and would otherwise set
// brightness to 0. "00QQ075\r" stores 75 and is echoed. A refusal comes first and changes no
// state.
std::string Answer(ProjSim* s, const std::string& c) {
  if (s->refuse) return ":N\r";
  auto number = [&](size_t at) { return atoi(c.c_str() + at); };
  char r[64];
  if (c == "00vP\r") return s->power ? "00vP1\r" : "00vP0\r";
  if (c == "00!\r") return s->power = true, c;
  if (c == "00\"\r") return s->power = false, c;
  // Padded to three digits: 50 gives "00QQ050\r".
  if (c == "00QQ\r") return snprintf(r, sizeof r, "00QQ%03d\r", s->brightness), r;
  if (c.rfind("00QQ", 0) == 0) return s->brightness = number(4), c;
  // The sign counts towards the width of three: 0 gives "+00", 5 gives "+05" and -7 gives "-07".
  if (c == "00PP\r") return snprintf(r, sizeof r, "00PP%+03d\r", s->contrast), r;
  if (c.rfind("00PP", 0) == 0) return s->contrast = number(4), c;
  if (c == "00LM\r") return snprintf(r, sizeof r, "00LM%d\r", s->lamp), r;
  if (c.rfind("00LM", 0) == 0) return s->lamp = number(4), c;
  if (c == "00vLE\r") return snprintf(r, sizeof r, "00vLE%dXX\r", s->hours), r;
  if (c == "00CE\r") return snprintf(r, sizeof r, "00CE%d\r", s->cmode), r;
  if (c.rfind("00CE", 0) == 0) return s->cmode = number(4), c;
  return ":N\r";
}

}  // namespace

ProjSim* ProjSimCreate(const char* root, const char* device) {
  ProjSim* s = new ProjSim;
  if (SimPtyOpen(&s->pty, root, device) != 0) {
    delete s;
    return nullptr;
  }
  return s;
}

void ProjSimDestroy(ProjSim* s) {
  if (!s) return;
  // The loop still reads the master and s, so the thread is joined before the pair is closed.
  ProjSimStop(s);
  SimPtyClose(&s->pty);
  delete s;
}

void ProjSimStart(ProjSim* s) {
  if (s->thread.joinable()) return;
  s->stop = false;
  s->thread = std::thread([s] {
    while (!s->stop) {
      struct pollfd pfd = {s->pty.master, POLLIN, 0};
      // The short timeout lets the loop notice stop while the line is quiet.
      if (poll(&pfd, 1, 2) <= 0 || !(pfd.revents & POLLIN)) continue;
      char buf[256];
      ssize_t got = read(s->pty.master, buf, sizeof buf);
      if (got <= 0) continue;
      std::lock_guard<std::mutex> g(s->lock);
      s->in.append(buf, size_t(got));
      size_t end;
      // A command may arrive in pieces; what follows the last carriage return waits in the buffer
      // for the next read.
      while ((end = s->in.find('\r')) != std::string::npos) {
        std::string cmd = s->in.substr(0, end + 1);
        s->in.erase(0, end + 1);
        // Stored with its carriage return, and before the silent check, so unanswered commands are
        // listed too.
        s->commands.push_back(cmd);
        if (s->silent) continue;
        std::string reply = Answer(s, cmd);
        SimPtyWrite(&s->pty, reply.data(), reply.size());
      }
    }
  });
}

void ProjSimStop(ProjSim* s) {
  s->stop = true;
  if (s->thread.joinable()) s->thread.join();
}

void ProjSimSetRefuse(ProjSim* s, bool refuse) {
  std::lock_guard<std::mutex> g(s->lock);
  s->refuse = refuse;
}
void ProjSimSetSilent(ProjSim* s, bool silent) {
  std::lock_guard<std::mutex> g(s->lock);
  s->silent = silent;
}
int ProjSimBrightness(ProjSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  return s->brightness;
}
std::vector<std::string> ProjSimCommands(ProjSim* s) {
  std::lock_guard<std::mutex> g(s->lock);
  return s->commands;
}
