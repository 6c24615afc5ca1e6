// An index of the records a walk (ResFind's: depth first from a start node, down to
// RES_WALK_DEPTH levels) visits, by type and folded name, for the searches a load makes once per
// record: how many records match a name, and the first that does. It answers exactly as the walk
// would over the records it holds. A record whose name holds a '*' matches by pattern: such
// records are kept aside and compared one by one. A wanted name with a '*' is not served (the
// caller walks instead).
#pragma once
#include <cstdint>

#include "cmdlang/res.h"

struct ResNameIndex;

// Bit of a type in the type masks below.
constexpr uint32_t ResTypeBit(int type) { return 1u << type; }

// An empty index for the types of the mask; null when out of memory.
ResNameIndex* ResIndexNew(uint32_t typeMask);
void ResIndexFree(ResNameIndex* index);
// Empties it and indexes what a walk from start visits.
void ResIndexBuild(ResNameIndex* index, N2* start);
// Adds a record that the walk would visit after every record indexed so far (one appended to the
// end of the walk's last list).
void ResIndexAdd(ResNameIndex* index, Res* r);
// 1 when the index answers for this wanted name: it holds no '*'.
bool ResIndexServes(const char* name);
// The records of the type that match name (served names only).
int ResIndexCount(const ResNameIndex* index, int type, const char* name);
// The first of them in walk order, or null (served names only).
Res* ResIndexFirst(const ResNameIndex* index, int type, const char* name);
