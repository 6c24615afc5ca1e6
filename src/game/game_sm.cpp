// The game's state-machine classes: the type header, the action tables (the whole vocabulary of
// the game's own actions as data), and the five classes built from them over the engine's
// actions. A row whose code is not built answers next.
#include <cstddef>
#include <cstring>

#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/result.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/game_sm_types.h"
#include "objects/dndt.h"

// The class structures keep the scene-dispatch prefix and the layout the header declares.
static_assert(offsetof(SM_Block_Params, timerStart) == offsetof(SM_Scene_Params, timerStart));
// These offsets and sizes tie the structures to the type header that is read at run time. A field
// added or moved on one side stops the build here, where DefineClass could only notice a changed
// total size.
static_assert(offsetof(SM_Block_Params, elapsed) == 48 && offsetof(SM_Block_Params, touched) == 96 &&
              offsetof(SM_Block_Params, highBlock) == 204 && sizeof(SM_Block_Params) == 264);
static_assert(offsetof(SM_TileParams, row) == 48 && offsetof(SM_TileParams, phase) == 100 &&
              sizeof(SM_TileParams) == 112);
// The parameter blocks of single actions are pinned too, since DefineClass compares only the class
// structures with the header.
static_assert(sizeof(SM_TimedTransParams) == 32 && offsetof(SM_TimedTransParams, start) == 20);
static_assert(sizeof(SM_TimedColorChangeParams) == 52 &&
              offsetof(SM_TimedColorChangeParams, start) == 36);
static_assert(sizeof(SM_PhysxAddParams) == 16 && sizeof(SM_LoadAddQ7Params) == 64);

