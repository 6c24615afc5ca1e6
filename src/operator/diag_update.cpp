// The game-update check with its maintenance notice, and the collections pages. The check asks
// the server which version this cabinet should run; a different, well-formed answer goes into
// the patch request and the program exits for the start-up scripts to install it. The daily
// check may instead restart a cabinet that has been offline for a day.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_store.h"
#include "cabinet/jamma.h"
#include "cmdlang/resp.h"
#include "core/loc.h"
#include "core/proc.h"
#include "core/root.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_money.h"
#include "objects/obj.h"
#include "objects/strgrp.h"
#include "operator/diag_local.h"
#include "operator/diag_online.h"

namespace {

// Runs the update check in its own process while the menu page polls for the end. DiagPatchStart
// clears finished and creates DoPatchProc, which asks for the game record, waits for the reply and
// ends in a patch request, a restart test or a plain message. DoPatchProcEnd then sets finished,
// and GameUpdateExit leaves the page. Both sides share gUp, so one check runs at a time. The
// collection pages work apart from this, on the coin counters.
constexpr float kWeight = 72.192f;
constexpr float kNoticeScale = 1.25f;
constexpr uint32_t kNet = 0x00CC00, kNetNegative = 0xCC0000;

enum {
  kPatchStack = 4096,
  kWaitTries = 600,
  kWaitFrames = 10,
  kNoticeFrames = 160,
  kDoneState = 5,        // a message's state once its reply is in
  kOfflineRestart = 86399,
  kDaySeconds = 86400,
  kWatchdogUpdate = 45,
  kWatchdogRestart = 120,
  kWatchdogOff = 1,
  kTextSize = 256,
};

void (*gExit)(int) = exit;

// Shared by the process and the page. A handle or group id of 0 means none is held, and finished
// starts at 1 so that DiagPatchDone does not report a check before one was started.
struct Update {
  uint32_t handle = 0;
  uint32_t noticeId = 0, statusId = 0;
  int finished = 1;
  int restart = 0;
  int started = 0;
} gUp;

ObjGrp* Group(uint32_t* id) { return DiagTextGroup(id); }

void KillGroup(uint32_t* id) { DiagKillTextGroup(id); }

void Notice(uint32_t* group, const char* text, float y, float scale) {
  DiagTrace(text, 0, DIAG_WHITE, 0.5f, y, DIAG_ALIGN_CENTRE);
  ObjGrp* g = Group(group);
  if (g) StrGrpAddTextScaled(text, 0.5f, y, scale, scale, FONT_CREATE | uint32_t(DIAG_ALIGN_CENTRE), &g);
}

void Status(const char* words) {
  char text[kTextSize];
  snprintf(text, sizeof text, "<f %s24><c 0xFFFFFF><b %f>%s", GameInternalName(), kWeight, words);
  Notice(&gUp.statusId, text, 16.0f / kDiagUnitsY, 1.0f);
}

void ShowNotice() {
  if (gUp.noticeId && ObjFindById(gUp.noticeId)) return;
  char text[kTextSize];
  snprintf(text, sizeof text, "<f %s48><c 0x%x><b %f>PLEASE\nSTAND BY", GameInternalName(), unsigned(DIAG_WHITE),
           kWeight);
  Notice(&gUp.noticeId, text, 28.0f / kDiagUnitsY, kNoticeScale);
  snprintf(text, sizeof text, "<f %s36><c 0x%x><b %f>MACHINE IS UNDERGOING\nSYSTEM MAINTENANCE", GameInternalName(),
           unsigned(DIAG_WHITE), kWeight);
  Notice(&gUp.noticeId, text, 6.0f / kDiagUnitsY, 1.0f);
}

// The I/O board's watchdog told, then the shutdown chain (the audits are flushed before).
void Reboot(int watchdog) {
  JammaOp(JAMMAOP_WATCHDOG_VALUE, watchdog);
  JammaOp(JAMMAOP_WATCHDOG);
  JammaOp(JAMMAOP_WATCHDOG_OFF, kWatchdogOff);
  SysShutdown();
}

bool VersionChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A day offline by both the last connection and the last query: the cabinet restarts.
void MaybeRestart() {
  DiagNetStats s;
  DiagH().netGetStats(&s);
  int64_t now = DiagUtcNow();
  // Both ages must pass a day: 86399 seconds keeps the cabinet running, 86400 restarts it. A last
  // connection of 0 is tested apart, since its age would otherwise count from time zero.
  if (s.lastDbConnect == 0 || now - s.lastDbConnect <= kOfflineRestart || now - s.lastQuery <= kOfflineRestart)
    return;
  SysLog("Last successful connection %u day(s) ago or more.  Rebooting \n",
         unsigned((now - s.lastDbConnect) / kDaySeconds));
  DiagRestartProgram(kWatchdogRestart, DIAG_RESTART_STATUS);
}

}  // namespace

