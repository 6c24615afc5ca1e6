// What the results screen's files share: its texts and pieces.
#pragma once
#include "gunshell/rackup.h"

inline constexpr char kRackUpFont[] = "48grunge";
inline constexpr char kSeqValue[] = "grunge24Seq";
inline constexpr char kSeqCollapse[] = "mrCollapseSeq";
inline constexpr char kDoorsOpening[] = "omr";
inline constexpr char kDoorsClosing[] = "cmr";
inline constexpr char kDoorsPop[] = "";

// How a text is made: labels (flags 4), values (scale 1.2, flags 12), totals (flags 8), join
// texts (scale 1.2, flags 8).
enum { RACKUP_TEXT_LABEL = 0, RACKUP_TEXT_VALUE, RACKUP_TEXT_TOTAL, RACKUP_TEXT_JOIN };

// Kills the object of the slot's id, makes the text anew and stores its id; the sequence (when
// given and found) runs on it. The text, or null.
ObjStr* RackUpMakeText(uint32_t* slot, const char* text, float x, float y, int kind, const char* sequence);
// Kills the objects of every text slot and clears them.
void RackUpKillTexts();
// Runs a create command and puts the made object's vel at pos (null: where it was made).
Obj* RackUpMake(const char* command, const float pos[3]);
// The row's value text: the step's number (step < 0: the record's figure), for the accuracy the
// exact figure at the last step or a bad shot count's "0.0%" with its message.
void RackUpValueText(const GamePlayerSlotRec* p, int row, int step, bool last, char* out, int size);
// The shadow and front label of a row (1..3) of a player; grey ones for the final panel.
void RackUpLabel(int player, int row, bool final);
// The shutter set of the prefix ("omr", "cmr" or the pop set "") moves.
void RackUpMoveDoors(const char* prefix);
// The 2-D camera's shake process.
void RackUpStartShake();
