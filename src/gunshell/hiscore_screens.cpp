// The high-score screens: the game-end ranking process of each player and the table display of a
// list. Names from players and from the stored lists are plain text in the markup.
#include <cstdio>
#include <cstring>

#include "audits/adj.h"
#include "game/game.h"
#include "game/game_slots.h"
#include "gunshell/hiscore.h"
#include "gunshell/letters_text.h"
#include "gunshell/screen_wake.h"
#include "objects/strgrp.h"
#include "objects/util.h"

namespace {

enum : uint32_t {
  WHITE = 0xFFFFFF, GREY = 0x777777, SUBTITLE = 0xFFEC80, HEADING = 0xFFCC00,
  TEXT_FLAGS = 9,     // a new text, centred
  PLACE_FLAGS = 13,   // a new text, its right edge at x
  NAME_FLAGS = 5,     // a new text, its left edge at x
  RANK_FLAGS = 8,
};
// Room for the longest names with every character a '<' kept as a character.
enum { TEXT_SIZE = 256, PLAIN_SIZE = 224, FIELD_TEXT = 24 };

constexpr char kRankFontBig[] = "suig72";
constexpr char kRankFont[] = "suig36";
constexpr char kTitleFont[] = "48grunge";
constexpr char kRowFont[] = "suig36";
constexpr char kKillF3d[] = "kill(f3d*)";

// Real-time waits of the ranking (x 16 ms): the first line, then the second and third.
constexpr int kRankWait[3] = {160, 60, 40};
constexpr float kRankX[2] = {0.25f, 0.75f};
constexpr float kRankNameY = 0.58125f, kRankHeadY = 0.48125f, kRankLineY = 0.3146f, kRankLineStep = 0.075f;
constexpr int kRankBits = 8;
constexpr const char* kRankLabels[kRankBits] = {"TOTAL SCORE:", "FASTEST TIME:", "LONGEST STREAK:",
                                                "TOTAL KILLS:", "TOTAL SCORE:", "TOTAL SCORE:",
                                                "TOTAL SCORE:", "TOTAL SCORE:"};

struct ListTexts {
  const char* title;
  const char* subtitle;
  const char* heading;
  const char* more[2];
  int columns;
};
constexpr ListTexts kLists[HS_LISTS] = {
    {"RESISTANCE LEADERS", "HIGH SCORES", "SCORE", {"ACCURACY", "KILLS"}, 3},
    {"QUICK STRIKERS", "FASTEST MISSION TIMES", "TIME", {}, 1},
    {"TOP SURVIVORS", "HIGH KILL STREAKS", "STREAK", {}, 1},
};

// Table layout (screen fractions).
constexpr float kTitleX = 0.5f, kTitleY = 0.8958f, kSubtitleY = 0.8458f, kSubtitleScale = 0.9f;
constexpr float kRowsY = 0.725f, kRowsJitterY = 0.01f, kRowsJitterX = 0.005f, kRowStep = 0.0708f;
constexpr float kNameX = 0.34375f, kValueX = 0.671875f, kColumnShift = 0.065f;
constexpr float kMoreX[2] = {0.4f, 0.6f};
// A row's place ends and its names start a little left of the names' heading, so that the numbers
// of one to two digits stand apart from names of any length, which run right towards the next
// column.
constexpr float kPlaceRight = 0.09f, kNameLeft = 0.075f;
// A name ends this far (a blank or so) before the widest figure of the column after it.
constexpr float kColumnGap = 0.0125f;
// The ranking's name stays within its player's half of the screen, this far from its edges.
constexpr float kRankNameWidth = 0.46f;
constexpr char kEllipsis[] = "...";
constexpr char kGroupName[] = "HSStr", kRowGroup[] = "hiscStr", kRowSeq[] = "atHiscSeq";
constexpr char kRowTextName[] = "hsStr", kRowTextSeq[] = "atHiscInd", kSubtitleSeq[] = "grunge24Seq";
// Waits of the table (x 16 ms).
enum {
  ROW_WAIT = 15, SHOWN_WAIT = 50, FLASH_STEP = 2, BLINK_GREY = 4, BLINK_WHITE = 2, BLINKS = 3,
  CLOSE_WAIT_A = 30, CLOSE_WAIT_B = 15, CLOSE_SHORT_WAITS = 9, CLOSE_SHORT = 1,
};
enum { TENTHS_PER_SECOND = 10, MS_PER_TENTH = 100, SECONDS_PER_MINUTE = 60, DECIMAL = 10 };

ObjGrp* gRanking[GAME_SLOTS];
int32_t gDone[GAME_SLOTS] = {1, 1};

void Exec(const char* text) { ObjExecString(text, nullptr, nullptr); }

void KillGroup(ObjGrp** g) {
  if (g && *g) ObjKill(&(*g)->h.o);
  if (g) *g = nullptr;
}

void GameEnd(Proc*, int player) {
  KillGroup(&gRanking[player]);
  Exec(kKillF3d);
  gDone[player] = 1;
}
// A process killed before its end still ends its ranking.
void CleanupP1(Proc* self) {
  if (!gDone[0]) GameEnd(self, 0);
}
void CleanupP2(Proc* self) {
  if (!gDone[1]) GameEnd(self, 1);
}

void GameProc(Proc* self, int player) {
  ProcControl(self, PROC_OP_SET_CLEANUP, intptr_t(player == 0 ? CleanupP1 : CleanupP2));
  GunPlayerRec* rec = GunPlayerRecord(player);
  const GunPlayerRec* other = GunPlayerRecord(1 - player);
  // Player 2's result goes in after player 1's: a better player 2 pushes player 1 one down.
  const bool corrected = player == 0 && GamePlayerIsPlaying(1) == 1;
  uint32_t flags = HSCheckQualify(rec);
  int places[HS_PLACES];
  int n = 0;
  if (flags & HS_QUALIFY_SCORE) {
    int place = HSInsert(rec->score, HS_LIST_SCORES, HSAccuracy(rec->hits, rec->shots), rec->kills, rec, false);
    if (place >= 0 && corrected && other->score > rec->score) place++;
    if (place >= 0) places[n++] = place;
    else flags &= ~HS_QUALIFY_SCORE;
  }
  if (flags & HS_QUALIFY_TIME) {
    int place = HSInsert(rec->missionTime, HS_LIST_TIMES, rec->kills, rec->bestStreak, rec, true);
    if (place >= 0) places[n++] = place;
    else flags &= ~HS_QUALIFY_TIME;
  }
  if (flags & HS_QUALIFY_STREAK) {
    int place = HSInsert(rec->bestStreak, HS_LIST_STREAKS, rec->kills, rec->bestStreak, rec, false);
    if (place >= 0 && corrected && other->bestStreak > rec->bestStreak) place++;
    if (place >= 0) places[n++] = place;
    else flags &= ~HS_QUALIFY_STREAK;
  }
  places[n] = HS_PLACES_END;
  if (places[0] <= HS_SHOWN_PLACE_MAX) {
    HSShowRanking(places, flags, player);
    for (int k = 0; k < 3; k++)
      if (k == 0 || places[k] <= HS_SHOWN_PLACE_MAX) ProcControl(self, PROC_OP_SLEEP_MS, kRankWait[k]);
  }
  GameEnd(self, player);
}

// Every text under an object takes the colour.
void Tint(Obj* o, uint32_t rgb) {
  if (!o) return;
  if (o->lnk.sub == OBJ_STR) {
    auto* s = reinterpret_cast<ObjStr*>(o);
    for (int i = 0; s->glyphs && i < s->used; i++) {
      s->glyphs[i].colour[0] = float((rgb >> 16) & 0xFF) / 255.0f;
      s->glyphs[i].colour[1] = float((rgb >> 8) & 0xFF) / 255.0f;
      s->glyphs[i].colour[2] = float(rgb & 0xFF) / 255.0f;
    }
  }
  for (N2* n = ObjFirstKid(&o->lnk); n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ) Tint(reinterpret_cast<Obj*>(n), rgb);
}

// A wait of the table; false when an input or coin cut it short.
bool TableWait(Proc* self, int ticks) { return GunScreenWait(self, ticks); }

void RowText(const char* text, float x, float y, ObjGrp* row, uint32_t flags = TEXT_FLAGS) {
  StrGrpAddTextTo(text, GameTextX(x), GameTextY(y), flags, kRowTextName, kRowTextSeq, row);
}

// "<f font><c colour>" + body into out.
void Markup(char* out, int size, uint32_t colour, const char* body) {
  snprintf(out, size_t(size), "<f %s><c 0x%x>%s", kRowFont, unsigned(colour), body);
}

// The score list's accuracy field of an entry: tenths of a percent, "--" for none.
char* AccuracyText(const HSEntry& e, char* out, int size) {
  if (e.second_value > 0) snprintf(out, size_t(size), "%d.%d%%", e.second_value / DECIMAL, e.second_value % DECIMAL);
  else snprintf(out, size_t(size), "--");
  return out;
}

// The width of a text in the landscape units, 0 when the font cannot measure it.
float Measure(const char* text, float* height = nullptr) {
  float w = 0, h = 0;
  if (StrMeasureWithFont(text, nullptr, &w, &h) < 0) w = h = 0;
  if (height) *height = h;
  return w;
}

// The name column's right edge (a screen fraction): short of the widest figure the column after it
// shows in this table (the accuracy in the score list, else the value), centred as they are.
float NameColumnRight(int list, float x0) {
  const ListTexts& t = kLists[list];
  const float nameX = x0 + kNameX - kColumnShift * float(t.columns);
  const float nextX = list == HS_LIST_SCORES ? nameX + kMoreX[0] : x0 + kValueX + kColumnShift * float(t.columns);
  float widest = 0;
  for (int i = 0; i < HS_ENTRIES; i++) {
    HSEntry e{};
    HSGetEntry(list, i, &e);
    char field[FIELD_TEXT], text[TEXT_SIZE];
    if (list == HS_LIST_SCORES) AccuracyText(e, field, sizeof field);
    else HSValueText(list, e.value, field, sizeof field);
    Markup(text, sizeof text, WHITE, field);
    const float w = Measure(text);
    if (w > widest) widest = w;
  }
  return nextX - widest / 2 / kGunScreenW - kColumnGap;
}

// A fitted text drawn at its scale; a text scaled down keeps its middle on the row's line.
ObjStr* FittedText(const char* font, const char* name, float x, float y, float width, uint32_t flags,
                   ObjGrp* row, ObjGrp** group) {
  char text[TEXT_SIZE];
  float scale = 1, height = 0;
  HSFitText(font, WHITE, name, width * kGunScreenW, text, sizeof text, &scale, &height);
  const float drop = (1 - scale) * height / 2 / kGunScreenH;
  if (row)
    return StrGrpAddTextScaledTo(text, GameTextX(x), GameTextY(y - drop), scale, scale, flags, kRowTextName,
                                 kRowTextSeq, row);
  return StrGrpAddTextScaled(text, GameTextX(x), GameTextY(y - drop), scale, scale, flags, group);
}

void ShowRow(int list, int place, float x0, float y, float nameRight, ObjGrp* row) {
  const ListTexts& t = kLists[list];
  HSEntry e{};
  HSGetEntry(list, place, &e);
  const bool empty = e.value == 0;
  const float nameX = x0 + kNameX - kColumnShift * float(t.columns);
  char text[TEXT_SIZE], body[TEXT_SIZE];
  snprintf(text, sizeof text, "<f %s><c 0x%x>%d", kRowFont, unsigned(GREY), place + 1);
  RowText(text, nameX - kPlaceRight, y, row, PLACE_FLAGS);
  if (empty) snprintf(body, sizeof body, "--");
  else snprintf(body, sizeof body, "%s %s", e.name, e.second);
  const float nameLeft = nameX - kNameLeft;
  FittedText(kRowFont, body, nameLeft, y, nameRight - nameLeft, NAME_FLAGS, row, nullptr);
  if (list == HS_LIST_SCORES) {
    char field[FIELD_TEXT];
    Markup(text, sizeof text, WHITE, AccuracyText(e, field, sizeof field));
    RowText(text, nameX + kMoreX[0], y, row);
    if (e.third_value > 0) snprintf(field, sizeof field, "%d", e.third_value);
    else snprintf(field, sizeof field, "--");
    Markup(text, sizeof text, WHITE, field);
    RowText(text, nameX + kMoreX[1], y, row);
  }
  char value[FIELD_TEXT];
  Markup(text, sizeof text, WHITE, HSValueText(list, e.value, value, sizeof value));
  RowText(text, x0 + kValueX + kColumnShift * float(t.columns), y, row);
}

}  // namespace

