// The camera connection manager: finds the cameras under the sysfs root, opens one connection per
// camera with its player number, reaps the connections whose reader ended, and answers the
// tracker's and the cabinet's queries and commands.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base/thread.h"
#include "core/fs.h"
#include "core/root.h"
#include "gunshell/tracker/cmgr_local.h"

namespace {

// Times are in milliseconds. A cycle of 2000 is slept in slices of 100, so the manager looks at
// its quit flag twenty times per cycle instead of once.
enum {
  PLAYERS = 2,
  SCAN_DEPTH = 7,
  ID_RANGE = 10000,
  CYCLE_MS = 2000,
  CYCLE_SLICE_MS = 100,
  ADD_PAUSE_MS = 1000,
  POLL_MS = 1,
  ATTR_LINE = 128,
  MAX_DEVICES = 64,
  WRITE_WAIT_MS = 100,
  // CmgrBuildCommand is given the buffer without its size, so this must be at least the length of
  // the longest command it can build.
  CMD_BYTES = 16,
};
const char kDistributor[] = "Dunmere, Inc.";
const char kProduct[] = "Lumeno";
const char kPortName[] = "ttyUSB";

// A lost connection, kept until cmgr_pop_disconnect takes it. Reap writes into the first unused
// record, so the array order is not the order in time; the time field tells which came first.
struct Disconnect {
  int used;
  int32_t time;
  char serial[CMGR_TEXT];
  int player;
};
Disconnect g_log[CMGR_DISCONNECT_LOG];  // under the table's lock
std::mt19937 g_rand{std::random_device{}()};  // under the table's lock

// The pointer is only good while the lock stays held, since Reap may clear the slot and a later
// add may reuse it. The lock is a plain mutex, so a caller already holding it must not take it
// again, and neither does this function.
CmgrSlot* FindPlayer(int p) {  // table lock held
  CmgrState& g = CmgrGlobal();
  for (auto& s : g.slots)
    if (s.inUse && s.player == p) return &s;
  return nullptr;
}

int InUseCount() {  // table lock held
  int n = 0;
  for (auto& s : CmgrGlobal().slots) n += s.inUse ? 1 : 0;
  return n;
}

// The first line of a sysfs attribute file (at most 127 characters), cut at its line end.
bool ReadAttr(const std::string& dir, const char* name, char* out, size_t size) {
  // Emptied before anything can fail: CmgrDeviceFromPath ignores the result and relies on an
  // unreadable attribute being an empty string, which then fails its checks.
  out[0] = 0;
  std::string path = dir + "/" + name;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char line[ATTR_LINE];
  // One byte is kept back for the terminator. An empty file gives 0 bytes, an empty string and
  // true.
  ssize_t n = read(fd, line, sizeof(line) - 1);
  close(fd);
  if (n < 0) return false;
  line[n] = 0;
  line[strcspn(line, "\r\n")] = 0;
  snprintf(out, size, "%s", line);
  return true;
}

// The sysfs walk: every entry named "ttyUSB..." within the depth, folders entered in name order,
// links never followed.
void Walk(const std::string& dir, int depth, std::vector<std::string>* found) {
  // scandir allocates each entry and the array itself, so both are freed here. A folder that can't
  // be read is skipped without a message, and the rest of the walk goes on.
  struct dirent** names = nullptr;
  int n = scandir(dir.c_str(), &names, nullptr, alphasort);
  if (n < 0) return;
  for (int i = 0; i < n; i++) {
    const char* name = names[i]->d_name;
    if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
      std::string path = dir + "/" + name;
      // A match is recorded and, if it is a folder, still entered, so .../ttyUSB0/tty/ttyUSB0 is
      // found as well as .../ttyUSB0. CmgrDeviceFromPath drops the inner one.
      if (strncmp(name, kPortName, sizeof(kPortName) - 1) == 0) found->push_back(path);
      // lstat reports a link as a link, not as the folder it points to. sysfs is full of links
      // leading back up its tree, and following them would visit the same devices again. Depth
      // starts at 1, so the last folders listed are at depth 7.
      struct stat st;
      if (depth < SCAN_DEPTH && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        Walk(path, depth + 1, found);
    }
    free(names[i]);
  }
  free(names);
}

// At least one letter or digit must follow the prefix and nothing else may, so "ttyUSB0" passes
// while "ttyUSB" and "ttyUSB0/tty/ttyUSB0" fail. The result becomes part of a /dev path, so a
// slash must not get through.
bool PlainPortName(const char* name) {
  if (strncmp(name, kPortName, sizeof(kPortName) - 1) != 0) return false;
  const char* rest = name + sizeof(kPortName) - 1;
  if (!*rest) return false;
  for (; *rest; rest++)
    if (!isalnum(static_cast<unsigned char>(*rest))) return false;
  return true;
}

// isgraph refuses blanks and control characters as well as an empty serial. The serial is the key
// by which the gun table and the scan recognise a camera.
bool PlainSerial(const char* s) {
  if (!*s) return false;
  for (; *s; s++)
    if (!isgraph(static_cast<unsigned char>(*s))) return false;
  return true;
}

uint32_t NotConnectedBit(int p) { return 1u << (p == 0 ? IRT_ST_P1_NOT_CONNECTED : IRT_ST_P2_NOT_CONNECTED); }
uint32_t WriteErrorBit(int p) { return 1u << (p == 0 ? IRT_ST_P1_WRITE_ERROR : IRT_ST_P2_WRITE_ERROR); }

// Runs on the manager thread only, called from ScanOnce. Returns 0 once the reader thread is
// started, or -1 with the port closed and no slot taken.
int cmgr_connection_add(const CmgrDevice* dev) {
  CmgrState& g = CmgrGlobal();
  int id;
  {
    std::lock_guard<std::mutex> lock(g.lock);
    for (;;) {
      // Draws again until no slot in use has the number. The lock is released before the slot is
      // filled, but the id stays unique because no other thread adds connections.
      id = int(g_rand() % ID_RANGE);
      bool taken = false;
      for (auto& s : g.slots) taken = taken || (s.inUse && s.connectionId == id);
      if (!taken) break;
    }
  }
  char real[FS_PATH_MAX];
  int port = -1;
  if (SysRootPath(dev->devicePath, real, sizeof(real)) >= 0)
    port = open(real, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);  // a full line never blocks a command
  if (port < 0) {
    TrkPrintf("cmgr_connection_add: could not open device %s\n", dev->devicePath);
    return -1;
  }
  std::lock_guard<std::mutex> lock(g.lock);
  CmgrSlot* slot = nullptr;
  for (auto& s : g.slots)
    if (!s.inUse) {
      slot = &s;
      break;
    }
  if (!slot) {
    TrkPrintf("cmgr_connection_add: too many open connections");
    close(port);
    return -1;
  }
  // A camera known to the gun table gets its number back. Otherwise it gets the lowest number no
  // slot uses: with 0 and 1 taken it becomes 2. The loop ends because there are only finitely many
  // slots to occupy numbers.
  int player = g.gunTable ? guninfo_find_player(dev->serial) : -1;
  for (int p = 0; player < 0; p++)
    if (!FindPlayer(p)) player = p;
  CmgrSlotClear(slot);
  slot->port = port;
  slot->player = player;
  slot->connectionId = id;
  memcpy(slot->serial, dev->serial, sizeof(slot->serial));
  memcpy(slot->devicePath, dev->devicePath, sizeof(slot->devicePath));
  slot->portOpen = 1;
  slot->inUse = 1;
  pthread_t thread;
  // The reader gets the connection id, not a slot pointer, because a slot can be cleared and
  // reused while an id names one connection. The table's lock is still held here, so anyone taking
  // it sees the slot completely filled or cleared again after a failed start.
  ThreadStart start = {cmgr_thread_conn_read, reinterpret_cast<void*>(intptr_t(id))};
  if (ThreadStartDetached(&thread, &start) != 0) {
    close(port);
    CmgrSlotClear(slot);
    return -1;
  }
  return 0;
}

// A slot's gun table values, taken under the table's lock and written to the gun table after it.
struct TableEntry {
  char serial[CMGR_TEXT];
  int player, version;
};
TableEntry EntryOf(const CmgrSlot& s) {
  TableEntry e;
  memcpy(e.serial, s.serial, sizeof(e.serial));
  e.player = s.player;
  e.version = s.firmware;
  return e;
}
// Called with the table's lock released, on copies of the slots' values. connected is 1 for live
// cameras and 0 for those just reaped.
void UpdateGunTable(int connected, const std::vector<TableEntry>& entries) {
  if (!CmgrGlobal().gunTable) return;
  for (auto& e : entries) guninfo_update(connected, e.serial, e.player, e.version);
}

// One scan: lists the devices, connects the unknown ones and counts one pending scan as done, even
// if nothing was found. A failed listing returns -1, so the loop simply doesn't run.
void ScanOnce() {
  CmgrState& g = CmgrGlobal();
  std::vector<CmgrDevice> list(MAX_DEVICES);
  int n = CmgrScanDevices(list.data(), MAX_DEVICES);
  for (int i = 0; i < n && !g.quit; i++) {
    bool known = false;
    {
      std::lock_guard<std::mutex> lock(g.lock);
      // Both path and serial must match, so a different camera on the same port, or the same
      // camera on another port, counts as new.
      for (auto& s : g.slots)
        known = known || (s.inUse && strcmp(s.devicePath, list[i].devicePath) == 0 &&
                          strcmp(s.serial, list[i].serial) == 0);
    }
    if (known || cmgr_connection_add(&list[i]) != 0) continue;
    // The pause is taken without the lock, so queries and the reader can go on. The entry is
    // copied after it, and so carries the firmware value the slot has by then rather than the 0 it
    // was added with.
    TrkSleep(ADD_PAUSE_MS);
    std::vector<TableEntry> added;
    {
      std::lock_guard<std::mutex> lock(g.lock);
      for (auto& s : g.slots)
        if (s.inUse && strcmp(s.serial, list[i].serial) == 0) added.push_back(EntryOf(s));
    }
    UpdateGunTable(1, added);
  }
  if (g.pendingScans > 0) g.pendingScans--;
}

// Frees the slots whose reader has both been told to stop and reported its end; clearing one
// earlier would pull the spot buffer from under a running reader. Every slot freed adds a pending
// scan, so that a camera plugged in again is found.
void Reap() {
  CmgrState& g = CmgrGlobal();
  std::vector<TableEntry> gone;
  {
    std::lock_guard<std::mutex> lock(g.lock);
    for (auto& s : g.slots) {
      if (!s.inUse || !s.kill || !s.ended) continue;
      TrkPrintf("KILLED CONNECTION: [%s, %s, %i, %i]\n", s.devicePath, s.serial, s.port.load(),
                s.connectionId.load());
      // Copied before CmgrSlotClear wipes the serial and player. If all log records are in use the
      // disconnect goes unlogged, but the slot is freed all the same.
      gone.push_back(EntryOf(s));
      for (auto& rec : g_log)
        if (!rec.used) {
          rec = {1, TrkMsClock(), {}, s.player};
          memcpy(rec.serial, s.serial, sizeof(rec.serial));
          break;
        }
      CmgrSlotClear(&s);
      g.pendingScans++;
    }
  }
  UpdateGunTable(0, gone);
}

void UpdateTable() {
  CmgrState& g = CmgrGlobal();
  if (!g.gunTable) return;
  std::vector<TableEntry> live;
  {
    std::lock_guard<std::mutex> lock(g.lock);
    for (auto& s : g.slots)
      if (s.inUse) live.push_back(EntryOf(s));
  }
  UpdateGunTable(1, live);
  // A result of 1 means the table's numbering has to be read back: each connected camera takes the
  // player number now stored under its serial.
  if (guninfo_compact() == 1) {
    std::lock_guard<std::mutex> lock(g.lock);
    for (auto& s : g.slots)
      if (s.inUse) s.player = guninfo_find_player(s.serial);
  }
}

// Flags every connection, then polls until the readers have ended and their slots are cleared. The
// lock is dropped between polls so that others can take it. Unlike Reap, this neither logs
// disconnects nor marks the cameras as gone in the gun table.
void cmgr_connection_destroy_all() {
  CmgrState& g = CmgrGlobal();
  {
    std::lock_guard<std::mutex> lock(g.lock);
    for (auto& s : g.slots)
      if (s.inUse) s.kill = 1;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g.lock);
      for (auto& s : g.slots)
        if (s.inUse && s.ended) CmgrSlotClear(&s);
      if (InUseCount() == 0) break;
    }
    SleepMs(POLL_MS);
  }
  TrkPrintf("cmgr_connection_destroy_all: destroyed all connections");
}

