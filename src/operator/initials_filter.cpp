// The name filter: a typed name is tested in two normalised forms against the compiled lists
// of offensive words (whole) and fragments (anywhere), and bad names are replaced before they
// reach the player slots.
#include <cstring>

#include "game/game_slots.h"
#include "operator/initials_form.h"

namespace {

// Names longer than this are judged on their first characters (no field is this long).
enum { kNameMax = 2 * INITIALS_TEXT_SIZE };
const char kAaa[] = "AAA";
const char kBlank[] = " ";

struct LookAlike {
  char digit, letter;
};
const LookAlike kLookAlikes[] = {{'0', 'O'}, {'1', 'I'}, {'3', 'E'}, {'4', 'A'}, {'5', 'S'}, {'7', 'T'}, {'9', 'G'}};

// Keeps capital letters alone, so signs, digits and blanks put between the letters do not hide a
// word: "A1B 2C" becomes "ABC".
void LettersOnly(const char* text, char* out) {
  size_t n = 0;
  for (const char* c = text; *c && n < kNameMax - 1; c++)
    if (*c >= 'A' && *c <= 'Z') out[n++] = *c;
  out[n] = 0;
}

// Drops blanks and turns digits into the letters they resemble, so "T35T 1" becomes "TESTI". The
// bound leaves room for the closing zero.
void LookAlikes(const char* text, char* out) {
  size_t n = 0;
  for (const char* c = text; *c && n < kNameMax - 1; c++) {
    if (*c == ' ') continue;
    char m = *c;
    for (const LookAlike& l : kLookAlikes)
      if (l.digit == m) m = l.letter;
    out[n++] = m;
  }
  out[n] = 0;
}

void Copy(char* to, size_t size, const char* from) {
  strncpy(to, from, size - 1);
  to[size - 1] = 0;
}

void Put(char* to, size_t size, const char* typed, const char* empty) {
  Copy(to, size, typed[0] ? typed : empty);
}

}  // namespace

int InitialsIsBadWord(const char* text) {
  if (!text) return 0;
  for (const char* w : InitialsWordList)
    if (strcmp(text, w) == 0) return 1;
  for (const char* f : InitialsPatternList)
    if (strstr(text, f)) return 1;
  return 0;
}

// Both forms are needed. With digits as separators the letters alone show the word, and with
// digits as letters only the second form does.
int InitialsIsBadName(const char* text) {
  if (!text) return 0;
  char form[kNameMax];
  LettersOnly(text, form);
  if (InitialsIsBadWord(form)) return 1;
  LookAlikes(text, form);
  return InitialsIsBadWord(form);
}

// Works on the form's own text, so a replaced name is changed there as well as in the slot. The
// current field decides which slot name is written.
void InitialsFilterNames() {
  InitialsFormState* s = InitialsGetFormState();
  for (int p = 0; p < INITIALS_PLAYERS; p++) {
    GamePlayerSlotRec* slot = GamePlayerSlot(p);
    if (!slot || !(slot->flags & GAME_SLOT_JOINED)) continue;
    char* typed = s->text[p];
    if (InitialsIsBadName(typed)) Copy(typed, INITIALS_TEXT_SIZE, kAaa);
    if (s->field == INITIALS_F_LAST_NAME) {
      // The last name is also tested joined to the stored first name, because two harmless halves
      // can make a bad word. Only the last name is then blanked, and the first stays.
      char joined[kNameMax];
      Copy(joined, sizeof joined, slot->name1);
      strncat(joined, typed, sizeof joined - strlen(joined) - 1);
      if (InitialsIsBadName(joined)) Copy(typed, INITIALS_TEXT_SIZE, kBlank);
    }
    switch (s->field) {
      case INITIALS_F_ID: Put(slot->name3, sizeof slot->name3, typed, ""); break;
      case INITIALS_F_FIRST_NAME:
      case INITIALS_F_INITIALS: Put(slot->name1, sizeof slot->name1, typed, kAaa); break;
      // A name left empty is stored as the fallback: AAA for a first name or initials, one blank
      // here.
      case INITIALS_F_LAST_NAME: Put(slot->name2, sizeof slot->name2, typed, kBlank); break;
      case INITIALS_F_BIRTH_DATE: break;
      default:
        for (int i = 0; i < INITIALS_FIELD_COUNT; i++) InitialsFields()[i].enabled = 0;
        break;
    }
    s->completion[p] = 1;
  }
}
