// The menu framework: entering a page, the flag word and the mask pairs, the cursor, the default
// handler, the switch callbacks and the pages' init hooks.
#include <cstring>

#include "audits/adj.h"
#include "cabinet/inp.h"
#include "core/loc.h"
#include "operator/diag_local.h"
#include "operator/text_input.h"

namespace {

enum { kChinese = 2, kRegionJapan = 4, kRegionChina = 5 };

DiagMenuPage* Current() { return DiagGetState()->current; }

DiagMenuItem* UnderCursor(DiagMenuPage* p) {
  if (!p || p->cursor < 0 || p->cursor >= DIAG_ITEMS) return nullptr;
  return &p->items[p->cursor];
}

// One move of the cursor: at most count steps, wrapping, to the first selectable item; the
// cursor stays where it was when none is. 1 when it moved.
int Step(DiagMenuPage* p, int direction) {
  if (!p || p->count <= 0) return 0;
  int i = p->cursor;
  for (int k = 0; k < p->count; k++) {
    i = (i + direction + p->count) % p->count;
    if (DiagItemSelectable(&p->items[i])) {
      int moved = i != p->cursor;
      p->cursor = i;
      return moved;
    }
  }
  return 0;
}

void RunHook(DiagMenuPage* p) {
  if (p && p->initHook) p->initHook();
}

// A press of the switch since its callback last ran (a press and its release inside one frame
// count too: keyboard taps arrive that way).
bool Pressed(int sw, const InpState* s) { return DiagPresses(sw, s) > 0; }

// Hand an event to the item under the cursor; then the (possibly new) page's hook and the fix.
void Dispatch(int event) {
  DiagMenuPage* p = Current();
  if (!p) return;
  DiagMenuItem* it = UnderCursor(p);
  if (it && it->handler) it->handler(event, it);
  RunHook(Current());
  DiagCursorFix();
}

struct Callback {
  int sw;
  InpSwitchFn fn;
};
const Callback kCallbacks[] = {
    {INP_SW_START1, DiagStartButton},     {INP_SW_P1_BUTTON2, DiagOnPrevious},
    {INP_SW_P1_BUTTON3, DiagOnPrevious},       {INP_SW_P1_TRIGGER, DiagOnNext},
    {INP_SW_START2, DiagStartButton},     {INP_SW_P2_BUTTON2, DiagOnPrevious},
    {INP_SW_P2_BUTTON3, DiagOnPrevious},       {INP_SW_P2_TRIGGER, DiagOnNext},
    {INP_SW_TEST, DiagStartButton},       {INP_SW_VOL_UP, DiagOnPrevious},
    {INP_SW_VOL_DOWN, DiagOnNext},
};

// The items each page hides in Chinese: those that go to these pages.
struct HiddenTarget {
  int page, target;
};
const HiddenTarget kChineseHidden[] = {
    {DIAG_PG_MAIN_MENU, DIAG_PG_ONLINE_MENU},
    {DIAG_PG_MAIN_MENU, DIAG_PG_COLLECTIONS},
    {DIAG_PG_OPERATOR_ADJUSTMENTS, DIAG_PG_SET_CLOCK},
    {DIAG_PG_SYSTEM_TESTS, DIAG_PG_ONLINE_TESTS_MENU},
};

}  // namespace

int DiagPresses(int sw, const InpState* s) {
  if (!s || sw < 1 || sw >= INP_SW_COUNT) return 0;
  int last = s->watch[sw].last, now = s->sw[sw];
  if (now <= last) return (now & 1) && now != last ? 1 : 0;
  return (now + 1) / 2 - (last + 1) / 2;
}

void DiagEnterPage(DiagMenuPage* page) {
  DiagH().sndPlay("KillTune");
  DiagH().sndPlay("KillAmbient");
  if (!page) return;
  DiagGetState()->current = page;
  page->count = 0;
  page->cursor = 0;
  RunHook(page);
  for (int i = 0; i < DIAG_ITEMS; i++) {
    DiagMenuItem& it = page->items[i];
    if (DiagIsValueHandler(it.handler) && it.target) {
      const auto* d = reinterpret_cast<const DiagValueDesc*>(it.target);
      strncpy(it.label, d->key, DIAG_LABEL_SIZE);
      it.label[DIAG_LABEL_SIZE - 1] = 0;
    }
    if (it.handler == DiagAuditsExit) page->cursor = i;
    if (!it.label[0]) break;
    page->count++;
  }
}

int DiagItemDefault(int event, DiagMenuItem* item) {
  if (!item) return 0;
  switch (event) {
    case DIAG_EV_PREVIOUS:
      Step(Current(), -1);
      DiagH().sndPlay("diag_MenuUp");
      break;
    case DIAG_EV_NEXT:
      Step(Current(), 1);
      DiagH().sndPlay("diag_MenuDown");
      break;
    case DIAG_EV_SELECT:
      DiagGetState()->diagMessageFrames = 0;
      DiagEnterPage(reinterpret_cast<DiagMenuPage*>(item->target));
      break;
    case DIAG_EV_GO: DiagEnterPage(reinterpret_cast<DiagMenuPage*>(item->target)); break;
    case DIAG_EV_DRAW: {
      uint32_t colour = !item->handler || !DiagItemEnabled(item) ? DIAG_GREY
                        : item->highlight                        ? DIAG_HIGHLIGHT
                                                                 : DIAG_WHITE;
      DiagKey(colour, item->label, DIAG_ALIGN_LEFT, item->x / kDiagUnitsX, item->y / kDiagUnitsY);
      break;
    }
    default: break;
  }
  return 0;
}

