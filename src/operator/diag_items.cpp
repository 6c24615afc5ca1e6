// Value items: the adjustment item with its browse and edit modes, the audit item, the reset item,
// and the alignment of the ticket amounts to the ticket multiplier.
#include <cstring>

#include "audits/adj.h"
#include "audits/aud_games.h"
#include "audits/aud_store.h"
#include "audits/money.h"
#include "game/game_money.h"
#include "operator/diag_local.h"

namespace {

// Runs the menu items that show, edit or reset stored numbers. An adjustment item enters through
// DiagAdjustItem, which holds volumes to their floor and passes the event to browsing or editing
// by the item's editing flag. StartEdit keeps the old value, Step changes the record in place, and
// Confirm compares the two and either reports no change or stores the new value. The audit item
// never writes its number. The reset item resets audits, aligns the ticket amounts and then saves.
enum { kValueTextSize = 64, kVolumeMax = 255, kVolumeTop = 254, kScaleStepTop = 30, kCoinLast = COIN_DENOMINATION_COUNT - 1 };
constexpr float kAuditOffset = 38.0f;
constexpr float kHelpX = 0.5f, kHelpY = 0.15625f;
constexpr float kWarningX = 0.65625f, kWarningY = 0.729167f;

// The adjustments a currency step changes in place; an edit confirmed unchanged puts them back.
const int kCurrencyAdjustments[] = {ADJ_CURRENCY_UNIT_VALUE, ADJ_COIN_1_VAL, ADJ_COIN_2_VAL, ADJ_COIN_3_VAL};
constexpr int kCurrencyCount = int(sizeof(kCurrencyAdjustments) / sizeof(kCurrencyAdjustments[0]));
// Filled by StartEdit and read by Confirm, in the order of kCurrencyAdjustments. One set is enough
// only while a single currency item is being edited.
int32_t gCurrencyKept[kCurrencyCount];

// The ticket amounts kept to multiples of the ticket multiplier, in this order; the last two only
// when set.
struct Multiple {
  int id;
  bool onlyWhenSet;
};
const Multiple kMultiples[] = {{ADJ_ZONEONE_PRIZE, false},
                               {ADJ_ZONETWO_PRIZE, false},
                               {ADJ_ZONETHREE_PRIZE, false},
                               {ADJ_MIN_TIX, true},
                               {ADJ_TIX_PER_GAME, true}};

bool IsVolume(int kind) {
  return kind == DIAG_KIND_GAME_VOLUME || kind == DIAG_KIND_ATTRACT_VOLUME || kind == DIAG_KIND_MIN_VOLUME;
}

void DrawAdjustment(DiagMenuItem* item, const DiagValueDesc* d) {
  DiagItemDefault(DIAG_EV_DRAW, item);
  const auto* rec = static_cast<const AdjEntry*>(d->value);
  DiagDrawItemValue(item, d->kind, rec->value, DiagValueColour(item), kDiagValueOffset, DiagKindIsKey(d->kind) != 0);
}

void VolumeTo(int value) { DiagH().sndSetVolume(value); }

// Steps along the volume scale and not the raw value. Above 254, or from a scale step over 30, it
// goes straight to 255.
int VolumeUp(int v) {
  if (v > kVolumeTop) return kVolumeMax;
  int s = DiagVolumeScale(v);
  return s <= kScaleStepTop ? DiagVolumeFromScale(s + 1) : kVolumeMax;
}

int VolumeDown(int v) {
  int s = DiagVolumeScale(v);
  // The lowest scale step goes to silence, and a volume of 0 stays there.
  return s <= 1 ? 0 : DiagVolumeFromScale(s - 1);
}

// The record holds a denomination's id, so the step goes through the table index and wraps at both
// ends. An id past the record's maximum or minimum then wraps to the opposite limit.
int CoinStep(const AdjEntry* rec, int direction) {
  int i = AdjCoinIndexOf(rec->value);
  if (direction > 0) {
    int id = AdjCoinIdAt(i >= kCoinLast ? 0 : i + 1);
    return id > rec->max ? rec->min : id;
  }
  int id = AdjCoinIdAt(i <= 0 || i > kCoinLast ? kCoinLast : i - 1);
  return id < rec->min ? rec->max : id;
}

void Step(DiagValueDesc* d, int event) {
  auto* rec = static_cast<AdjEntry*>(d->value);
  // The previous event, which moves the cursor up while browsing, raises the value while editing.
  bool up = event == DIAG_EV_PREVIOUS;
  if (IsVolume(d->kind)) {
    // At its minimum a volume stays there and does not step further down. The minimum volume
    // itself is exempt and can go down to 0.
    bool atFloor = d->kind != DIAG_KIND_MIN_VOLUME && rec->value <= rec->min;
    rec->value = up ? VolumeUp(rec->value) : atFloor ? rec->min : VolumeDown(rec->value);
    // The new level is set at once, so the tune started by StartEdit is heard at it.
    VolumeTo(rec->value);
  } else if (d->kind == DIAG_KIND_COIN_VALUE) {
    rec->value = CoinStep(rec, up ? 1 : -1);
  } else {
    DiagAdjustStep(up ? 1 : -1, d->step, rec);
    // Only marks the change; DiagAdjustEdit applies the currency at its next draw.
    if (d->kind == DIAG_KIND_CURRENCY) d->changed = 1;
  }
}

void Confirm(DiagMenuItem* item, DiagValueDesc* d) {
  auto* rec = static_cast<AdjEntry*>(d->value);
  DiagH().sndStopAll();
  // Editing set the output to the value being tried, which may be another volume, so the game's
  // own level is set again.
  VolumeTo(AdjGet(ADJ_GAME_VOLUME));
  item->editing = 0;
  if (rec->value == d->saved) {
    // Stepping through currencies can have changed the unit and coin values even if the operator
    // came back to the first one, so the kept values are restored.
    if (d->kind == DIAG_KIND_CURRENCY)
      for (int i = 0; i < kCurrencyCount; i++) AdjSet(kCurrencyAdjustments[i], gCurrencyKept[i], 0);
    DiagItemMessage("UNCHANGED", item);
    return;
  }
  if (d->kind == DIAG_KIND_COIN_VALUE) {
    AdjRecalcPrizeValues(1, 1, 1);
    DiagItemMessage("CHANGED", item);
  } else if (d->kind == DIAG_KIND_CURRENCY) {
    DiagItemMessage("CHANGED_PLAYERCOST", item);
    AdjApplyCurrencyDefaults(AdjGet(ADJ_CURRENCY_TYPE));
  } else {
    DiagItemMessage("CHANGED", item);
  }
  AdjSet(rec->id, rec->value, 1);
}

void StartEdit(DiagMenuItem* item, DiagValueDesc* d) {
  const auto* rec = static_cast<const AdjEntry*>(d->value);
  item->editing = 1;
  d->saved = rec->value;
  // Must be kept before the first step, because applying a currency overwrites these adjustments.
  if (d->kind == DIAG_KIND_CURRENCY)
    for (int i = 0; i < kCurrencyCount; i++) gCurrencyKept[i] = AdjGet(kCurrencyAdjustments[i]);
  if (IsVolume(d->kind)) {
    DiagH().sndStopAll();
    VolumeTo(rec->value);
    DiagH().sndPlay("snd_seltune");
  }
}

// Needs m above 0. Integer division rounds toward zero, so negative values take their own branch:
// with m = 5, 7 gives 5 and -7 gives -10.
int64_t FloorMultiple(int64_t v, int64_t m) { return v >= 0 ? v / m * m : -((-v + m - 1) / m) * m; }
// Rounding up is rounding down mirrored: 7 with m = 5 goes through -10 and gives 10.
int64_t CeilMultiple(int64_t v, int64_t m) { return -FloorMultiple(-v, m); }

// The multiple of m the value goes to, held within min..max: past the maximum rounded down, below
// the minimum rounded up; a range without a multiple keeps the value within it.
int32_t Aligned(const AdjEntry* rec, int direction, int32_t m) {
  // Computed in 64 bits so that the next multiple above a value near the int32_t limit cannot
  // overflow.
  int64_t v = rec->value;
  int64_t down = FloorMultiple(v, m), up = down + m;
  // Going up from an exact multiple would add a whole m, so DiagAlignToMultiple skips such values.
  int64_t to = direction > 0 ? up : down;
  if (to > rec->max) to = FloorMultiple(rec->max, m);
  if (to < rec->min) to = CeilMultiple(rec->min, m);
  // With value 12, m = 5 and range 11 to 14, going up tries 15, then 10, then 15 again; none fits,
  // so 12 is kept.
  if (to > rec->max || to < rec->min) to = v < rec->min ? rec->min : v > rec->max ? rec->max : v;
  return int32_t(to);
}

}  // namespace

