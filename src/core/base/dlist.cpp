/*
 * Keeps a doubly linked list whose nodes either borrow a pointer or own a copied block. Insertions
 * create a detached node and then link it; removals unlink a node and hand it back, and freeing is
 * a separate step. Strings are stored as owned blocks on top of this. Sorting and shuffling only
 * change links, so node and data addresses survive them.
 */
#include "core/base/dlist.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// A null neighbour means that end of the list, so first or last is updated instead. The node must
// be detached, or its old neighbours would keep pointing at it.
void Link(DList* list, DListNode* node, DListNode* prev, DListNode* next) {
  node->prev = prev;
  node->next = next;
  if (prev) prev->next = node; else list->first = node;
  if (next) next->prev = node; else list->last = node;
  list->count++;
}

bool SameString(const char* a, const char* b, int caseSensitive) {
  return caseSensitive ? strcmp(a, b) == 0 : strcasecmp(a, b) == 0;
}

}  // namespace

int DListInit(DList* list) {
  if (!list) return -1;
  list->first = list->last = nullptr;
  list->count = 0;
  list->hooks.alloc = malloc;
  list->hooks.free = free;
  return 0;
}

int DListSetAllocator(DList* list, AllocFn alloc, FreeFn free) {
  if (!list) return -1;
  return AllocHooksSet(&list->hooks, alloc, free);
}

DListNode* DListNewNode(DList* list, const void* data, int size) {
  if (!list || size < 0) return nullptr;
  DListNode* node = static_cast<DListNode*>(AllocHooksAlloc(&list->hooks, sizeof(DListNode)));
  if (!node) return nullptr;
  node->next = node->prev = nullptr;
  node->size = size;
  // Remembering the hook lets DListFreeNode work without the list and release the node correctly
  // even after the list's allocator has been changed.
  node->free = list->hooks.free;
  if (size == 0) {
    // The pointer is stored as it is, so the caller's data must outlive the node.
    node->data = const_cast<void*>(data);
    return node;
  }
  node->data = AllocHooksAlloc(&list->hooks, static_cast<size_t>(size));
  if (!node->data) {
    // The node is not linked yet, so releasing it alone undoes everything.
    AllocFreeWith(node->free, node);
    return nullptr;
  }
  if (data)
    memcpy(node->data, data, static_cast<size_t>(size));
  else
    memset(node->data, 0, static_cast<size_t>(size));
  return node;
}

DListNode* DListPushFront(DList* list, const void* data, int size) {
  DListNode* node = DListNewNode(list, data, size);
  if (node) Link(list, node, nullptr, list->first);
  return node;
}

DListNode* DListPushBack(DList* list, const void* data, int size) {
  DListNode* node = DListNewNode(list, data, size);
  if (node) Link(list, node, list->last, nullptr);
  return node;
}

DListNode* DListPopFront(DList* list) {
  if (!list || !list->first) return nullptr;
  return DListUnlink(list, list->first);
}

DListNode* DListPopBack(DList* list) {
  if (!list || !list->last) return nullptr;
  return DListUnlink(list, list->last);
}

DListNode* DListUnlink(DList* list, DListNode* node) {
  if (!list || !node) return nullptr;
  // A null prev counts as the head only when the list agrees, so a node that is not first cannot
  // replace the head pointer.
  if (node->prev) node->prev->next = node->next;
  else if (list->first == node) list->first = node->next;
  if (node->next) node->next->prev = node->prev;
  else if (list->last == node) list->last = node->prev;
  // Clearing the links means a walk must read next before unlinking the current node.
  node->next = node->prev = nullptr;
  if (list->count > 0) list->count--;
  return node;
}

DListNode* DListUnlinkByData(DList* list, const void* data) {
  if (!list) return nullptr;
  // Compares addresses, not contents: an owned copy is found by its own data pointer, not by the
  // pointer it was copied from.
  for (DListNode* n = list->first; n; n = n->next)
    if (n->data == data) return DListUnlink(list, n);
  return nullptr;
}