void DiagSetPageFlags(uint32_t bits) {
  if (DiagMenuPage* p = Current()) p->flags |= bits;
}
void DiagClearPageFlags(uint32_t bits) {
  if (DiagMenuPage* p = Current()) p->flags &= ~bits;
}

int DiagMaskTest(uint32_t require, uint32_t hide) {
  DiagMenuPage* p = Current();
  if (!p) return 0;
  uint32_t f = p->flags;
  bool required = require == DIAG_MASK_ALL || (f & require) == require;
  return required && hide != DIAG_MASK_ALL && (f & hide) == 0 ? 1 : 0;
}

int DiagItemShown(const DiagMenuItem* item) {
  return item && item->handler && DiagMaskTest(item->showRequire, item->showHide) ? 1 : 0;
}
int DiagItemEnabled(const DiagMenuItem* item) {
  return item && item->handler && DiagMaskTest(item->enableRequire, item->enableHide) ? 1 : 0;
}
int DiagItemSelectable(const DiagMenuItem* item) { return DiagItemShown(item) && DiagItemEnabled(item); }

void DiagCursorUp() {
  Step(Current(), -1);
  DiagH().sndPlay("diag_MenuUp");
}
void DiagCursorDown() {
  Step(Current(), 1);
  DiagH().sndPlay("diag_MenuDown");
}

// Runs after every drawn item (several times a frame): the cue only when the cursor moved, so a
// page where nothing is selectable stays quiet.
void DiagCursorFix() {
  DiagMenuPage* p = Current();
  if (!p || p->count <= 0) return;
  if (DiagItemSelectable(UnderCursor(p))) return;
  if (Step(p, 1)) DiagH().sndPlay("diag_MenuDown");
}

void DiagRefreshFlags() {
  DiagMenuPage* p = Current();
  if (!p) return;
  p->flags |= DIAG_FLAG_COLLECTIONS | DIAG_FLAG_ONLINE;
  int region = localizationGetRegionIndex();
  if (region == kRegionJapan || region == kRegionChina) p->flags |= DIAG_FLAG_EAST_ASIA;
  else p->flags &= ~DIAG_FLAG_EAST_ASIA;
  p->flags &= ~DIAG_FLAG_CURRENCY_HIDE;
  p->flags |= DIAG_FLAG_SET_CLOCK | DIAG_FLAG_PROJECTOR;
}

// Installed again only where another callback took the switch: a fresh install would forget the
// presses since the last poll.
void DiagInstallInputCallbacks() {
  if (TextInputActive()) return;  // the keyboard over the page owns the switches until it ends
  InpState* s = InpGetState();
  for (const Callback& c : kCallbacks)
    if (s->watch[c.sw].fn != c.fn) InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(c.fn), c.sw);
}

void DiagClearInputCallbacks() {
  for (const Callback& c : kCallbacks) InpOp(nullptr, INP_OP_WATCH, 0, c.sw);
}

int DiagStartButton(int sw, InpState* state) {
  DiagMenuPage* p = Current();
  if (!p || !Pressed(sw, state)) return 0;
  DiagMenuItem* it = UnderCursor(p);
  if (DiagItemEnabled(it)) {
    it->handler(DIAG_EV_SELECT, it);
    RunHook(Current());
    DiagCursorFix();
  }
  if (Current() != DiagPage(DIAG_PG_SND_TEST1)) DiagH().sndPlay("DiagStartButton");
  return 0;
}

int DiagOnPrevious(int sw, InpState* state) {
  if (Pressed(sw, state)) Dispatch(DIAG_EV_PREVIOUS);
  return 0;
}

int DiagOnNext(int sw, InpState* state) {
  if (Pressed(sw, state)) Dispatch(DIAG_EV_NEXT);
  return 0;
}

void DiagHideRegionPages() {
  DiagMenuPage* p = Current();
  if (!p || localizationGetLanguageIndex() != kChinese) return;
  int id = DiagPageIdOf(p);
  for (int i = 0; i < p->count; i++)
    for (const HiddenTarget& h : kChineseHidden)
      if (h.page == id && p->items[i].target == DiagPageTarget(h.target)) p->items[i].showHide = DIAG_MASK_ALL;
}

void DiagTicketFlags() {
  DiagMenuPage* p = Current();
  if (!p) return;
  uint32_t f = p->flags & ~(DIAG_FLAG_TICKETS_ON | DIAG_FLAG_FIXED_TICKETS | DIAG_FLAG_TICKETS_14 |
                            DIAG_FLAG_TICKETS_15 | DIAG_FLAG_TICKETS_16);
  if (AdjGet(ADJ_TICK_USE) != 0) f |= DIAG_FLAG_TICKETS_ON;
  if (AdjGet(ADJ_FIXED_TIX) != 0) f |= DIAG_FLAG_FIXED_TICKETS;
  p->flags = f;
}

int DiagAuditsExit(int event, DiagMenuItem* item) {
  // The cursor stays on EXIT: the counters are read, never chosen.
  if (event == DIAG_EV_PREVIOUS || event == DIAG_EV_NEXT) return 0;
  return DiagItemDefault(event, item);
}