DiagValueDesc* DiagValueDescOf(DiagMenuItem* item) {
  // Value items keep a descriptor's address in target, while the reset item keeps a plain number
  // there, so this must not be called for a reset item.
  auto* d = item ? reinterpret_cast<DiagValueDesc*>(item->target) : nullptr;
  return d && d->value ? d : nullptr;
}

uint32_t DiagValueColour(const DiagMenuItem* item) {
  // Disabled is tested first and wins over editing.
  if (!DiagItemEnabled(item)) return DIAG_GREY;
  return item->editing ? DIAG_HIGHLIGHT : DIAG_WHITE;
}

void DiagDrawItemValue(const DiagMenuItem* item, int kind, int value, uint32_t colour, float offset,
                       bool keyForOthers) {
  float x = (item->x + offset) / kDiagUnitsX, y = item->y / kDiagUnitsY;
  if (kind == DIAG_KIND_MONEY) {
    wchar_t money[kValueTextSize];
    MoneyTextW(CoinsToDisplayAmount(value), money, kValueTextSize);
    DiagWide("<f sans16>", money, colour, x, y, DIAG_ALIGN_LEFT);
    return;
  }
  char text[kValueTextSize] = "";
  DiagFormatValue(kind, text, sizeof text, value);
  if (keyForOthers) DiagKey(colour, text, DIAG_ALIGN_LEFT, x, y);
  else DiagPrintf(kDiagFont, colour, x, y, DIAG_ALIGN_LEFT, "%s", text);
}

