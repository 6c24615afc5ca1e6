// The command language: tokens, variables and arguments, the interpreter and its dispatcher, the
// run-string entry points, command files, and the services of the layers above that its words
// call (installed as hooks; the defaults do the least a caller needs).
//
// Value blocks, registers and result slots are pointer-sized cells (intptr_t), so an object or a
// resource kept in one is never cut to 32 bits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cmdlang/res.h"

struct Obj;
struct ObjSeq;

// ---- Codes ----------------------------------------------------------------------------------
// The end of the text (Q7_END_OF_TEXT, normal completion) and syntax (Q7_ERR_SYNTAX) are the
// engine's common codes of core/result.h; these are the command language's own.

enum RespResult : int {
  RESP_SUSPENDED = -10994,      // an unknown-word callback stopped the run here
  RESP_FAILED = -10995,         // the fail flag was set
  RESP_ERR_PARAM = -10996,      // a parameter number outside the block
  RESP_ERR_NO_PARAMS = -10997,  // the context has no parameter block
  RESP_ERR_ARG = -10998,        // an argument that names nothing usable (also its LOCKUP)
  RESP_ERR_NESTING = -10992,    // too many runs inside one another (also its LOCKUP)
  RESP_ERR_CF_REJECTED = -9196,  // a command file failed its integrity check (also its LOCKUP)
  RESP_ERR_CF_HEADER = -9197,    // a command file without the header line (also its LOCKUP)
  RESP_ERR_PARAM_NO_CONTEXT = -9097,  // respGetParam kind 1 without a context
  // respGetParam: no context (kinds 2 to 5, also the LOCKUP of 4 and 5); no owner; an owner that
  // is no sequence object; a word that is no "$" and a number.
  RESP_ERR_NO_CONTEXT = -1,
  RESP_ERR_NO_OWNER = -2,
  RESP_ERR_NOT_SEQ_OWNER = -3,
  RESP_ERR_PARAM_WORD = -2,
  RESP_ERR_PARAM_KIND = -1,  // respGetParam: a kind other than 1 to 5
  RESP_ERR_NO_LABELS = -1,  // br, sub: the context has no label table (sub: also its LOCKUP)
  RESP_ERR_DEER = -1,       // the word "deer", which this engine refuses
  RESP_ERR_BLOCK = -1,      // a value block that is null or full, or a slot outside it
  RESP_ERR_KEY_ARGS = -1,   // respFindKeyValue: a null text, key or buffer
  RESP_LABEL_NOT_FOUND = -1,  // respFindLabel
  RESP_LABEL_NONE = -2,       // respFindLabel: the name "-", which stands for no label
  RESP_CF_MISMATCH = -1,      // DiagCheckCfIntegrity: a checked file that does not match
};

