// The records a file brings, their payloads and their table entries are made in one run while it
// loads and freed together when it is unloaded. Made one by one from the heap, each would take a
// block from free lists that the previous unload scattered, a wait on memory each; from the arena
// they are laid one after another in large blocks. A block goes back to the heap once the last
// thing made in it is freed, so a record freed alone is freed as before, only later.
#pragma once
#include <cstddef>

// Between an open and its close (they nest) ResArenaAlloc takes from the arena.
void ResArenaOpen();
void ResArenaClose();
// size bytes, 16-byte aligned: from the arena while it is open and the size is a record's, else
// from MemAlloc. Null when the heap is exhausted.
void* ResArenaAlloc(size_t size);
// Frees a block of either kind (null accepted).
void ResArenaFree(void* p);
// The arena's blocks held now, the emptied ones kept for the next load among them (for tests).
int ResArenaBlocks();
