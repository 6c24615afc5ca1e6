// The attract loop's screens: the network start-up screens of the first pass, the data-file
// warning, and the script commands that draw the credit line, the connection state and the
// signal bars.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "audits/audits.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "core/root.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_attract.h"
#include "game/game_local.h"
#include "game/game_money.h"
#include "game/play_objects.h"
#include "game/game_script.h"
#include "game/game_text.h"
#include "objects/obj.h"
#include "objects/util.h"

namespace {

enum : uint32_t { kYellow = 0xffff00, kWhite = 0xffffff, kRed = 0xff0000, kGrey = 0x777777 };
enum { kDots = 5, kDotRounds = 25, kDotSleep = 25 };
enum { kFullBars = 5 };
constexpr float kBoxWidth = 72.192f;
constexpr float kCreditY = 0.026f;
constexpr float kHalfLine = 1.5f;
constexpr char kScreenGroup[] = "atScreenTxt";
constexpr char kDotsGroup[] = "atDots";
constexpr char kCreditName[] = "credStr";
constexpr char kWifiConfig[] = "/ordwynsys/dipsw/wifi_config";
constexpr char kBackdrop[] = "create(color_black .f=d2 .lb .n=)";

AtState& At() { return *AtGetState(); }
const char* Font() { return GameInternalName(); }

ObjStr* Markup(const char* group, float x, float y, const char* text) {
  return GameTextMarkupAt(GameTextAt{group, x, y}, text);
}

void ScreenLine(float y, const char* format, uint32_t colour) {
  char text[256];
  snprintf(text, sizeof text, format, Font(), unsigned(colour), double(kBoxWidth));
  Markup(kScreenGroup, 0.5f, y, text);
}

constexpr char kWait[] = "<f %s48><c 0x%x><b %f>Please Wait";
constexpr char kObtaining[] = "<f %s36><c 0x%x><b %f>Obtaining IP Address";
constexpr char kRefreshing[] = "<f %s36><c 0x%x><b %f>Refreshing Server Info";
constexpr char kMayTake[] =
    "<f %s24><c 0x%x><b %f>This may take a few minutes\nand can be done at any time\nfrom the "
    "diagnostic menu.\nSee manual for instructions.";
constexpr char kSkip[] = "<f %s24><c 0x%x><b %f>Press START button to skip";

void ResolveCleanup(Proc*) {
  GameInstallSwitchCallbacks();
  GameTextKillGroup(kScreenGroup);
  GameTextKillGroup(kDotsGroup);
  At().resolveState = 1;
  At().attractLock = 0;
  ObjKillAllByName("", OBJ_DISP);  // the backdrop, which has no name
}

bool WifiConfigured() {
  char path[512];
  if (SysRootPath(kWifiConfig, path, sizeof path) < 0) return false;
  FILE* f = fopen(path, "r");
  if (!f) return false;
  fclose(f);
  return true;
}

void StartServerInfo() {
  if (ProcControl(nullptr, PROC_OP_ID_EXISTS, AT_ID_SERVER_INFO) <= 0) GameAttract().serverInfoStart();
}

// ---- Data-file warning ------------------------------------------------------------------------------

void FileErrorContinue(int, int pressed) {
  if (pressed) At().fileErrorContinue = 1;
}

void FileErrorCleanup(Proc*) {
  GameTextKillGroup(kScreenGroup);
  *GameStatusByte() &= uint8_t(~GAME_STATUS_FILE_ERROR);
  GameReturnToStart();
}

void WarningLine(float y, uint32_t colour, const char* key) {
  GameTextAt at{kScreenGroup, 0.5f, y};
  GameTextTraced(key, at);
  ObjStr* s = nullptr;
  if (FontPrintLocalized(0xff000000u | colour, key, FONT_CREATE | FONT_H_CENTRE, 1.0f, 1.0f,
                         0.5f * GAME_SCREEN_W, y * GAME_SCREEN_H, &s) >= 0 && s)
    GameTextPlace(s, at);
}

// ---- Credit line -----------------------------------------------------------------------------------

void CreditLine(const char* text) {
  GameTextKillGroup(kCreditName);
  snprintf(At().creditText, sizeof At().creditText, "%s", text);
  // Over everything, after the last marker: the overlay's units, x from its left edge, y up; the
  // line's centre half a line above its place, so that it stands inside the screen.
  GameTextAt at{kCreditName, 0.5f, kCreditY, 1.0f, 1.0f, nullptr, "lastMrk"};
  float ux = (0.5f + GameAttractJitter()) * GAME_SCREEN_W, uy = kCreditY * GAME_SCREEN_H + kHalfLine;
  ObjStr* s = GameTextMarkup(at, ux, uy, text);
  At().creditTextId = s ? s->h.o.oid : 0;
  At().creditTime = GameFrameClock();
}

}  // namespace