// LOCKUP codes of the command words (SysLockup); the codes above marked so are reported too.
enum RespLockup : int {
  RESP_LOCKUP_NOT_FOUND = 1,       // a command file, sequence or sub label named is not usable
  RESP_LOCKUP_NOT_OBJECT = -1,     // ran: the reference names no live object
  RESP_LOCKUP_EXPECTED = 1066,     // respExpectToken: another token than the one expected
  RESP_LOCKUP_STR_VAR = 1067,      // a string variable above str7
  RESP_LOCKUP_DEER = 1068,
  RESP_LOCKUP_RAN_STEP = 1072,     // ran: a '-' word that is no step word
  RESP_LOCKUP_KEYMACRO_FULL = 1073,
  RESP_LOCKUP_ELF_OWNER = 1074,    // set elf: the owner is no sequence object
  RESP_LOCKUP_ELF_LABEL = 1075,    // set elf: no such label in the owner's sequence
  RESP_LOCKUP_BR_OWNER = 1076,     // set br: the owner is no sequence object
  RESP_LOCKUP_BR_LABEL = 1077,     // set br: no such label in the owner's sequence
  RESP_LOCKUP_BR_TABLE = 1091,     // br .t: a value outside the table
  RESP_LOCKUP_NO_LABEL = 1092,     // br: a label found nowhere
  RESP_LOCKUP_FIND_NO_KIND = 1093,      // find o: no kind word
  RESP_LOCKUP_FIND_BAD_KIND = 1094,     // find o: a word that names no kind
  RESP_LOCKUP_FIND_NO_EQUALS = 1095,    // find ob: no '='
  RESP_LOCKUP_FIND_NO_REF = 1096,       // find ob=: no reference word
  RESP_LOCKUP_FIND_BAD_REF = 1097,      // find ob=: a reference that resolves to nothing
  RESP_LOCKUP_FIND_EMPTY_REF = 1098,    // find ob=: the register holds nothing
  RESP_LOCKUP_FIND_NOTHING_YET = 1099,  // find s, sk: nothing found to search from
  RESP_LOCKUP_FIND_NO_WORD = 1100,      // find s, sk: no kind or type word
  RESP_LOCKUP_FIND_OBJ_KIND = 1101,     // find s, sk: a word that names no object kind
  RESP_LOCKUP_FIND_RES_TYPE = 1102,     // find s, sk: a word that names no resource type
  RESP_LOCKUP_FIND_NOT_NODE = 1103,     // find s, sk: what was found is neither
  RESP_LOCKUP_SEQ_UNENDED = 1079,  // seq: the text ends inside the sequence's list
  RESP_LOCKUP_SEQ_STATEMENT = 1080,  // seq: a statement in the list that is no declaration; it runs
  RESP_LOCKUP_SWATCH_NO_ANI = 1158,  // swatch: no animation object at or below the object
  RESP_LOCKUP_FRAME_TEXT = 1159,   // a sequence's per-frame text failed; it is removed
  RESP_LOCKUP_STAR = 1119,         // a single '*' prefix
  RESP_LOCKUP_UNKNOWN_WORD = 1120,  // a word without a handler, in strict mode
  RESP_LOCKUP_BIN_RANGE = 1081,    // bin s2: the cell after the variable is outside its block
  RESP_LOCKUP_PHYSX_OBJECT = 1181,  // physx: an object argument that names no live object
  RESP_LOCKUP_UNLOAD_VAR = 2,      // unload: a "$" word that is no "$str"
  RESP_LOCKUP_UNLOAD_STR = 1,      // unload: a string variable above str7
};
// Results of fc and unload that do not stop a run.
enum RespFcResult : int {
  RESP_FC_NO_FUNCTION = 1,  // fc: the entry that matched has no function
  RESP_UNLOAD_VAR = 2,
  RESP_UNLOAD_STR = 1,
};

// Token codes: 1..117 the command words, and these.
enum {
  RESP_TOK_WORD = 0,
  RESP_TOK_STRING = 119,
  RESP_TOK_LABEL = 120,
};

// Command words the interpreter and the handlers name.
enum {
  RW_FOG = 5, RW_MIP = 11, RW_LOADSHADER = 40, RW_OP = 90,
  RW_GEO = 1, RW_GND = 2, RW_LOOP = 3, RW_DONTLOOP = 4, RW_HELP = 7, RW_PAUSE = 20, RW_STEP = 21,
  RW_DEER = 22, RW_RAN = 24, RW_NUL = 25, RW_HOLD = 26, RW_RUN = 27, RW_SET = 28, RW_CAT = 29,
  RW_CFG = 30, RW_FLAGS = 31, RW_SEQ = 33, RW_FRAME = 35, RW_ALLOC = 36, RW_SIZE = 37,
  RW_TIME = 43, RW_IF = 46, RW_LEVEL = 47, RW_VERS = 48, RW_BEFORE = 51, RW_CLEANUP = 52,
  RW_START = 53, RW_BR = 56, RW_SLEEP = 57, RW_NBLOAD_SLEEP = 58, RW_TRIGGER_SLEEP = 59,
  RW_RTSLEEP = 60, RW_SLOOP = 61, RW_FIND = 62, RW_SIGNAL = 63, RW_SIGNALS = 64,
  RW_RETURN = 65, RW_SWATCH = 66, RW_FAIL = 67, RW_TAG = 70, RW_KEYMACRO = 78,
  RW_GAME = 80, RW_SUB = 81, RW_ELF = 82, RW_STR = 84, RW_SOUND = 85, RW_SHAD = 86,
  RW_DONTCULL = 87, RW_GUNSPEED = 89, RW_BOZORET = 94, RW_CREATERT = 102, RW_OPEN = 113,
  RW_CLOSE = 114, RW_QUESTION = 115, RW_DOT = 116, RW_DASH = 117,
  RW_BLEND = 8, RW_MIN = 9, RW_MAG = 10, RW_LIGHTS = 12, RW_Q = 15, RW_DISP = 16, RW_GRID = 18,
  RW_JOINTS = 19, RW_WIRE = 42, RW_CURS = 88, RW_MINTRI = 91, RW_MINQUAD = 92, RW_FINDNAME = 93,
  RW_VSYNC = 95, RW_LIGHT = 108, RW_CREATE_LIGHT = 109,
  RESP_WORD_COUNT = 118,  // table entries 0..117
};

