// TICK_ADJ and PAYOUT_ADJ: the ticket amounts kept to multiples of the ticket multiplier, the zone
// prizes scaled with the start cost and the ticket value while those are stepped, and the payout
// display of how often the top zone can be won at the target percentage.
#include <cstdio>
#include <cstring>

#include "audits/adj.h"
#include "audits/money.h"
#include "game/game_credits.h"
#include "game/game_money.h"
#include "objects/obj.h"
#include "operator/diag_local.h"

namespace {

enum { kZoneThreeRound = 10 };
constexpr float kHelpX = 0.5f, kHelpY = 0.15625f;
constexpr float kWarnX = 0.796875f, kWarnY = 0.583333f;
constexpr float kIntervalX = 0.5625f, kIntervalY = 0.791667f;
constexpr float kScaleX = 0.5f, kScaleY = 0.84375f, kOtherY = 0.822917f;
constexpr float kAverageX = 0.8125f, kAverageY = 0.416667f;
constexpr double kPercent = 100.0, kTicketValueUnit = 0.001, kHalf = 0.5;
constexpr uint32_t kWarnColour = 0xFFFF0000, kNoteColour = 0xFFFFFF00;
const char* const kSubText = "GAMES_PER_ZONE_THREE";

// The zone prizes, top zone first, as the scaling remembers them.
const int kZones[] = {ADJ_ZONETHREE_PRIZE, ADJ_ZONETWO_PRIZE, ADJ_ZONEONE_PRIZE};
constexpr int kZoneCount = int(sizeof(kZones) / sizeof(kZones[0]));

struct PageState {
  int multipleChanged;    // the ticket-multiple items aligned an amount
  int multiplierChanged;  // an amount is not a multiple of the multiplier
  int firstStep;          // the next step of the start cost or ticket value is the edit's first
  int32_t startValue;     // that edit's value at its first step
  int32_t prizes[kZoneCount];
  uint32_t drawnGroup;    // the menu texts the payout display was last made into
};
PageState gPage;

AdjEntry* Record(DiagValueDesc* d) { return static_cast<AdjEntry*>(d->value); }

bool UnderCursor(const DiagMenuItem* item) {
  const DiagMenuPage* p = DiagGetState()->current;
  return p && p->cursor >= 0 && p->cursor < DIAG_ITEMS && &p->items[p->cursor] == item;
}

// The warning of the item the operator works on (every item of the page draws each frame).
void Warning(const DiagMenuItem* item, int flag) {
  if (flag && UnderCursor(item) && GameTopWinInterval() > 0)
    DiagKey(kWarnColour, "WARN_MULTIPLE_OF_TIX_VALUE", DIAG_ALIGN_CENTRE, kWarnX, kWarnY);
}

int NotMultiples() {
  int32_t m = AdjGet(ADJ_TICKET_MULTIPLIER);
  if (m <= 0) return 0;
  for (int id : kZones)
    if (AdjGet(id) % m != 0) return 1;
  int32_t least = AdjGet(ADJ_MIN_TIX);
  return least != 0 && least % m != 0 ? 1 : 0;
}

void RememberPrizes(int32_t value) {
  gPage.firstStep = 0;
  gPage.startValue = value;
  for (int i = 0; i < kZoneCount; i++) gPage.prizes[i] = AdjGet(kZones[i]);
}

void DrawStartCost(DiagMenuItem* item, int32_t value) {
  DiagItemDefault(DIAG_EV_DRAW, item);
  DiagDrawItemValue(item, DIAG_KIND_MONEY, value, DiagValueColour(item), kDiagValueOffset, false);
}

void StartCostStep(DiagMenuItem* item, DiagValueDesc* d, int event) {
  AdjEntry* r = Record(d);
  if (gPage.firstStep) RememberPrizes(d->saved);
  if (event == DIAG_EV_PREVIOUS || event == DIAG_EV_NEXT) {
    DiagAdjustStep(event == DIAG_EV_PREVIOUS ? 1 : -1, 1, r);
  } else {
    item->editing = 0;
    if (r->value == d->saved) {
      DiagItemMessage("UNCHANGED", item);
    } else {
      DiagItemMessage("CHANGED", item);
      AdjSet(r->id, r->value, 1);
    }
  }
  if (gPage.startValue != 0) DiagScalePrizes(double(r->value) / double(gPage.startValue));
}

// The payout display's texts, made once into a frame's menu texts: the page hook runs after
// every item drawn.
void PayoutTexts() {
  ObjGrp* g = DiagMenuTexts();
  uint32_t id = g ? g->h.o.oid : 0;
  if (!id || id == gPage.drawnGroup) return;
  gPage.drawnGroup = id;
  int n = GameTopWinInterval();
  if (n < 0) {
    DiagKey(kWarnColour, "WARNING_PERCENT_PROPERLY", DIAG_ALIGN_CENTRE, kWarnX, kWarnY);
    DiagKey(kWarnColour, "NEVER", DIAG_ALIGN_LEFT, kIntervalX, kIntervalY);
  } else {
    DiagPrintf(kDiagFont, DIAG_WHITE, kIntervalX, kIntervalY, DIAG_ALIGN_LEFT, "%d", n);
  }
  DiagKey(kNoteColour, "INCREASE_COST_TIX_VAL_SCALE", DIAG_ALIGN_CENTRE, kScaleX, kScaleY);
  DiagKey(kNoteColour, "INCREASE_OTHER_ADJ", DIAG_ALIGN_CENTRE, kScaleX, kOtherY);
  DiagKey(DIAG_SUBTEXT, "AVG_TIX_PER_PLAY", DIAG_ALIGN_CENTRE, kAverageX, kAverageY, DiagAverageTicketsPerPlay());
}

}  // namespace

