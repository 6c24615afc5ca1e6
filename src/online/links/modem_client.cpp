// The modem's client layer: the list of finished replies, the signal-strength process, the cuts
// the pages make of a reply, and the game's per-frame poll.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/dlist.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_attract.h"
#include "online/links/modem.h"
#include "online/online.h"
#include "operator/operator.h"

namespace {

constexpr char kCsqCommand[] = "at+csq\r";
constexpr char kCsqEcho[] = "at+csq";
constexpr int kCsqMinLength = 7;  // a listed answer longer than this can hold a number
constexpr int kLockupNotOneOrTwo = 1022;

DList gReplies;
bool gRepliesReady;
void (*gSigCallback)(int value);

DList* Replies() {
  if (!gRepliesReady) {
    DListInit(&gReplies);
    DListSetAllocator(&gReplies, MemAlloc, MemFree);
    gRepliesReady = true;
  }
  return &gReplies;
}

int FreeText(DListNode* node, void*) {
  ModemReply* r = static_cast<ModemReply*>(node->data);
  MemFree(r->text);
  r->text = nullptr;
  return 0;
}

void SetText(ModemReply* reply, const char* from, size_t n) {
  memmove(reply->text, from, n);
  reply->text[n] = 0;
}

// The first reply the process can take: a good answer to its own question.
DListNode* FindCsqReply() {
  for (DListNode* n = Replies()->first; n; n = n->next) {
    const ModemReply* r = static_cast<const ModemReply*>(n->data);
    if (r->outcome == MODEM_OUTCOME_OK && r->text && strlen(r->text) > size_t(kCsqMinLength) &&
        !strncmp(r->text, kCsqEcho, sizeof kCsqEcho - 1))
      return n;
  }
  return nullptr;
}

int FirstNumber(const char* text) {
  const char* d = text + strcspn(text, "0123456789");
  return int(strtol(d, nullptr, 10));
}

// The operator's modem page over the driver and the list.
int DiagModemIsOpen() {
  ModemRequest open = {MODEMOP_ISOPEN, nullptr, 0};
  return ModemOp(&open) == MODEM_OK ? 1 : 0;
}
int DiagModemReplyCount() { return Replies()->count; }
// The text (cut to the buffer) and 0; DIAG_MODEM_FAILED for a reply that was not a success, -1
// past the list.
int DiagModemReply(int index, char* buffer, int size) {
  const ModemReply* r = static_cast<const ModemReply*>(DListGetData(Replies(), index));
  if (!r || !buffer || size <= 0) return -1;
  snprintf(buffer, size_t(size), "%s", r->text ? r->text : "");
  return r->outcome == MODEM_OUTCOME_OK ? 0 : DIAG_MODEM_FAILED;
}
int DiagModemSend(const char* command, int length) { return ModemQueueBytes(command, length); }

}  // namespace

DList* ModemReplyList() { return Replies(); }

void ModemReplyListClear() {
  DListForEach(Replies(), FreeText, nullptr);
  DListClear(Replies());
}

void ModemResultCallback(int kind, const char* text, int length) {
  int outcome;
  switch (kind) {
    case MODEM_KIND_OK: outcome = MODEM_OUTCOME_OK; break;
    case MODEM_KIND_ERROR: outcome = MODEM_OUTCOME_ERROR; break;
    case MODEM_KIND_OTHER: outcome = MODEM_OUTCOME_OTHER; break;
    default: return;
  }
  size_t n = text ? strnlen(text, size_t(length > 0 ? length : 0)) : 0;
  ModemReply r{static_cast<char*>(MemAlloc(n + 1)), outcome};
  if (!r.text) return;
  memcpy(r.text, text ? text : "", n);
  r.text[n] = 0;
  if (!DListPushBack(Replies(), &r, int(sizeof r))) MemFree(r.text);
}

void NetModemImeiCallback(int kind, const char* text, int) { GameImeiCallback(kind, text); }

int NetModemNext() {
  ModemRequest handler = {MODEMOP_SETHANDLER, reinterpret_cast<const void*>(ModemResultCallback), 0};
  return ModemOp(&handler);
}

int NetModemLoop() {
  int rc = ModemLoop();
  if (rc < 0 && rc != MODEM_NO_CONTEXT) {
    SysLog("ModemLoop() failed %d , resetting modem\n", rc);
    ModemRequest reset = {MODEMOP_RESET, nullptr, 0};
    int r = ModemOp(&reset);
    if (r < 0) SysLog("ModemOp(MODEMOP_RESET) failed %d\n", r);
  }
  return 0;
}

