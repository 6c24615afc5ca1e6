// The resource tree: typed resource records (struct Res of objects/res.h), the root and release
// lists, the per-type name tables, the image-id table and the program table, the load tag, and
// the searches every subsystem uses to find a resource by name and type.
//
// A record with a child list (RESF_KIDS) has the N2 head of that list directly
// in front of it, as objects do: ResKids(res) is that head. Records are never freed where they
// are unloaded: they are marked and freed by the per-frame flush.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/n2.h"
#include "core/result.h"
#include "objects/res.h"

struct HashTable;
struct Obj;

// Resource type codes (N2 sub byte). objects/res.h names 1, 4, 6 to 9, 11, 12, 14, 22, 24 to 27 and
// 32 already.
enum : uint8_t {
  RES_F1 = 2,
  RES_D1 = 3,
  RES_IMAGE = 5,
  RES_CMDPROG = 10,  // "p": a command-text run's source record, data = RespRunParams
  RES_FUNCTABLE = 13,
  RES_F2 = 15,
  RES_F3 = 16,
  RES_FONT = 17,
  RES_D4 = 18,
  RES_JMP = 19,
  RES_VID = 20,
  RES_SHADER = 21,
  RES_RENTEX = 23,
  RES_DTREE = 28,
  RES_D2I = 29,
  RES_UDATA = 30,
  RES_MIPMAPIMG = 31,
  RES_TYPE_COUNT = 33,  // tables are indexed 0..32
};

// Data flags (Res::dataFlags).
enum : uint16_t {
  RESD_ABSOLUTE = 0x2,   // data pointer is never relocated
  RESD_IN_BLOCK = 0x4,   // lies inside a loaded block; never freed by itself
  RESD_OWN_DATA = 0x8,   // data block allocated separately, freed with the record
  RESD_COMMAND = 0x80,   // its command text runs in command mode
  RESD_LOOP = 0x100,     // loop flag of "loop" / "dontloop"
};

// Results of the tree and its tables, and its LOCKUP codes.
enum ResResult : int {
  RES_ALREADY_MARKED = 9000,  // ResMarkUnload: marked before; not an error
  RES_ERR_NOT_FOUND = -1,   // null argument, no such record, or no table for the type
  RES_ERR_NAME_TAKEN = -2,  // ResRegister: the name (program name, image id) is another record's
  RES_ERR_NEXT_LINK = -3,   // kill: the record's next neighbour does not point back to it
  RES_ERR_PREV_LINK = -4,   // ... or its previous neighbour
  RES_ERR_TABLES = -1,      // the lookup tables cannot be made
  RES_ERR_SHADER_DATA = -1, // ResCheckShaderData: the geometry lacks what the program needs
};
enum ResLockup : int {
  RES_ERR_BAD_PROGRAM_ENTRY = -9199,  // the program table holds something that is no resource
  RES_LOCKUP_NO_MEMORY = 1063,        // ResAlloc
  RES_LOCKUP_KILL_TREE = 1078,        // kill: ".t=" with a tree that has no kinds
  RES_LOCKUP_KILL_BAD_TREE = -1,      // kill: a tree it cannot search
};

enum {
  RES_LOOKUP_BUCKETS = 1024,
  RES_WALK_DEPTH = 4,  // levels below the start a walk descends
};

// The module state. Other subsystems read the folders and lists through it; the state-machine
// set-up stores the two folders it makes.
struct ResState {
  uint8_t treeReady;
  uint8_t unloadPending;
  N2 root;
  N2 release;
  char tag[2];
  char savedTag[2];
  HashTable* names[RES_TYPE_COUNT];
  HashTable* imageIds;
  HashTable* programs;
  Res* smFolder;        // "StateMachines"
  Res* programsFolder;  // "Programs"
  // Counts every record freed and every record made of the kinds a load indexes by name (d2,
  // d3, sk, skw): an index or a cursor taken while it stood still is valid while it does.
  uint32_t changes;
  // By type, the registrations that found their name another record's.
  uint32_t namesTaken[RES_TYPE_COUNT];
  float unitSphere[4][18][3];  // the renderer's sphere gizmo: 4 bands of 9 longitudes, upper, lower
};
ResState* ResGetState();
// Fills the unit sphere table: band k spans latitudes k pi/4 - pi/2 to (k + 1) pi/4 - pi/2, its
// longitudes run 0 to 2 pi in steps of pi/4, each with the upper point before the lower one.
void GizmoBuildSphere();

