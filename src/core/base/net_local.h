// Test hooks of the network module.
#pragma once

// Replaces the lookup the asynchronous resolver's worker runs (null: NetResolveHost).
typedef int (*NetLookupFn)(const char* name, char* dest, int size);
void NetResolveSetLookup(NetLookupFn fn);
// Forgets any lookup in flight (its late result is dropped).
void NetResolveResetSlot();
