// Engine list operations over the N2 link.
#include "core/n2.h"

#include "core/sys.h"

namespace {

// Indexed by N2::type, so the order must follow the N2_ constants; N2KindName repeats the length 8
// in its range check.
const char* const kKindNames[8] = {"", "unk", "res", "obj", "proc", "msg", "l2", "trigger"};

// A head in the middle of a list would end every walk there.
void FixHeadType(N2* node, int code) {
  if (node->type == N2_HEAD) {
    SysLockup(code);
    node->type = N2_PLAIN;
  }
}

}  // namespace

const char* N2KindName(int type) {
  return (type >= 0 && type < 8) ? kKindNames[type] : "";
}

void NodeListInit(N2* head) {
  head->next = head;
  head->prev = head;
  head->type = N2_HEAD;
  head->sub = 0;
  head->flags = 0;
}

N2* NodeListInitHead(N2* head) {
  NodeListInit(head);
  return head;
}

N2* NodeListAppend(N2* head, N2* node) {
  FixHeadType(node, N2_FAULT_APPEND_HEAD);
  // In an empty list head->prev is the head itself, so the same four writes set both of its links
  // and no special case is needed.
  N2* prev = head->prev;
  node->next = head;
  node->prev = prev;
  prev->next = node;
  head->prev = node;
  return prev;
}

N2* NodeListInsertAfter(N2* at, N2* node) {
  FixHeadType(node, N2_FAULT_INSERT_HEAD);
  N2* next = at->next;
  node->prev = at;
  node->next = next;
  next->prev = node;
  at->next = node;
  return next;
}

N2* NodeListUnlink(N2* node) {
  // Clearing the links below makes a second unlink of the same node touch no neighbour.
  if (node->next) node->next->prev = node->prev;
  if (node->prev) node->prev->next = node->next;
  node->next = nullptr;
  node->prev = nullptr;
  return node;
}

N2* NodeListRemove(N2* node) {
  // Taking out a head would leave its members in a ring that has no end mark.
  if (!node || node->type == N2_HEAD) return nullptr;
  return NodeListUnlink(node);
}

N2* NodeListTakeFirst(N2* head) {
  // A null next means a zero-filled head that was never initialised; a head linked to itself is an
  // empty list.
  if (!head || !head->next || head->next == head) return nullptr;
  return NodeListUnlink(head->next);
}

N2* NodeListTakeLast(N2* head) {
  if (!head || !head->prev || head->prev == head) return nullptr;
  return NodeListUnlink(head->prev);
}

N2* NodeListFind(N2* first, const void* key, N2CompareFn compare) {
  if (!first || first->type == N2_HEAD) return nullptr;
  N2* n = first;
  do {
    if (compare && compare(key, n) == 0) return n;
    n = n->next;
  } while (n && n != first && n->type != N2_HEAD);
  return nullptr;
}

int NodeListForEach(N2* list, void* data, N2ForEachFn fn) {
  if (!list || !fn) return 0;
  N2* n = list->type == N2_HEAD ? list->next : list;
  N2* start = n;
  int result = 0;
  while (n && n->type != N2_HEAD) {
    // fn must not unlink this following node: its next would then be null and the walk would end
    // there.
    N2* next = n->next;
    result = fn(data, n);
    if (result < 0) return result;
    if (next == start) break;  // a ring without a head: one round
    n = next;
  }
  return result;
}

int NodeListAddItem(N2* list, N2AllocFn alloc, void* data, int mode) {
  if (!list) return -1;
  if (!alloc) return -2;
  N2Item* item = static_cast<N2Item*>(alloc(sizeof(N2Item)));
  if (!item) return -3;
  // The type is set before linking, or a leftover 0 in the new memory would be reported as a
  // second head.
  item->lnk.type = N2_OBJ;
  item->lnk.sub = 1;
  item->lnk.flags = 0;
  item->data = data;
  // Every mode other than 1 appends at the tail.
  if (mode == 1)
    NodeListInsertAfter(list, &item->lnk);
  else
    NodeListAppend(list, &item->lnk);
  return 0;
}