void cmgr_thread_main(void*) {
  CmgrState& g = CmgrGlobal();
  TrkPrintf("cmgr_thread_main: thread begun");
  cmgr_locate_cabinet_firmware();
  while (!g.quit) {
    int used;
    {
      std::lock_guard<std::mutex> lock(g.lock);
      for (int p = 0; p < PLAYERS; p++)
        if (!FindPlayer(p))
          irt_statusRaise(NotConnectedBit(p));
        else
          irt_statusLower(NotConnectedBit(p));
      used = InUseCount();
    }
    // With two or more connections no scan runs, not even with scanAlways set. Pending scans
    // aren't lost; they wait until a connection goes.
    if (used <= 1 && (g.pendingScans != 0 || g.scanAlways)) ScanOnce();
    Reap();
    UpdateTable();
    for (int t = 0; t < CYCLE_MS && !g.quit; t += CYCLE_SLICE_MS) TrkSleep(CYCLE_SLICE_MS);
  }
  cmgr_connection_destroy_all();
  TrkPrintf("cmgr_thread_main: thread ended");
  // Cleared before ended is set, because cmgr_quit waits for ended: when it returns, cmgr_init can
  // already start a new manager.
  g.running = 0;
  g.ended = 1;
}

}  // namespace

CmgrState& CmgrGlobal() {
  static CmgrState state;
  return state;
}