void AtResolveIpSkip(int, int pressed) {
  if (!(pressed & 1)) return;
  const int32_t mv[2] = {0xFFFF, AT_ID_RESOLVE_IP};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, intptr_t(mv));
}

void AtWaitDots(Proc* self) {
  int white = 0, step = 1;
  for (int round = 0; round < kDotRounds; round++) {
    uint32_t c[kDots];
    for (int i = 0; i < kDots; i++) c[i] = i == white ? kWhite : kGrey;
    char text[160];
    snprintf(text, sizeof text, "<f %s48><c 0x%x> . <c 0x%x> . <c 0x%x> . <c 0x%x> . <c 0x%x> . ", Font(),
             unsigned(c[0]), unsigned(c[1]), unsigned(c[2]), unsigned(c[3]), unsigned(c[4]));
    Markup(kDotsGroup, 0.5f, 0.25f, text);
    ProcControl(self, PROC_OP_SLEEP, kDotSleep);
    GameTextKillGroup(kDotsGroup);
    if (white + step < 0 || white + step >= kDots) step = -step;
    white += step;
  }
}

void AtResolveIpProc(Proc* self) {
  ProcControl(self, PROC_OP_SET_CLEANUP, intptr_t(ResolveCleanup));
  respExecString("load(diag) load(fntsans48) mark(cam3)");
  char ifname[32] = {};
  if (!WifiConfigured() || !GameAttract().wifiFindUsbAdapter(ifname, sizeof ifname)) return;
  const GameAttractHooks& h = GameAttract();
  if (h.netIfHasAddress(ifname)) {
    StartServerInfo();
    return;
  }
  At().attractLock = 1;
  // The backdrop: the black screen quad of "diag" as a nameless display object, killed by name ""
  // in the clean-up. Without a resource name the create would read ".f=d2" as one and fault.
  respExecString(kBackdrop);
  ScreenLine(0.83f, kWait, kYellow);
  ScreenLine(0.71f, kObtaining, kYellow);
  ScreenLine(0.58f, kMayTake, kWhite);
  ScreenLine(0.042f, kSkip, kWhite);
  gGame.setSwitchCallback(INP_SW_START1, AtResolveIpSkip);
  gGame.setSwitchCallback(INP_SW_START2, AtResolveIpSkip);
  while (!h.netIfHasAddress(ifname)) AtWaitDots(self);
  GameTextKillGroup(kScreenGroup);
  GameTextKillGroup(kDotsGroup);
  ScreenLine(0.83f, kWait, kYellow);
  ScreenLine(0.71f, kRefreshing, kYellow);
  ScreenLine(0.58f, kMayTake, kWhite);
  ScreenLine(0.42f, kSkip, kWhite);
  StartServerInfo();
  while (!h.serverInfoDone()) AtWaitDots(self);
}