namespace {

enum { kOneFrame = 0, kMultiFrame = 1 };
#define NEXT GameActionNext
// The arguments are id, name, parameter type, frame flag and handler; the 0 fills the field
// between type and flag.
#define ROW(id, name, type, flag, fn) {id, name, type, 0, flag, fn}
// M makes a row with neither parameters nor code of its own, and MT one that names a parameter
// type. Both begin with GameActionNext, which GameActionSetHandler can replace.
#define M(id, name) ROW(id, name, "NULL", kMultiFrame, NEXT)
#define MT(id, name, type) ROW(id, name, type, kMultiFrame, NEXT)

// The tables are not const because GameActionSetHandler writes handlers into them. It finds rows
// by id, so their order does not matter to it: 147 stands before 145 here.
SM_ActionDef gScene[] = {
    ROW(142, "END_SCENE", "NULL", kOneFrame, GameActEndScene),
    ROW(143, "WIPEOUT_DONE", "NULL", kMultiFrame, GameActWipeoutDone),
    ROW(144, "SET_LINK_NAME", "SM_SetLinkNameParams", kMultiFrame, GameActSetLinkName),
    ROW(147, "PHYS_ADD", "SM_PhysxAddParams", kOneFrame, GameActPhysAdd),
    ROW(145, "ADD_CAM", "SM_AddCamParams", kOneFrame, GameActAddCam),
    ROW(146, "LOAD_ADD_Q7", "SM_LoadAddQ7Params", kOneFrame, GameActLoadAddQ7),
    ROW(148, "PHYS_REMOVE", "SM_PhysxRemoveParams", kOneFrame, GameActPhysRemove),
    ROW(149, "PROG_DO_EVENT", "SM_ProgDoEventParams", kOneFrame, GameActProgDoEvent),
    ROW(150, "WAIT_FOR_STACK_GROW", "NULL", kMultiFrame, GameActWaitStackGrow),
    ROW(151, "WAIT_FOR_ZONE_CHANGE", "NULL", kMultiFrame, GameActWaitZoneChange),
    ROW(152, "QUIT_IF_GAMEOVER", "NULL", kMultiFrame, GameActQuitIfGameOver),
    ROW(153, "HANDLE_CREATE", "SM_HandleCreateParams", kMultiFrame, GameActHandleCreate),
    ROW(154, "HANDLE_POSITION", "NULL", kMultiFrame, GameActHandlePosition),
    ROW(155, "HANDLE_SELFPLAY_LOOK", "NULL", kMultiFrame, GameActSelfPlayLook),
    ROW(156, "HANDLE_SELFPLAY_MOVE", "NULL", kMultiFrame, GameActSelfPlayMove),
    MT(175, "BLOCK_CREATE", "SM_BlockCreateParams"),
    ROW(176, "BLOCK_CREATE_WAIT", "NULL", kMultiFrame, GameActBlockCreateWait),
    MT(177, "BLOCK_DROP_INTERVAL", "SM_BlockDropIntervalParams"),
    ROW(178, "BLOCK_DROP_QUITCHECK", "NULL", kMultiFrame, GameActBlockDropQuitCheck),
    ROW(179, "BLOCK_DROP_STOP", "NULL", kMultiFrame, GameActBlockDropStop),
    MT(180, "TILES_CREATE", "SM_TileCreateParams"),
    MT(157, "GAMEPLAY_INIT", "SM_GameplayInitParams"),
    M(158, "GAMEPLAY_START"),
    MT(159, "ZONE_SET", "SM_SetZoneParams"),
    M(160, "BLOCKS_CAM_CHANGE"),
    M(161, "DISPLAY_TICKETS"),
    M(189, "INSTR_INIT"),
    M(190, "INSTR_TEXT"),
    M(191, "INSTR_TEXT_KILL"),
    M(192, "INSTR_STACK"),
    M(193, "INSTR_9"),
    M(194, "INSTR_BLOCKS"),
    M(195, "INSTR_TO"),
    M(196, "INSTR_WIN"),
    M(197, "INSTR_JACKPOT"),
    M(198, "CREATE_COPYRIGHT"),
    M(199, "CREATE_QN_BLOCKS"),
    M(200, "CREATE_HTP_IN_BLOCKS"),
    M(201, "CREATE_HTP_OUT_BLOCKS"),
    M(202, "CREATE_HTP_ROT1_BLOCKS"),
    M(203, "CREATE_HTP_ROT2_BLOCKS"),
    MT(204, "CREATE_HTP_X", "SM_CreateHowToPlayXParams"),
    MT(205, "CREATE_HTP_ARROWS", "SM_CreateHTPArrowsParams"),
    M(206, "HTP_OBJECTS_DIE"),
    ROW(207, "TIMED_SCALE", "SM_TimedScaleParams", kMultiFrame, GameActTimedScale),
    ROW(208, "TIMED_TRANS", "SM_TimedTransParams", kMultiFrame, GameActTimedTrans),
    ROW(209, "TIMED_COLOR_SET", "SM_TimedColorChangeParams", kMultiFrame, GameActTimedColor),
    M(210, "CREATE_DROPPED_TEXT"),
    M(211, "EASY_TO_PLAY_TEXT"),
    M(212, "COININ_LOGO_CREATE"),
    M(214, "COININ_WAIT_FOR_CRED"),
    M(215, "COININ_TEXT_PROMPT"),
    M(216, "PLAYAGAIN_WAIT_FOR_CRED"),
    M(217, "PLAYAGAIN_TEXT_PROMPT"),
    M(218, "PLAYAGAIN_TIMER"),
    ROW(219, "GAME_RUNNING_CHECK", "NULL", kMultiFrame, GameActGameRunningCheck),
    M(220, "PLAYAGAIN_DONE"),
    M(221, "MONEYIN_CLEAR_STR"),
    M(222, "MONEYIN_COST_TO_PLAY"),
    M(223, "MONEYIN_MONEY_IN"),
    ROW(224, "WAIT_FOR_GAME_FINISH", "NULL", kMultiFrame, GameActWaitGameFinish),
    M(225, "WIN_ANNOUNCE"),
    ROW(226, "CUBE_FLASH_WAIT", "NULL", kMultiFrame, GameActCubeFlashWait),
    M(227, "GAMEPLAY_OVER_TEXT"),
    M(228, "GAME_AWARD_TICKETS"),
    M(229, "GAME_SHOW_TICKETS_WON"),
    M(230, "GAME_OBJECTS_DIE"),
    M(231, "GAME_OVER_TEXT"),
    MT(232, "TILES_SPEW", "SM_TileCreateParams"),
    MT(233, "TILES_SPEW_NOW", "SM_TileCreateParams"),
    MT(234, "CREATE_INFOFRAME", "SM_CreateInfoFrameParams"),
};

// All rows here begin with GameActionNext, so a block action does nothing but pass on until a
// handler is set for its id.
SM_ActionDef gBlock[] = {
    MT(166, "BLOCK_INIT", "SM_InitParams"),
    M(167, "BLOCK_ASSIGN_PLACE"),
    M(168, "BLOCK_INIT_PLACE"),
    MT(169, "BLOCK_DROP", "SM_BlockDropParams"),
    MT(170, "BLOCK_FIRST_DROP", "SM_BlockDropParams"),
    M(162, "BLOCK_KILL_CULLED"),
    M(163, "STACK_UPDATE"),
    MT(164, "COLOR_CHANGE", "SM_ChangeColorParams"),
    MT(171, "BLOCK_CHECK_LANDED", "SM_BlockCheckLandedParams"),
    M(172, "BLOCK_NEW_LANDED"),
    M(173, "BLOCK_COL"),
    MT(174, "BLOCK_EXPLODE", "SM_ExplodeParams"),
};

// Row 143 is repeated from the scene table because the tile classes are given this table alone. A
// handler set for 143 therefore has to reach both rows.
SM_ActionDef gTile[] = {
    ROW(143, "WIPEOUT_DONE", "NULL", kMultiFrame, GameActWipeoutDone),
    MT(181, "TILE_CASCADE", "SM_TileCascadeParams"),
    M(182, "TILE_INIT"),
    MT(183, "TILE_LAUNCH_PROG", "SM_TileLaunchGameProgsParams"),
    M(184, "TILE_ZONE_SYNC"),
    MT(185, "TILE_MOTION", "SM_TileMotionParams"),
    MT(186, "TILE_SCALE", "SM_TileScaleParams"),
    MT(187, "TILE_COLOR", "SM_TileColorFadeParams"),
    MT(188, "TILE_EXPLODE", "SM_ExplodeParams"),
};

#undef M
#undef MT
#undef ROW
#undef NEXT

struct Table {
  SM_ActionDef* rows;
  int count;
};
// The rows are indexed by the GAME_TABLE_* values, so a new table must be placed at the position
// of its constant.
const Table kTables[GAME_TABLE_COUNT] = {
    {gScene, int(sizeof gScene / sizeof gScene[0])},
    {gBlock, int(sizeof gBlock / sizeof gBlock[0])},
    {gTile, int(sizeof gTile / sizeof gTile[0])},
};

// The size is the compiled structure's, kept so that DefineClass can compare it with what the
// header declares.
struct ClassDef {
  const char* name;
  const char* paramType;
  uns32 size;
  int tables[2];  // GAME_TABLE_*, -1 none
};
// SceneDispatch takes the scene and block tables together and works on SM_Block_Params. The four
// tile classes differ only in name.
const ClassDef kClasses[] = {
    {"SceneDispatch", "SM_Block_Params", sizeof(SM_Block_Params), {GAME_TABLE_SCENE, GAME_TABLE_BLOCK}},
    {"TileMotion", "SM_TileParams", sizeof(SM_TileParams), {GAME_TABLE_TILE, -1}},
    {"TileEventMotion", "SM_TileParams", sizeof(SM_TileParams), {GAME_TABLE_TILE, -1}},
    {"TileScale", "SM_TileParams", sizeof(SM_TileParams), {GAME_TABLE_TILE, -1}},
    {"TileColor", "SM_TileParams", sizeof(SM_TileParams), {GAME_TABLE_TILE, -1}},
};
constexpr int kClassCount = int(sizeof kClasses / sizeof kClasses[0]);
// Machine i belongs to kClasses[i]. They are static, so they start zeroed and the first
// GameStateMachinesClose meets machines that were never built.
SM_Machine gMachines[kClassCount];

// The header: a 4-byte length, then the text, through the enciphered stream.
int ReadHeader(DNDataRegistry* reg) {
  char* text = nullptr;
  int length = 0;
  int rc = FsReadCipherFile(GAME_HEADER_PATH, &text, &length);
  // A bare -1 is turned into the engine's code for a failed open, so the log line and the caller
  // get that instead.
  if (rc == -1) rc = Q7_ERR_OPEN;
  if (rc != 0) {
    SysLog("GameStateMachinesInit(): %s cannot be read (%d)\n", GAME_HEADER_PATH, rc);
    return rc;
  }
  rc = dndt_parse_header(reg, text);
  // The text is released before the result is looked at, so a header that does not parse frees it
  // as well.
  MemFree(text);
  if (rc != 0) SysLog("GameStateMachinesInit(): %s does not parse (%d)\n", GAME_HEADER_PATH, rc);
  return rc;
}

int DefineClass(SM_Machine* m, const ClassDef& c, DNDataRegistry* reg) {
  // Handlers use the compiled structure while the machine is built from the header's type. If the
  // two sizes differ, the class is refused before anything is set up.
  if (dndt_type_size(reg, c.paramType) != c.size) {
    SysLog("GameStateMachinesInit(): %s does not declare %s as the game has it\n", GAME_HEADER_PATH,
           c.paramType);
    return -1;
  }
  // The machine is built in order: its type, its own tables, the engine's scene and GP actions,
  // and registration last. A step that fails returns before SmRegisterMachine, so a half-filled
  // class is not registered.
  if (sm_machine_init(m, c.name, c.paramType, reg, MemAlloc, MemFree) != SM_OK) return -1;
  for (int t : c.tables)
    if (t >= 0 && sm_add_instructions(m, kTables[t].rows, kTables[t].count) != SM_OK) return -1;
  if (SmRegisterSceneActions(m) != 0 || SmRegisterGPActions(m) != 0) return -1;
  return SmRegisterMachine(m) != 0 ? -1 : 0;
}

}  // namespace