// Called with the table's lock held. It doesn't close the port, only forgets it, so the port must
// already be closed, by the reader or by a failed add. spots must be null or come from malloc.
void CmgrSlotClear(CmgrSlot* s) {
  free(s->spots);
  s->spots = nullptr;
  s->inUse = 0;
  s->kill = 0;
  s->ended = 0;
  s->packetCount = 0;
  s->badCount = 0;
  s->receiving = 0;
  s->switchCount = 0;
  s->firmwareType = 0;
  s->portOpen = 0;
  s->port = -1;
  s->player = 0;
  s->connectionId = 0;
  s->spotCount = 0;
  s->frameCounter = 0;
  for (int n = 0; n < CMGR_INPUTS; n++) s->halves[n] = s->values[n] = s->bits[n] = 0;
  for (int& v : s->info) v = 0;
  s->infoByte = s->firmware = 0;
  s->cameraType = 0;
  memset(s->serial, 0, sizeof(s->serial));
  memset(s->devicePath, 0, sizeof(s->devicePath));
}

// Turns a sysfs path into a /dev path and a serial, or returns -1 if it isn't one of the cameras.
// out may be partly filled after a failure.
int CmgrDeviceFromPath(const char* sysPath, CmgrDevice* out) {
  memset(out, 0, sizeof(*out));
  const char* at = strstr(sysPath, "/ttyUSB");
  if (!at || !PlainPortName(at + 1)) return -1;
  snprintf(out->devicePath, sizeof(out->devicePath), "/dev%s", at);
  if (strcmp(out->devicePath + strlen("/dev"), at) != 0) return -1;  // cut: no such port
  std::string dir(sysPath);
  // The attributes belong to the USB device, two levels above the port: .../1-1/1-1:1.0/ttyUSB0
  // gives .../1-1.
  for (int up = 0; up < 2; up++) {
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return -1;
    dir.resize(slash);
  }
  char maker[ATTR_LINE], product[ATTR_LINE], serial[ATTR_LINE];
  ReadAttr(dir, "manufacturer", maker, sizeof(maker));
  ReadAttr(dir, "product", product, sizeof(product));
  ReadAttr(dir, "serial", serial, sizeof(serial));
  if (!strstr(maker, kDistributor) || !strstr(product, kProduct) || !PlainSerial(serial)) return -1;
  snprintf(out->serial, sizeof(out->serial), "%.*s", CMGR_TEXT - 1, serial);
  return 0;
}