ObjGrp** HSRankingGroup(int player) { return player >= 0 && player < GAME_SLOTS ? &gRanking[player] : nullptr; }
int32_t* HSDoneFlag(int player) { return player >= 0 && player < GAME_SLOTS ? &gDone[player] : nullptr; }

void HSGameProc(Proc* self) { GameProc(self, 0); }
void HSGameProc2(Proc* self) { GameProc(self, 1); }

void HSKillGameProc() {
  const int32_t mv[2] = {HS_PROC_ID_MASK, HS_PROC_ID_P1};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, intptr_t(mv));
}

void HSShowRanking(const int* places, uint32_t flags, int player) {
  if (!places || player < 0 || player >= GAME_SLOTS) return;
  const float x = kRankX[player];
  Exec(kKillF3d);
  const GunPlayerRec* rec = GunPlayerRecord(player);
  char text[TEXT_SIZE];
  FittedText(kRankFontBig, rec->name, x, kRankNameY, kRankNameWidth, RANK_FLAGS, nullptr, &gRanking[player]);
  snprintf(text, sizeof text, "<f %s><c 0x%x>Your Mission 1 Ranking", kRankFont, unsigned(WHITE));
  StrGrpAddText(text, GameTextX(x), GameTextY(kRankHeadY), RANK_FLAGS, &gRanking[player]);
  int line = 0;
  for (int bit = 0; bit < kRankBits && line < HS_PLACES && places[line] != HS_PLACES_END; bit++) {
    if (!(flags & (1u << bit))) continue;
    int place = places[line];
    snprintf(text, sizeof text, "<f %s><c 0x%x>%s %d%s", kRankFont, unsigned(WHITE), kRankLabels[bit], place + 1,
             HSPlaceSuffix(place));
    StrGrpAddText(text, GameTextX(x), GameTextY(kRankLineY - kRankLineStep * float(line)), RANK_FLAGS, &gRanking[player]);
    line++;
  }
}

