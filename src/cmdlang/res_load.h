// Loading resources into the tree: the record parser over resource images (a .q7 file's chunks
// and the image compiled into the program), its per-type fix-up hooks, skin weights, the
// synchronous load entry points and the resources' part of the game start.
//
// A .q7 file is outside input. Its records are translated into native records (header and
// payload, objects/payload.h): nothing is relocated in place, every slot, size, offset and array
// is checked against its chunk, and a bad record is skipped (RES_FAULT_BAD_RECORD). Data flag
// RESD_ABSOLUTE is never taken from a file, and routine types come only from the compiled-in
// image, so no byte of a file is ever called.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cmdlang/res.h"
#include "objects/payload.h"

struct Obj;
struct RespCtx;

// Results of the loader.
enum ResLoadResult : int {
  RES_LOAD_NO_NAME = 1,      // ResLoad without a name
  RES_LOAD_NOT_QUEUED = -1,  // the request cannot be queued (memory, a name that is no plain name)
  RES_LOAD_FAILED = -3,      // the load finished unsuccessfully
  RES_ERR_CHUNK = -9197,     // header text, chunk magic, size or trailer wrong; a "tmp" chunk
                             // whose records overrun its extra area
  RES_ERR_SKW = -1,          // ResBuildSkinWeights: no skeleton, or the counts do not add up
};

// Faults of the loader (SysLockup).
enum ResLoadFault : int {
  RES_FAULT_BAD_RECORD = 1016,  // a slot that is no record, or a record refused or out of bounds
  RESP_LOCKUP_LOAD_STR_NUMBER = 1,  // "load($strN)" with a number above 7 (the word returns 1)
  RESP_LOCKUP_LOAD_DOLLAR = 2,      // "load($...)" that is no "$str" (the word returns 2)
};

enum {
  RES_LOAD_DEPTH_MAX = 8,  // loads started from the option texts of loads, one inside another
  RES_SKW_MAX_INFLUENCES = 4,
};

// ---- Fix-ups ------------------------------------------------------------------------------------
// The fix-up of a type turns a record's file payload into its native payload (or, for a record
// of the compiled-in image, whose payload is native already, does what remains: running its
// text, uploading its texture) and returns the payload's size in the file. Negative: the record
// is refused and not linked.

struct ResFixupCtx {
  Res* res;              // the native record: header filled, data null (compiled: data set)
  const uint8_t* chunk;  // the bytes of the record's chunk; null for a compiled record
  size_t chunkSize;
  size_t payload;        // where the payload begins in the chunk
  int keep;              // the chunk's bytes stay allocated with its group ("wave" and other tags)
  // Values a fix-up had to mend to keep the record (told in the file's report): how many, and
  // what they were.
  uint32_t mended;
  const char* mendedWhat;
};
typedef int (*ResFixupFn)(ResFixupCtx* ctx);
void ResSetFixupHook(int type, ResFixupFn fn);  // null removes it: files then give none
ResFixupFn ResGetFixupHook(int type);
ResReleaseFn ResGetReleaseHook(int type);

// Readers over the chunk, all bounds-checked. Offsets count from the payload's start.
inline bool ResFixupHas(const ResFixupCtx* c, size_t off, size_t len) {
  return c->chunk && c->payload <= c->chunkSize && off <= c->chunkSize - c->payload &&
         len <= c->chunkSize - c->payload - off;
}
uint16_t ResFixupU16(const ResFixupCtx* c, size_t off);  // 0 outside the chunk
uint32_t ResFixupU32(const ResFixupCtx* c, size_t off);
float ResFixupF32(const ResFixupCtx* c, size_t off);
void ResFixupFloats(const ResFixupCtx* c, size_t off, float* out, int n);
// The ref at payload + off: 1 and *pos = its target's offset in the chunk; 0 when it is 0;
// -1 when it or its target lies outside the chunk.
int ResFixupRef(const ResFixupCtx* c, size_t off, size_t* pos);
// The ref of an array of count elements of size bytes: 1 with *pos; 0 when the ref is 0; -1 when
// any of it lies outside the chunk.
int ResFixupArray(const ResFixupCtx* c, size_t off, size_t count, size_t size, size_t* pos);
// The zero-terminated text at the ref: 1 with *pos and *length (without the terminator); 0 none;
// -1 outside the chunk or not terminated inside it.
int ResFixupText(const ResFixupCtx* c, size_t off, size_t* pos, size_t* length);
// A zeroed block of size bytes that becomes the record's data (RESD_OWN_DATA, freed with it).
void* ResFixupAlloc(ResFixupCtx* c, size_t size);

// ---- The record parser --------------------------------------------------------------------------

