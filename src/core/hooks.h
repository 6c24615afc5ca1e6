// Hook tables: a lower layer declares a structure of function pointers, fills its defaults with
// designated initialisers and installs a higher layer's table with HookInstall. Every table
// follows one rule: each non-null member replaces its hook, a null member keeps the one in force,
// and a null table restores every default.
#pragma once
#include <cstddef>

// Installs `from` into `into` over the listed members. The member list must name every member of
// the table (checked by size), so a member added later cannot be forgotten by its installer.
template <typename T, typename... M>
void HookInstall(T& into, const T& defaults, const T* from, M T::*... members) {
  static_assert(sizeof(T) == sizeof...(M) * sizeof(void (*)()),
                "HookInstall must list every member of the hook table");
  if (!from) {
    into = defaults;
    return;
  }
  ((from->*members ? (void)(into.*members = from->*members) : (void)0), ...);
}