void DiagRestartProgram(int watchdog, int status) {
  AudFlushAll();
  Reboot(watchdog);
  gExit(status);
}

void DiagSetExitFunction(void (*fn)(int)) { gExit = fn ? fn : exit; }

// Numbers are padded to two digits, so 1, 2 and 3 give "01.02.03." before the country code and
// suffix. DoPatchProc compares the text exactly, so a changed format would make equal versions
// differ.
void DiagRunningVersion(char* out, int size) {
  snprintf(out, size_t(size), "%02d.%02d.%02d.%s%s", DIAG_VERSION_MAJOR, DIAG_VERSION_MINOR, DIAG_VERSION_BUILD,
           localizationGetCountryCode(), GameVersionSuffix());
}

// Wants digits with dots at 2, 5 and 8, then only letters, digits, '-' or '_'. "1.02.03.USA" fails
// at index 1, where a digit is due. Null, too short and too long texts give 0.
int DiagVersionTextValid(const char* text) {
  if (!text) return 0;
  size_t n = strlen(text);
  if (n < DIAG_VERSION_PREFIX || n > DIAG_VERSION_MAX) return 0;
  for (size_t i = 0; i < n; i++) {
    bool dot = i == 2 || i == 5 || i == 8;
    bool ok = i < DIAG_VERSION_PREFIX ? (dot ? text[i] == '.' : text[i] >= '0' && text[i] <= '9') : VersionChar(text[i]);
    if (!ok) return 0;
  }
  return 1;
}

// Gives 0 with nothing done for a null or empty version, and -1 when the request cannot be
// written. After a written request the final 0 is reached only if a replaced exit function
// returns.
int DoPatchNow(const char* version) {
  if (!version || !*version) return 0;
  char path[DIAG_PATH_SIZE];
  FILE* f = SysRootPath(DIAG_PATCH_FILE, path, sizeof path) >= 0 ? fopen(path, "wb") : nullptr;
  if (!f) return -1;
  size_t n = strlen(version);
  if (fwrite(version, 1, n, f) < n) {
    fclose(f);
    return -1;
  }
  // Buffered bytes may be written only at the close, so its result counts before the machine is
  // shut down.
  if (fclose(f) != 0) return -1;
  AudFlushAll();
  SysLog("DoPatchNow has told the game to exit \n");
  Reboot(kWatchdogUpdate);
  gExit(0);
  return 0;
}

void DoPatchProcEnd(Proc*) {
  if (gUp.handle) DiagH().netMsgRelease(gUp.handle);
  gUp.handle = 0;
  KillGroup(&gUp.noticeId);
  KillGroup(&gUp.statusId);
  gUp.finished = 1;
  gUp.restart = 0;
}

void DoPatchProc(Proc* self) {
  gUp.handle = 0;
  gUp.finished = 0;
  char running[DIAG_VERSION_MAX + 1];
  DiagRunningVersion(running, sizeof running);
  // Registered before the first return, so the early exit below also sets finished and the page
  // does not wait for ever.
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(DoPatchProcEnd));
  const DiagHooks& h = DiagH();
  // Without an online client there is no server to ask: the check ends at once, so a cabinet
  // that is not online never stands locked behind the notice.
  if (h.netReqGameRecord(&gUp.handle) < 0 || !gUp.handle) {
    gUp.handle = 0;
    SysLog("DoPatchProc: the game record cannot be asked for; no update check\n");
    return;
  }
  ShowNotice();
  Status("Connecting...");
  // At most 600 waits of 10 frames, 6000 in all. Without a reply by then, got is 0 and the check
  // goes on as if the version were unchanged.
  for (int i = 0; i < kWaitTries && h.netMsgState(gUp.handle) != kDoneState; i++)
    ProcControl(self, PROC_OP_SLEEP, kWaitFrames);
  char wanted[DIAG_VERSION_FIELD + 1] = "";
  int got = h.netMsgState(gUp.handle) == kDoneState ? h.netGameRecordVersion(gUp.handle, wanted, sizeof wanted) : 0;
  // Any difference counts, so an older version is installed just like a newer one.
  bool differs = got > 0 && wanted[0] && strcmp(wanted, running) != 0;
  if (differs && !DiagVersionTextValid(wanted)) {
    SysLog("DoPatchProc: the server's version is not a version text; no change\n");
    differs = false;
  }
  // Status adds to its group, so the old words must go first or both would stand at the same
  // place.
  KillGroup(&gUp.statusId);
  respExecString("mark(camf3)");
  if (differs) {
    Status("Starting Game\nUpdate Sequence...");
    ProcControl(self, PROC_OP_SLEEP, kNoticeFrames);
    if (DoPatchNow(wanted) < 0) SysLog("DoPatchProc: the patch request could not be written\n");
    return;
  }
  if (!gUp.restart) {
    Status("No New Game Updates\nRequired At This Time.");
    ProcControl(self, PROC_OP_SLEEP, kNoticeFrames);
    return;
  }
  Status("Restarting Game Machine.");
  ProcControl(self, PROC_OP_SLEEP, kNoticeFrames);
  MaybeRestart();
}