int CmgrScanDevices(CmgrDevice* out, int max) {
  char root[FS_PATH_MAX];
  if (SysSysfsPath("devices", root, sizeof(root)) < 0) return -1;
  std::vector<std::string> found;
  Walk(root, 1, &found);
  int n = 0;
  // n moves on only after a success, so what a refused path left in out[n] is overwritten by the
  // next one or lies beyond the returned count.
  for (auto& path : found)
    if (n < max && CmgrDeviceFromPath(path.c_str(), &out[n]) == 0) n++;
  return n;
}

// Called while a manager is running, it returns 0 and changes nothing, so the new flags are
// ignored.
int cmgr_init(int flags) {
  CmgrState& g = CmgrGlobal();
  TrkPrintf("cmgr_init");
  if (g.running.exchange(1)) return 0;  // one manager at a time
  {
    std::lock_guard<std::mutex> lock(g.lock);
    memset(g_log, 0, sizeof(g_log));
  }
  g.pendingScans = 2;
  g.scanAlways = 0;
  if (flags & CMGR_FLAG_GUN_TABLE) {
    guninfo_read();
    g.gunTable = 1;
  } else {
    g.gunTable = 0;
  }
  // Both must be reset before the thread starts. A quit left over from an earlier run would end
  // the new manager at once, and a leftover ended would let cmgr_quit return while it still runs.
  g.quit = 0;
  g.ended = 0;
  pthread_t thread;
  ThreadStart start = {cmgr_thread_main, nullptr};
  if (ThreadStartDetached(&thread, &start) != 0) {
    g.running = 0;
    // With no thread to set it, ended is set here so that a later cmgr_quit doesn't wait for ever.
    g.ended = 1;
    return -1;
  }
  return 0;
}

