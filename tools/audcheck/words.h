// The counted words of the coin and audit blocks by name: what a person reads of the money,
// games and tickets without the operator menus.
#pragma once
#include <cstddef>
#include <cstdint>

// 1 when the store ("coin", "audit") has words to show.
int AudShowHasWords(const char* store);
// Prints one line per counted word of the store's data: its name, value and meaning. -1 when the
// store has no words to show or the data are too short for them.
int AudShowWords(const char* store, const uint8_t* data, size_t size);
