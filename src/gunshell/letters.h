// 3-D letter text: big announcement words, numbers and script-chosen texts spelled as one display
// object per character of the group "f3d" ("f3dA" .. "f3dZ", "f3d0" .. "f3d9"), each driven by a
// sequence of its own in front of the letter camera "camf3d" with its two lights. The lines are
// laid out in one shared table of records that the line builders fill and that fc3DText and the
// letter mover read. Letters are upper-cased; characters outside A-Z and 0-9 take no room and
// make no letter. Main thread only.
#pragma once
#include <cstdint>

#include "objects/obj.h"

struct RespCtx;

enum {
  LETTER3D_RECORDS = 32,      // the records of the layout table
  LETTER3D_OFFVIEW_SIGNAL = 8,  // letters made with this signal start outside the view
  LETTER3D_NUMBER_MAX = 9999,
  LETTER3D_COMMAND_SIZE = 96,
};

// The creation marks of the set-up.
inline constexpr char kLetter3DMarkScr[] = "camScr";
inline constexpr char kLetter3DMarkF3[] = "camf3";
inline constexpr char kLetter3DMark2[] = "cam2";
inline constexpr char kLetter3DSeqName[] = "f3DSeq";  // matched without regard to case

inline constexpr float kLetter3DOffViewX = 1000.0f;  // where signal-8 letters start

// One record: position and character (16 bytes).
struct Letter3DRec {
  float x, y, z;
  char c;
  char pad[3];
};
static_assert(sizeof(Letter3DRec) == 16, "a layout record is 16 bytes");

struct Letter3DLayoutTable {
  Letter3DRec rec[LETTER3D_RECORDS];
  int count;
};
extern Letter3DLayoutTable Letter3DLayout;

// Widths: digits 6, letters by their table (upper and lower case alike), anything else 0.
float Letter3DCharWidth(char c);
float Letter3DTextWidth(const char* text);  // 0 for null

// "mark(<mark>)", the letter camera and its two lights.
void Letter3DSetup(const char* mark);
// Runs the creation command as a top-level command; the new letter's vel child, or null. A
// positive signal goes to the letter's sequences and sets the stagger locals of its "f3DSeq"
// sequence from index (1, 14: local 1 = 2 index + 1; 7: local 2 = index; 8: local 2 = index and
// local 1 = 5 index + 1).
ObjVel* Letter3DCreate(const char* command, int signal, int index);
// One letter of the group for c (upper-cased; null for a character without a letter) with the
// sequence seq, placed at pos.
ObjVel* Letter3DCreateChar(char c, const char* seq, const float pos[3], int signal, int index);
// A digit 0..9 at position; the tens (index 0) and ones (index 1) of value 0..99 at positions.
ObjVel* Letter3DDigit(const float position[3], int digit, int signal);
int Letter3DTwoDigits(const float positions[2][3], int value, int signal);
// One letter per non-space record (index = record number, at most LETTER3D_RECORDS) at its
// position; with signal 8 they start at x 1000 keeping y and z. The number of letters made.
int Letter3DSpell(const Letter3DRec* layout, int count, int signal);
// The digits of value (0..9999, else nothing) from the digit layout of its length. The number of
// letters made.
int Letter3DNumber(int value, int signal);
// Two centred lines into Letter3DLayout at y 7.5 and 0.5 (Tight: 4.5 and -4.5), z 0; cut at the
// table's records. The character count, also stored as the table's count.
int Letter3DLine2(const char* top, const char* bottom);
int Letter3DLine2Tight(const char* top, const char* bottom);

// The canned words: the set-up for the word's mark, then its letters. The number made.
int Letter3DTrophy();
int Letter3DHiddenBonus();
int Letter3DLeader();
int Letter3DParty();
int Letter3DNew();
int Letter3DNew2();  // the second entry point of NEW
int Letter3DBest();
int Letter3DPersonal();
int Letter3DCurrentLeader();

// Script functions (owner, command context). fc3DText: with the string argument "var" and a
// layout holding characters, the letter set-up at "camScr" and every layout letter with signal 8.
// 0.
int fc3DText(Obj* object, RespCtx* parser);
// A letter's sequence moving it to its layout slot: parameters {steps left, letter index}.
int Letter3DMoveToSlot(Obj* object, RespCtx* parser);
// Flying a letter on a circle: the init takes the kind (an integer argument), the step moves it.
int Letter3DCircleInit(Obj* object, RespCtx* parser);
int Letter3DCircleStep(Obj* object, RespCtx* parser);
