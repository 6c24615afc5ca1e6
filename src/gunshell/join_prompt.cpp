// The join prompts of the player who is not in the game, and their refresh by credits.
#include "gunshell/join_prompt.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "game/game.h"
#include "game/game_money.h"
#include "game/game_script.h"
#include "cmdlang/res.h"
#include "game/game_slots.h"
#include "gunshell/hiscore.h"
#include "gunshell/hud.h"
#include "gunshell/letters_text.h"

namespace {

// Shows a player who is not in the game either "PRESS START" or the amount still to be inserted,
// and takes the prompt away again. HUDJoinCommand is the script's entry: it compares the credits
// with those remembered in a script variable and calls HUDShowJoinPrompt when they differ or the
// prompt is gone. The prompt's object id and an animation flag live in the HUD's data block, so
// nothing happens without the HUD. An id of 0 means no prompt.
constexpr char kStartGroup[] = "startStr", kInsertGroup[] = "insertStr";
constexpr char kShadowName[] = "shad", kShadowSeq[] = "mrShadow3Seq";
constexpr char kShadow[] = "<f suig24><c 0xBBFF0909>";
constexpr char kWhite[] = "<f suig24><c 0xFFFFFF>";
constexpr char kPressStart[] = "PRESS START", kToJoin[] = "TO JOIN", kInsert[] = "INSERT";
constexpr char kAnimNames[GAME_SLOTS][16] = {"plMsgJoinP1", "plMsgJoinP2"};
constexpr char kKeyword[] = "JOIN";

constexpr float kShadowY = 0.013f, kWhiteY = 0.01f;
// x of the six texts by player: shadow first line, shadow amount, shadow "TO JOIN", then the
// white ones.
struct PromptX {
  float shadowFirst, shadowAmount, shadowJoin, first, amount, join;
};
// Each shadow x is 0.003 less than its white partner, as 0.117 to 0.12, and kShadowY is 0.003 more
// than kWhiteY. Move a pair together to keep the shadow's offset.
constexpr PromptX kX[GAME_SLOTS] = {{0.117f, 0.127f, 0.207f, 0.12f, 0.13f, 0.21f},
                                    {0.697f, 0.717f, 0.797f, 0.7f, 0.72f, 0.8f}};
enum : uint32_t { FIRST_FLAGS = 12, OTHER_FLAGS = 4 };
enum { TEXT_SIZE = 128, ARG_SIZE = 32, MONEY_PLAIN = 96 };

bool Valid(int player) { return player >= 0 && player < GAME_SLOTS; }

int32_t Credits() { return AudCoinWord(AUD_COIN_COINS_IN); }

// True when the credits cover the price, in free play, or while the power-loss audit word is
// nonzero. When it is false the credits are below the price, so the amount shown as missing is
// above zero.
bool Pays() {
  return Credits() >= HUDJoinPrice() || AdjGet(ADJ_FREEPLAY_DIAG) > 0 || AudAuditWord(AUD_POWER_LOSS_GAME) != 0;
}

void Add(ObjGrp* g, const char* style, const char* text, float x, float y, uint32_t flags, bool shadow) {
  char markup[TEXT_SIZE];
  snprintf(markup, sizeof markup, "%s%s", style, text);
  GameTextAddNamed(markup, GameTextX(x), GameTextY(y), flags, shadow ? kShadowName : nullptr, shadow ? kShadowSeq : nullptr, g);
}

// A killed object is found by its id until the world lets it go.
Obj* LivePrompt(uint32_t id) {
  Obj* o = id ? ObjFindById(id) : nullptr;
  return o && !(o->lnk.flags & OBJF_KILLED) ? o : nullptr;
}

// The player's prompt id and animation flag in the HUD's data; false without the HUD.
bool Fields(int player, int32_t** prompt, int32_t** anim) {
  HUDData* d = Valid(player) ? HUDGetData() : nullptr;
  if (!d) return false;
  HUDPlayerFields f = HUDFields(d, player);
  *prompt = f.joinPrompt;
  *anim = f.joinAnim;
  return *prompt && *anim;
}

int KillPrompt(int32_t* id) {
  int r = 0;
  if (Obj* o = LivePrompt(uint32_t(*id))) r = ObjKill(o);
  *id = 0;
  return r;
}

// The flag is set for player 1 and cleared for player 0; HUDRemoveJoinPrompt reads it to decide
// whether to stop the animation.
void Refreshed(int player, int32_t* anim, RespCell* remembered) {
  *anim = player == 1 ? 1 : 0;
  HUDShowJoinPrompt(player);
  if (remembered) *remembered = Credits();
}

}  // namespace

int HUDJoinPrice() { return AdjGet(ADJ_CONTINUE_COST); }