inline bool ResIsRes(const N2* n) { return n && n->type == N2_RES; }
inline bool ResHasKids(const Res* r) { return r && (r->lnk.flags & RESF_KIDS); }
inline N2* ResKids(Res* r) { return &r->lnk - 1; }
inline int ResType(const Res* r) { return r ? r->lnk.sub : 0; }

// ---- Records --------------------------------------------------------------------------------

// Allocates size bytes (header included; the child head comes on top with RESA_KIDS), fills the
// header with the current creation flags and load tag, links and registers it per flags.
// 0 with *out set; Q7_ERR_NO_MEMORY (LOCKUP 1063) with *out untouched.
int ResAlloc(Res** out, int type, size_t size, int flags, const char* name);
// 0 or the table's insert result; RES_ERR_NAME_TAKEN (name, program name or image id taken);
// RES_ERR_NOT_FOUND for null.
int ResRegister(Res* res, int recursive);
// Grows the tables at once to the buckets they would reach as counts[type] more records of each
// type (RES_TYPE_COUNT counts) are registered, so that a large file's records are entered without
// the tables being spread again on the way.
void ResReserveNames(const uint32_t* counts);
// 1 removed, 0 absent; RES_ERR_NAME_TAKEN: the name entry is another record's; RES_ERR_NOT_FOUND
// for null.
int ResUnregister(Res* res);
// Frees a record now: its children, its separately allocated data, and the record itself unless
// it lies in a loaded block. The caller has unlinked it. Per-type release hooks run first.
void ResFree(Res* res);
// Unlinks and frees every member of a list, children first.
void ResFreeList(N2* head);

// ---- Unloading ------------------------------------------------------------------------------
// Unloading never frees at once: records are marked (RESF_UNLOAD), taken out of the lookup
// tables, and freed by the per-frame flush once no object uses them any more.

// Marks a record and its subtree (members not yet marked). 0; RES_ALREADY_MARKED; RES_ERR_NOT_FOUND
// for a null node or one that is no resource.
int ResMarkUnload(Res* res);
// Marks every record tagged (c0, c1), down to four levels below the top, and kills the objects
// whose resources carry that tag.
int ResUnloadByTag(char c0, char c1);
// Top-level groups of exactly that name (case-sensitive): their users killed, then marked. 0.
int ResUnloadGroup(const char* name);
int ResUnloadGroupTagged(const char* name, char c0, char c1);
// level >= 0: top-level records of that level (bits 4-5 = level & 3) without RESF_KEEP; -1: every
// top-level record with a level and without RESF_KEEP, and likewise the children of "Programs".
// Other negative levels do nothing. 0.
int ResUnloadLevel(int level);
// Members of type `type` in the list from start (null: the top level) are marked with their
// subtrees; with recursive, members of other types are searched through at any depth. 0.
int ResUnloadByType(N2* start, int type, int recursive);
// Kills the objects that use res (a camera's reference is cleared instead); with recursive, also
// those that use any record below it.
int ResKillUsers(Res* res, int recursive);
int ResKillUsersTree(Res* res);
// The per-frame step: frees the marked records (at any depth, each with its subtree) except those
// an object still uses or whose text is running: those users are killed, and the records wait for
// the next flush. The number of records moved to the release list.
int ResFlushUnloaded();
// Sets (clears) DISPF_HIDDEN on every display object of the world whose display resource carries
// the tag. 0.
int ResHideTagged(const char tag[2]);
int ResUnhideTagged(const char tag[2]);

// Release of what a record holds outside itself, per type (shaders, programs, videos ...).
typedef void (*ResReleaseFn)(Res* res);
void ResSetReleaseHook(int type, ResReleaseFn fn);  // null removes it

// ---- Searches -------------------------------------------------------------------------------

