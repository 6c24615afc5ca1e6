// The screen actions of the game scene and the instructions, and the display routines of the
// zones, strikes and prizes.
#include "game/game_screens.h"

#include <cstdio>
#include <initializer_list>

#include "audits/audits.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_local.h"
#include "game/game_sm_types.h"
#include "game/game_text.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/cam.h"
#include "objects/obj.h"
#include "objects/smact.h"
#include "scene/trig.h"

namespace {

// Draws the screens around a game: instructions, strike marks, zone prizes, win and game-over
// texts. Most of it is state machine actions registered by number; they place display objects and
// keyed texts, and the timed ones answer SM_WAIT until their milliseconds have passed. The
// exported display routines draw the playfield's marks and prizes, and some actions call them too.
// Ticket use, fixed tickets and the zone values decide whether a prize, a point value or nothing
// appears. Texts are removed by group name, so a text must be drawn in the group that its later
// kill names.
enum { kFull = 255, kOverMs = 3200, kTicketsShownMs = 3280, kWinFlashStack = 4096 };
// The middle mark stands on kCentreX, with the others 19.2 units to either side.
constexpr float kMarkX[3] = {19.2f, 38.4f, 57.6f};
constexpr float kStrikeY = 6.83f;
constexpr float kCentreX = 38.4f, kCentreY = 68.3f;
// The zone-prize display stands behind the zone's texts at the top of the screen (its name at
// 0.97, the prize at 0.86, "TICKETS" at 0.835), clear of the playfield the blocks fall through.
constexpr float kZoneBandY = 0.9f * GAME_SCREEN_H, kZoneNameY = 0.97f * GAME_SCREEN_H;

// When this is false, zone headings give way to point values and the instructions leave out the
// ticket prize.
bool Pays() { return AdjGet(ADJ_TICK_USE) != 0; }
// With fixed tickets a game pays one set number whatever zone is reached, so zone prizes are not
// shown.
bool Fixed() { return AdjGet(ADJ_FIXED_TIX) != 0; }
float Jx() { return GameAttractJitter(); }
// Only exactly 1 takes the singular; 0 takes the plural.
const char* TicketsKey(int n) { return n == 1 ? "TICKET_72" : "TICKETS_72"; }

constexpr float kCrossRaise = 0.5f;
// The instructions' 9, a group of its own so that the jackpot can take its place.
constexpr char kNineGroup[] = "instr9";
// "WIN!" stands below the row of crossed drops (0.3 of the screen, 4.1 units either side), not on
// it.
constexpr float kWinY = 0.2f;

// The three objects share one picture and program but get numbered names, such as strikeX1 to
// strikeX3, so that each can be addressed on its own.
void Marks(const char* base, const char* name, const char* program, float z = 0.0f) {
  for (int i = 0; i < 3; i++) {
    char n[32];
    snprintf(n, sizeof n, "%s%d", name, i + 1);
    GameDispAt(n, base, program, "camf2", kMarkX[i], kStrikeY, "shader0", z);
  }
}

// Nine or six display objects "<base><i>" with programs "<prog><i>" under "camf3".
void Blocks(const char* fmt, const char* base, const char* prog, int count) {
  for (int i = 1; i <= count; i++) {
    char n[32], p[32];
    // The numbered name serves as object name and picture alike: "block00" with i = 1 gives
    // "block001", run by "qncube1".
    snprintf(n, sizeof n, fmt, base, i);
    snprintf(p, sizeof p, fmt, prog, i);
    GameDispAt(n, n, p, "camf3", kCentreX, kCentreY, "shader201");
  }
}

#define ACT(name) int name(SM_Instance* inst, void* params, void* arg, uns32* frame)
#define UNUSED (void)inst, (void)params, (void)arg, (void)frame

// The lamps change only in a real game; the strike marks are drawn in every cabinet mode.
ACT(GameplayStart) {
  UNUSED;
  if (GameGetCabMode() == CAB_MODE_GAME) gGame.lampSeqStart(GAME_LAMPS_GAME, -1);
  GameShowStrikeMarks();
  return SM_NEXT;
}
// Draws nothing, but keeps number 161 a valid step that passes straight on.
ACT(DisplayTickets) { UNUSED; return SM_NEXT; }
ACT(CreateDroppedText) { UNUSED; GameShowDropMarks(); return SM_NEXT; }

ACT(InstrInit) {
  UNUSED;
  // In game mode this also switches the start lamps on, through GameSetState.
  GameSetState(GAME_STATE_NONE);
  GameSetZone(4, 0);
  GameLoadZoneRow();
  // Without a camera the placement is skipped and the rest of the setup still happens.
  if (ObjCam* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam())) {
    cam->position[0] = 0, cam->position[1] = 14, cam->position[2] = 42;
  }
  GameTextKillGroup("instrTxt");
  GameTextKillGroup(kNineGroup);
  return SM_NEXT;
}