int DListMoveBefore(DList* list, DListNode* node, DListNode* before) {
  // Unlinking a node and inserting it before itself would link it to itself, hence the equality
  // test.
  if (!list || !node || !before || node == before || node->next == before) return 0;
  DListUnlink(list, node);
  // Unlink lowered count and Link raises it again. When before is the head, its prev is null and
  // node becomes the new head.
  Link(list, node, before->prev, before);
  return 0;
}

void DListFreeNode(DListNode* node) {
  if (!node) return;
  // A non-zero size is the only mark of ownership, so changing size on a live node would leak its
  // data or free a borrowed pointer.
  if (node->size != 0) AllocFreeWith(node->free, node->data);
  AllocFreeWith(node->free, node);
}

DList* DListClear(DList* list) {
  if (!list) return nullptr;
  DListNode* n = list->first;
  while (n) {
    // Read before the node is freed, since its memory is gone afterwards.
    DListNode* next = n->next;
    DListFreeNode(n);
    n = next;
  }
  list->first = list->last = nullptr;
  list->count = 0;
  return list;
}

DListNode* DListGetNode(const DList* list, int n) {
  if (!list || n < 0) return nullptr;
  DListNode* node = list->first;
  while (node && n-- > 0) node = node->next;
  return node;
}

// Null can mean either an index out of range or a node whose data is null.
void* DListGetData(const DList* list, int n) {
  DListNode* node = DListGetNode(list, n);
  return node ? node->data : nullptr;
}

char* DListGetString(const DList* list, int n) {
  return static_cast<char*>(DListGetData(list, n));
}

wchar_t* DListGetWString(const DList* list, int n) {
  return static_cast<wchar_t*>(DListGetData(list, n));
}

int DListForEach(DList* list, DListNodeFn fn, void* user) {
  if (!list || !fn) return -1;
  int calls = 0;
  for (DListNode* n = list->first; n;) {
    DListNode* next = n->next;
    // A negative result ends the walk, and that call is left out of the returned number.
    if (fn(n, user) < 0) break;
    calls++;
    n = next;
  }
  return calls;
}

DListNode* DListFindNth(DList* list, DListNodeFn pred, void* user, int n) {
  if (!list || !pred || n < 0) return nullptr;
  // Unlike DListForEach, next is read after the callback, so pred must not unlink or free the
  // node.
  for (DListNode* node = list->first; node; node = node->next)
    if (pred(node, user) && n-- == 0) return node;
  return nullptr;
}

int DListAppendCopy(const DList* src, DList* dst) {
  if (!src || !dst) return -1;
  // Copies stop at the node that was last when the call began, so a list appended to itself
  // doubles once instead of growing until memory runs out.
  DListNode* stop = src->last;
  int added = 0;
  for (DListNode* n = src->first; n; n = n->next) {
    // New nodes use dst's hooks. Size 0 passes through, so a borrowed pointer ends up shared by
    // both lists.
    if (!DListPushBack(dst, n->data, n->size)) break;
    added++;
    if (n == stop) break;
  }
  return added;
}

int DListShuffle(DList* list) {
  if (!list) return -1;
  if (list->count < 2) return 0;
  // Between 0 and count - 1 rounds, so the order may stay as it was. The sequence depends on the
  // srand seed.
  int rounds = rand() % list->count;
  for (int i = 0; i < rounds; i++) {
    DListNode* pick = DListGetNode(list, rand() % list->count);
    // Brings the picked node to the front; picking the head changes nothing.
    DListMoveBefore(list, pick, list->first);
  }
  return 0;
}