void DiagItemMessage(const char* key, const DiagMenuItem* item) {
  wchar_t label[DIAG_MESSAGE_SIZE];
  FontFormatLocalized(label, DIAG_MESSAGE_SIZE, item->label);
  DiagSetMessage(key, label, DIAG_MESSAGE_FRAMES_CHANGE);
}

// Steps the record and wraps at its limits; a step of 0 counts as 1. With range 0 to 10 and step
// 3, going up from 9 gives 0 and going down from 1 gives 10.
void DiagAdjustStep(int direction, int step, AdjEntry* record) {
  if (!record) return;
  int n = step == 0 ? 1 : step;
  if (direction > 0) {
    record->value += n;
    // Compared as unsigned, a negative value counts as very large and wraps too, which fits ranges
    // that start at zero or above.
    if (uint32_t(record->value) > uint32_t(record->max)) record->value = record->min;
    return;
  }
  int v = record->value - n;
  // A result below zero is caught here, as the unsigned test below would take it for a large
  // number and let it through.
  if (v < 0) v = record->max;
  record->value = v;
  if (uint32_t(record->value) < uint32_t(record->min)) record->value = record->max;
}

int DiagAdjustItem(int event, DiagMenuItem* item) {
  DiagValueDesc* d = DiagValueDescOf(item);
  if (!d) return 0;
  auto* rec = static_cast<AdjEntry*>(d->value);
  if (item->highlight) DiagKey(DIAG_HIGHLIGHT, d->descKey, DIAG_ALIGN_CENTRE, kHelpX, kHelpY);
  // Runs on every event, so a minimum volume raised elsewhere lifts these two as soon as their
  // item is handled. It writes the record directly, without AdjSet.
  if (d->kind == DIAG_KIND_GAME_VOLUME || d->kind == DIAG_KIND_ATTRACT_VOLUME) {
    int floor = AdjGet(ADJ_MINIMUM_VOLUME);
    if (rec->value < floor) rec->value = floor;
  }
  if (d->kind == DIAG_KIND_CURRENCY && item->highlight)
    DiagKey(DIAG_RED, "CURRENCY_WARNING", DIAG_ALIGN_LEFT, kWarningX, kWarningY);
  return item->editing ? DiagAdjustEdit(event, item) : DiagAdjustBrowse(event, item);
}