int DiagPatchStart(int restart) {
  if (ProcControl(nullptr, PROC_OP_ID_EXISTS, DIAG_PATCH_PROC_ID)) return -1;
  // Cleared before the process exists: a page that polls before its first run would take the old 1
  // for the end.
  gUp.finished = 0;
  gUp.restart = restart ? 1 : 0;
  int rc = ProcCreate(nullptr, "DoPatchProc", kPatchStack, 0, DIAG_PATCH_PROC_ID, DoPatchProc);
  if (rc < 0) {
    SysLog("DoPatchProc could not start (%d)\n", rc);
    // Without a process no clean-up will run, so the flag is put back here and the page can leave.
    gUp.finished = 1;
    gUp.restart = 0;
  }
  return rc;
}

int DiagPatchDone() { return gUp.finished; }

// Whatever event comes first starts the check. Select falls to the default case and does nothing;
// the page goes back by itself at the first draw that finds finished set, and clears started for
// the next visit.
int GameUpdateExit(int event, DiagMenuItem* item) {
  if (!gUp.started) {
    gUp.started = 1;
    DiagPatchStart(0);
  }
  switch (event) {
    case DIAG_EV_PREVIOUS:
    case DIAG_EV_NEXT: return DiagItemDefault(event, item);
    case DIAG_EV_DRAW:
      if (gUp.finished) {
        gUp.started = 0;
        DiagEnterPage(DiagPage(DIAG_PG_ONLINE_MENU));
      }
      return 0;
    default: return 0;
  }
}

void DiagUpdateReset() {
  int32_t kill[2] = {0xFFFF, DIAG_PATCH_PROC_ID};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(kill));
  // Comes after the kill, so that the process does not go on using the cleared record.
  gUp = Update{};
}

// ---- Collections -----------------------------------------------------------------------------------

void CollectionLastTimeText(char* out, int size) { DiagCollectionTimeText(out, size); }

int CollectionItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_DRAW) return DiagItemDefault(event, item);
  const int32_t* coin = AudCoinWords();
  float gross = CoinsToDisplayAmount(coin[AUD_COIN_TOTAL_COIN_1] + coin[AUD_COIN_TOTAL_COIN_2] +
                                     coin[AUD_COIN_TOTAL_COIN_3]);
  float fees = DiagFeeAmount(AUD_COIN_FEE_AMOUNT_LAST);
  // Can fall below zero: a gross of 100 with fees of 120 gives -20, drawn in kNetNegative, while
  // exactly 0 keeps kNet.
  float net = gross - fees;
  char text[kTextSize];
  DiagDrawLabelText("LAST COLLECTION DATE:", 7, 29, DIAG_HEADER);
  CollectionLastTimeText(text, sizeof text);
  DiagDrawValueText(text, 55, 29, DIAG_HEADER);
  const struct {
    const char* label;
    float value;
    float y;
    uint32_t colour;
  } rows[] = {
      {"GROSS COLLECTION:", gross, 23, DIAG_HEADER},
      {"TALLEX FEES:", fees, 20, DIAG_HEADER},
      {"NET COLLECTION:", net, 17, net >= 0 ? kNet : kNetNegative},
  };
  for (const auto& r : rows) {
    DiagDrawValueText(r.label, 47, r.y, DIAG_HEADER);
    MoneyText(r.value, text, sizeof text);
    DiagDrawValueText(text, 55, r.y, r.colour);
  }
  return DiagItemDefault(event, item);
}

// The order matters. The collection is sent while the counters still hold it, then they are
// cleared, and the time is set last so that the reset cannot touch it. Events other than select
// change nothing here.
int CollectionConfirmYes(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  DiagSendCollections();
  AudReset(0);
  // Saved at once with the cleared counters: a power cut cannot report this collection twice.
  AudAuditWords()[AUD_LAST_COLLECTION] = int32_t(DiagUtcNow());
  AudSetDirty(AUD_BLK_AUDIT);
  AudSaveBlock(AUD_BLK_AUDIT);
  return DiagItemDefault(DIAG_EV_GO, item);
}

int FeeDetailsExit(int event, DiagMenuItem* item) {
  if (event == DIAG_EV_DRAW) DiagTallexFeeDetails();
  return DiagItemDefault(event, item);
}