// ---- Records --------------------------------------------------------------------------------

// A value block: w[0] size in cells (header included), w[1] append index, values from w[2].
// "$n" is w[n + 2]. A block is an array of cells and is handed about by its first cell, so a
// RespValueBlock* points at w[0]; parameters, results and a sequence object's locals are blocks.
typedef intptr_t RespCell;
typedef RespCell RespValueBlock;
enum { RESP_BLOCK_HEAD = 2 };
void RespBlockInit(RespValueBlock* block, int size);  // size cells, empty
int RespBlockAppend(RespValueBlock* block, RespCell value);  // 0, or RESP_ERR_BLOCK
// slot >= 2; 0 or RESP_ERR_BLOCK
int RespBlockSetSlot(RespValueBlock* block, int slot, RespCell value);

// A label record of a compiled sequence: the target is counted from the address of the field.
// The records follow a text of any length, so they have no alignment of their own.
struct __attribute__((packed)) RespLabel {
  char name[16];
  int32_t target;
};
static_assert(sizeof(RespLabel) == 20 && alignof(RespLabel) == 1, "label records are 20 bytes");
inline const char* RespLabelTarget(const RespLabel* l) {
  return reinterpret_cast<const char*>(l) + offsetof(RespLabel, target) + l->target;
}
inline void RespLabelSetTarget(RespLabel* l, const char* target) {
  l->target = int32_t(target - (reinterpret_cast<const char*>(l) + offsetof(RespLabel, target)));
}

struct RespCtx;
struct RespRunParams;
// Called for a word that has no handler: (code, ctx, source, user value).
typedef int (*RespUnknownFn)(int code, RespCtx* ctx, Res* source, intptr_t user);

enum { RESP_RUN_SINGLE = 0x1 };

// The data of a type-10 source record. Object program records share this layout.
struct RespRunParams {
  uint8_t flags;        // RESP_RUN_SINGLE: one statement
  uint16_t msgSize;
  uint16_t labelCount;
  const char* text;
  char* msg;            // emptied when a run starts
  Obj* owner;
  RespValueBlock* results;
  RespValueBlock* params;
  const RespLabel* labels;
  RespUnknownFn unknown;
  intptr_t user;
};

enum { RESP_RETURN_DEPTH = 8, RESP_MAX_NESTING = 16 };
// The star prefix of a statement: none, a single '*' (reported), or "*p*" (pause).
enum { RESP_STAR_NONE = 0, RESP_STAR_PLAIN = 1, RESP_STAR_PAUSE = 2 };

struct RespCtx {
  Obj* owner;
  const char* pos;
  const char* stmt;  // where the current statement began
  const char* stmtWord;
  const char* stmtWordEnd;
  Res* source;
  char* msg;
  int msgSize;
  RespValueBlock* results;
  RespValueBlock* params;
  int32_t depth;
  uint8_t failed;
  uint8_t star;      // RESP_STAR_*
  uint16_t labelCount;
  const RespLabel* labels;
  const char* retStack[RESP_RETURN_DEPTH];
  uint16_t retDepth;
};

// ---- Tokens and arguments -------------------------------------------------------------------

int respNextToken(RespCtx* ctx, const char** start, const char** end, const char* delims);
int respNextWord(RespCtx* ctx, const char** start, const char** end, const char* delims);
// 'S': *(const char**)out = the argument's first character; 's': copy into out[size]; other
// letters: StrParseNumber with that letter and size as the base. 0, or the negative token code.
int respGetArg(RespCtx* ctx, int letter, int size, void* out);
int respExpectToken(RespCtx* ctx, int code);  // the code, or Q7_ERR_SYNTAX (LOCKUP RESP_LOCKUP_EXPECTED)
int respSkipArgs(RespCtx* ctx);                // after "(": 0, or Q7_END_OF_TEXT
// The keyword index of a word, 0 when none.
int respKeywordIndex(const char* start, const char* end);
const char* respKeyword(int code);  // "" outside 1..117