struct ResParseCtx {
  const uint8_t* data;  // the image
  size_t size;
  size_t slot;          // offset of the current slot
  N2* target;           // the child list that receives top-level records
  size_t imageAt;       // the current image header, when imageEnd is set
  size_t imageEnd;      // 0: no image
  Res* imageGroup;      // the image's group record, once parsed
  Res* lastSkeleton;
  int keep;             // as ResFixupCtx::keep
  uint32_t budget;      // "tmp" chunks: the bytes (Q7ExtraBytes) all records may take
  uint32_t used;
  uint8_t compact;      // the budget applies
  uint8_t overBudget;   // set when a record did not fit: the chunk fails
  uint8_t done;
  // What a damaged image lost, for the one report of its file.
  uint32_t skipped;     // slots skipped
  uint8_t firstSkipWhy; // ResSkipWhy of the first
  size_t firstSkipAt;   // its offset in the data
  uint32_t mended;      // records whose fix-up mended values
  const char* firstMendedWhat;
  char firstMendedName[16];
  uint32_t parseId;     // set by ResParseBegin, unique per parse
  uint32_t linked[RES_TYPE_COUNT];  // records linked, by type: what their tables will take
  uint32_t patterned;               // of them, those whose names hold a '*'
};
// Why a slot was skipped.
enum ResSkipWhy : uint8_t {
  RES_SKIP_NONE = 0,
  RES_SKIP_KIND,      // no record kind
  RES_SKIP_TYPE,      // a type no file may hold
  RES_SKIP_PAYLOAD,   // its payload was refused by its type's fix-up
  RES_SKIP_MEMORY,    // no memory for the native record
  RES_SKIP_IMAGE,     // an image header that claims more bytes than the data holds
};
// The words of a ResSkipWhy for the log.
const char* ResSkipText(int why);
void ResParseBegin(ResParseCtx* ctx, const uint8_t* data, size_t size, N2* target, int keep,
                   int compact, uint32_t budget);
// One slot: 0 handled, 1 the image ended (done), -1 skipped (a bad slot or a refused record).
int ResLoadRecord(ResParseCtx* ctx);
// ResLoadRecord until the image ends; the last result.
int ResParseImage(ResParseCtx* ctx);

// Makes the "skw" record of a d3 and its skeleton (see ResBuildSkinWeights in the loader):
// linked right after the skeleton record (the root list when none is given), registered.
// 0, RES_ERR_SKW, or Q7_ERR_NO_MEMORY.
int ResBuildSkinWeights(const SkData* skeleton, Res* d3, Res* skeletonRecord);

// ---- Entry points -------------------------------------------------------------------------------

// Loads a resource file group by name and waits for it: 1 without a name; for "compiled" (case
// ignored, '*' ends the comparison) the built-in image (0 or the parser's negative result); else
// 0 when a group of that name is loaded or the load succeeded, RES_LOAD_NOT_QUEUED, or
// RES_LOAD_FAILED.
int ResLoad(const char* name);
// The same, and *out the new group ("compiled") or the group of that name after the load.
int ResLoadGroup(Res** out, const char* name);
// The game start: the compiled-in image, the state-machine set-up, the shader programs. The first
// negative result (of the last step only its sign).
int ResStartup();
// The command word "load".
int respLoad(RespCtx* ctx, Res* source);

// ---- The compiled-in image ----------------------------------------------------------------------
// Its routines come from a table that the renderer and the game fill before the game starts
// (each null until then): "axis", "quads" (f1), "nub" (f3), "HUDFunc" (f2), "rcInit" (jmp) and the 27 script
// functions of "sys" (ft).

typedef void (*ResRoutineFn)();
typedef int (*ResScriptFn)(Obj* owner, RespCtx* ctx);  // "ft" entries
typedef int (*ResJumpFn)(Res* record);                // "jmp" records, called once when loaded

enum { RES_FT_NAME_SIZE = 32, RES_SYS_FUNCTIONS = 27 };
// How fc calls an entry: with nothing, with the owner object, or with the owner and the running
// command context (the only form whose result is looked at).
enum ResFtForm : uint32_t { RES_FT_PLAIN = 1, RES_FT_OWNER = 2, RES_FT_CONTEXT = 3 };
typedef void (*ResPlainFn)();
typedef void (*ResOwnerFn)(Obj* owner);
struct ResFtEntry {
  char name[RES_FT_NAME_SIZE];
  ResScriptFn fn;  // RES_FT_CONTEXT
  uint32_t word;   // the calling form
  ResPlainFn plain;     // RES_FT_PLAIN
  ResOwnerFn withOwner;  // RES_FT_OWNER
};
struct FtData {
  uint16_t count;
  ResFtEntry* entries;
};

// 0, or -1 for a name the image has no routine for. A script function of "sys" set to null gets
// the least one back (it does nothing and returns 0).
int ResSetCompiledRoutine(const char* name, ResRoutineFn fn);
// The data block an object made from a compiled routine's record carries after its header (a
// routine that has one: "HUDFunc"). 0, or -1 for a routine without a block.
int ResSetCompiledBlock(const char* name, size_t bytes);
// The block's bytes for such a record (0 for any other, or before the routine is set).
size_t ResCompiledBlockSize(const Res* record);
// The same for one of the 27 script functions of "sys", typed: 0, or -1 for no such name.
int ResSetScriptFunction(const char* name, ResScriptFn fn);
// Function tables the program made: only their entries are ever called (a table a file brought
// is not). The compiled-in "sys" entries are registered from the start. 0, or -1 when the
// registry is full or the arguments are null.
enum { RES_FT_TABLES_MAX = 16 };
int ResRegisterFuncTable(const ResFtEntry* entries, int count);
void ResUnregisterFuncTable(const ResFtEntry* entries);
// Whether a table's data lies within a registered table.
bool ResIsProgramFuncTable(const FtData* table);
// Parses the built-in image into a new group of that name under the tag "cm".
int ResLoadCompiled(Res** out, const char* name);

// ---- Services of the layers above ---------------------------------------------------------------

struct ResHooks {
  // Renderer: the shader programs of the game start. 0 or negative.
  int (*shaderInitAll)();
  // Renderer: the vertex buffer of the n-th geometry child of a group; the geometry records it
  // handled (0: nothing more to build).
  int (*buildVbos)(Res* group, int n);
  // Renderer: its part of the tree's shutdown.
  void (*renderRelease)();
};
// Each non-null member replaces its hook; null restores every default.
void ResSetHooks(const ResHooks* hooks);
const ResHooks* ResGetHooks();
