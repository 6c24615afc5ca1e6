// DNDT: run-time descriptions of plain data structures. A registry of named types (26 built-ins
// plus structures parsed from C header text), member paths such as a.b[3].c, value texts, and
// whole-instance texts, dumps and loads. Structures are laid out as x86-64 g++ lays them out, so a
// structure described in a header and the same structure compiled into the engine agree on every
// offset and on the size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <wchar.h>

#include "core/base/alloc.h"
#include "core/base/dlist.h"
#include "core/base/hash.h"

typedef uint8_t uns8;
typedef uint16_t uns16;
typedef uint32_t uns32;
typedef uint64_t uns64;
typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef int64_t int64;

enum {
  DNDT_OK = 0,
  DNDT_EARG = -999,       // bad argument
  DNDT_ENOMEM = -998,     // out of memory, or an index or output text cannot be built
  DNDT_EPARSE = -997,     // text cannot be parsed
  DNDT_ETYPE = -995,      // type name not registered
  DNDT_EPATH = -994,      // member path not found, or its index out of range
  DNDT_EREAD = -993,      // file cannot be read
  DNDT_ECREATE = -992,    // file cannot be created or written
};

enum {
  DNDT_NAME_MAX = 32,         // names hold at most 31 characters
  DNDT_BUILTIN_COUNT = 26,
  DNDT_ALIGN_NATIVE = 16,     // no packing: the compiler's own layout
};

// DNDataType::flags
enum { DNDT_OWNS_MEMBERS = 0x1 };  // the registry releases the member array with the type

struct DNDataMember {
  char typeName[DNDT_NAME_MAX];  // DNDT name of the element type
  uns32 typeHash;                // TextHash(typeName), set at registration
  char name[DNDT_NAME_MAX];
  uns32 nameHash;                // TextHash(name), set at registration
  int count;                     // elements: 1 for a scalar, N for [N]
  int size;                      // bytes taken in the structure, padding to the next member included
};

// A member's offset is the sum of the sizes of the members before it.
struct DNDataType {
  char name[DNDT_NAME_MAX];
  uns32 nameHash;        // TextHash(name), set at registration
  uns32 size;            // bytes of one value
  int memberCount;       // 0 for a basic type
  DNDataMember* members; // memberCount entries in declaration order; null for a basic type
  uns32 align;           // alignment of one value; 0 at registration means "derive it"
  uns32 flags;           // DNDT_OWNS_MEMBERS
};

struct DNDataRegistry {
  DNDataType** items;  // registration order, always followed by a null slot
  int count;
  int capacity;
  // Largest alignment the header parser gives a member (like #pragma pack). DNDT_ALIGN_NATIVE,
  // or 0 at dndt_init, gives the compiler's own layout.
  uns32 alignment;
  AllocHooks hooks;
  HashTable byName;    // optional name index; no buckets unless built
};

// The built-in string records; their layouts match the built-in rows.
struct DNDataSmallString { char string[32]; };
struct DNDataTwoSmallStrings { DNDataSmallString strings[2]; };
struct DNDataLongString { char string[128]; };

// Registry (dndt_registry.cpp).
int dndt_init(DNDataRegistry* reg, uns32 alignment, AllocFn alloc, FreeFn free);
int dndt_add_type(DNDataRegistry* reg, const DNDataType* type);
DNDataType* dndt_find_type(const DNDataRegistry* reg, const char* name);
// Registered size; 8 (a pointer) for an unregistered name that contains '*'; 0 otherwise.
uns32 dndt_type_size(const DNDataRegistry* reg, const char* name);
int dndt_build_index(DNDataRegistry* reg, int buckets, AllocFn alloc, FreeFn free);
int dndt_drop_index(DNDataRegistry* reg);
int dndt_clear(DNDataRegistry* reg);

// C-header parser (dndt_parse.cpp). A member whose type is not registered fails its structure
// with DNDT_ETYPE; a pointer to an unregistered type is kept as a "void*" member.
int dndt_parse_header(DNDataRegistry* reg, const char* text);
int dndt_parse_header_file(DNDataRegistry* reg, const char* path);
// The same for an enciphered data file of the e-prefixed folders, such as
// "/q7/ordwyndata/eheaders/core_statemachines_datatypes.h".
int dndt_parse_header_cipher(DNDataRegistry* reg, const char* path);
int dndt_add_struct_text(DNDataRegistry* reg, const char* text);
// Integer constant expression up to the terminator (0: end of text): characters consumed,
// DNDT_EVAL_SYNTAX when it cannot be tokenised, DNDT_EVAL_VALUE when it cannot be evaluated
// (division by zero included).
enum { DNDT_EVAL_SYNTAX = -1, DNDT_EVAL_VALUE = -2 };
int dndt_eval(const char* text, char terminator, int* result);
// Empties the process-wide alias table (typedefs of basic types), which otherwise lives for the
// whole process.
void dndt_reset_aliases();