// Record-name match: 'A'..'Z' folded, '*' in either ends with a match, null wanted name matches.
// wantedEnd (optional) ends the wanted name early.
bool ResNameMatch(const char* wanted, const char* wantedEnd, const char* name);
// Table path without start and with nth null or *nth == 0; walk path otherwise (nth counts
// matches down in place).
Res* ResFind(N2* start, const char* name, int type, int* nth);
int ResLookup(const char* name, int type, Res** out);  // 0, or -1
Res* ResFindByName(N2* start, const char* name, int* nth, int maxDepth);
// Every record the walk of ResFind visits from start, in its order.
void ResVisit(N2* start, void (*visit)(Res* r, void* user), void* user);
int ResFindById(int imageId, Res** out, uint32_t* outTexture);
int ResFindByTexture(uint32_t texture, Res** out);
int ResGetImageIds(Res* res, int* outId, uint32_t* outTexture);
N2* ResGetRoot();  // first top-level record, or the root head when empty
// The record of the tree at that address (any depth), or null: checks a pointer from outside.
Res* ResFindLive(intptr_t address);

// ---- Shaders of geometry ---------------------------------------------------------------------

constexpr char kResStandardShader[] = "shader1";
// The "shaderprogram" record for a d2 or d3 geometry: the program its option text names with
// "shader=", or "shader1" without one or when the geometry lacks what the named program needs
// (ResCheckShaderData), or when no program has the name. Null for a null geometry, or when not
// even "shader1" exists.
Res* ResPickShader(Res* geometry);
// 0 when the named shader program can draw the geometry; RES_ERR_SHADER_DATA (logged) when
// "shader5" or "shader5_sk" meets a geometry without normal-map vectors, or "shader2" or
// "shader2_sk" one without a second texture-coordinate set. A d2i record is checked by the d2
// (else d3) it names.
int ResCheckShaderData(const char* shader, Res* geometry);

// ---- Queries, listings and accessors ---------------------------------------------------------

// ResInfo: the low byte of the first argument is the operation, the rest (>> 8) the room left in
// the output text of a listing. Queries (1, 2, 4, 6, 8) write *out; listings (3, 5, 7, 9) append
// to the text out. 0, or a query's negative result.
enum ResInfoOp : int {
  RES_INFO_SEQ_DATA = 1,    // name -> the data of the "seq" of that name
  RES_INFO_NAME = 2,        // record -> its name
  RES_INFO_KAN_LIST = 3,    // "kan" record: name, key count, flags, then each key's time and word
  RES_INFO_GROUP = 4,       // name -> the "g" record
  RES_INFO_GROUP_LIST = 5,  // "g" record: the length of each of its "kan" children
  RES_INFO_COL_DATA = 6,    // name -> the data of the "col" of that name
  RES_INFO_COL_LIST = 7,    // collision data: its kind and cells
  RES_INFO_LIGHT_DATA = 8,  // name -> the data of the "lit" of that name
  RES_INFO_LIGHT_LIST = 9,  // light data: kind, position, direction, colour and values
};
enum ResInfoResult : int {
  RES_INFO_ABSENT = -1,   // no record of that name (also the fault of query 4)
  RES_INFO_NO_DATA = -2,  // the record has no data
};
int ResInfo(int opAndSize, const void* arg, void* out);
// 0; RES_VALID_* otherwise. Type 0 matches any.
enum ResValidResult : int {
  RES_VALID_NOT_RES = -1, RES_VALID_TYPE = -2, RES_VALID_NEXT = -3, RES_VALID_PREV = -4,
};
int ResValidate(const Res* res, int type);
int ResCountTree();  // every record of the tree, at any depth
// The first entry of a program-made function table (ResRegisterFuncTable) in the tree below
// start (null: the root), at most RES_WALK_DEPTH levels down, whose name matches [name, end)
// (A-Z folded, '*' in either ends the compare as a match). Tables the program did not make are
// never read.
struct ResFtEntry;
ResFtEntry* ResFindFunction(N2* start, const char* name, const char* end);
int ResLightGroup(const Res* res);      // "lit": 201 for the global value, else its "lgroup="
int ResGeomLightGroup(const Res* res);  // "d3", "d2", "d2i": the "lgroup=" of its text, else 0
enum ResKanQueryOp : int { RES_KAN_KEYS = 1, RES_KAN_WORD = 2, RES_KAN_HOLD = 3 };
enum { RES_KAN_BAD_QUERY = -1 };  // also its fault
// RES_KAN_KEYS: the key count; RES_KAN_WORD: *(uint32_t*)out; RES_KAN_HOLD: *(float*)out the
// time the leading keys keep the first key's position. -1 for a record that is no "kan".
int ResKanQuery(int query, const Res* kan, void* out);
int ResApplyCamera(Res* res);  // "cam": sets the world's first camera from it; 0 or -1
// For the n-th "sk" child of a group (all of them for 0) a "lookup_hash" record of its name,
// from each type code to the group's child of that name and type, right after the skeleton.
// How many were made.
int ResBuildLookups(Res* group, int n);
// Walk predicates (ObjFindPred: 0 accepts): an animation object whose flags share a bit with
// the context's word; an image or mipmap record whose image id is the word.
struct ObjFindCtx;
int ObjAniMaskPred(ObjFindCtx* ctx, N2* node);
int ResImageIdPred(ObjFindCtx* ctx, N2* node);
// -1, 0, 1; a missing operand orders first.
int CompareFloatAsc(const void* a, const void* b);