int DListSort(DList* list, DListCompareFn compare) {
  if (!list || !compare || list->count <= 0) return -1;
  size_t count = static_cast<size_t>(list->count);
  DListNode** nodes =
      static_cast<DListNode**>(AllocHooksAlloc(&list->hooks, count * sizeof(DListNode*)));
  if (!nodes) return -2;
  size_t k = 0;
  // The array holds count pointers, so the walk is bounded by count as well as by the end of the
  // chain.
  for (DListNode* n = list->first; n && k < count; n = n->next) nodes[k++] = n;
  // The elements are node pointers, so compare receives pointers to them and must dereference once
  // to reach a node.
  qsort(nodes, k, sizeof(DListNode*), compare);
  // Rebuilds both link directions from the sorted array, with null at the two ends.
  for (size_t i = 0; i < k; i++) {
    nodes[i]->prev = i > 0 ? nodes[i - 1] : nullptr;
    nodes[i]->next = i + 1 < k ? nodes[i + 1] : nullptr;
  }
  list->first = nodes[0];
  list->last = nodes[k - 1];
  AllocHooksFree(&list->hooks, nodes);
  return 0;
}

int DListCompareStrings(const void* a, const void* b) {
  const DListNode* na = *static_cast<DListNode* const*>(a);
  const DListNode* nb = *static_cast<DListNode* const*>(b);
  const char* sa = na ? static_cast<const char*>(na->data) : nullptr;
  const char* sb = nb ? static_cast<const char*>(nb->data) : nullptr;
  // Two nulls compare equal; a null against a string gives -1, and the reverse gives 1.
  if (!sa || !sb) return (sa != nullptr) - (sb != nullptr);
  return strcmp(sa, sb);
}

int DListSortStrings(DList* list) {
  return DListSort(list, DListCompareStrings);
}

int DListAddString(DList* list, const char* text) {
  if (!list || !text) return -1;
  size_t n = strlen(text) + 1;
  // Node sizes are int, so a longer string is refused with the same code as a failed allocation.
  if (n > 0x7fffffff) return -2;
  return DListPushBack(list, text, static_cast<int>(n)) ? 0 : -2;
}

int DListAddFormat(DList* list, const char* format, ...) {
  if (!list || !format) return -1;
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  // Longer output is cut to 1023 characters plus the terminator, and the cut text is still added.
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return DListAddString(list, buf);
}

int DListAddWString(DList* list, const wchar_t* text) {
  if (!list || !text) return -1;
  // The node size is in bytes, terminator included: "ab" takes 3 * 4 = 12.
  size_t n = (wcslen(text) + 1) * sizeof(wchar_t);
  if (n > 0x7fffffff) return -2;
  return DListPushBack(list, text, static_cast<int>(n)) ? 0 : -2;
}

int DListRemoveString(DList* list, const char* text, int caseSensitive) {
  if (!list || !text) return -1;
  int removed = 0;
  for (DListNode* n = list->first; n;) {
    DListNode* next = n->next;
    // Removes every match, while DListFindString stops at the first. Non-null data is read as a
    // terminated string, so the list must hold only 8-bit text.
    if (n->data && SameString(static_cast<const char*>(n->data), text, caseSensitive)) {
      DListFreeNode(DListUnlink(list, n));
      removed++;
    }
    n = next;
  }
  return removed;
}

DListNode* DListFindString(const DList* list, const char* text, int caseSensitive) {
  if (!list || !text) return nullptr;
  for (DListNode* n = list->first; n; n = n->next)
    if (n->data && SameString(static_cast<const char*>(n->data), text, caseSensitive)) return n;
  return nullptr;
}

int RoundUpPow2(int a) {
  // Doubling in long long keeps large values from overflowing int.
  long long twice = 2LL * a;
  if (twice <= 0) return static_cast<int>(twice);
  long long p = 1;
  while (p < twice) p <<= 1;
  // The next power, 2 to the 31st, does not fit an int, so results stop at 0x40000000: 600000000
  // doubles to 1200000000, p reaches 2147483648 and the cap is returned.
  return p > 0x40000000LL ? 0x40000000 : static_cast<int>(p);
}
