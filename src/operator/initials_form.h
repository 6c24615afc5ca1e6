// The data-entry forms: a fixed table of 30 text fields (names, login number, birth date, address,
// time zone, e-mail) that a caller enables and then walks with the process "InitialsGetProc", one
// entry process per field; the three-letter initials of one or two players aimed with the guns;
// and the filter that replaces offensive names. All cooperative on the main thread.
//
// A caller of the time-zone pick (the set-clock page):
//   InitialsResetForm(); InitialsEnableField(INITIALS_TZ_FIELD); InitialsStartForm();
//   then sleep a frame at a time until InitialsGetFormState()->finished, and read accepted,
//   tzOffset and tzDst (cancelled: nothing was chosen). While the form runs the menu's own switch
//   callbacks are kept off (DiagClearInputCallbacks, no update function that reinstalls them):
//   the pick watches SERVICE and TEST itself.
#pragma once
#include <cstdint>

struct Proc;
struct CabPlayer;

enum {
  INITIALS_FIELD_COUNT = 30,
  INITIALS_PROMPT_SIZE = 32,
  // A typed-text buffer: the longest field (the e-mail's 30 characters) and the terminator.
  INITIALS_TEXT_SIZE = 31,
  INITIALS_REGIONS = 7,
  INITIALS_PROFILE_SLOTS = 11,
  INITIALS_PROC_STACK = 4096,
  INITIALS_WALKER_ID = 0,
  INITIALS_ENTRY_ID = 32,  // the text entry and the time-zone pick
  INITIALS_SLIDE_ID = 33,  // the sliding instruction, which runs beside the text entry
  INITIALS_PLAYERS = 2,
  INITIALS_LETTERS = 3,    // the high-score initials
  INITIALS_KEY_CHARS = 37, // 'A'..'Z', '0'..'9', blank
};

// Rows of the table the callers name.
enum InitialsFieldId {
  INITIALS_F_ID = 0,
  INITIALS_F_FIRST_NAME = 1,
  INITIALS_F_LAST_NAME = 2,
  INITIALS_F_LOGIN_CREATE = 3,
  INITIALS_F_LOGIN_CONFIRM = 4,
  INITIALS_F_LOGIN = 5,
  INITIALS_F_BIRTH_DATE = 6,
  INITIALS_F_INITIALS = 7,
  INITIALS_F_SLIDE_LAST = 6,  // rows 0..6 show the sliding instruction
  INITIALS_TZ_FIELD = 28,
  INITIALS_F_EMAIL = 29,
  INITIALS_TZ_SLOT = 9,  // the region profiles' time-zone slot
};

// Key layouts.
enum InitialsKeyKind {
  INITIALS_KIND_LETTERS = 0,
  INITIALS_KIND_DIGITS = 1,
  INITIALS_KIND_ALNUM = 2,
  INITIALS_KIND_FULL = 3,
  INITIALS_KIND_CHOICE = 4,
  INITIALS_KIND_COUNT = 5,
};
// Key ids beyond the 37 characters.
enum {
  INITIALS_KEY_BLANK = 36,
  INITIALS_KEY_SPACE = 42,
  INITIALS_KEY_OK = 43,
  INITIALS_KEY_DELETE = 44,
  INITIALS_KEY_M = 12,  // the two-choice layout's keys type their letters
  INITIALS_KEY_F = 5,
  INITIALS_KEY_SIGN_FIRST = 36,  // the full layout's "&", "#", "`", ".", at sign, "!": 36..41
};

struct InitialsField {
  char prompt[INITIALS_PROMPT_SIZE];
  int32_t minLength, maxLength;
  int32_t kind;
  int32_t enabled;
  char* destination;  // a form buffer, or null
};
// The live table (INITIALS_FIELD_COUNT rows).
InitialsField* InitialsFields();

struct InitialsRegionProfile {
  int32_t region;
  int32_t slots[INITIALS_PROFILE_SLOTS];  // field rows, -1 none
};
const InitialsRegionProfile* InitialsRegionProfiles();  // INITIALS_REGIONS rows, by region index

// One key: id, label, place and size in 1/64 and 1/48 of the screen (x, y the centre).
struct InitialsKey {
  int id;
  const char* label;
  float x, y, w, h;
};
// The layout's keys (*keys) and their count; 0 and null for an unknown kind.
int InitialsKeyLayout(int kind, const InitialsKey** keys);
// 'A'..'Z', '0'..'9' or a blank, by id modulo 37 (negative ids: blank).
char InitialsKeyChar(int id);