// Option tables: index of a word (0 not found) and the bit of an index.
enum RespOptTable {
  RESP_OPT_ANI, RESP_OPT_VEL, RESP_OPT_DISP, RESP_OPT_BAN, RESP_OPT_LIGHT, RESP_OPT_VIDEO,
  RESP_OPT_STEP, RESP_OPT_COUNT,
};
int respOptIndex(int table, const char* start, const char* end);
uint32_t respOptBits(int table, int index);

// ---- Variables ------------------------------------------------------------------------------

enum { RESP_STR_COUNT = 8, RESP_STR_SIZE = 16, RESP_REG_COUNT = 32 };
RespCell* respVarRef(RespCtx* ctx, const char* start, const char* end);
void respVarSet(RespCtx* ctx, const char* start, const char* end, RespCell value);
void respVarGetInt(RespCtx* ctx, const char* start, const char* end, RespCell* out);
void respVarGetFloat(RespCtx* ctx, const char* start, const char* end, float* out);
int respGetParam(RespCtx* ctx, int kind, void* out);
int respFindKeyValue(const char* text, const char* key, char* out, int size);
int respFindLabel(const RespLabel* table, int count, const char* start, const char* end,
                  const char** out);
char* respStrVar(int n);        // slot n (0..7), null otherwise
RespCell* respRegister(int n);  // register n (0..31), null otherwise
void respVarsReset();           // every string, register and scratch word back to zero
// A cell value that must name an object or a resource: the node when it is a live one.
N2* respLiveNode(RespCell value);

// ---- Interpreter and entry points -----------------------------------------------------------

int respRunText(Res* source, const char* text);
int respRunTextFrom(Res* source, const char* text, const char** stop);
int respRunObjText(RespRunParams* program, const char** stop);
int respExecString(const char* text);
// The text is the range [text, end); a null end runs to the terminator.
int respExecStringEx(Obj* owner, RespCell* results, RespCell* params, const char* text,
                     const char* end);
// A text of a sequence object: the object as owner, its locals as parameters, the sequence's
// labels. Result as respExecString.
int respExecObjString(Obj* seqObj, Res* sequence, const char* text);
int respDispatch(int code, RespCtx* ctx, Res* source);
// Whether a run in progress (this one or one it is nested in) has this source record, or reads
// the text or labels of this sequence (its own, or one it jumped or returns into): the resource
// flush keeps such records until the next flush.
bool respIsRunning(const Res* record);

typedef int (*RespHandler)(RespCtx* ctx, Res* source);
// Installs the handler of a command word (the modules above install theirs at start-up); null
// returns the word to the unknown path.
void respSetHandler(int code, RespHandler fn);
RespHandler respGetHandler(int code);
void respSetStrict(int on);
int respGetStrict();

// ---- Command files --------------------------------------------------------------------------

enum { RESP_CF_NAME_MAX = 64 };
extern const char kRespCfHeader[];  // the header-line pattern every command file begins with
int resRunCF(const char* name);
int resReadCF(const char* name, const char* fileName, const char* fullPath);
int respRunAni(const char* name);
// The same steps for a plain file already open; the integrity check is not acted on.
struct FsFile;
int resReadCFPlain(FsFile* file, const char* name, const char* fileName);
// A name that may become a file name: no '/', '\\' or "..", not empty, printable.
bool respIsPlainName(const char* start, const char* end);
// Text that may stand as one word of command text: word characters only, so that it can neither
// end an argument list nor start a statement of its own.
bool respIsWord(const char* text);

// ---- State the words keep -------------------------------------------------------------------

