// Settings tables: hash tables of name and value texts read from and written to files of
// "name = value" lines, typed getters and setters, and group tables (a table of settings tables)
// with their "group,name,value" file form.
#pragma once
#include "core/base/alloc.h"
#include "core/base/hash.h"

struct DList;

// Names and values are kept up to this many characters; longer ones are cut.
enum { CFG_FIELD_MAX = 255 };

// Loads 8-bit text, or UTF-16 text with a byte-order mark of either order (values then stored as
// wide strings of 4-byte characters). The number of settings stored; -1 the file cannot be read
// (missing or empty: the table is left as it was); -3 the table cannot be set up. A table without
// buckets is set up with 256 and the given hooks. Separator null: "="; comment null: none.
int CfgLoad(HashTable* table, const char* path, const char* separator, const char* comment,
            AllocFn alloc, FreeFn free);
int CfgParseText(HashTable* table, const char* text, const char* separator, const char* comment,
                 AllocFn alloc, FreeFn free);
int CfgParseTextW(HashTable* table, const wchar_t* text, const char* separator,
                  const char* comment, AllocFn alloc, FreeFn free);
// Writes name, separator (null: " = "), value and "\r\n" per setting, replacing the file
// atomically. The number of lines; -1 null table or path, or the file cannot be created.
int CfgWrite(const HashTable* table, const char* path, const char* separator);
// Appends one owned line per setting (cut to 1023 characters). The number appended; -1.
int CfgToList(const HashTable* table, DList* list, const char* separator);
// The lines joined into one text (DListJoinStrings' result and ownership rules); -1.
int CfgToText(const HashTable* table, char** buffer, int* length, const char* separator);

// Typed values; the table may be null.
int CfgGetInt(const HashTable* table, const char* name, int def);
float CfgGetFloat(const HashTable* table, const char* name, float def);
const char* CfgGetString(const HashTable* table, const char* name, const char* def);  // never null
int CfgSetInt(HashTable* table, const char* name, int value);        // "%d"; 0 null table/name
int CfgSetFloat(HashTable* table, const char* name, float value);    // "%f"

// ---- Group tables ---------------------------------------------------------------------------
// Each outer entry owns a HashTable header (made with the outer table's bucket count and hooks);
// a "set" creates its group on first use.

int HashGroupSetInt(HashTable* outer, uint32_t group, uint32_t key, const void* data, int size);
int HashGroupSetName(HashTable* outer, const char* group, const char* name, const void* data,
                     int size);
int HashGroupSetString(HashTable* outer, const char* group, const char* name, const char* text);
HashEntry* HashGroupFindInt(const HashTable* outer, uint32_t group, uint32_t key);
HashEntry* HashGroupFindName(const HashTable* outer, const char* group, const char* name);
void* HashGroupGetInt(const HashTable* outer, uint32_t group, uint32_t key, int* size);
void* HashGroupGetName(const HashTable* outer, const char* group, const char* name, int* size);
const char* HashGroupGetString(const HashTable* outer, const char* group, const char* name);
HashTable* HashGroupTableInt(const HashTable* outer, uint32_t group);
HashTable* HashGroupTable(const HashTable* outer, const char* group);
// Removes one key; an emptied group is freed and removed. 0 (also for an absent key); -2 no such
// group; -1 null argument.
int HashGroupRemoveInt(HashTable* outer, uint32_t group, uint32_t key);
int HashGroupRemoveName(HashTable* outer, const char* group, const char* name);
int HashGroupRemoveAllInt(HashTable* outer, uint32_t group);  // 0; -2; -1
int HashGroupRemoveAllName(HashTable* outer, const char* group);
int HashGroupFree(HashTable* outer);         // every inner table, then the outer; 0; -1
int HashGroupCount(const HashTable* outer);  // entries of every group; -1

// Group files: group, group separator, name, name separator (both null: ","), value. 0; -1 the
// file cannot be read or a null argument; a negative parse result.
int CfgGroupLoad(HashTable* outer, const char* path, const char* groupSep, const char* nameSep,
                 const char* comment, AllocFn alloc, FreeFn free);
int CfgGroupWrite(const HashTable* outer, const char* path, const char* groupSep,
                  const char* nameSep);  // the number of lines; -1
int CfgGroupGetInt(const HashTable* outer, const char* group, const char* name, int def);
float CfgGroupGetFloat(const HashTable* outer, const char* group, const char* name, float def);
const char* CfgGroupGetString(const HashTable* outer, const char* group, const char* name,
                              const char* def);
int CfgGroupSetInt(HashTable* outer, const char* group, const char* name, int value);  // -1 null
int CfgGroupSetFloat(HashTable* outer, const char* group, const char* name, float value);
