// The run-time page table and value descriptors, built from their definitions: the items point
// at their pages and descriptors, and the descriptors at the adjustment records and audit words.
#include <cstring>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "operator/diag_local.h"

namespace {

// Run-time copies, since visits write into them: cursor, editing flags, saved values, and the text
// the payout hook swaps. Items hold raw addresses into both arrays, so the elements must never
// move.
DiagMenuPage gPages[DIAG_PAGE_COUNT];
DiagValueDesc gValues[DIAG_VALUE_COUNT];
bool gBuilt;

// The table is built at its first use, as initialised data would be.
void EnsureBuilt() {
  if (!gBuilt) DiagPagesReset();
}

void Copy(char* to, const char* from, size_t size) {
  // strncpy leaves no terminator when the source fills the field, so the last byte is set by hand:
  // a 16-byte field keeps at most 15 characters. A null source becomes an empty text.
  strncpy(to, from ? from : "", size - 1);
  to[size - 1] = 0;
}

// Audit and coin ids are word offsets, so id 3 gives the address of the fourth word; one outside
// its array gives null, which users of the descriptor must expect.
void* ValuePointer(const DiagValueDef& d) {
  switch (d.source) {
    case DIAG_SRC_ADJ: return AdjGetRecord(d.id);
    case DIAG_SRC_AUDIT: return d.id >= 0 && d.id < AUD_AUDIT_WORDS ? AudAuditWords() + d.id : nullptr;
    case DIAG_SRC_COIN: return d.id >= 0 && d.id < AUD_COIN_WORDS ? AudCoinWords() + d.id : nullptr;
    default: return nullptr;
  }
}

intptr_t Target(const DiagTargetDef& t) {
  switch (t.kind) {
    case DIAG_TARGET_PAGE: return DiagPageTarget(t.value);
    case DIAG_TARGET_VALUE: return reinterpret_cast<intptr_t>(DiagValue(t.value));
    case DIAG_TARGET_NUMBER: return t.value;
    // The definition's own string is pointed at, not copied, so it has to outlive the table.
    case DIAG_TARGET_ALIAS: return reinterpret_cast<intptr_t>(t.text);
    default: return 0;
  }
}

void BuildValues() {
  const DiagValueDef* defs = DiagValueDefs();
  for (int i = 0; i < DIAG_VALUE_COUNT; i++) {
    DiagValueDesc& v = gValues[i];
    v = DiagValueDesc{};
    Copy(v.key, defs[i].key, sizeof v.key);
    Copy(v.descKey, defs[i].descKey, sizeof v.descKey);
    v.kind = defs[i].kind;
    v.value = ValuePointer(defs[i]);
    v.step = defs[i].step;
  }
}

void BuildPage(const DiagPageDef& d) {
  DiagMenuPage& p = gPages[d.id];
  memset(&p, 0, sizeof p);
  Copy(p.title, d.title, sizeof p.title);
  Copy(p.text, d.text, sizeof p.text);
  p.initHook = d.initHook;
  // Surplus definitions are dropped; unused slots stay zeroed, with a null handler.
  int n = d.count < DIAG_ITEMS ? d.count : DIAG_ITEMS;
  for (int i = 0; i < n; i++) {
    const DiagItemDef& e = d.items[i];
    DiagMenuItem& it = p.items[i];
    Copy(it.label, e.label, sizeof it.label);
    it.handler = e.handler;
    it.target = Target(e.target);
    it.showRequire = e.showRequire, it.showHide = e.showHide;
    it.enableRequire = e.enableRequire, it.enableHide = e.enableHide;
  }
}

}  // namespace

void DiagPagesReset() {
  // Set before building: Target() calls DiagPage() and DiagValue(), whose EnsureBuilt() would
  // otherwise start the build again without end. A link to a page not yet filled is fine, as its
  // address is already fixed.
  gBuilt = true;
  BuildValues();
  int count = 0;
  const DiagPageDef* defs = DiagPageDefs(&count);
  for (int i = 0; i < count; i++) BuildPage(defs[i]);
  DiagProjectorReset();
  DiagPagesStateReset();
}

DiagMenuPage* DiagPage(int id) {
  EnsureBuilt();
  return id >= 0 && id < DIAG_PAGE_COUNT ? &gPages[id] : nullptr; }

int DiagPageIdOf(const DiagMenuPage* page) {
  if (!page || page < gPages || page >= gPages + DIAG_PAGE_COUNT) return -1;
  return int(page - gPages);
}

DiagMenuPage* DiagFindPage(const char* title) {
  if (!title) return nullptr;
  EnsureBuilt();
  // Titles were cut to the field size when copied, and the lowest id wins among equal ones.
  for (DiagMenuPage& p : gPages)
    if (strcmp(p.title, title) == 0) return &p;
  return nullptr;
}

intptr_t DiagPageTarget(int id) { return reinterpret_cast<intptr_t>(DiagPage(id)); }

DiagValueDesc* DiagValue(int id) {
  EnsureBuilt();
  return id >= 0 && id < DIAG_VALUE_COUNT ? &gValues[id] : nullptr; }

// A yes means the item's target is a DiagValueDesc: DropUnconfirmedEdits() casts it on this
// answer. A value handler missing here would keep its unconfirmed edit when the menus close.
int DiagIsValueHandler(DiagItemFn handler) {
  return handler && (handler == DiagAdjustItem || handler == DiagAuditItem || handler == DiagTicketMultipleItem ||
                     handler == DiagTicketMultiplierItem || handler == DiagStartCostItem ||
                     handler == DiagTickValueItem || handler == DiagTargetPayoutItem)
             ? 1
             : 0;
}