enum { RESP_CFG_SIZE = 32, RESP_KEYMACROS = 8 };
const char* respGetCfg();    // the "cfg" text, read by the game start
const char* respGetFlags();  // the "flags" text
struct RespKeyMacro {
  char key;
  char blank;
  char text[14];
};
const RespKeyMacro* respGetKeyMacro(int n);  // 0..7
// Shadow settings of "set(shad ...)", kept here until the renderer's own exist.
struct RespShadow {
  uint8_t color[4];  // r, g, b, a
  int size;
  float vec[3];
  uint32_t mode;     // bits 21 and 22
};
RespShadow* respGetShadow();
void respWordsReset();  // cfg, flags, key macros, shadow back to zero

// ---- Services of the layers above -----------------------------------------------------------

struct RespHooks {
  // Block game.
  // Op RESP_CLOCK_SET sets the game clock to value; RESP_CLOCK_GET writes it through the
  // uint32_t pointer value. 0.
  int (*gameClockOp)(int op, intptr_t value);
  uint32_t (*getFrameFlags)();
  void (*setFrameFlags)(uint32_t flags);
  // Cabinet: gun speed of player n.
  void (*setGunSpeed)(int player, float speed);
  // Sound.
  int (*sndPlayNum)(int n);
  int (*sndPlayNumVol)(int n, int volume);
  int (*sndLoadBank)(const char* name);
  int (*sndUnloadBank)(const char* name);
  int (*sndSetVolume)(int level);
  // Objects: animation control (object, kan, op RESP_ANI_*, value, out: the ani object it used).
  int (*aniControl)(Obj* obj, Res* kan, int op, int value, Obj** out);
  // Cabinet: the event count of an input (raised at every press and release); -1 when there is
  // no input state.
  int (*inputCount)(int input, uint32_t* count);
  // Fonts: a text object laid out from [text, end) with the layout flags and scales, not linked
  // (the caller links it). 0 with *out set, else non-zero.
  int (*fontCreateText)(const char* text, const char* end, int flags, float scaleX, float scaleY,
                        Obj** out);
  // Timed events under a trigger name: signal n to a sequence object, or the named sequence
  // started, when the trigger fires (every time with repeat). Positive: the event's id. The
  // cancels remove the event of the same key.
  int (*teventObjSignal)(const char* trigger, Obj* seqObj, int signal, int repeat);
  int (*teventCancelObjSignal)(const char* trigger, Obj* seqObj, int signal);
  int (*teventStartSeq)(const char* trigger, const char* sequence, int repeat);
  int (*teventCancelStartSeq)(const char* trigger, const char* sequence);
  // Placement's deferred pieces: the resource "group.name" (or either alone) added, or an object
  // killed, when the trigger first fires. Positive: the event's id.
  int (*teventAddRes)(const char* trigger, const char* name, const char* group);
  int (*teventKillObj)(const char* trigger, uint32_t objectId);
  // Physics: a display object as a static actor, as a dynamic actor of that density, or its
  // parts as static meshes. Negative on failure.
  int (*physAddStatic)(Obj* obj);
  int (*physAddDynamic)(Obj* obj, float density);
  int (*physAddStaticParts)(Obj* obj, int mode, float value);
  // Physics: the material of a display object's actor.
  int (*physSetMaterial)(Obj* obj, float restitution, float staticFriction, float dynamicFriction);
  // Renderer: logs and clears the pending GL errors under the label. 0.
  int (*checkGlError)(const char* label);
  // Renderer: a GL buffer (RESP_BUFFER_*) made and filled with static data: 0 with *name;
  // RESP_BUFFER_NO_NAME; RESP_BUFFER_UPLOAD when GL refused the data (the buffer then deleted).
  int (*bufferUpload)(int target, const void* data, size_t size, uint32_t* name);
  void (*bufferDelete)(uint32_t name);
  // Renderer: the buffer statistics of the display settings: records and bytes added.
  void (*countBuffers)(int records, int bytes);
  // Renderer: loads the shader program of that name (0 with *out, or negative).
  int (*shaderLoadProgram)(Res** out, const char* name);
  // Renderer: the fog settings (start, end, density, red, green, blue): set (which also sets
  // the display flags' fog bits) and read.
  void (*fogSet)(const float* values);
  void (*fogGet)(float* values);
  // Video: the texture names of the planes of the video shown in a texture (at most max); their
  // count.
  int (*videoPlaneTextures)(uint32_t texture, uint32_t* out, int max);
  // Timed events: sets the speed word of an animation object when the trigger fires. 0.
  int (*teventSetSplineSpeed)(const char* trigger, Obj* ani, float speed);
  // Renderer: the display flags that "disp" switches, its other settings (RESP_DISP_*), the
  // debug find name, and the texture count and bytes that "info(disp)" reports.
  uint32_t (*getDisplayFlags)();
  void (*setDisplayFlags)(uint32_t flags);
  void (*setDisplayValue)(int which, int value);
  void (*setFindName)(const char* name);
  void (*textureCounts)(int32_t* count, int32_t* bytes);
  // Sound: the loaded banks listed into out (at most size bytes, appended to its text). 0.
  int (*sndListBanks)(char* out, int size);
  // Physics, for "physx": the scene's gravity; an object as a simple dynamic actor; its actor
  // removed; its non-colliding group, damping, velocity and speed; the whole world cleared. A
  // null object is none (physSetMaterial: the default material). Results are not looked at.
  int (*physSetGravity)(float x, float y, float z);
  int (*physAddSimple)(Obj* obj, float value);
  int (*physRemove)(Obj* obj);
  int (*physSetNonCollideGroup)(Obj* obj, int group);
  int (*physSetDamping)(Obj* obj, float damping);
  int (*physSetVelocity)(Obj* obj, float x, float y, float z);
  int (*physSetVelocityMagnitude)(Obj* obj, float magnitude);
  int (*physReset)();
  // Video: the words' services. videoAttach (re)opens the video of the object of exactly that
  // name (0, or -1); videoFind is the playing video of the objects matching the pattern, opaque
  // here (null: none); videoPlay adds the RESP_VIDEO_* flags (never clears one) and plays;
  // videoReady shows the first frame and stops; videoSetEndText keeps the end command;
  // videoSetObjectTexture lends the video's texture to the object; videoScanObjects walks the
  // video objects and changes nothing.
  int (*videoAttach)(const char* name);
  void* (*videoFind)(const char* pattern);
  void (*videoPlay)(void* video, uint32_t flags);
  void (*videoReady)(void* video);
  void (*videoSetEndText)(void* video, const char* text);
  int (*videoSetObjectTexture)(const char* video, const char* object);
  int (*videoScanObjects)(const char* name);
};
// The video words ("vidplay", "vidstop", "vidready", "viddone", "vidalink"), and their play
// options.
void respVideoWordsInstall();
enum : uint32_t { RESP_VIDEO_LOOP = 0x1, RESP_VIDEO_KILL = 0x2, RESP_VIDEO_IGNORE = 0x4 };
enum { RESP_VIDEO_NAME_MAX = 127 };
enum { RESP_DISP_CURSOR = 1, RESP_DISP_MINTRI = 2, RESP_DISP_MINQUAD = 3 };
// The handlers of the light words and of "disp".
void respLightWordsInstall();
void respDispInstall();
// The handlers of bin, time, info, print, mem, dc, game, nop and tool; of physx; of fc and unload.
void respValueWordsInstall();
void respPhysXInstall();
void respFcInstall();
enum { RESP_BUFFER_ARRAY = 0, RESP_BUFFER_ELEMENT = 1 };
enum { RESP_BUFFER_NO_NAME = -5, RESP_BUFFER_UPLOAD = -6 };
// Operations of the animation control that "ran" asks for.
enum RespAniOp {
  RESP_ANI_NONE = 0,  // a step word that is none
  RESP_ANI_PLAY = 1,  // with RESP_ANI_NEW: play the kan given
  RESP_ANI_STOP = 2,
  RESP_ANI_HOLD = 3,
  RESP_ANI_STEP = 4,
  RESP_ANI_RUN = 5,
  RESP_ANI_SKIP_TO = 9,  // value: the time word times 16
  RESP_ANI_SKIP = 10,
  RESP_ANI_NEW = 0x100,
};
// The frame clock operations of gameClockOp, and the pause bits of the frame flags.
enum { RESP_CLOCK_SET = 2, RESP_CLOCK_GET = 3 };
enum : uint32_t { RESP_FRAME_PAUSE = 0x1, RESP_FRAME_STEP = 0x2 };
// Each non-null member replaces its hook; null restores every default.
void respSetHooks(const RespHooks* hooks);
const RespHooks* respGetHooks();

