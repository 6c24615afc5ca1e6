// 3-D letters: widths, the layout table and its line builders, letter creation with the stagger
// locals of the letter sequences, and numbers. The canned words and script functions are in
// letters_words.cpp.
#include "gunshell/letters.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "cmdlang/res.h"
#include "objects/util.h"

// Characters become display objects here: a creation command is built as text, run through
// ObjExecString, and the object that comes back is then adjusted. Two-line texts go into the
// shared layout table first, centred by the character widths; numbers use a small local record
// array instead. Letter3DSpell turns either kind of record into letters. A positive signal is sent
// to the new object before its sequence locals are written. The camera and lights come from
// Letter3DSetup, which the creating functions do not call themselves.
Letter3DLayoutTable Letter3DLayout;

namespace {

constexpr float kDigitWidth = 6.0f;
// A .. Z.
constexpr float kLetterWidths[26] = {6.5f, 6.0f, 5.5f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 4.0f,
                                     6.0f, 6.0f, 5.8f, 9.0f, 6.0f, 6.0f, 6.0f, 6.0f, 7.0f,
                                     6.0f, 6.0f, 6.0f, 6.0f, 9.0f, 6.0f, 6.0f, 6.0f};

// Signals that set the stagger locals and the locals they set.
enum {
  SIG_STAGGER_A = 1, SIG_STAGGER_B = 14, SIG_STAGGER_INDEX = 7,
  LOCAL_DELAY = 1, LOCAL_INDEX = 2,
};
constexpr int kStaggerStep = 2, kOffViewStaggerStep = 5;

constexpr float kLine2TopY = 7.5f, kLine2BottomY = 0.5f;
constexpr float kTightTopY = 4.5f, kTightBottomY = -4.5f;

constexpr char kLetterCommand[] = "create(f3d.f3d%c .s=%s .v .lb)";
constexpr char kDigitCommand[] = "create(f3d.f3d%d .s=%s .v .lb)";
constexpr char kSetupCommands[][48] = {"cam(camf3d .a .lb .z2)", "create(lightsf3d1 .f=lit .lb)",
                                       "create(lightsf3d2 .f=lit .lb)"};

// The digit layouts by the number's length (index 1 .. 4): x of each digit, with y and z.
struct DigitLayout {
  int n;
  float x[4];
  float y;
};
// Entry 0 only keeps the index equal to the length, since even the value 0 prints one digit.
// Digits stand 6 apart, centred on x 0.
constexpr DigitLayout kDigitLayouts[5] = {
    {0, {}, 0.0f},
    {1, {0.0f}, -7.5f},
    {2, {-3.0f, 3.0f}, 0.5f},
    {3, {-6.0f, 0.0f, 6.0f}, 0.5f},
    {4, {-9.0f, -3.0f, 3.0f, 9.0f}, 0.5f},
};
constexpr int kDecimal = 10;

// The locals of the owner's letter sequence (its name compared without regard to case).
intptr_t* LetterLocals(Obj* owner, int* count) {
  *count = 0;
  // The walk ends on a null link or on the list's head node, and the first matching sequence wins.
  for (N2* n = ObjFirstKid(&owner->lnk); n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_SEQ) continue;
    auto* s = reinterpret_cast<ObjSeq*>(n);
    // The object's own name comes first; the resource's name stands in only when the own name is
    // empty.
    const char* name = s->h.name[0] || !s->h.res ? s->h.name : s->h.res->name;
    // Ignoring case matters: the commands in these functions write "f3dSeq" while kLetter3DSeqName
    // is "f3DSeq". A sequence without a resource is passed over even if its own name would match.
    if (!s->h.res || strcasecmp(name, kLetter3DSeqName) != 0) continue;
    intptr_t* values = nullptr;
    *count = ObjSeqGetLocals(s, &values);
    return values;
  }
  return nullptr;
}

void SetLocal(intptr_t* values, int count, int local, intptr_t value) {
  // A missing sequence (null values) or one with too few locals is left alone.
  if (values && local < count) values[local] = value;
}

void Place(ObjVel* v, const float pos[3]) {
  if (v && pos) memcpy(v->translation, pos, sizeof v->translation);
}

// Returns the next free record, so a second line can carry on from the first. x holds the left
// edge and each record gets the centre: "AB" is 12.5 wide, starts at -6.25 and puts A at -3 and B
// at 3.25. A space has width 0 but still uses up a record.
int FillLine(const char* text, float y, int at) {
  if (!text) return at;
  float x = -Letter3DTextWidth(text) / 2;
  for (const char* p = text; *p && at < LETTER3D_RECORDS; p++, at++) {
    float w = Letter3DCharWidth(*p);
    Letter3DLayout.rec[at] = Letter3DRec{x + w / 2, y, 0.0f, *p, {}};
    x += w;
  }
  return at;
}

int Line2(const char* top, const char* bottom, float topY, float bottomY) {
  // The inner call runs first, so the top line takes the first records: "NEW" over "BEST" fills 0
  // to 2 and 3 to 6, and the count is 7. Records past the count keep their old contents.
  int n = FillLine(bottom, bottomY, FillLine(top, topY, 0));
  Letter3DLayout.count = n;
  return n;
}

}  // namespace

