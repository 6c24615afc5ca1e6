// Insides of the header parser: its process-wide constant and alias tables.
#pragma once
#include "objects/sm/dndt_local.h"

enum {
  DNDT_MAX_CONSTS = 256,
  DNDT_MAX_ALIASES = 256,
  DNDT_ALIAS_MAX = 64,
  DNDT_COUNT_TEXT_MAX = 32,
};

void DndtConstReset();
// 0 stored (a second definition replaces the first); DNDT_ENOMEM when the table is full.
int DndtConstSet(const char* name, int value);
bool DndtConstGet(const char* name, int* value);

struct DndtAlias {
  char alias[DNDT_ALIAS_MAX];
  char base[DNDT_ALIAS_MAX];
  char count[DNDT_COUNT_TEXT_MAX];
};

int DndtAliasSet(const char* alias, const char* base, const char* count);
const DndtAlias* DndtAliasFind(const char* alias);