ObjStr* HSAddText(const char* text, ObjGrp** group, float x, float y) {
  if (!group) return nullptr;
  if (!*group) *group = StrGrpCreate(kGroupName, nullptr);
  return *group ? StrGrpAddText(text, GameTextX(x), GameTextY(y), TEXT_FLAGS, group) : nullptr;
}

int HSFitText(const char* font, uint32_t colour, const char* name, float width, char* out, int size, float* scale,
              float* height) {
  if (!font || !name || !out || size <= 0 || !scale) return HS_ERR_ARG;
  // The measure reads a '<' kept as a character ("<t><</t>") as wider than it is drawn, so such
  // a name is fitted with room to spare, never past the width.
  auto build = [&](const char* body) {
    char plain[PLAIN_SIZE];
    snprintf(out, size_t(size), "<f %s><c 0x%x>%s", font, unsigned(colour), HSPlainText(body, plain, sizeof plain));
    return out;
  };
  float h = 0;
  *scale = 1;
  const float w = Measure(build(name), &h);
  if (height) *height = h;
  if (w <= width || w <= 0) return HS_FIT_AS_IS;
  if (w * kHSFitFloor <= width) {
    *scale = width / w;
    return HS_FIT_SCALED;
  }
  *scale = kHSFitFloor;
  char cut[PLAIN_SIZE];
  for (size_t n = strnlen(name, sizeof cut - sizeof kEllipsis); n > 0; n--) {
    size_t keep = n - 1;
    while (keep > 0 && name[keep - 1] == ' ') keep--;  // no blank before the dots
    snprintf(cut, sizeof cut, "%.*s%s", int(keep), name, kEllipsis);
    if (Measure(build(cut)) * kHSFitFloor <= width) return HS_FIT_CUT;
  }
  return HS_FIT_CUT;  // not even the dots fit: they are what is left
}

