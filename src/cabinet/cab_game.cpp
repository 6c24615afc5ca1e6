// The cabinet's services in the hook tables of the game and the audits, each table filled once by
// CabInstallHooks: switch callbacks and words, the per-frame loops, the stations, the boards'
// dispenser, outputs and meters, the lamps, the card reader, the coin queue, the pay records and
// the game flow the board's sample drives.
#include "cabinet/cab_game.h"

#include "audits/aud_hooks.h"
#include "cabinet/cabinet.h"
#include "cabinet/card.h"
#include "cabinet/jamma.h"
#include "cabinet/joystick.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_lamps.h"

namespace {

GameSwitchFn gSwitchFns[INP_SW_COUNT];

// Presses between two switch words: the odd words in (last, now].
int Presses(int last, int now) {
  if (now <= last) return 0;
  return (now + 1) / 2 - (last + 1) / 2;
}

int Dispatch(int sw, InpState* s) {
  if (sw <= INP_SW_NONE || sw >= INP_SW_COUNT || !gSwitchFns[sw]) return 1;
  gSwitchFns[sw](sw, Presses(s->watch[sw].last, s->sw[sw]));
  return 0;
}

int SetSwitchCallback(int sw, GameSwitchFn fn) {
  if (sw <= INP_SW_NONE || sw >= INP_SW_COUNT) return -1;
  gSwitchFns[sw] = fn;
  return InpOp(nullptr, INP_OP_WATCH, fn ? reinterpret_cast<intptr_t>(Dispatch) : 0, sw);
}

uint32_t SwitchWord(int sw) {
  InpState* s = InpGetState();
  return s && sw >= 0 && sw < INP_SW_COUNT ? uint32_t(s->sw[sw]) : 0;
}

void ClearStations() {
  for (int i = 0; i < 2; i++)
    if (CabPlayerSlot* st = CabGetStation(i)) st->state = 0;
}

// The game names its sequences by number; a number it has no table for plays the chase.
int LampSeq(int sequence, int repeat) {
  const LampStep* steps = GameLampTable(sequence);
  return LampSeqStart(steps ? steps : LampDefaultSequence(), repeat);
}
void StepLamps(int ms) { LampSeqStep(ms); }
int CoinLoop() {
  CoinQueueLoop();
  return 0;
}
int Jamma(int op, int a, int b) { return JammaOp(op, a, b); }

void StationPlaying(int player, int on) {
  CabPlayerSlot* st = CabGetStation(player);
  if (!st) return;
  if (on) st->state |= CAB_SLOT_PLAYING;
  else st->state &= uint8_t(~CAB_SLOT_PLAYING);
}
// The handle reads both axes as whole percentages.
int JoystickPosition(int* x, int* y) {
  float fx = 50, fy = 50;
  int rc = JoystickGetPosition(&fx, &fy, nullptr);
  auto pct = [](float v) { return int(v < 0 ? 0 : v > 100 ? 100 : v + 0.5f); };
  if (x) *x = pct(fx);
  if (y) *y = pct(fy);
  return rc;
}
int CardOpenForGame(int type, char* version, int size) {
  if (CardOpen(type) < 0) return GAME_CARD_NONE;
  CardGetVersion(version, size);
  CardSetCallback(CardIgnoreEvent);
  return 0;
}
int CardLoopForGame() {
  CardLoop();
  return 0;
}
const char* Stamp() { return CabGetHooks()->netStampNowUtc(); }
int Pay(const char* when, int kind, float money, const CurrencyRecord* currency, int extra) {
  return CabGetHooks()->netSubmitPayInfo(when, kind, money, currency, extra);
}

}  // namespace

void CabInstallHooks() {
  const GameHooks game = {
      .joystickThreadInit = JoystickThreadInit,
      .joystickGetPosition = JoystickPosition,
      .cardInit = CardInit,
      .cardOpen = CardOpenForGame,
      .cardLoop = CardLoopForGame,
      .cardClose = CardShutdown,
      .setSwitchCallback = SetSwitchCallback,
      .switchWord = SwitchWord,
      .inpLoop = InpLoop,
      .inpEndFrame = InpEndFrame,
      .cabLoop = CabLoop,
      .clearStations = ClearStations,
      .jammaOp = Jamma,
      .ioIsConnected = IoIsConnected,
      .ioSetOutput = IoSetOutput,
      .ioTicketStatus = IoTicketStatus,
      .lampSeqStart = LampSeq,
      .lampSeqStep = StepLamps,
      .coinQueueLoop = CoinLoop,
  };
  GameSetHooks(&game);
  const GameCreditHooks credit = {
      .spendCredits = CabSpendCredits,
      .setStationPlaying = StationPlaying,
      .coinQueueAdd = CoinQueueAdd,
      .ioAddTickets = IoAddTickets,
      .ioAddCoinMeter = IoAddCoinMeter,
      .stampNowUtc = Stamp,
      .submitPayInfo = Pay,
      .setLamp = InpSetLamp,
  };
  GameCreditSetHooks(&credit);
  // The audits pay owed tickets and count meters through the boards found here.
  const AudHooks aud = {
      .ioIsConnected = IoIsConnected,
      .ioDispenseTickets = IoDispenseTickets,
      .ioAddCoinMeter = IoAddCoinMeter,
      .jammaOp = Jamma,
  };
  AudSetHooks(&aud);
  const IoGameFlow flow = {
      .cabMode = GameGetCabMode,
      .gameState = GameGetState,
      .outOfTickets = GameOutOfTickets,
      .outOfTicketsPoll = GameOutOfTicketsPoll,
  };
  IoSetGameFlow(&flow);
}