// A paying cabinet with a prize above 0 shows the prize. Otherwise HOW_TO_PLAY appears, but only
// in game mode before a game has a state; elsewhere the top stays empty.
ACT(InstrText) {
  UNUSED;
  int prize = GameInstructionPrize();
  if (Pays() && prize) {
    GameTextKey({"instrTxt", 0.5f, 0.935f, 1, 1, "fastScaleUp"}, "WIN_72");
    GameShowBigNumber(prize, 0.81f, 1.0f, "instrTxt", "fastScaleUp");
    GameTextKey({"instrTxt", 0.5f + Jx(), 0.75f, 0.9f, 1.0f, "fastScaleUp"}, TicketsKey(prize));
  } else if (GameGetCabMode() == CAB_MODE_GAME && GameGetState() == GAME_STATE_NONE) {
    GameTextKey({"instrTxt", 0.5f + Jx(), 0.935f, 1, 1, "fastScaleUp"}, "HOW_TO_PLAY");
  }
  return SM_NEXT;
}
ACT(InstrTextKill) { UNUSED; GameTextKillGroup("instrTxt"); return SM_NEXT; }

int Inst(const char* key) {
  // Index 5 is the digit after "INST_", so a key must have that form. INST_4 is the win line,
  // which goes lower and flashes.
  bool last = key[5] == '4';
  GameTextAt at{"instrTxt", 0.5f, last ? kWinY : 0.5f, 2.0f, 2.0f,
                last ? "scaleAndFlash" : "fastScaleDownBlowout"};
  GameTextKey(at, key);
  return SM_NEXT;
}
ACT(InstrStack) { UNUSED; return Inst("INST_1"); }
ACT(InstrBlocks) { UNUSED; return Inst("INST_2"); }
ACT(InstrTo) { UNUSED; return Inst("INST_3"); }
ACT(InstrWin) { UNUSED; return Inst("INST_4"); }
ACT(Instr9) {
  UNUSED;
  GameShowDigits(9, 0.6f, 1.35f, 1.35f, kNineGroup, "fastScaleDownBlowout", "scaleAndFlash");
  return SM_NEXT;
}

ACT(InstrJackpot) {
  UNUSED;
  // Fixed tickets are tested first and count even when ticket use is off. -1 means there is no
  // jackpot to name, whereas a jackpot of 0 is still shown.
  int jackpot = Fixed() ? AdjGet(ADJ_TIX_PER_GAME) : Pays() ? int(GameZoneValue(3)) : -1;
  if (jackpot < 0) {
    // With no jackpot the scene is ended by its trigger, and SM_END stops this machine as well.
    // The trace hook is optional, hence the test before its call.
    TrigFire(0, "endSceneNow");
    if (GameScreenGetTrace()->kill) GameScreenGetTrace()->kill("endSceneNow");
    return SM_END;
  }
  // The jackpot takes the 9's place: the flashing 9 would stand inside its digits.
  GameTextKillGroup(kNineGroup);
  GameShowDigits(jackpot, 0.6f, 1.5f, 1.5f, "instrTxt", "scaleAndFlashNoBlowout", "fastScaleUp");
  GameTextKey({"instrTxt", 0.5f, 0.5f, 0.9f, 1.0f}, TicketsKey(jackpot));
  return SM_NEXT;
}