// ---- Placing resources into the world --------------------------------------------------------
// A loaded subtree becomes live objects: display objects with shader, light group, display flags,
// physics and collision, lights in their light groups, colliders, function holders. The option
// texts' trigger words defer a piece until a trigger fires, kill it by one, or give it a
// destruction program.

enum : int { RES_PLACE_NOW = 0x1 };  // ResPlaceObjects: the "create_trigger" word is ignored
enum ResAddResult : int {
  RES_ADD_NO_GROUP = 1,  // "group.pattern": no such group
  RES_ADD_NO_MATCH = 2,  // "group.pattern": nothing in reach matches
};
enum {
  RES_ADD_NAME_MAX = 127,
  RES_LIGHT_GROUP_MAX = 201,  // light_group0 .. light_group201; -1 is light_groupG
  RES_LIGHT_GROUP_GLOBAL = -1,
};
// Places what the name selects: "group.pattern" the first match from the group on, a plain
// pattern every top-level match (and, for depth > 0, matches down to that many levels, at most
// RES_WALK_DEPTH) inside a new "grp" object named after it, handed to outGroup. keepMark 0 makes
// the "3da" marker current first. 0, RES_ADD_NO_GROUP, RES_ADD_NO_MATCH, or a placement's
// negative code.
int ResAddByName(const char* name, int depth, int keepMark, int flags, Obj** outGroup);
// Places one resource and its subtree next to anchor (an object or a child-list head; null: the
// current mark), which is the current mark during the walk; the mark is restored after. 0, or
// the negative code of an object that could not be made.
int ResPlaceObjects(Res* res, int flags, N2* anchor);
// The light group an option text's "lgroup=" names: 0 without one and outside -1..201.
int ResLightGroupOf(const char* text);

// ---- UV animation of display objects ---------------------------------------------------------

// The texture-coordinate animation an option text gives a display object: a scrolling (and
// turning) vel child from "uvxv", "uvyv", "uvzr", and a uvanim child from "uvrows", "uvcols",
// "uvfps", "uvloops", "uvframes" (replacing an earlier one). 0, an allocation's code, or -1 for a
// missing text or object.
enum { UV_ERR_ARGS = -1, UV_MODE_TEXTURE = 2, UV_MAX_FRAMES = 256 };
constexpr float kUvDefaultFps = 60.0f;
int ObjApplyUvAnim(Obj* disp, const char* text);

// ---- Load tag -------------------------------------------------------------------------------

void ResPushLoadTag(char c0, char c1);  // one level deep
void ResPopLoadTag();
void ResGetLoadTag(char out[2]);
// The load tag state, saved and restored whole around a record (so a tag an enclosing
// ResPushLoadTag saved is never overwritten).
struct ResTagState {
  char tag[2];
  char saved[2];
};
void ResGetTagState(ResTagState* out);
void ResSetTagState(const ResTagState* in);

// ---- Type names -----------------------------------------------------------------------------

const char* ResTypeName(int type);  // "" outside 1..32
int ResTypeIndex(const char* word, const char* end);  // 0 when no type has that name
const char* ResObjKindName(int kind);  // "" outside 1..35
int ResObjKindIndex(const char* word, const char* end);

// ---- Lifecycle ------------------------------------------------------------------------------

int ResInit();
int ResTreeInit(int arg);
int ResTreeClose();
int ResClearLookups();
int ResAllocLookups();
void ResFreeAll();