float Letter3DCharWidth(char c) {
  if (c >= '0' && c <= '9') return kDigitWidth;
  // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
  // the cast.
  int u = toupper(static_cast<unsigned char>(c));
  return u >= 'A' && u <= 'Z' ? kLetterWidths[u - 'A'] : 0.0f;
}

float Letter3DTextWidth(const char* text) {
  float w = 0;
  for (const char* p = text; p && *p; p++) w += Letter3DCharWidth(*p);
  return w;
}

void Letter3DSetup(const char* mark) {
  char text[LETTER3D_COMMAND_SIZE];
  snprintf(text, sizeof text, "mark(%s)", mark ? mark : kLetter3DMarkScr);
  ObjExecString(text, nullptr, nullptr);
  for (const char* c : kSetupCommands) ObjExecString(c, nullptr, nullptr);
}

ObjVel* Letter3DCreate(const char* command, int signal, int index) {
  Obj* made = nullptr;
  if (!command || ObjExecString(command, nullptr, &made) < 0 || !made) return nullptr;
  if (signal > 0) {
    // With a signal of 0 or less, neither the signal nor the locals are touched.
    ObjSignal(made, signal, 0);
    int count = 0;
    intptr_t* locals = LetterLocals(made, &count);
    if (signal == SIG_STAGGER_A || signal == SIG_STAGGER_B) {
      // For index 3 the delay is 2 * 3 + 1 = 7; the + 1 keeps it at 1 for the first letter.
      SetLocal(locals, count, LOCAL_DELAY, kStaggerStep * index + 1);
    } else if (signal == SIG_STAGGER_INDEX) {
      SetLocal(locals, count, LOCAL_INDEX, index);
    } else if (signal == LETTER3D_OFFVIEW_SIGNAL) {
      SetLocal(locals, count, LOCAL_INDEX, index);
      SetLocal(locals, count, LOCAL_DELAY, kOffViewStaggerStep * index + 1);
    }
  }
  // Null here does not mean that nothing was made: the object may exist without a vel child.
  return reinterpret_cast<ObjVel*>(ObjFindVel(made));
}

ObjVel* Letter3DCreateChar(char c, const char* seq, const float pos[3], int signal, int index) {
  // Only the group's letters and digits make a command: any other character could end the
  // command's name or argument list.
  int u = toupper(static_cast<unsigned char>(c));
  if (!((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))) return nullptr;
  char text[LETTER3D_COMMAND_SIZE];
  snprintf(text, sizeof text, kLetterCommand, u, seq ? seq : kLetter3DSeqName);
  ObjVel* v = Letter3DCreate(text, signal, index);
  Place(v, pos);
  return v;
}

ObjVel* Letter3DDigit(const float position[3], int digit, int signal) {
  if (digit < 0 || digit >= kDecimal) return nullptr;
  char text[LETTER3D_COMMAND_SIZE];
  snprintf(text, sizeof text, kDigitCommand, digit, "f3dSeq");
  ObjVel* v = Letter3DCreate(text, signal, 0);
  Place(v, position);
  return v;
}

int Letter3DTwoDigits(const float positions[2][3], int value, int signal) {
  if (!positions || value < 0 || value >= kDecimal * kDecimal) return 0;
  char text[LETTER3D_COMMAND_SIZE];
  int made = 0;
  // Small values keep their leading zero: 7 makes the digits 0 and 7.
  const int digits[2] = {value / kDecimal, value % kDecimal};
  for (int i = 0; i < 2; i++) {
    snprintf(text, sizeof text, kDigitCommand, digits[i], "f3dSeq");
    ObjVel* v = Letter3DCreate(text, signal, i);
    Place(v, positions[i]);
    made += v != nullptr;
  }
  return made;
}

int Letter3DSpell(const Letter3DRec* layout, int count, int signal) {
  if (!layout) return 0;
  if (count > LETTER3D_RECORDS) count = LETTER3D_RECORDS;
  int made = 0;
  for (int i = 0; i < count; i++) {
    const Letter3DRec& r = layout[i];
    // A skipped record still uses up its index, so "A B" staggers its letters as 0 and 2 and
    // leaves a pause for the gap.
    if (r.c == ' ' || !r.c) continue;
    float pos[3] = {signal == LETTER3D_OFFVIEW_SIGNAL ? kLetter3DOffViewX : r.x, r.y, r.z};
    made += Letter3DCreateChar(r.c, "f3dSeq", pos, signal, i) != nullptr;
  }
  return made;
}

int Letter3DNumber(int value, int signal) {
  if (value < 0 || value > LETTER3D_NUMBER_MAX) return 0;
  char digits[8];
  // The range check above limits the length to 1 to 4, which keeps the table index and recs within
  // bounds. 250 has length 3 and puts 2, 5 and 0 at x -6, 0 and 6.
  int len = snprintf(digits, sizeof digits, "%d", value);
  const DigitLayout& d = kDigitLayouts[len];
  Letter3DRec recs[4];
  for (int i = 0; i < d.n; i++) recs[i] = Letter3DRec{d.x[i], d.y, 0.0f, '0', {}};
  for (int i = 0; i < d.n; i++) recs[i].c = digits[i];
  return Letter3DSpell(recs, d.n, signal);
}

int Letter3DLine2(const char* top, const char* bottom) {
  return Line2(top, bottom, kLine2TopY, kLine2BottomY);
}

int Letter3DLine2Tight(const char* top, const char* bottom) {
  return Line2(top, bottom, kTightTopY, kTightBottomY);
}