ACT(EasyToPlayText) {
  UNUSED;
  int prize = GameInstructionPrize();
  // A missing prize is no error: the screen simply goes on without the text.
  if (!Pays() || !prize) return SM_NEXT;
  GameTextKey({"txtAtNumTickets", 0.5f, 0.88f, 1.25f, 1.25f}, "WIN_72");
  GameShowBigNumber(prize, 0.7f, 1.25f, "txtAtNumTickets", "txtNumTixF");
  if (prize == 1) GameTextKey({"txtAtNumTickets", 0.5f, 0.6f}, "TICKET_72");
  else GameTextKey({"txtAtNumTickets", 0.5f, 0.6f, 1.0f, 1.25f}, "TICKETS_72");
  return SM_NEXT;
}

ACT(CreateCopyright) {
  UNUSED;
  GameDispAt("copyright", "copyright", "copyright", "camf2", kCentreX, 45.078f);
  return SM_NEXT;
}
ACT(CreateQnBlocks) { UNUSED; Blocks("%s%d", "block00", "qncube", 9); return SM_NEXT; }
ACT(CreateHtpIn) { UNUSED; Blocks("%s%d", "IN_00", "inprog", 6); return SM_NEXT; }
ACT(CreateHtpOut) { UNUSED; Blocks("%s%d", "out_00", "outprog", 6); return SM_NEXT; }
ACT(CreateHtpRot1) { UNUSED; Blocks("%s%d", "rotate1", "rot1prog", 6); return SM_NEXT; }
ACT(CreateHtpRot2) { UNUSED; Blocks("%s%d", "rotate2", "rot2prog", 6); return SM_NEXT; }

// The settings come in through arg; without them the action fails before it has created anything.
// y is a fraction of the screen height, turned into units here.
ACT(CreateHtpX) {
  UNUSED;
  auto* a = static_cast<SM_CreateHowToPlayXParams*>(arg);
  if (!a) return SM_ERROR;
  const char* base = a->crossed ? "drop_x" : "drop";
  for (int i = 0; i < 3; i++) {
    char n[32];
    snprintf(n, sizeof n, "%s%d", base, i + 1);
    GameDispAt(n, base, a->program, "camf2", kMarkX[i], a->y * GAME_SCREEN_H);
  }
  return SM_NEXT;
}

ACT(CreateHtpArrows) {
  UNUSED;
  auto* a = static_cast<SM_CreateHTPArrowsParams*>(arg);
  if (!a) return SM_ERROR;
  const char* names[3] = {"arrow_L", "move_handle", "arrow_R"};
  // The handle is centred, with an arrow 23.04 units to either side.
  const float xs[3] = {15.36f, 38.4f, 61.44f};
  for (int i = 0; i < 3; i++) GameDispAt(names[i], names[i], "htpArrowProg", "cam3", xs[i], a->y * GAME_SCREEN_H);
  return SM_NEXT;
}

ACT(HtpObjectsDie) {
  UNUSED;
  respExecString("kill(^=2)");
  GameTextKillGroup("txtDebug");
  return SM_NEXT;
}

ACT(WinAnnounce) {
  UNUSED;
  GamePlay* g = GameGetPlay();
  // Cleared first, so that a flag from an earlier win does not survive a game without one.
  g->winFlash = 0;
  if (GameAwardTicketsWon() && GameGetState() == GAME_STATE_WON) {
    SmGetActionHooks()->kfxPlayName("music_bonuswin1");
    // Raised before the process is created, so WinFlashProc finds it set from its first step. If
    // the creation fails it is lowered again, as nothing would be flashing.
    g->winFlash = 1;
    Proc* p = nullptr;
    if (ProcCreate(&p, "WinFlashProc", kWinFlashStack, 0, 0, WinFlashProc) < 0) g->winFlash = 0;
  }
  return SM_NEXT;
}