// Restarts the time of every sequence and animation object (world walk callback); always
// continues (1).
int ObjRestartTimeCb(Obj* obj, void* data);

// ---- Compiled sequences ---------------------------------------------------------------------
// The data of a sequence resource (type 11) lies right behind its record: this head, the text of
// textSize bytes (zero-terminated inside them), labelCount label records, then signalCount signal
// entries of three 32-bit offsets, each counted from its own address (0: unset). The head's
// offsets count from the start of the text; 0 is none (the body may also begin the text).

enum : uint16_t { RESP_SEQF_COMPILED = 0x1 };  // runnable
struct RespSeqHead {
  uint16_t flags;
  uint16_t localsSize;  // bytes: 4 per local word and 8, or 0 without locals
  uint16_t textSize;
  uint16_t beforeAt;
  uint16_t cleanupAt;
  uint16_t bodyAt;
  uint16_t labelCount;
  uint16_t signalCount;
};
static_assert(sizeof(RespSeqHead) == 16, "the head of a compiled sequence is 16 bytes");
// The words of a signal entry in their order: the first label of its "signal(" statement, the
// third, the second.
enum { RESP_SIGNAL_ENTRY_SIZE = 12, RESP_SIGNAL_BEFORE = 0, RESP_SIGNAL_JUMP = 1,
       RESP_SIGNAL_AFTER = 2 };
