// CARD_TEST: what the card reader reads. A process takes the reader's callback until a card (or a
// start button) gives a result; the page shows it and starts the process again for the next card.
// Leaving gives the reader back to the game's handler.
#include <cstdio>
#include <cstring>

#include "cabinet/card.h"
#include "core/proc.h"
#include "core/sys.h"
#include "operator/diag_local.h"
#include "operator/diag_online.h"

namespace {

constexpr uint32_t kYellow = 0xFFFF00;
enum { kStack = 4096, kValueOffset = 15 };

struct CardPage {
  int result;  // DiagCardResult
  CardRecord record;
  char nameRead[DIAG_CARD_NAME + 1];
  char nameShown[DIAG_CARD_NAME + 1];
  int kindShown;  // 0 player, 1 operator, -1 not identified
  int shown;
  int started;
} gCard;

void GiveBack(Proc*) { CardSetCallback(CardIgnoreEvent); }

void StartProc() {
  int rc = ProcCreate(nullptr, "MenuTestCardProc", kStack, 0, DIAG_CARD_PROC_ID, MenuTestCardProc);
  if (rc < 0) SysLog("MenuTestCardProc could not start (%d)\n", rc);
}

void KillProc() {
  int32_t kill[2] = {0xFFFF, DIAG_CARD_PROC_ID};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(kill));
}

// A new result: its kind and name move to the shown ones, and the next card is waited for.
void TakeResult() {
  if (gCard.result == DIAG_CARD_NONE) return;
  bool identified = gCard.result == DIAG_CARD_IDENTIFIED;
  gCard.kindShown = identified ? gCard.record.kind : -1;
  if (gCard.kindShown != 0 && gCard.kindShown != 1) gCard.kindShown = -1;
  if (gCard.kindShown >= 0) memcpy(gCard.nameShown, gCard.nameRead, sizeof gCard.nameShown);
  gCard.shown = 1;
  // The kind alone: the holder's name is the card's own text.
  SysLog("CARD_TEST: %s\n", gCard.kindShown == 1 ? "Operator card" : gCard.kindShown == 0 ? "Player card" : "Unknown card");
  gCard.result = DIAG_CARD_NONE;
  gCard.record = CardRecord{};
  if (!ProcControl(nullptr, PROC_OP_ID_EXISTS, DIAG_CARD_PROC_ID)) StartProc();
}

void Draw(DiagMenuItem* item) {
  DiagItemDefault(DIAG_EV_DRAW, item);
  if (!CardIsOpen()) {
    DiagPrintf(kDiagFont, kYellow, 0.5f, 0.5f, DIAG_ALIGN_CENTRE, "%s", "Card Reader Not Found");
    return;
  }
  TakeResult();
  DiagDrawLabelText("Please Insert Card", item->x, 34, DIAG_WHITE);
  if (!gCard.shown) return;
  DiagDrawLabelText("Card Found:", item->x, 30, DIAG_HIGHLIGHT);
  DiagDrawLabelText("Name:", item->x, 27, DIAG_HIGHLIGHT);
  const char* kind = gCard.kindShown == 1 ? "Operator card" : gCard.kindShown == 0 ? "Player card" : "Unknown card";
  DiagDrawLabelText(kind, item->x + kValueOffset, 30, DIAG_WHITE);
  const float x = (item->x + kValueOffset) / kDiagUnitsX, y = 27 / kDiagUnitsY;
  DiagPlainText(kDiagFont, DIAG_WHITE, "", gCard.kindShown >= 0 ? gCard.nameShown : " N/A", x, y, DIAG_ALIGN_LEFT);
}

}  // namespace

int CardTestOnCard(int event, CardRecord* record) {
  switch (event) {
    case CARD_EV_TRACK1:
    case CARD_EV_TRACK2:
      if (!record) return 0;
      gCard.record = *record;
      snprintf(gCard.nameRead, sizeof gCard.nameRead, "%.31s %.31s", record->firstName, record->lastName);
      gCard.result = DIAG_CARD_IDENTIFIED;
      return 0;
    case CARD_EV_NO_CARD: gCard.result = DIAG_CARD_UNKNOWN; return 0;
    case CARD_EV_UNREADABLE: gCard.result = DIAG_CARD_READ_ERROR; return 0;
    default: return 0;
  }
}

void MenuTestCardProc(Proc* self) {
  const int start1 = DiagSwitchWord(INP_SW_START1), start2 = DiagSwitchWord(INP_SW_START2);
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(GiveBack));
  ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
  if (CardSetCallback(CardTestOnCard) < 0) return;
  while (gCard.result == DIAG_CARD_NONE) {
    ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
    const int w1 = DiagSwitchWord(INP_SW_START1), w2 = DiagSwitchWord(INP_SW_START2);
    if ((w1 > start1 && (w1 & 1)) || (w2 > start2 && (w2 & 1))) {
      gCard.result = DIAG_CARD_CANCELLED;
      return;
    }
  }
}

int CardTestExit(int event, DiagMenuItem* item) {
  if (!gCard.started) {
    gCard = CardPage{};
    gCard.started = 1;
    StartProc();
  }
  switch (event) {
    case DIAG_EV_PREVIOUS: DiagCursorUp(); return 0;
    case DIAG_EV_NEXT: DiagCursorDown(); return 0;
    case DIAG_EV_SELECT:
      KillProc();
      DiagEnterPage(DiagPage(DIAG_PG_ONLINE_TESTS_MENU));
      gCard.started = gCard.shown = 0;
      gCard.kindShown = 0;
      return 0;
    case DIAG_EV_DRAW: Draw(item); return 0;
    default: return 0;
  }
}

void DiagCardTestReset() {
  KillProc();
  gCard = CardPage{};
}