ACT(GameplayOverText) {
  UNUSED;
  // The clearing, sound and text belong to the first call only; later calls just watch the time.
  if (inst->instrCalls == 0) {
    for (const char* n : {"winz_color", "winz_frame", "winz_text", "winner_black", "winner_yellow"})
      GameDispKill(n);
    GameTextKillGroup("txtNumTickets");
    if (GameGetState() == GAME_STATE_WON) {
      gGame.sndPlayVol("youWin3", kFull);
      // A win leaves at once, without the 3200 ms that the lost and game-over texts are held.
      return SM_NEXT;
    }
    if (GameGetState() == GAME_STATE_LOST)
      GameTextKey({"txtBonusWinner", 0.5f, 0.6f, 1, 1, "fastScaleUp"}, "DROPPED_QUENZ");
    else
      GameTextKey({"txtBonusWinner", 0.5f, 0.6f}, "GAME_OVER");
  }
  if (inst->instrMs < uns32(kOverMs)) return SM_WAIT;
  GameTextKillGroup("txtBonusWinner");
  return SM_NEXT;
}

ACT(GameShowTicketsWon) {
  UNUSED;
  // With the out-of-tickets screen enabled, the scene is held here for as long as tickets are
  // owed. The warning is raised only when the dispenser reports empty and the warning is not
  // already up, so repeated calls do not raise it again.
  if (AdjGet(ADJ_OUTOFTIXSCREEN) == 1 && AudCoinWord(AUD_COIN_CURR_TIX_OWED) > 0) {
    if (gGame.ioTicketStatus(0) == 1 && !GameOutOfTicketsShown()) GameOutOfTickets(0);
    return SM_WAIT;
  }
  GameForgetTicketErrorText();
  // Without tickets won the wait is 0, so the groups are cleared and the scene goes on in the same
  // call.
  uns32 wait = GameAwardTicketsWon() ? uns32(kTicketsShownMs) : 0;
  if (inst->instrMs < wait) return SM_WAIT;
  for (const char* g : {"txtYouWin", "txtNumTickets", "txtTickets"}) GameTextKillGroup(g);
  return SM_NEXT;
}

ACT(GameObjectsDie) {
  UNUSED;
  // Only a won game in game mode ends the tile effect and recreates the tiles; the kills below run
  // in every case.
  if (GameGetCabMode() == CAB_MODE_GAME && GameGetState() == GAME_STATE_WON) {
    GameProgEvent("tilespew", "done");
    respExecString("ani(- tilerecreate)");
  }
  respExecString("kill(^=2)");
  respExecString("kill(^=3)");
  GameTextKillGroup("txtDebug");
  return SM_NEXT;
}

ACT(GameOverText) {
  UNUSED;
  if (inst->instrCalls == 0) {
    GameTextKey({"txtGameOver", 0.5f, 0.6f, 1.25f, 1.25f}, "GAME_OVER_72");
    gGame.sndPlayVol("gameOver4", kFull);
  }
  // The text is not removed here, so txtGameOver is still up when the next action starts.
  return inst->instrMs < uns32(kOverMs) ? SM_WAIT : SM_NEXT;
}

ACT(CreateInfoFrame) {
  UNUSED;
  auto* a = static_cast<SM_CreateInfoFrameParams*>(arg);
  if (!a) return SM_ERROR;
  float x = a->x, y = a->y;
  if (a->scaled) x *= GAME_SCREEN_W, y *= GAME_SCREEN_H;
  // The jitter is a fraction of the width, so it is scaled even when x is already in units. It is
  // read once, which keeps frame and fill together.
  if (a->jitter) x += Jx() * GAME_SCREEN_W;
  GameDispAt("infoframe", "infoframe", a->frameProgram, "camf2", x, y);
  GameDispAt("infofill", "infofill", a->fillProgram, "camf2", x, y);
  return SM_NEXT;
}

#undef ACT
#undef UNUSED

// The money prompts register 212 to 223 from their own table, so a new number must be free in
// both.
const GameActionRow kRows[] = {
    {158, GameplayStart},   {161, DisplayTickets},     {189, InstrInit},          {190, InstrText},
    {191, InstrTextKill},   {192, InstrStack},         {193, Instr9},             {194, InstrBlocks},
    {195, InstrTo},         {196, InstrWin},           {197, InstrJackpot},       {198, CreateCopyright},
    {199, CreateQnBlocks},  {200, CreateHtpIn},        {201, CreateHtpOut},       {202, CreateHtpRot1},
    {203, CreateHtpRot2},   {204, CreateHtpX},         {205, CreateHtpArrows},    {206, HtpObjectsDie},
    {210, CreateDroppedText}, {211, EasyToPlayText},   {225, WinAnnounce},        {227, GameplayOverText},
    {229, GameShowTicketsWon}, {230, GameObjectsDie},  {231, GameOverText},       {234, CreateInfoFrame},
};

}  // namespace