// Blocks until the manager has closed down all connections, so it must not be called from the
// manager thread or with the table's lock held.
int cmgr_quit() {
  CmgrState& g = CmgrGlobal();
  TrkPrintf("cmgr_quit");
  if (g.gunTable) guninfo_commit();
  g.quit = 1;
  while (!g.ended) SleepMs(POLL_MS);
  return 0;
}

int CmgrIsRunning() { return CmgrGlobal().running.load(); }
int CmgrPendingScans() { return CmgrGlobal().pendingScans.load(); }
int CmgrConnectionCount() {
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  return InUseCount();
}

// Adds n scans to those waiting. The manager does at most one per cycle, so three requests take at
// least three cycles.
int cmgr_request_scan(int n) {
  CmgrGlobal().pendingScans += n;
  return 0;
}
int cmgr_set_scan_always(int flag) {
  CmgrGlobal().scanAlways = flag;
  return 0;
}

int cmgr_get_connection_stats(int p, int* receiving, int* switches, int* bad, int* version) {
  // Zeroed before the lookup, so a caller that ignores the -1 still reads zeros. Each pointer may
  // be null.
  for (int* o : {receiving, switches, bad, version})
    if (o) *o = 0;
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  CmgrSlot* s = FindPlayer(p);
  if (!s) return -1;
  if (receiving) *receiving = s->receiving;
  if (switches) *switches = s->switchCount;
  if (bad) *bad = s->badCount;
  if (version) *version = s->firmware;
  return 0;
}

int CmgrGetSlotView(int p, CmgrSlotView* out) {
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  CmgrSlot* s = FindPlayer(p);
  if (!s || !out) return -1;
  *out = {s->port, s->firmwareType, s->player, s->connectionId, s->packetCount, s->badCount,
          s->receiving, s->switchCount, s->spotCount, s->frameCounter, {}, {}};
  memcpy(out->serial, s->serial, sizeof(out->serial));
  memcpy(out->devicePath, s->devicePath, sizeof(out->devicePath));
  return 0;
}

int cmgr_get_frame_counter(int p) {
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  CmgrSlot* s = FindPlayer(p);
  return s ? s->frameCounter : -1;
}

// Copies the whole buffer whatever the spot count, so out must have room for CMGR_SPOT_BUFFER
// bytes. Returns the number of spots, with 0 also for no camera or no buffer.
int cmgr_get_spots(int p, void* out) {
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  CmgrSlot* s = FindPlayer(p);
  if (!s || !s->spots || !out) return 0;
  memcpy(out, s->spots, CMGR_SPOT_BUFFER);
  return s->spotCount;
}

// which picks the array: 0 halves, 1 values, anything else bits. -1 stands for a bad index or an
// absent camera.
static int InputEntry(int p, int n, int which) {
  if (n < 0 || n >= CMGR_INPUTS) return -1;
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  CmgrSlot* s = FindPlayer(p);
  if (!s) return -1;
  return which == 0 ? s->halves[n] : (which == 1 ? s->values[n] : s->bits[n]);
}
int cmgr_get_g_half(int p, int n) { return InputEntry(p, n, 0); }
int cmgr_get_g_value(int p, int n) { return InputEntry(p, n, 1); }
int cmgr_get_g_bit(int p, int n) { return InputEntry(p, n, 2); }

