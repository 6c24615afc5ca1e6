// The gun table: which player each camera serial serves, kept across restarts in
// "/q7/irgun/guninfo.txt"; and the newest camera firmware of the firmware folder.
#include <dirent.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/fs.h"
#include "core/root.h"
#include "gunshell/tracker/cmgr_local.h"

namespace {

// Keeps a table of serial-to-player records in memory and mirrors it to a text file. guninfo_read
// replaces the table with the file's content, guninfo_update adds or changes a record and writes
// the file through guninfo_commit, and guninfo_compact drops disconnected records and moves the
// player numbers down to start at 0. A record with an empty serial is a free slot. The table is
// used under g_tableLock; the cabinet firmware version is a separate atomic that
// cmgr_locate_cabinet_firmware fills from a file name.
const char kTableFile[] = "/q7/irgun/guninfo.txt";
const char kFirmwareDir[] = "/q7/irgun/firmware/";
const char kPromPrefix[] = "prom_";
const char kPromSuffix[] = ".mcs";
enum { SERIAL_MAX = CMGR_TEXT - 1, LINE_MAX_BYTES = 256, VERSION_DIGITS = 2 };

struct GunRecord {
  char serial[CMGR_TEXT];
  int player, version, connected;
};
// Recursive because functions that hold it call others that take it, such as guninfo_update
// calling guninfo_commit.
std::recursive_mutex g_tableLock;
GunRecord g_table[GUNINFO_RECORDS];
std::atomic<GuninfoWriteHook> g_writeHook{nullptr};
std::atomic<int> g_cabinetFirmware{0};

// The caller holds g_tableLock for as long as it uses the returned pointer. Stored serials are at
// most SERIAL_MAX long, so guninfo_update shortens its key the same way before it looks.
GunRecord* Find(const char* serial) {
  for (auto& r : g_table)
    if (r.serial[0] && strcmp(r.serial, serial) == 0) return &r;
  return nullptr;
}

// One line "serial player version connected": the record, or false when it does not parse.
bool ParseLine(const char* line, GunRecord* out) {
  char serial[LINE_MAX_BYTES], tail[2];
  int player, connected;
  unsigned version;
  // The fifth conversion is there to catch extra text: "A1 0 2a 1" gives 4 and is read as player
  // 0, version 42, connected; one more word gives 5 and is refused.
  if (sscanf(line, "%255s %d %x %d %1s", serial, &player, &version, &connected, tail) != 4)
    return false;
  if (player < 0 || version > 0xFF || (connected != 0 && connected != 1)) return false;
  memset(out, 0, sizeof(*out));
  snprintf(out->serial, sizeof(out->serial), "%.*s", SERIAL_MAX, serial);
  out->player = player;
  out->version = int(version);
  out->connected = connected;
  return true;
}

}  // namespace

void GuninfoSetWriteHook(GuninfoWriteHook fn) { g_writeHook = fn; }

void guninfo_clear() {
  std::lock_guard<std::recursive_mutex> lock(g_tableLock);
  memset(g_table, 0, sizeof(g_table));
}

int guninfo_count() {
  std::lock_guard<std::recursive_mutex> lock(g_tableLock);
  int n = 0;
  for (auto& r : g_table) n += r.serial[0] ? 1 : 0;
  return n;
}

int guninfo_read() {
  std::lock_guard<std::recursive_mutex> lock(g_tableLock);
  // Cleared before the file is opened, so a missing file leaves an empty table.
  memset(g_table, 0, sizeof(g_table));
  char real[FS_PATH_MAX];
  if (SysRootPath(kTableFile, real, sizeof(real)) < 0) return 0;
  FILE* fp = fopen(real, "r");
  if (!fp) return 0;
  char line[LINE_MAX_BYTES];
  int used = 0, lineNo = 0;
  bool skipped = false;
  while (used < GUNINFO_RECORDS && fgets(line, sizeof(line), fp)) {
    lineNo++;
    // No newline means the line didn't fit, except on the last line of the file.
    bool whole = strchr(line, '\n') || feof(fp);
    if (!whole) {  // over-long: skip the rest of it
      int c;
      while ((c = fgetc(fp)) != EOF && c != '\n') {
      }
    }
    GunRecord r;
    // The first line for a serial wins; a later one is skipped.
    if (!whole || !ParseLine(line, &r) || Find(r.serial)) {
      TrkPrintf("guninfo_read: skipped line %i of %s\n", lineNo, kTableFile);
      skipped = true;
      continue;
    }
    // Records load as disconnected; guninfo_update marks one connected, and until then
    // guninfo_compact may drop it.
    r.connected = 0;
    g_table[used++] = r;
  }
  fclose(fp);
  if (skipped) guninfo_commit();  // the file holds only what was understood
  return 0;
}

int guninfo_find_player(const char* serial) {
  std::lock_guard<std::recursive_mutex> lock(g_tableLock);
  GunRecord* r = serial ? Find(serial) : nullptr;
  return r ? r->player : -1;
}