// The head of a compiled sequence; false for anything else.
bool respSeqHead(const Res* seq, RespSeqHead* out);
// Its text, or null.
const char* respSeqText(const Res* seq);
// The whole data of a compiled sequence, head, text, labels and signal entries: [*begin, *end).
// False for anything else.
bool respSeqExtent(const Res* seq, const char** begin, const char** end);

// ---- Sequence objects ---------------------------------------------------------------------
// The runner of a sequence object's program text, and the waiting words it handles.

enum { RESP_SEQ_RAN = 0, RESP_SEQ_WAITING = 3 };  // ObjSeqRun: also when it has finished
// Runs the per-frame text, then the program from its position until a word waits or the text
// ends (which sets the finished flag). RESP_SEQ_RAN, RESP_SEQ_WAITING, or the run's error.
int ObjSeqRun(ObjSeq* seq, void* program, uint64_t elapsedMs);
// What the unknown-word callback of a sequence run is handed as its user value.
struct RespSeqRun {
  ObjSeq* seq;
  uint64_t elapsedMs;
  int32_t* wait;  // the wait counter of the text being run
};
// The unknown-word callback: hold, sleep, rtsleep, sloop, frame, nbload_sleep, trigger_sleep and
// swatch. 0 to go on, RESP_SUSPENDED to wait (the read position back at the word), or an error.
int ObjSeqWaitWord(int code, RespCtx* ctx, Res* source, intptr_t run);
// Player input that ends a wait early. RESP_INPUT_ARM notes the input counts (0);
// RESP_INPUT_CHECK gives -1 once an input moved past its mark, else 0. 0 without an input state.
enum { RESP_INPUT_ARM = 1, RESP_INPUT_CHECK = 2, RESP_INPUT_BROKEN = -1 };
int respInputBreak(int kind, Obj* obj);

// The command-file check of the data set: 0, or -1 when one of the six files does not match.
int DiagCheckCfIntegrity(const char* name, const char* data, int length);

// ---- The object words -----------------------------------------------------------------------
// group, dispgroup, attach, trigger, nbload, ani, cam, ban, str, send, sendorkill, mark, flag,
// create and obj: they reach the object tree, triggers, timed events, the load queue, fonts and
// physics, and write what they made into fixed result slots (slot i is written only when the
// result block's size exceeds i).

enum {
  RW_CAM = 17, RW_BAN = 23, RW_ANI = 34, RW_FLAG = 68, RW_CREATE = 69, RW_SEND = 71,
  RW_SENDORKILL = 72, RW_OBJ = 73, RW_MARK = 74, RW_TRIGGER = 103, RW_NBLOAD = 105,
  RW_DISPGROUP = 106, RW_ATTACH = 110, RW_GROUP = 111,
};