// The driver hands each answer to whoever takes answers at that moment. A question put on the
// line while another question's taker still waits would have its answer go to that taker when
// the earlier question is never answered, or its taker keeps the modem after its answer. So the
// question waits until the reply list takes answers again.
namespace {

bool gSigAsked;

bool ListTakesAnswers() { return ModemHandler() == ModemResultCallback; }

int AskSignal() {
  ModemReplyListClear();
  if (ModemQueueBytes(kCsqCommand, int(sizeof kCsqCommand - 1)) != MODEM_OK) return -1;
  gSigAsked = true;
  return 0;
}

}  // namespace

int CellSigStrengthStart(void (*callback)(int value)) {
  ModemRequest open = {MODEMOP_ISOPEN, nullptr, 0};
  if (ModemOp(&open) != MODEM_OK) return 0;
  if (ProcFindById(CELL_SIG_PROC_ID)) return 1;
  gSigCallback = callback;
  gSigAsked = false;
  if (ListTakesAnswers() && AskSignal() < 0) return -1;
  if (ProcCreate(nullptr, "CellSigStrengthProc", CELL_SIG_STACK, 0, CELL_SIG_PROC_ID, CellSigStrengthProc) < 0)
    return -1;
  return 1;
}

// Waits in 160 ms steps of the millisecond clock, so an unanswered question ends after 5 s
// whatever the frame rate.
void CellSigStrengthProc(Proc* proc) {
  uint64_t start = SysTimeMs();
  // A question held back waits up to 5 s for the list; its answer then has 5 s of its own.
  while (!gSigAsked) {
    if (SysTimeMs() - start >= uint64_t(CELL_SIG_WAIT_MS)) return;
    if (ListTakesAnswers()) {
      if (AskSignal() < 0) return;
      start = SysTimeMs();
      break;
    }
    ProcControl(proc, PROC_OP_SLEEP_MS, CELL_SIG_SLEEP_UNITS);
  }
  while (SysTimeMs() - start < uint64_t(CELL_SIG_WAIT_MS)) {
    DListNode* n = FindCsqReply();
    if (n) {
      ModemReply* r = static_cast<ModemReply*>(n->data);
      ModemReplyDropEcho(r, kCsqCommand);
      int value = FirstNumber(r->text);
      DListUnlink(Replies(), n);
      MemFree(r->text);
      DListFreeNode(n);
      if (gSigCallback) gSigCallback(value);
      return;
    }
    ProcControl(proc, PROC_OP_SLEEP_MS, CELL_SIG_SLEEP_UNITS);
  }
}

int ModemReplyCut(ModemReply* reply, const char* pattern, char end) {
  if (!reply || !reply->text || !pattern) return -1;
  const char* at = reply->text;
  for (const char* p = pattern; *p && *at; p++) {
    char stop = *p == 'l' ? '\n' : *p == 'w' ? ' ' : *p;
    const char* f = strchr(at, stop);
    at = f ? f + 1 : at + strlen(at);
  }
  if (!*at) return -1;
  const char* e = strchr(at, end);
  size_t n = e ? size_t(e - at) : strlen(at);
  SetText(reply, at, n);
  return n ? 1 : -1;
}

void ModemReplyDropEcho(ModemReply* reply, const char* command) {
  if (!reply || !reply->text || !command || reply->outcome != MODEM_OUTCOME_OK) return;
  const char* t = reply->text;
  if (!*command || *t != *command) return;
  size_t i = 0;
  while (t[i] && command[i] && t[i] == command[i]) i++;
  if (!t[i] || !command[i]) return;
  const char* nl = strchr(t + i, '\n');
  if (!nl) {
    reply->text[0] = 0;
    return;
  }
  const char* line = nl + 1;
  const char* e = strchr(line, '\n');
  size_t n = e ? size_t(e - line) : strlen(line);
  if (n > 0 && line[n - 1] == '\r') n--;
  SetText(reply, line, n);
}

int NetAssertOneOrTwo(int, int value) {
  if (value != 1 && value != 2) SysLockup(kLockupNotOneOrTwo);
  return 0;
}

int NetModemStart() {
  Replies();
  if (ModemInit() == MODEM_OK && ModemOpen() == MODEM_OK) {
    ModemRequest handler = {MODEMOP_SETHANDLER, nullptr, 0};
    ModemOp(&handler);
  }
  return 0;
}

void NetModemStop() {
  ModemReplyListClear();
  ModemFree();
}

void NetInstallModemHooks() {
  GameHooks game{};
  game.netModemLoop = NetModemLoop;
  game.modemNext = NetModemNext;
  GameSetHooks(&game);
  GameAttractHooks attract{};
  attract.cellSigStrengthStart = CellSigStrengthStart;
  GameAttractSetHooks(&attract);
  DiagHooks diag{};
  diag.modemIsOpen = DiagModemIsOpen;
  diag.modemClearReplies = ModemReplyListClear;
  diag.modemReplyCount = DiagModemReplyCount;
  diag.modemReply = DiagModemReply;
  diag.modemSend = DiagModemSend;
  DiagSetHooks(&diag);
}