int cmgr_get_camera_type(int p, int* out) {
  if (out) *out = 0;
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  CmgrSlot* s = FindPlayer(p);
  if (!s) return -1;
  if (out) *out = s->cameraType;
  return 0;
}

int cmgr_get_gun_info_fields(int p, int* a, int* b, int* c, int* d, int* e, int* f) {
  if (!a || !b || !c || !d || !e || !f) return -1;
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  CmgrSlot* s = FindPlayer(p);
  if (!s) return -1;
  *a = s->info[0], *b = s->info[1], *c = s->info[2], *d = s->info[3];
  *e = s->infoByte, *f = s->firmware;
  return 0;
}

// Clears only the reported gun data; port, serial and player stay. EntryOf reads the firmware from
// here, so updates to the gun table carry 0 until it is set again.
int cmgr_reset_gun_info(int p) {
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  CmgrSlot* s = FindPlayer(p);
  if (!s) return -1;
  for (int& v : s->info) v = 0;
  s->infoByte = s->firmware = 0;
  s->cameraType = 0;
  return 0;
}

int cmgr_pop_disconnect(int32_t* time, char* serial, int* player) {
  std::lock_guard<std::mutex> lock(CmgrGlobal().lock);
  for (auto& rec : g_log) {
    if (!rec.used) continue;
    if (time) *time = rec.time;
    if (serial) memcpy(serial, rec.serial, CMGR_TEXT);
    if (player) *player = rec.player;
    rec.used = 0;
    return 0;
  }
  return -1;
}

// Returns -1 only when the player has no connection. A failed write still returns 0 and shows in
// the player's write error status, which the next complete write lowers. A command that builds to
// no bytes leaves the status alone.
int cmgr_send_command(int p, int type, const char* payload) {
  CmgrState& g = CmgrGlobal();
  int idx = -1, id = 0, port = -1;
  {
    std::lock_guard<std::mutex> lock(g.lock);
    CmgrSlot* s = FindPlayer(p);
    if (!s) return -1;
    idx = int(s - g.slots);
    id = s->connectionId;
    port = s->port;
  }
  uint8_t bytes[CMD_BYTES];
  int n = CmgrBuildCommand(type, payload, bytes);
  if (n == 0) return 0;
  bool ok = false;
  {
    // The write may wait for the line, so it runs under this slot's own lock and leaves the table
    // free for queries. In between the slot may have passed to another camera, which is why the id
    // and port noted earlier must still match.
    std::lock_guard<std::mutex> w(g.writeLock[idx]);
    CmgrSlot* s = &g.slots[idx];
    // The reader closes the port under this lock: a closed port is never written.
    if (s->portOpen && s->connectionId == id && s->port == port) {
      int done = 0;
      while (done < n) {
        ssize_t k = write(port, bytes + done, size_t(n - done));
        if (k > 0) {
          done += int(k);
          continue;
        }
        if (k < 0 && errno == EINTR) continue;
        // The port is non-blocking: a full line gives EAGAIN. Up to 100 ms is allowed for room to
        // appear, then the write resumes after the bytes already sent. A timeout or another error
        // ends the loop with done below n, which counts as failed.
        if (k < 0 && errno == EAGAIN) {
          struct pollfd pfd = {port, POLLOUT, 0};
          if (poll(&pfd, 1, WRITE_WAIT_MS) > 0) continue;
        }
        break;
      }
      ok = done == n;
    }
  }
  if (ok)
    irt_statusLower(WriteErrorBit(p));
  else
    irt_statusRaise(WriteErrorBit(p));
  return 0;
}

int cmgr_swap_players() {
  CmgrState& g = CmgrGlobal();
  std::vector<TableEntry> changed;
  {
    std::lock_guard<std::mutex> lock(g.lock);
    // Both slots are found before either number changes; changing them during the search could
    // make one slot match twice. A lone camera moves to the other number, and players above 1 keep
    // theirs.
    CmgrSlot *a = nullptr, *b = nullptr;
    for (auto& s : g.slots) {
      if (!s.inUse) continue;
      if (s.player == 0) a = &s;
      if (s.player == 1) b = &s;
    }
    if (a && b) {
      a->player = 1, b->player = 0;
    } else if (a) {
      a->player = 1;
    } else if (b) {
      b->player = 0;
    }
    for (CmgrSlot* s : {a, b})
      if (s) changed.push_back(EntryOf(*s));
  }
  UpdateGunTable(1, changed);
  return 0;
}