// Results of the object words that do not stop a run (positive), and the ones that do.
enum RespObjWordResult : int {
  RESP_NOTHING_MADE = 1,      // ani, create: no such parent, group or data; flag: no variable
  RESP_NOT_FOUND = 2,         // create: no such resource; flag: the variable holds no object
  RESP_SEND_NO_TARGET = 1,    // send: no object to signal
  RESP_ERR_NO_DISPLAY = -1,   // dispgroup: no object to act on
  RESP_ERR_NO_OBJECTS = -2,   // attach: an object or its target is missing
  RESP_ERR_STR_PLACE = -1,    // str: no place to link the text, or no text made (also its LOCKUP)
};

enum RespObjWordLockup : int {
  RESP_LOCKUP_CREATE_MISSING = 2,      // create: no resource of the name
  RESP_LOCKUP_CREATE_KIND = -1,        // create: a type that makes no object; no skeleton or shadow
  RESP_LOCKUP_CREATE_NO_DATA = -2,     // create: a group, skeleton, shadow or collision without data
  RESP_LOCKUP_CREATE_COL_KIND = -3,    // create: the skeleton's collision is not a skinned one
  RESP_LOCKUP_BAN_OPTION = 1069,       // ban fl=: a word that is no banner option
  RESP_LOCKUP_BAN_NO_OBJECT = 1070,    // ban fl=: before any object was named
  RESP_LOCKUP_CREATE_COL_NAME = 1085,  // create .c, .c2: a collision without a name
  RESP_LOCKUP_CREATE_COL = 1086,       // create .c=: no such collision resource
  RESP_LOCKUP_CREATE_SEQ = 1087,       // create .s=: no such sequence
  RESP_LOCKUP_CREATE_KAN = 1088,       // create .a=: no such key animation
  RESP_LOCKUP_CREATE_LOD1 = 1089,      // create .lod1=: no such d3
  RESP_LOCKUP_CREATE_LOD2 = 1090,      // create .lod2=: no such d3; .e=: the program failed
  RESP_LOCKUP_FLAG_WORD = 1104,        // flag: a word that is no option of the object's kind
  RESP_LOCKUP_OBJ_COLOUR = 1105,       // obj cl: not a display object
  RESP_LOCKUP_OBJ_DS_KIND = 1106,      // obj ds: not a display object
  RESP_LOCKUP_OBJ_DS_NONE = 1107,      // obj ds: the object shows no geometry
  RESP_LOCKUP_OBJ_DS_TYPE = 1108,      // obj ds: its geometry is neither d2 nor d3
  RESP_LOCKUP_OBJ_DS_NAME = 1109,      // obj ds: no geometry of that name and type
  RESP_LOCKUP_OBJ_SHAKE = 1110,        // obj sh: not a camera
  RESP_LOCKUP_OBJ_RATE = 1111,         // obj rm: not an animation object
  RESP_LOCKUP_OBJ_SPEED = 1112,        // obj sp: no object chosen
  RESP_LOCKUP_OBJ_FLAG = 1113,         // obj fl: a name that is no flag of the object's kind
  RESP_LOCKUP_VIDEO_OPTION = 1113,     // vidplay fl=: a word that is no play option
  RESP_LOCKUP_OBJ_CODE = 1114,         // obj: an unknown code, or one whose vel or kind is missing
};

// The entry of signal n of a compiled sequence (its data, as the object layer holds it): for
// kind 'b' the text run at once, 'a' and 'c' the text held for the next signal, 's' the new
// position. OBJ_SIGNAL_ENTRY_SET (0) with *out, OBJ_SIGNAL_ENTRY_UNSET (1) when that word is not
// set, OBJ_SIGNAL_OUT_OF_RANGE (-1) for a number the sequence has no entry for.
int respSeqSignalEntry(void* seq, int n, int kind, const char** out);
// The target of a label of a sequence resource: 0 with *out; RESP_LABEL_NOT_FOUND;
// RESP_LABEL_NONE for the name "-".
int respSeqFindLabel(Res* seq, const char* name, const char* end, const char** out);

// The collision callback of the probes create makes: a kind-1 report with a non-zero value is
// sent (flag 0x1000) to the sequence children of the probe's parent. 0, -1 for another kind, -2
// without an object or value.
enum { RESP_COLA_REPORT = 1, RESP_SIGNAL_NOW = 0x1000, RESP_SIGNAL_NUMBER = 0xFFF };
int respColaCallback(int kind, Obj* obj, intptr_t value);
