// The base library's doubly linked list. Unlike the engine's intrusive N2 lists, a DList node
// points at its data: size 0 borrows the caller's pointer, a positive size holds an owned copy of
// that many bytes, released with the node. All allocation goes through the list's AllocHooks.
#pragma once
#include <cstddef>
#include <cwchar>

#include "core/base/alloc.h"

struct DListNode {
  DListNode* next;  // null at the tail: the list is not circular
  DListNode* prev;  // null at the head
  void* data;
  int size;         // 0 borrowed; > 0 owned copy of size bytes
  FreeFn free;      // the list's free hook when the node was made
};

struct DList {
  DListNode* first;
  DListNode* last;
  int count;
  AllocHooks hooks;
};

typedef int (*DListNodeFn)(DListNode* node, void* user);
// qsort comparison over two pointers to DListNode pointers.
typedef int (*DListCompareFn)(const void* a, const void* b);

int DListInit(DList* list);  // empty, hooks malloc/free; 0 (-1 null)
int DListSetAllocator(DList* list, AllocFn alloc, FreeFn free);  // null keeps; -1 null list
// A detached node. Size > 0 copies data, or zero-fills when data is null.
DListNode* DListNewNode(DList* list, const void* data, int size);
DListNode* DListPushFront(DList* list, const void* data, int size);
DListNode* DListPushBack(DList* list, const void* data, int size);
DListNode* DListPopFront(DList* list);  // unlinked; the caller frees it
DListNode* DListPopBack(DList* list);
// Unlinks without freeing; count - 1 while positive. Returns the node (null on a null argument).
DListNode* DListUnlink(DList* list, DListNode* node);
DListNode* DListUnlinkByData(DList* list, const void* data);
// Moves node in front of before; no change for null, equal, or already in place.
int DListMoveBefore(DList* list, DListNode* node, DListNode* before);
void DListFreeNode(DListNode* node);  // owned data, then the node
DList* DListClear(DList* list);       // frees every node; the list stays usable
DListNode* DListGetNode(const DList* list, int n);  // 0-based; null out of range
void* DListGetData(const DList* list, int n);
char* DListGetString(const DList* list, int n);
wchar_t* DListGetWString(const DList* list, int n);
// fn on each node from the head (next read first, so fn may unlink and free its node); stops at
// the first negative result. The number of calls returning >= 0; -1 null list or fn.
int DListForEach(DList* list, DListNodeFn fn, void* user);
// The n-th node (0-based) for which pred is non-zero; null when fewer.
DListNode* DListFindNth(DList* list, DListNodeFn pred, void* user, int n);
// Appends a copy of every source node (owned data copied, borrowed shared); stops at the first
// failure. The number appended; -1 null list.
int DListAppendCopy(const DList* src, DList* dst);
int DListShuffle(DList* list);  // rand()-driven; 0, -1 null
// qsort over the nodes (not stable). 0; -1 null list, null compare or empty list; -2 no memory.
int DListSort(DList* list, DListCompareFn compare);
int DListCompareStrings(const void* a, const void* b);  // null sorts first, else strcmp

// Strings: owned copies with their terminator (wide: 4-byte characters).
int DListAddString(DList* list, const char* text);  // 0; -1 null; -2 no memory
int DListAddFormat(DList* list, const char* format, ...) __attribute__((format(printf, 2, 3)));
int DListAddWString(DList* list, const wchar_t* text);
int DListRemoveString(DList* list, const char* text, int caseSensitive);  // number removed; -1
DListNode* DListFindString(const DList* list, const char* text, int caseSensitive);
// Adds each line of text (at most 511 characters of it): lines starting with comment in column 0
// are skipped; line breaks cut, leading blanks skipped, empty lines skipped; with firstWord the
// item is cut at its first blank. The number added (-1 null list or text).
int DListAddLines(DList* list, const char* text, const char* comment, int firstWord);
int DListAddLinesW(DList* list, const wchar_t* text, const wchar_t* comment, int firstWord);
// Whole-file variants. The number added; -1 null list or path; -2 the file cannot be read;
// the wide one: -3 no UTF-16LE byte-order mark, or the widening's negative code.
int DListLoadLines(DList* list, const char* path, const char* comment, int firstWord);
int DListLoadLinesW(DList* list, const char* path, const wchar_t* comment, int firstWord);
// Concatenates the owned strings. *buffer null: allocates n bytes through the list's hooks (the
// caller frees them with the same hooks); else the caller's buffer must be larger than n with
// *length holding its size. *length receives n. 0; -1 null buffer pointer; -2 no length pointer
// with a caller buffer; -3 caller buffer too small; -4 no memory.
int DListJoinStrings(DList* list, char** buffer, int* length);
int DListJoinWStrings(DList* list, wchar_t** buffer, int* length);  // lengths in bytes
int DListSortStrings(DList* list);

// The smallest power of two not below 2a when 2a > 0, else 2a (5 gives 16, 4 gives 8).
int RoundUpPow2(int a);
