// Insides of the DNDT library shared by its files.
#pragma once
#include "objects/dndt.h"

// Every walk and path stops this deep: a type registered twice under one name can otherwise
// contain itself.
enum { DNDT_MAX_DEPTH = 32 };

// Where a member path leads: the value's address and type, the member matched last, and how many
// bytes of the instance remain from the address to the end of the member (the most a write may
// take there).
struct DndtSpot {
  uint8_t* addr;
  DNDataType* type;
  DNDataMember* member;
  size_t avail;
};

uns32 DndtHash(const char* name);
int DndtResolve(const DNDataRegistry* reg, const char* typeName, const char* path, void* base, DndtSpot* out);
bool DndtIsStringArray(const DNDataType* type, const DNDataMember* member);
bool DndtIsPointerName(const char* name);

// Text as 32-bit units: 8-bit text keeps its bytes, wide text its characters, so the loaders and
// dumps have one form for every encoding.
struct DndtUnits {
  const uint32_t* p;
  size_t n;
};

// Converts one value from n units; at most avail bytes at address are written.
void DndtValueFromUnits(const DNDataType* type, const DNDataMember* member, uint8_t* address, size_t avail,
                        const uint32_t* text, size_t n);
void DndtValueFromChars(const DNDataType* type, const DNDataMember* member, uint8_t* address, size_t avail,
                        const char* text, size_t n);

// A growing run of units, allocated through a registry's hooks. A failed growth sets failed and
// drops further output.
struct DndtBuf {
  uint32_t* p;
  size_t n;
  size_t cap;
  const AllocHooks* hooks;
  bool failed;
};

void DndtBufInit(DndtBuf* b, const AllocHooks* hooks);
void DndtBufFree(DndtBuf* b);
void DndtBufUnit(DndtBuf* b, uint32_t u);
void DndtBufText(DndtBuf* b, const char* text);
// The value's text as units: wchar_t values keep their characters, the rest is the 8-bit text.
void DndtBufValue(DndtBuf* b, const DNDataType* type, const DNDataMember* member, const void* address);

// Files below the machine's root (absolute paths) or relative to the working directory.
int DndtReadFile(const char* path, const AllocHooks* hooks, uint8_t** data, size_t* length);
int DndtWriteFile(const char* path, const uint8_t* data, size_t length);