// Does not look at ticket use; InstrText and EasyToPlayText check that themselves before showing
// the number.
int GameInstructionPrize() { return Fixed() ? AdjGet(ADJ_TIX_PER_GAME) : int(GameZoneValue(3)); }

void GameShowStrikeMarks() {
  // The cross a little nearer than the block's place it crosses, so that it draws over it.
  Marks("drop_x", "strikeX", "strikeXProg", kCrossRaise);
  GameShowDropMarks();
}
void GameShowDropMarks() { Marks("drop", "strikeDrop", "dropTextProg"); }

// The starting look of the display: the empty frame, then the heading and value of zone 0.
void GameShowZoneFrame() {
  GameShowZonePrize(1);
  GameShowTicketValue(0);
}

// Below form 2 only the frame is placed. From form 2 on, the current zone decides between the
// zone's text and, from zone 3, the winner's pair; each removes the other first so that they never
// overlap.
void GameShowZonePrize(int form) {
  bool top = form >= 2 && GameCurrentZone() >= 3;
  if (form < 2) {
    GameDispAt("winz_color", "winz_color", "winzonecolor", "cam3", kCentreX, kZoneBandY);
    GameDispAt("winz_frame", "winz_frame", "winzoneframe", "cam3", kCentreX, kZoneBandY);
  } else if (!top) {
    GameDispKill("winner_black");
    GameDispKill("winner_yellow");
    GameDispAt("winz_text", "winz_text", "winzonetext", "cam3", kCentreX, kZoneNameY);
  } else {
    GameDispKill("winz_text");
    GameDispAt("winner_black", "winner_black", "winnerTxtA", "cam3", kCentreX, kZoneBandY);
    GameDispAt("winner_yellow", "winner_yellow", "winnerTxtB", "cam3", kCentreX, kZoneBandY);
  }
  // top requires form 2 or more, so drawing the plain frame also clears a pulsing prize left from
  // before.
  if (Pays() && !Fixed() && top) {
    GameShowDigits(int(GameZoneValue(int(GameCurrentZone()))), 0.86f, 1.0f, 1.0f, "ticketValTxtPulse",
                   "ticketValTxtPulse1", "ticketValTxtPulse");
    gGame.sndPlayVol("boom", kFull);
    GameTextKey({"ticketValTxt", 0.5f, 0.835f}, "TICKETS");
  } else {
    for (const char* g : {"ticketValTxtPulse1", "ticketValTxtPulse", "ticketValTxt"}) GameTextKillGroup(g);
  }
}

void GameShowTicketValue(uint32_t zone) {
  static const int kPoints[3] = {100, 250, 1000};
  static const char* const kHeads[3] = {"ZONE_ONE", "ZONE_TWO", "BONUS"};
  // Zone 3 and above have reached the top: they show the top zone's heading.
  uint32_t z = zone > 2 ? 2 : zone;
  // Zones 0, 1 and 2 show 100, 250 and 1000 points when no zone tickets are paid.
  if (!Pays() || Fixed()) {
    GameTextKey({"txtNumTickets", 0.5f, 0.965f}, "POINT_VALUE");
    GameShowDigits(kPoints[z], 0.826f, 1.1f, 1.1f, "txtNumTickets", nullptr, nullptr);
    return;
  }
  GameTextKey({"txtNumTickets", 0.5f, 0.97f}, kHeads[z]);
  // Zone values are counted from 1 here: zone 0 shows value 1, and zone 2 or above shows value 3.
  GameShowDigits(int(GameZoneValue(int(z) + 1)), 0.86f, 1.0f, 0.85f, "txtNumTickets", nullptr, nullptr);
  GameTextKey({"txtNumTickets", 0.5f, 0.835f}, "TICKETS");
}

// Any negative answer from the table becomes -1 and everything else 0, so callers need to test
// only the sign.
int GameScreensRegister() {
  return GameActionSetRows(kRows, int(sizeof(kRows) / sizeof(kRows[0]))) < 0 ? -1 : 0;
}