int DiagAverageTicketsPerPlay() {
  double value = double(AdjGet(ADJ_TICK_VALUE)) * kTicketValueUnit;
  if (value <= 0.0) return 0;  // no ticket value: no tickets to count
  double n = double(AdjGet(ADJ_TARG_PAYOUT_PCT)) / kPercent * double(CoinsToMoney(AdjGet(ADJ_START_COST))) / value;
  return int(n + kHalf);
}

void DiagScalePrizes(double q) {
  if (AdjGet(ADJ_TICK_USE) == 0) return;
  for (int i = 0; i < kZoneCount; i++) {
    AdjEntry* r = AdjGetRecord(kZones[i]);
    if (!r) continue;
    double p = double(gPage.prizes[i]) * q + kHalf;
    int64_t v = p >= double(INT32_MAX) ? INT32_MAX : p <= double(INT32_MIN) ? INT32_MIN : int64_t(p);
    if (kZones[i] == ADJ_ZONETHREE_PRIZE && v % kZoneThreeRound != 0)
      v += kZoneThreeRound - (v % kZoneThreeRound + kZoneThreeRound) % kZoneThreeRound;
    if (v > r->max) v = r->max;
    if (v < r->min) v = r->min;
    r->value = int32_t(v);
  }
}

void DiagPagesStateReset() { gPage = PageState{}; }

int DiagTicketMultipleItem(int event, DiagMenuItem* item) {
  DiagAdjustItem(event, item);
  if (event == DIAG_EV_PREVIOUS) gPage.multipleChanged = DiagAlignToMultiple(1);
  else if (event == DIAG_EV_NEXT) gPage.multipleChanged = DiagAlignToMultiple(-1);
  else if (event == DIAG_EV_SELECT) gPage.multipleChanged = DiagAlignToMultiple(0);
  Warning(item, gPage.multipleChanged);
  return 0;
}

int DiagTicketMultiplierItem(int event, DiagMenuItem* item) {
  DiagAdjustItem(event, item);
  if (event == DIAG_EV_PREVIOUS || event == DIAG_EV_NEXT) gPage.multiplierChanged = NotMultiples();
  else if (event == DIAG_EV_SELECT) gPage.multiplierChanged = DiagAlignToMultiple(0);
  Warning(item, gPage.multiplierChanged);
  return 0;
}

int DiagTargetPayoutItem(int event, DiagMenuItem* item) {
  DiagValueDesc* d = DiagValueDescOf(item);
  if (!d) return 0;
  bool step = item->editing && (event == DIAG_EV_PREVIOUS || event == DIAG_EV_NEXT);
  DiagAdjustItem(event, item);
  // After the step: the prizes follow the percentage shown.
  if (step && Record(d)->id == ADJ_TARG_PAYOUT_PCT) AdjRecalcPrizeValues(0, 0, 0);
  return 0;
}

int DiagStartCostItem(int event, DiagMenuItem* item) {
  DiagValueDesc* d = DiagValueDescOf(item);
  if (!d) return 0;
  AdjEntry* r = Record(d);
  if (item->highlight) DiagKey(DIAG_HIGHLIGHT, d->descKey, DIAG_ALIGN_CENTRE, kHelpX, kHelpY);
  switch (event) {
    case DIAG_EV_DRAW:
      if (item->editing) item->highlight = 0;
      DrawStartCost(item, r->value);
      break;
    case DIAG_EV_PREVIOUS:
    case DIAG_EV_NEXT:
    case DIAG_EV_SELECT:
      if (item->editing) {
        StartCostStep(item, d, event);
      } else if (event == DIAG_EV_SELECT) {
        item->editing = 1;
        d->saved = r->value;
        gPage.firstStep = 1;
      } else if (event == DIAG_EV_PREVIOUS) {
        DiagCursorUp();
      } else {
        DiagCursorDown();
      }
      break;
    default: break;
  }
  return 0;
}

int DiagTickValueItem(int event, DiagMenuItem* item) {
  DiagValueDesc* d = DiagValueDescOf(item);
  if (!d) return 0;
  if (!item->editing) {
    if (event == DIAG_EV_SELECT) gPage.firstStep = 1;
    return DiagAdjustItem(event, item);
  }
  bool step = event == DIAG_EV_PREVIOUS || event == DIAG_EV_NEXT || event == DIAG_EV_SELECT;
  if (step && gPage.firstStep) RememberPrizes(d->saved);
  DiagAdjustItem(event, item);
  int32_t now = Record(d)->value;
  if (step && now != 0) DiagScalePrizes(double(gPage.startValue) / double(now));
  return 0;
}

void DiagPayoutHook() {
  DiagTicketFlags();
  DiagMenuPage* p = DiagGetState()->current;
  if (!p) return;
  if (!DiagMaskTest(DIAG_FLAG_TICKETS_ON, DIAG_FLAG_FIXED_TICKETS | DIAG_FLAG_TICKETS_14 | DIAG_FLAG_TICKETS_15)) {
    p->text[0] = 0;
    return;
  }
  snprintf(p->text, sizeof p->text, "%s", kSubText);
  PayoutTexts();
}
