// The keyboard's insides shared by its two files.
#pragma once

struct Proc;

// Creates the keyboard's process for the caller: 0, or the creation's failure.
int TextInputStart(Proc* caller);
// Ends a keyboard still running (its cleanup gives the outcome).
void TextInputStop();