// Member paths and single values (dndt_value.cpp).
void* dndt_member_ptr(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                      DNDataType** typeOut, DNDataMember** memberOut);
int dndt_set_member_text(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                         const char* text);
int dndt_set_member_wtext(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                          const wchar_t* text);
int dndt_get_member_text(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                         char* buffer, int size);
int dndt_set_member_bytes(const DNDataRegistry* reg, const char* typeName, const char* path, void* base,
                          const void* bytes);
// Convert one value; member (may be null) gives the element count of char and wchar_t arrays.
// The value may take at most the type's size times that count, starting at address.
int dndt_value_from_text(const DNDataType* type, const DNDataMember* member, void* address, const char* text);
int dndt_value_to_text(const DNDataType* type, const DNDataMember* member, const void* address,
                       char* buffer, int size);
int dndt_value_to_wtext(const DNDataType* type, const DNDataMember* member, const void* address,
                        wchar_t* buffer, int size);

// Whole instances.
int dndt_to_text(const DNDataRegistry* reg, const char* typeName, const void* instance, char* buffer,
                 int size, const char* separator, const char* quote);
int dndt_from_text(const DNDataRegistry* reg, const char* typeName, void* instance, const char* text,
                   const char* separator, const char* quote);
typedef int (*DNDataVisitor)(const DNDataType* type, const DNDataMember* member, int index, void* value,
                             void* user, int depth);
// Visits every value of the instance in walk order (and each structure element first, unless
// skipStructs). member and index describe where the walk stands when called for a member.
int dndt_walk(const DNDataRegistry* reg, const DNDataType* type, const DNDataMember* member, int index,
              void* instance, DNDataVisitor visitor, void* user, int skipStructs, int depth);
int dndt_compare(const DNDataRegistry* reg, const char* typeName, const void* a, const void* b);

// Dumps and loads (dndt_dump.cpp, dndt_load.cpp). assign null means " = ", comment null "#".
// Memory forms: with *text null a block is allocated through the registry's hooks; else *length
// is the caller's block length, which must exceed the text's size. *length receives the text's
// size in characters, terminator included.
int dndt_dump_text(const DNDataRegistry* reg, const char* typeName, const void* instance, char** text,
                   int* length, const char* assign, const char* comment);
int dndt_dump_text_file(const DNDataRegistry* reg, const char* typeName, const void* instance,
                        const char* path, const char* assign, const char* comment);
int dndt_dump_wtext(const DNDataRegistry* reg, const char* typeName, const void* instance, wchar_t** text,
                    int* length, const char* assign, const char* comment);
int dndt_dump_wtext_file(const DNDataRegistry* reg, const char* typeName, const void* instance,
                         const char* path, const char* assign, const char* comment);
int dndt_dump_xml(const DNDataRegistry* reg, const char* typeName, const void* instance, char** text,
                  int* length);
int dndt_dump_xml_file(const DNDataRegistry* reg, const char* typeName, const void* instance, const char* path);
int dndt_dump_wxml(const DNDataRegistry* reg, const char* typeName, const void* instance, wchar_t** text,
                   int* length);
int dndt_dump_wxml_file(const DNDataRegistry* reg, const char* typeName, const void* instance, const char* path);

int dndt_load_text(const DNDataRegistry* reg, const char* typeName, void* instance, const char* text,
                   const char* assign, const char* comment);
int dndt_load_text_file(const DNDataRegistry* reg, const char* typeName, void* instance, const char* path,
                        const char* assign, const char* comment);
int dndt_load_wtext(const DNDataRegistry* reg, const char* typeName, void* instance, const wchar_t* text,
                    const char* assign, const char* comment);
int dndt_load_wtext_file(const DNDataRegistry* reg, const char* typeName, void* instance, const char* path,
                         const char* assign, const char* comment);
int dndt_load_xml(const DNDataRegistry* reg, const char* typeName, void* instance, const char* text);
int dndt_load_xml_file(const DNDataRegistry* reg, const char* typeName, void* instance, const char* path);
int dndt_load_wxml(const DNDataRegistry* reg, const char* typeName, void* instance, const wchar_t* text);
int dndt_load_wxml_file(const DNDataRegistry* reg, const char* typeName, void* instance, const char* path);
// Appends one zeroed record of the type per line whose path is the type's first member's name.
int dndt_load_list(const DNDataRegistry* reg, const char* typeName, DList* list, const char* text,
                   const char* assign, const char* comment);
int dndt_load_list_file(const DNDataRegistry* reg, const char* typeName, DList* list, const char* path,
                        const char* assign, const char* comment);