char* HSValueText(int list, int32_t value, char* out, int size) {
  if (!out || size <= 0) return out;
  if (value < 1) {
    snprintf(out, size_t(size), "--");
  } else if (list == HS_LIST_TIMES) {
    int tenths = value / MS_PER_TENTH;
    int seconds = tenths / TENTHS_PER_SECOND;
    int s = seconds % SECONDS_PER_MINUTE;
    snprintf(out, size_t(size), "%d:%d%d.%d", seconds / SECONDS_PER_MINUTE, s / DECIMAL, s % DECIMAL,
             tenths % TENTHS_PER_SECOND);
  } else {
    snprintf(out, size_t(size), "%d", value);
  }
  return out;
}

int HSTableProc(Proc* self, int list) {
  if (list < 0 || list >= HS_LISTS) return HS_ERR_ARG;
  const ListTexts& t = kLists[list];
  ObjGrp* group = nullptr;
  char text[TEXT_SIZE];
  snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kTitleFont, unsigned(WHITE), t.title);
  HSAddText(text, &group, kTitleX, kTitleY);
  snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kTitleFont, unsigned(SUBTITLE), t.subtitle);
  if (ObjStr* s = StrGrpAddTextScaled(text, GameTextX(kTitleX), GameTextY(kSubtitleY), kSubtitleScale, kSubtitleScale, TEXT_FLAGS, &group))
    ObjCreateSeqByName(&s->h.o, kSubtitleSeq, nullptr);
  const float y0 = kRowsY + RandFloatRange(-kRowsJitterY, kRowsJitterY);
  const float x0 = RandFloatRange(-kRowsJitterX, kRowsJitterX);
  if (AdjGet(ADJ_SHOW_HISCORES) > 0) {
    const float headY = y0 + kRowStep;
    const float nameX = x0 + kNameX - kColumnShift * float(t.columns);
    snprintf(text, sizeof text, "<f %s><c 0x%x>NAME", kRowFont, unsigned(HEADING));
    HSAddText(text, &group, nameX, headY);
    for (int c = 0; c + 1 < t.columns; c++) {
      snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kRowFont, unsigned(HEADING), t.more[c]);
      HSAddText(text, &group, nameX + kMoreX[c], headY);
    }
    snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kRowFont, unsigned(HEADING), t.heading);
    HSAddText(text, &group, x0 + kValueX + kColumnShift * float(t.columns), headY);
  }
  ObjGrp* rows[HS_ENTRIES] = {};
  const float nameRight = NameColumnRight(list, x0);
  for (int place = HS_ENTRIES - 1; place >= 0; place--) {
    rows[place] = StrGrpCreate(kRowGroup, kRowSeq);
    if (rows[place]) ShowRow(list, place, x0, y0 - kRowStep * float(place), nameRight, rows[place]);
    if (!TableWait(self, ROW_WAIT)) return 1;
  }
  if (!TableWait(self, SHOWN_WAIT)) return 1;
  for (int place = HS_ENTRIES - 1; place >= 0; place--) {
    Tint(rows[place] ? &rows[place]->h.o : nullptr, GREY);
    if (!TableWait(self, FLASH_STEP)) return 1;
    Tint(rows[place] ? &rows[place]->h.o : nullptr, WHITE);
  }
  int newestList = -1, newestPlace = -1;
  HSNewest(&newestList, &newestPlace);
  if (newestList == list && newestPlace >= 0 && newestPlace < HS_ENTRIES && rows[newestPlace]) {
    for (int b = 0; b < BLINKS; b++) {
      Tint(&rows[newestPlace]->h.o, GREY);
      if (!TableWait(self, BLINK_GREY)) return 1;
      Tint(&rows[newestPlace]->h.o, WHITE);
      if (!TableWait(self, BLINK_WHITE)) return 1;
    }
  }
  if (!TableWait(self, CLOSE_WAIT_A) || !TableWait(self, CLOSE_WAIT_B)) return 1;
  for (int i = 0; i < CLOSE_SHORT_WAITS; i++)
    if (!TableWait(self, CLOSE_SHORT)) return 1;
  if (group) ObjSignal(&group->h.o, 0, 0);
  return 0;
}