// It touches neither the instance nor its parameters and answers SM_NEXT, which makes it a
// harmless filler for rows without code.
int GameActionNext(SM_Instance*, void*, void*, uns32*) { return SM_NEXT; }
void SceneActionStub() {}

const SM_ActionDef* GameActionRows(int table, int* count) {
  // A bad table number gives null and a count of 0, so a caller looping over the count does
  // nothing. The count pointer may be null.
  if (table < 0 || table >= GAME_TABLE_COUNT) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = kTables[table].count;
  return kTables[table].rows;
}

int GameActionSetRows(const GameActionRow* rows, int count, GameActionSetFn set) {
  // The first refused row ends the loop with its error, and the rows before it keep their new
  // handlers. Success returns the number of rows, not 0.
  for (int k = 0; k < count; k++)
    if (int rc = set(rows[k].id, rows[k].handler); rc < 0) return rc;
  return count;
}

int GameActionSetHandler(uns32 id, SM_Handler handler) {
  // The search does not stop at the first match, because an id can stand in more than one table:
  // setting 143 changes the scene row and the tile row. An id found nowhere gives -1.
  int found = 0;
  for (const Table& t : kTables)
    for (int i = 0; i < t.count; i++)
      if (t.rows[i].id == id) {
        // A null handler puts GameActionNext back, so a row is never left without a function to
        // call.
        t.rows[i].handler = handler ? handler : GameActionNext;
        found++;
      }
  return found ? 0 : -1;
}

void GameStateMachinesClose() {
  for (SM_Machine& m : gMachines) sm_machine_clear(&m);
}

int GameStateMachinesInit() {
  GameStateMachinesClose();  // a retried start builds the classes again
  DNDataRegistry* reg = SmGetRegistry();
  if (!reg) return -1;
  // The header must be parsed first, since DefineClass looks up the classes' parameter types in
  // this registry.
  int rc = ReadHeader(reg);
  if (rc != 0) return rc;
  // When a class fails, those built before it stay as they are until GameStateMachinesClose runs,
  // either on its own or at the start of the next try.
  for (int i = 0; i < kClassCount; i++)
    if (DefineClass(&gMachines[i], kClasses[i], reg) != 0) {
      SysLog("GameStateMachinesInit(): class %s cannot be built\n", kClasses[i].name);
      return -1;
    }
  return 0;
}