void fileErrorProc(Proc* self) {
  ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
  ProcControl(self, PROC_OP_SET_CLEANUP, intptr_t(FileErrorCleanup));
  GameSetCabMode(CAB_MODE_OPERATOR);
  for (int sw : {INP_SW_START1, INP_SW_START2, INP_SW_TEST}) gGame.setSwitchCallback(sw, FileErrorContinue);
  WarningLine(0.469f, kRed, "DATA_FILES_WARNING");
  WarningLine(0.365f, kYellow, "UNSTABLE_OP");
  WarningLine(0.26f, kWhite, "START_RUN_FILE_TEST");
  At().fileErrorContinue = 0;
  while (!At().fileErrorContinue) ProcControl(self, PROC_OP_SLEEP, 1);
}

void AtHideCredits() {
  GameTextKillGroup(kCreditName);
  At().creditTextId = 0;
  At().creditTime = 0;
}

int fcCredits(Obj*, RespCtx* ctx) {
  char token[GAME_SC_TOKEN + 1];
  RespCell* var = GameScArg(ctx, 's', sizeof token, token) >= 0 ? GameScVar(ctx, token) : nullptr;
  int32_t last = var ? int32_t(*var) : 0;
  char text[128];
  if (AdjGet(ADJ_FREEPLAY_DIAG)) {
    if (last == 0) {
      snprintf(text, sizeof text, "<f %s24><c 0xFFFFFF>FREEPLAY", Font());
      CreditLine(text);
    }
    if (var) *var = 1;
    return 0;
  }
  int32_t credits = AudCoinWord(AUD_COIN_COINS_IN);
  bool fresh = GameFrameClock() - At().creditTime <= uint32_t(AT_CREDIT_REDRAW_MS);
  if (credits != last || !fresh) {
    char money[MONEY_TEXT_SIZE], cost[MONEY_TEXT_SIZE];
    MoneyText(CoinsToDisplayAmount(credits), money, sizeof money);
    MoneyText(CoinsToDisplayAmount(AdjGet(ADJ_START_COST)), cost, sizeof cost);
    bool price = false;
    if (GameGetCabMode() == CAB_MODE_ATTRACT) price = (At().creditAlternator ^= 1) == 1;
    else At().creditAlternator = 0;
    snprintf(text, sizeof text, price ? "<f %s24><c 0xFFFFFF>COST TO PLAY: %s" : "<f %s24><c 0xFFFFFF>MONEY IN: %s",
             Font(), price ? cost : money);
    CreditLine(text);
  }
  if (var) *var = credits;
  return 0;
}

int fcBrTallex(Obj*, RespCtx* ctx) {
  char token[GAME_SC_TOKEN + 1];
  if (GameScArg(ctx, 's', sizeof token, token) < 0) return 0;
  RespCell* var = GameScVar(ctx, token);
  if (!var) return 0;
  const GameAttractHooks& h = GameAttract();
  int v = 2;
  if (h.netOnlineModeIs0()) v = 0;
  else if ((!h.netIfHasAddress("ppp0") && !h.netEth0LinkUp()) || h.netRetryAtMax()) v = 1;
  *var = v;
  return 0;
}

int fcSigStrength(Obj*, RespCtx*) {
  const GameAttractHooks& h = GameAttract();
  int bars;
  if (h.netIfHasAddress("eth0")) {
    bars = kFullBars;
  } else {
    h.cellSigStrengthStart(AtSigBarsCallback);
    bars = At().signalBars;
  }
  for (int i = 0; i < bars; i++) {
    respExecString("mark(lastMrk)");
    Obj* bar = nullptr;
    ObjExecString("create(cuGreen .f=d2 .v .lb)", nullptr, &bar);
    if (ObjVel* v = bar ? reinterpret_cast<ObjVel*>(ObjFindVel(bar)) : nullptr) {
      v->translation[0] = 3.0f + 1.906f * float(i);
      v->translation[1] = 1.1f;
    }
  }
  return 0;
}