int guninfo_update(int connected, const char* serial, int player, int version) {
  if (!serial || !serial[0]) return -1;
  std::lock_guard<std::recursive_mutex> lock(g_tableLock);
  char key[CMGR_TEXT];
  snprintf(key, sizeof(key), "%.*s", SERIAL_MAX, serial);
  GunRecord* r = Find(key);
  bool isNew = !r;
  if (!r)
    for (auto& x : g_table)
      if (!x.serial[0]) {
        r = &x;
        break;
      }
  if (!r) {
    TrkPrintf("guninfo_update: could not find slot to use");
    return -1;
  }
  // Compared before the fields are overwritten, so that an update that changes nothing leaves the
  // file alone.
  bool changed = isNew || r->player != player || r->version != version || r->connected != connected;
  memcpy(r->serial, key, sizeof(r->serial));
  r->player = player;
  r->version = version;
  r->connected = connected;
  // One pass over the holders of the new number: a record pushed up is not pushed again.
  for (auto& x : g_table)
    if (&x != r && x.serial[0] && x.player == player) {
      x.player++;
      changed = true;
    }
  if (changed) guninfo_commit();
  return 0;
}

// Writes the whole table to rep.tmpReal and commits the replacement only after every line and the
// close succeeded; otherwise it aborts and returns -1.
int guninfo_commit() {
  std::lock_guard<std::recursive_mutex> lock(g_tableLock);
  char dir[FS_PATH_MAX];
  snprintf(dir, sizeof(dir), "%s", kTableFile);
  *strrchr(dir, '/') = 0;
  FsMakePath(dir);
  FsReplace rep;
  FILE* fp = nullptr;
  if (FsReplaceBegin(&rep, kTableFile) == 0) fp = fopen(rep.tmpReal, "w");
  if (!fp) {
    FsReplaceAbort(&rep);
    TrkPrintf("guninfo_commit: could not open file %s\n", kTableFile);
    return -1;
  }
  bool ok = true;
  int line = 0;
  for (auto& r : g_table) {
    if (!r.serial[0]) continue;
    ok = ok && fprintf(fp, "%s %i %02x %i\n", r.serial, r.player, r.version, r.connected) > 0;
    if (GuninfoWriteHook hook = g_writeHook.load()) {
      // Flushed first, so that the line has left the stdio buffer when the hook runs.
      fflush(fp);
      hook(line);
    }
    line++;
  }
  // The fclose stands first so that it runs even after a failed print; buffered data may fail only
  // here.
  ok = (fclose(fp) == 0) && ok;
  if (!ok || FsReplaceCommit(&rep) != 0) {
    FsReplaceAbort(&rep);
    TrkPrintf("guninfo_commit: could not write file %s\n", kTableFile);
    return -1;
  }
  return 0;
}

// With players 0 (disconnected), 2 and 3 (connected) the first is dropped and the others become 0
// and 1. Returns 1 when numbers moved; a table of two or fewer records is left alone.
int guninfo_compact() {
  std::lock_guard<std::recursive_mutex> lock(g_tableLock);
  if (guninfo_count() <= 2) return 0;
  int least = -1;
  for (auto& r : g_table) {
    if (!r.serial[0]) continue;
    if (!r.connected) {
      memset(&r, 0, sizeof(r));
      continue;
    }
    if (least < 0 || r.player < least) least = r.player;
  }
  if (least <= 0) return 0;
  for (auto& r : g_table)
    if (r.serial[0]) r.player -= least;
  guninfo_commit();
  return 1;
}

int guninfo_print() {
  std::lock_guard<std::recursive_mutex> lock(g_tableLock);
  for (int i = 0; i < GUNINFO_RECORDS; i++)
    if (g_table[i].serial[0])
      TrkPrintf("%02i : %s, %i, %02x, %i\n", i, g_table[i].serial, g_table[i].player,
                g_table[i].version, g_table[i].connected);
  return 0;
}

void CmgrSetCabinetFirmware(int version) { g_cabinetFirmware = version; }
int cmgr_get_cabinet_firmware_version() { return g_cabinetFirmware.load(); }

// The folder's names in reverse order; the first with "mcs" after its first character names the
// newest firmware, "prom_" + two hexadecimal digits + ".mcs".
int cmgr_locate_cabinet_firmware() {
  char real[FS_PATH_MAX];
  if (SysRootPath(kFirmwareDir, real, sizeof(real)) < 0) return 0;
  struct dirent** names = nullptr;
  int n = scandir(real, &names, nullptr, alphasort);
  if (n < 0) {
    TrkPrintf("cmgr_locate_cabinet_firmware error: could not open file %s\n", kFirmwareDir);
    return 0;
  }
  bool found = false;
  for (int i = n - 1; i >= 0; i--) {
    const char* name = names[i]->d_name;
    // The loop goes on after the match because every name from scandir has to be freed.
    if (!found && name[0] && strstr(name + 1, "mcs")) {
      found = true;
      char rest[sizeof(names[i]->d_name)];
      snprintf(rest, sizeof(rest), "%s", name);
      // "prom_1a.mcs" becomes "1a.mcs", then "1a", which parses to 26. The moved length includes
      // the terminator.
      if (char* p = strstr(rest, kPromPrefix)) memmove(p, p + strlen(kPromPrefix), strlen(p + strlen(kPromPrefix)) + 1);
      if (char* p = strstr(rest, kPromSuffix)) *p = 0;
      int v = CmgrParseHex(reinterpret_cast<const uint8_t*>(rest), VERSION_DIGITS);
      CmgrSetCabinetFirmware(v);
    }
    free(names[i]);
  }
  free(names);
  return 0;
}