int DiagAdjustBrowse(int event, DiagMenuItem* item) {
  DiagValueDesc* d = DiagValueDescOf(item);
  if (!d) return 0;
  switch (event) {
    case DIAG_EV_PREVIOUS:
    case DIAG_EV_NEXT:
      if (event == DIAG_EV_PREVIOUS) DiagCursorUp();
      else DiagCursorDown();
      // Has no effect while browsing; the flag is used up by the first draw in edit mode.
      if (d->kind == DIAG_KIND_CURRENCY) d->changed = 1;
      break;
    case DIAG_EV_SELECT: StartEdit(item, d); break;
    case DIAG_EV_DRAW: DrawAdjustment(item, d); break;
    default: break;
  }
  return 0;
}

int DiagAdjustEdit(int event, DiagMenuItem* item) {
  DiagValueDesc* d = DiagValueDescOf(item);
  if (!d) return 0;
  switch (event) {
    case DIAG_EV_PREVIOUS:
    case DIAG_EV_NEXT: Step(d, event); break;
    case DIAG_EV_SELECT: Confirm(item, d); break;
    case DIAG_EV_DRAW:
      // Cleared before drawing, so the default draw sees no highlight while the value takes the
      // editing colour from DiagValueColour.
      item->highlight = 0;
      DrawAdjustment(item, d);
      if (d->kind == DIAG_KIND_CURRENCY && d->changed) {
        AdjApplyCurrency(static_cast<const AdjEntry*>(d->value)->value);
        // Cleared after applying, so the currency is applied once per change and not at every
        // frame.
        d->changed = 0;
      }
      break;
    default: break;
  }
  return 0;
}

int DiagAuditItem(int event, DiagMenuItem* item) {
  DiagValueDesc* d = DiagValueDescOf(item);
  if (!d) return 0;
  if (event == DIAG_EV_PREVIOUS || event == DIAG_EV_NEXT) return DiagItemDefault(event, item);
  // Select is swallowed here, since an audit cannot be edited.
  if (event != DIAG_EV_DRAW) return 0;
  DiagKey(DIAG_WHITE, item->label, DIAG_ALIGN_LEFT, item->x / kDiagUnitsX, item->y / kDiagUnitsY);
  int value = *static_cast<const int32_t*>(d->value);
  // Kinds numbered after the hour range are also drawn as translation keys.
  bool key = DiagKindIsKey(d->kind) || d->kind > DIAG_KIND_HOUR_RANGE;
  DiagDrawItemValue(item, d->kind, value, DIAG_WHITE, kAuditOffset, key);
  return 0;
}

int DiagResetItem(int event, DiagMenuItem* item) {
  if (!item) return 0;
  if (event == DIAG_EV_SELECT) {
    AudReset(int(item->target));
    DiagItemMessage("COMPLETED", item);
    // Runs after the reset and before the save, so the save comes when both have made their
    // changes.
    DiagAlignToMultiple(0);
    AudSaveAll();
    return 0;
  }
  DiagItemDefault(event, item);
  if (item->highlight) DiagKey(DIAG_HIGHLIGHT, "RESET_PAYOUT_DESC", DIAG_ALIGN_CENTRE, kHelpX, kHelpY);
  return 0;
}

// A positive direction moves amounts up to the next multiple, anything else down. Returns 1 when
// at least one amount was stored.
int DiagAlignToMultiple(int direction) {
  int32_t m = AdjGet(ADJ_TICKET_MULTIPLIER);
  if (m <= 0) return 0;  // no multiple to keep to
  int changed = 0;
  for (const Multiple& e : kMultiples) {
    const AdjEntry* rec = AdjGetRecord(e.id);
    // Missing records, unset optional amounts and exact multiples are left alone, so a second call
    // in the same direction moves nothing already aligned.
    if (!rec || (e.onlyWhenSet && rec->value == 0) || rec->value % m == 0) continue;
    int32_t to = Aligned(rec, direction, m);
    // Aligned gives back the same value when the range holds no multiple; that is not reported as
    // a change.
    if (to == rec->value) continue;
    AdjSet(e.id, to, 0);
    changed = 1;
  }
  return changed;
}