void HUDShowJoinPrompt(int player) {
  int32_t *id = nullptr, *anim = nullptr;
  if (!Fields(player, &id, &anim)) return;
  // The old prompt goes before the test for playing, so a call for a player already in the game
  // simply removes it. The id stays 0 if no group can be made, and HUDJoinCommand then tries
  // again.
  KillPrompt(id);
  if (GamePlayerIsPlaying(player) == 1) return;
  const PromptX& x = kX[player];
  ObjGrp* g = nullptr;
  if (Pays()) {
    g = StrGrpCreate(kStartGroup, nullptr);
    if (!g) return;
    Add(g, kShadow, kPressStart, x.shadowFirst, kShadowY, FIRST_FLAGS, true);
    Add(g, kShadow, kToJoin, x.shadowJoin, kShadowY, OTHER_FLAGS, true);
    Add(g, kWhite, kPressStart, x.first, kWhiteY, FIRST_FLAGS, false);
    Add(g, kWhite, kToJoin, x.join, kWhiteY, OTHER_FLAGS, false);
  } else {
    char money[MONEY_TEXT_SIZE], plain[MONEY_PLAIN], shadowAmount[TEXT_SIZE / 2], whiteAmount[TEXT_SIZE / 2];
    MoneyText(CoinsToDisplayAmount(HUDJoinPrice() - Credits()), money, sizeof money);
    // The currency symbol is the operator's text: plain text in the markup.
    HSPlainText(money, plain, sizeof plain);
    snprintf(shadowAmount, sizeof shadowAmount, "<f %s24><c 0xBBFF0909>", GameInternalName());
    snprintf(whiteAmount, sizeof whiteAmount, "<f %s24><c 0xFFFFFF>", GameInternalName());
    g = StrGrpCreate(kInsertGroup, nullptr);
    if (!g) return;
    Add(g, kShadow, kInsert, x.shadowFirst, kShadowY, FIRST_FLAGS, true);
    Add(g, shadowAmount, plain, x.shadowAmount, kShadowY, OTHER_FLAGS, true);
    Add(g, kShadow, kToJoin, x.shadowJoin, kShadowY, OTHER_FLAGS, true);
    Add(g, kWhite, kInsert, x.first, kWhiteY, FIRST_FLAGS, false);
    Add(g, whiteAmount, plain, x.amount, kWhiteY, OTHER_FLAGS, false);
    Add(g, kWhite, kToJoin, x.join, kWhiteY, OTHER_FLAGS, false);
  }
  *id = int32_t(g->h.o.oid);
}

int HUDJoinCommand(Obj*, RespCtx* parser) {
  char var[GAME_SC_TOKEN + 1] = {}, text[ARG_SIZE] = {}, keyword[ARG_SIZE] = {};
  int player = -1;
  if (!parser || GameScArg(parser, 's', sizeof var, var) < 0 || GameScArg(parser, 's', sizeof text, text) < 0 ||
      GameScArg(parser, 'i', 0, &player) < 0 || GameScArg(parser, 's', sizeof keyword, keyword) < 0)
    return 0;
  int32_t *id = nullptr, *anim = nullptr;
  if (strcasecmp(keyword, kKeyword) != 0 || !Fields(player, &id, &anim)) return 0;
  RespCell* remembered = GameScVar(parser, var);
  // A missing prompt is rebuilt whatever the credits are. Otherwise it is redrawn only on a
  // change: with 2 remembered and 3 now, the prompt is remade and 3 stored. Without a variable, a
  // living prompt is left as it is.
  if (!*id || !LivePrompt(uint32_t(*id))) {
    Refreshed(player, anim, remembered);
    return 0;
  }
  if (remembered && *remembered != Credits()) {
    HUDShowJoinPrompt(player);
    *remembered = Credits();
  }
  return 0;
}

// Kills every live sequence object from the list member first on, and under them, whose name
// (its own, else its resource's) is name.
int KillSeqs(N2* first, const char* name) {
  int killed = 0;
  for (N2* n = first; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || (n->flags & OBJF_KILLED)) continue;
    auto* o = reinterpret_cast<Obj*>(n);
    if (n->sub == OBJ_SEQ) {
      auto* s = reinterpret_cast<ObjSeq*>(o);
      const char* own = s->h.name[0] || !s->h.res ? s->h.name : s->h.res->name;
      if (strcasecmp(own, name) == 0) {
        // The loop reads n->next after this, so it relies on a killed object staying linked for
        // now. The children of a killed sequence are neither visited nor counted.
        ObjKill(o);
        killed++;
        continue;
      }
    }
    if (ObjHasKids(n)) killed += KillSeqs(ObjKids(n)->next, name);
  }
  return killed;
}

int HUDStopJoinAnim(int player) { return Valid(player) ? KillSeqs(ObjGetWorld(), kAnimNames[player]) : 0; }

// Returns what ObjKill gave for the prompt, or 0 when none was alive; the number of animations
// stopped is not reported.
int HUDRemoveJoinPrompt(int player) {
  int32_t *id = nullptr, *anim = nullptr;
  if (!Fields(player, &id, &anim)) return 0;
  if (*anim == 1) HUDStopJoinAnim(player);
  return KillPrompt(id);
}
