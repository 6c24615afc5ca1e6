// The form engine's insides shared by its files: the wipe of the masked buffers and the texts of
// the entry screens, each screen's texts in a string group of its own.
#pragma once
#include <cstddef>
#include <cstdint>

// Zeroes the buffer in a way the compiler keeps (a login number, birth date, address, e-mail).
void InitialsWipe(void* buffer, size_t size);

// A string group held by its object id (the world's clears may take it between frames): made on
// the first text, killed whole.
struct InitialsTextGroup {
  uint32_t id;
};
void InitialsKillTexts(InitialsTextGroup* group);
// "<f font><c 0xcolour>" and the formatted text at screen fractions, into the group (traced for
// whoever watches the menus' texts).
void InitialsText(InitialsTextGroup* group, const char* font, uint32_t colour, float x, float y, int align,
                  const char* format, ...) __attribute__((format(printf, 7, 8)));