// The form's state, one instance (main thread).
struct InitialsFormState {
  int field;         // the row being entered, -1 none
  int maxLength;     // its maximum length
  int typed;         // characters typed into it (player 1)
  int slide;         // the sliding instruction runs
  int fieldDone;
  int finished;      // set by the walker's cleanup
  int cancelled;     // the rest of the form is skipped
  int accepted;
  int confirmMatched;
  int tzSelection;   // 0..SYS_TIME_ZONE_COUNT-1
  int tzOffset;      // the chosen row's hours from UTC
  int tzDst;         // the chosen row's daylight-saving flag
  int completion[INITIALS_PLAYERS];  // the whole form was entered (both 1: the walk stops)
  int players;       // players entering: bit 0 player 1, bit 1 player 2 (0 counts as player 1)
  int confirmFailed; // the confirmation did not match: the login number is entered afresh
  int playerDone[INITIALS_PLAYERS];  // the player accepted the current field
  int cursor[INITIALS_PLAYERS];      // the key each player's buttons point at (layout index)
  char text[INITIALS_PLAYERS][INITIALS_TEXT_SIZE];
};
InitialsFormState* InitialsGetFormState();

// Sets the enabled flag of the row (nothing for an index outside the table).
void InitialsEnableField(int index);
// Clears the enabled flags, the typed texts, every destination buffer (wiped, never logged) and
// the form flags.
void InitialsResetForm();
// The walker as process "InitialsGetProc": 0, or the process layer's refusal (PROC_ERR_DUP_NAME,
// and nothing changed, while a form runs).
int InitialsStartForm();
// Sets the cancel flag: the walker ends the field being entered and skips the rest (nothing of
// the form is accepted after it).
void InitialsCancelForm();
void InitialsGetProc(Proc* self);
void InitialsSlideInstrProc(Proc* self);
void InitialsProc(Proc* self);
void InitialsTZProc(Proc* self);

// 0 valid, 1 month invalid, 2 day invalid, 3 both (four digits MMDD; fewer: only the month).
enum { INITIALS_DATE_OK = 0, INITIALS_DATE_MONTH = 1, INITIALS_DATE_DAY = 2, INITIALS_DATE_BOTH = 3 };
int InitialsCheckBirthDate(const char* text);
// Whether (x, y) lies in rect {x, y, w, h}, edges included.
int InitialsPointInRect(float x, float y, const float rect[4]);

// The text entry's key handling on a typed text of the current field (player 0 or 1): a
// character is added while it fits the maximum, DELETE removes the last one, SPACE adds a blank
// while it fits, OK accepts when at least the minimum is typed. The result says what happened.
enum InitialsKeyResult {
  INITIALS_KEY_TYPED = 0,
  INITIALS_KEY_DELETED = 1,
  INITIALS_KEY_ACCEPTED = 2,
  INITIALS_KEY_REFUSED = -1,  // full, empty, too short, or a key the layout lacks
};
int InitialsApplyKey(int player, int keyId);

// ---- Initials and the name filter --------------------------------------------------------------

struct InitialsPlayer {
  int letter;    // 0..36
  int count;     // letters stored, 0..3
  int finished;
};
InitialsPlayer* InitialsPlayerState(int player);  // null outside 0..1
// Screen rectangles of a player's previous, next and enter marks, {x, y, w, h} in 1/76.8 of the
// width and 1/136.6 of the height, y from the top (the gun's aim in pixels is scaled to them).
enum { INITIALS_RECT_PREVIOUS = 0, INITIALS_RECT_NEXT = 1, INITIALS_RECT_ENTER = 2, INITIALS_RECTS = 3 };
const float (*InitialsPlayerRects(int player))[4];
// The gun callback of the initials entry (the player is the record's).
int InitialsGunCallback(int code, CabPlayer* player, intptr_t, intptr_t);
// Cleanups of "InitialsSmP1Proc" and "InitialsSmP2Proc", and the processes themselves.
void InitialsSmP1Cleanup(Proc* self);
void InitialsSmP2Cleanup(Proc* self);
void InitialsSmP1Proc(Proc* self);
void InitialsSmP2Proc(Proc* self);

enum { INITIALS_WORDS = 160, INITIALS_PATTERNS = 15, INITIALS_WORD_MAX = 20 };
extern const char* const InitialsWordList[INITIALS_WORDS];
extern const char* const InitialsPatternList[INITIALS_PATTERNS];
int InitialsIsBadWord(const char* text);
int InitialsIsBadName(const char* text);
void InitialsFilterNames();
