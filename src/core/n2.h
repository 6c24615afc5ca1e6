// The engine's node link. Every record that lives in an engine list (resources, objects,
// processes, triggers, list items) begins with an N2. Lists are circular, doubly linked and
// intrusive, with a sentinel head of type 0; every walk stops at the first node of type 0, so only
// a head may ever carry type 0.
#pragma once
#include <cstddef>
#include <cstdint>

// Node kinds (N2::type).
enum : uint8_t {
  N2_HEAD = 0,
  N2_PLAIN = 1,
  N2_RES = 2,
  N2_OBJ = 3,
  N2_PROC = 4,
  N2_MSG = 5,
  N2_LINK2 = 6,
  N2_TRIGGER = 7,
};

struct N2 {
  N2* next;
  N2* prev;
  uint8_t type;   // node kind, see above
  uint8_t sub;    // sub-type: object kind, resource type, probe list number
  uint16_t flags; // for objects, the object flag bits
};

// An item node: a plain pointer carried in an engine list (type 3, sub 1, no id).
struct N2Item {
  N2 lnk;
  void* data;
};

// The engine's names of the node kinds 0 to 7 ("", "unk", "res", ...); "" beyond 7.
const char* N2KindName(int type);

// compare(key, member) returns 0 for the member being looked for.
typedef int (*N2CompareFn)(const void* key, N2* node);
// fn(data, member); a negative result stops the walk.
typedef int (*N2ForEachFn)(void* data, N2* node);
typedef void* (*N2AllocFn)(size_t size);

// Makes head an empty list (next and prev at itself, type, sub and flags 0).
void NodeListInit(N2* head);
N2* NodeListInitHead(N2* head);  // the same, returning the head

inline bool NodeListIsEmpty(const N2* head) { return head->next == head; }

// Faults reported when a node of a head's kind (0) is linked as a member.
enum {
  N2_FAULT_INSERT_HEAD = 1122,  // by NodeListInsertAfter
  N2_FAULT_APPEND_HEAD = 1123,  // by NodeListAppend
};

// Links node at the tail of the list of head (or just before a member given instead of a head).
// Returns the node's new prev neighbour. A node of type 0 is reported (N2_FAULT_APPEND_HEAD) and
// linked as type 1, since a second head in a list would end every walk early.
N2* NodeListAppend(N2* head, N2* node);
// Links node right after at (the front when at is a head); returns its new next neighbour.
// A node of type 0 is reported (N2_FAULT_INSERT_HEAD) and linked as type 1.
N2* NodeListInsertAfter(N2* at, N2* node);
// Joins the neighbours (either may be null) and clears the node's links.
N2* NodeListUnlink(N2* node);
// As NodeListUnlink for members only: null for a null node or a head.
N2* NodeListRemove(N2* node);
N2* NodeListTakeFirst(N2* head);
N2* NodeListTakeLast(N2* head);
// From first (a member) to the end of its list, or once round a ring without a head: the first
// member with compare(key, member) == 0. Null for a null first or a head (an empty list).
N2* NodeListFind(N2* first, const void* key, N2CompareFn compare);
// fn(data, member) for each member from list (a head starts at its first member) up to the head.
// Reads next before each call, so fn may unlink the member. Returns the first negative result,
// or a non-negative value for a completed walk (0 when no call is made).
int NodeListForEach(N2* list, void* data, N2ForEachFn fn);
// Allocates an N2Item for data with alloc and links it at the front (mode 1) or the tail.
// 0; -1 null list; -2 null allocator; -3 out of memory.
int NodeListAddItem(N2* list, N2AllocFn alloc, void* data, int mode);

