// The form engine's tables and state: the 30 fields and their destination buffers, the region
// profiles, the five key layouts, and the pure rules of a field (a key on the typed text, the
// birth-date check). The processes that walk a form are in initials_entry.cpp.
#include <cstring>

#include "operator/initials_form.h"
#include "operator/initials_local.h"

namespace {

// The form's destination buffers. Rows that share a destination write the same buffer.
enum Dest {
  kDestNone,
  kDestLogin,
  kDestBirth,
  kDestAddress1,
  kDestAddress2,
  kDestCity,
  kDestState,
  kDestPostal,
  kDestCountry,
  kDestEmail,
  kDestCount,
};
// Each size is the longest row that uses the buffer plus the closing zero: 11 login digits make
// 12, a 7-character postal code makes 8, a 3-letter state makes 4.
enum {
  kLoginSize = 12,
  kBirthSize = 5,
  kAddressSize = 21,
  kStateSize = 4,
  kPostalSize = 8,
  kCountrySize = 6,
  kEmailSize = 31,
};
struct Buffers {
  char login[kLoginSize];
  char birth[kBirthSize];
  char address1[kAddressSize];
  char address2[kAddressSize];
  char city[kAddressSize];
  char state[kStateSize];
  char postal[kPostalSize];
  char country[kCountrySize];
  char email[kEmailSize];
};
Buffers gBuffers;

char* DestBuffer(int dest) {
  switch (dest) {
    case kDestLogin: return gBuffers.login;
    case kDestBirth: return gBuffers.birth;
    case kDestAddress1: return gBuffers.address1;
    case kDestAddress2: return gBuffers.address2;
    case kDestCity: return gBuffers.city;
    case kDestState: return gBuffers.state;
    case kDestPostal: return gBuffers.postal;
    case kDestCountry: return gBuffers.country;
    case kDestEmail: return gBuffers.email;
    default: return nullptr;
  }
}

// DestBuffer hands out a bare pointer, so the size has to come from here. The two switches must
// agree, as the wipe and the copy in Accept write up to this many bytes.
size_t DestSize(int dest) {
  switch (dest) {
    case kDestLogin: return kLoginSize;
    case kDestBirth: return kBirthSize;
    case kDestAddress1: case kDestAddress2: case kDestCity: return kAddressSize;
    case kDestState: return kStateSize;
    case kDestPostal: return kPostalSize;
    case kDestCountry: return kCountrySize;
    case kDestEmail: return kEmailSize;
    default: return 0;
  }
}

struct FieldDef {
  const char* prompt;
  int minLength, maxLength, kind, dest;
};
// The row number is the field's identity: the INITIALS_F_ constants, kProfiles and Accept all
// index by it. A row put in the middle would shift every one after it.
const FieldDef kFieldDefs[INITIALS_FIELD_COUNT] = {
    {"ENTER ID", 10, 10, INITIALS_KIND_DIGITS, kDestNone},
    {"ENTER FIRST NAME", 0, 13, INITIALS_KIND_ALNUM, kDestNone},
    {"ENTER LAST NAME", 0, 15, INITIALS_KIND_ALNUM, kDestNone},
    {"CREATE 10-DIGIT LOGIN ID", 10, 10, INITIALS_KIND_DIGITS, kDestLogin},
    {"CONFIRM 10-DIGIT LOGIN ID", 10, 10, INITIALS_KIND_DIGITS, kDestLogin},
    {"ENTER 10-DIGIT LOGIN ID", 10, 10, INITIALS_KIND_DIGITS, kDestLogin},
    {"ENTER BIRTHDATE", 4, 4, INITIALS_KIND_DIGITS, kDestBirth},
    {"", 0, 3, INITIALS_KIND_ALNUM, kDestNone},
    {"ENTER ADDRESS 1", 1, 20, INITIALS_KIND_FULL, kDestAddress1},
    {"ENTER ADDRESS 2", 0, 20, INITIALS_KIND_FULL, kDestAddress2},
    {"ENTER CITY", 1, 20, INITIALS_KIND_LETTERS, kDestCity},
    {"ENTER STATE", 2, 2, INITIALS_KIND_LETTERS, kDestState},
    {"ENTER ZIP", 5, 5, INITIALS_KIND_DIGITS, kDestPostal},
    {"ENTER COUNTRY", 5, 5, INITIALS_KIND_LETTERS, kDestCountry},
    {"ENTER STATE", 3, 3, INITIALS_KIND_LETTERS, kDestState},
    {"ENTER POSTAL CODE", 4, 4, INITIALS_KIND_DIGITS, kDestPostal},
    {"CREATE 10-DIGIT LOGIN ID", 10, 10, INITIALS_KIND_DIGITS, kDestLogin},
    {"CONFIRM 10-DIGIT LOGIN ID", 10, 10, INITIALS_KIND_DIGITS, kDestLogin},
    {"ENTER 10-DIGIT LOGIN ID", 10, 10, INITIALS_KIND_DIGITS, kDestLogin},
    {"ENTER POSTAL CODE", 6, 7, INITIALS_KIND_ALNUM, kDestPostal},
    {"CREATE 11-DIGIT LOGIN ID", 11, 11, INITIALS_KIND_DIGITS, kDestLogin},
    {"CONFIRM 11-DIGIT LOGIN ID", 11, 11, INITIALS_KIND_DIGITS, kDestLogin},
    {"ENTER 11-DIGIT LOGIN ID", 11, 11, INITIALS_KIND_DIGITS, kDestLogin},
    {"ENTER PROVINCE", 2, 2, INITIALS_KIND_LETTERS, kDestState},
    {"ENTER POSTAL CODE", 6, 6, INITIALS_KIND_ALNUM, kDestPostal},
    {"CREATE 10-DIGIT LOGIN ID", 10, 10, INITIALS_KIND_DIGITS, kDestLogin},
    {"CONFIRM 10-DIGIT LOGIN ID", 10, 10, INITIALS_KIND_DIGITS, kDestLogin},
    {"ENTER 10-DIGIT LOGIN ID", 10, 10, INITIALS_KIND_DIGITS, kDestLogin},
    {"ENTER TIME ZONE", 5, 5, INITIALS_KIND_LETTERS, kDestNone},
    {"ENTER EMAIL", 0, 30, INITIALS_KIND_FULL, kDestEmail},
};

InitialsField gFields[INITIALS_FIELD_COUNT];
bool gFieldsMade = false;

// Runs once, on the first call of InitialsFields. Running it again would switch every row off,
// since it clears the enabled flags.
void MakeFields() {
  for (int i = 0; i < INITIALS_FIELD_COUNT; i++) {
    const FieldDef& d = kFieldDefs[i];
    InitialsField& f = gFields[i];
    memset(f.prompt, 0, sizeof f.prompt);
    strncpy(f.prompt, d.prompt, sizeof f.prompt - 1);
    f.minLength = d.minLength;
    f.maxLength = d.maxLength;
    f.kind = d.kind;
    f.enabled = 0;
    f.destination = DestBuffer(d.dest);
  }
  gFieldsMade = true;
}

// The numbers are rows of kFieldDefs, and -1 stands for no row, which InitialsEnableField ignores.
// Region 1, for example, takes row 14, the 3-letter state, and row 15, the 4-digit postal code,
// where region 0 has rows 11 and 12.
const InitialsRegionProfile kProfiles[INITIALS_REGIONS] = {
    {0, {-1, -1, 8, 9, 10, 11, 12, -1, 13, 28, -1}},
    {1, {-1, -1, 8, 9, 10, 14, 15, -1, 13, 28, -1}},
    {2, {-1, -1, 8, 9, 10, -1, 19, -1, 13, 28, -1}},
    {3, {-1, -1, 8, 9, 10, 23, 24, -1, 13, 28, -1}},
    {4, {-1, -1, 8, 9, 10, 11, 12, -1, 13, 28, -1}},
    {5, {-1, -1, 8, 9, 10, 11, 12, -1, 13, 28, -1}},
    {6, {-1, -1, 8, 9, 10, 11, 12, -1, 13, 28, -1}},
};

// ---- Key layouts -----------------------------------------------------------------------------

// A run of character keys laid out in rows: ids first.., columns a row, the first key's centre
// and the steps to the next column and row (y falls row by row), the keys' size.
struct KeyRun {
  int firstId, count, columns;
  float x, y, dx, dy, w, h;
};
// A single key.
struct KeyOne {
  int id;
  const char* label;
  float x, y, w, h;
};
// The arrays have fixed room and the two counts tell how much of it is used. Runs come before
// single keys in the finished layout, which is also the order the cursor walks.
struct LayoutDef {
  KeyRun runs[2];
  int runCount;
  KeyOne ones[4];
  int oneCount;
};
constexpr float kLetterW = 5.0f, kLetterH = 4.0f, kWideW = 16.0f;  // SPACE, OK and DELETE hold their words
constexpr float kDigitW = 6.5f, kDigitH = 5.5f;
// Indexed by the field's kind, so the order of the entries has to follow the INITIALS_KIND_
// values.
const LayoutDef kLayoutDefs[INITIALS_KIND_COUNT] = {
    // Letters.
    {{{0, 26, 9, 8.0f, 30.5f, 6.0f, 5.0f, kLetterW, kLetterH}},
     1,
     {{INITIALS_KEY_SPACE, "SPACE", 14.0f, 5.5f, kWideW, kLetterH},
      {INITIALS_KEY_OK, "OK", 32.0f, 5.5f, kWideW, kLetterH},
      {INITIALS_KEY_DELETE, "DELETE", 50.0f, 5.5f, kWideW, kLetterH}},
     3},
    // Digits.
    {{{26, 10, 5, 17.5f, 24.0f, 7.5f, 6.5f, kDigitW, kDigitH}},
     1,
     {{INITIALS_KEY_OK, "OK", 32.5f, 11.0f, kDigitW, kDigitH},
      {INITIALS_KEY_DELETE, "DEL", 47.5f, 11.0f, kDigitW, kDigitH}},
     2},
    // Letters and digits.
    {{{0, 36, 9, 8.0f, 30.5f, 6.0f, 5.0f, kLetterW, kLetterH}},
     1,
     {{INITIALS_KEY_SPACE, "SPACE", 14.0f, 10.5f, kWideW, kLetterH},
      {INITIALS_KEY_OK, "OK", 32.0f, 10.5f, kWideW, kLetterH},
      {INITIALS_KEY_DELETE, "DELETE", 50.0f, 10.5f, kWideW, kLetterH}},
     3},
    // Full: the signs on the row under the digits.
    {{{0, 36, 9, 8.0f, 30.5f, 6.0f, 5.0f, kLetterW, kLetterH},
      {INITIALS_KEY_SIGN_FIRST, 6, 9, 8.0f, 10.5f, 6.0f, 5.0f, kLetterW, kLetterH}},
     2,
     {{INITIALS_KEY_SPACE, "SPACE", 14.0f, 5.5f, kWideW, kLetterH},
      {INITIALS_KEY_OK, "OK", 32.0f, 5.5f, kWideW, kLetterH},
      {INITIALS_KEY_DELETE, "DELETE", 50.0f, 5.5f, kWideW, kLetterH}},
     3},
    // Two choices.
    {{},
     0,
     {{INITIALS_KEY_M, "M", 35.5f, 25.5f, kDigitW, kDigitH},
      {INITIALS_KEY_F, "F", 47.5f, 25.5f, kDigitW, kDigitH},
      {INITIALS_KEY_OK, "OK", 41.5f, 10.5f, kDigitW, kDigitH},
      {INITIALS_KEY_DELETE, "DEL", 59.5f, 10.5f, kDigitW, kDigitH}},
     4},
};
// The full layout sets this: 36 letters and digits, 6 signs and 3 word keys make 45. MakeLayouts
// does not check the bound, so a larger layout needs a larger number.
enum { kMostKeys = 45 };
constexpr int kSigns = 6;
const char kSignChars[kSigns + 1] = "&#`.@!";
// One-character labels of the character keys 0..41 (letters, digits, signs).
char gCharLabels[INITIALS_KEY_SIGN_FIRST + kSigns][2];
InitialsKey gLayouts[INITIALS_KIND_COUNT][kMostKeys];
int gLayoutCounts[INITIALS_KIND_COUNT];
bool gLayoutsMade = false;

void MakeLayouts() {
  for (int id = 0; id < INITIALS_KEY_SIGN_FIRST; id++) gCharLabels[id][0] = InitialsKeyChar(id);
  for (int i = 0; i < kSigns; i++) gCharLabels[INITIALS_KEY_SIGN_FIRST + i][0] = kSignChars[i];
  for (int kind = 0; kind < INITIALS_KIND_COUNT; kind++) {
    const LayoutDef& d = kLayoutDefs[kind];
    int n = 0;
    for (int r = 0; r < d.runCount; r++) {
      const KeyRun& run = d.runs[r];
      for (int i = 0; i < run.count; i++) {
        int id = run.firstId + i;
        // The remainder gives the column and the quotient the row. In the digit layout key 7 has
        // id 33, which is the character 7, and lands in column 2 of row 1: x = 17.5 + 2 * 7.5 =
        // 32.5 and y = 24 - 6.5 = 17.5.
        gLayouts[kind][n++] = {id, gCharLabels[id], run.x + run.dx * float(i % run.columns),
                               run.y - run.dy * float(i / run.columns), run.w, run.h};
      }
    }
    for (int i = 0; i < d.oneCount; i++) {
      const KeyOne& k = d.ones[i];
      gLayouts[kind][n++] = {k.id, k.label, k.x, k.y, k.w, k.h};
    }
    gLayoutCounts[kind] = n;
  }
  gLayoutsMade = true;
}

InitialsFormState gState = [] {
  InitialsFormState s{};
  // Field 0 is a real row, so a zeroed state would look like a running one. -1 marks that no field
  // runs.
  s.field = -1;
  return s;
}();

// The layout has a key of that id.
bool LayoutHas(int kind, int id) {
  const InitialsKey* keys = nullptr;
  int n = InitialsKeyLayout(kind, &keys);
  for (int i = 0; i < n; i++)
    if (keys[i].id == id) return true;
  return false;
}

// What a key types in the layout: a letter, digit, sign or blank; 0 for no character.
char KeyCharIn(int kind, int id) {
  if (id == INITIALS_KEY_SPACE) return ' ';
  if (kind == INITIALS_KIND_FULL && id >= INITIALS_KEY_SIGN_FIRST && id < INITIALS_KEY_SIGN_FIRST + kSigns)
    return kSignChars[id - INITIALS_KEY_SIGN_FIRST];
  if (id >= 0 && id < INITIALS_KEY_SIGN_FIRST) return InitialsKeyChar(id);
  return 0;
}

// The field's text is accepted by player: the destination takes player 1's text; the
// confirmation compares instead of writing.
int Accept(int player, const InitialsField& f) {
  InitialsFormState& s = gState;
  const char* text = s.text[player];
  if (s.field == INITIALS_F_BIRTH_DATE && InitialsCheckBirthDate(text) != INITIALS_DATE_OK) return INITIALS_KEY_REFUSED;
  if (player == 0 && f.destination) {
    int dest = kFieldDefs[s.field].dest;
    if (s.field == INITIALS_F_LOGIN_CONFIRM) {
      s.confirmMatched = strcmp(f.destination, text) == 0 ? 1 : 0;
      // The first number is dropped too, since it may be the one that was mistyped.
      if (!s.confirmMatched) InitialsWipe(f.destination, DestSize(dest));
      s.confirmFailed = s.confirmMatched ? 0 : 1;
    } else {
      // The wipe clears the whole buffer and the copy takes at most its size less one, so the
      // closing zero is already there and no rest of a longer earlier text remains.
      InitialsWipe(f.destination, DestSize(dest));
      size_t n = strnlen(text, DestSize(dest) - 1);
      memcpy(f.destination, text, n);
    }
  }
  s.playerDone[player] = 1;
  return INITIALS_KEY_ACCEPTED;
}

}  // namespace

void InitialsWipe(void* buffer, size_t size) {
  // A volatile store a byte at a time: the wipe of a secret is not optimised away.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(buffer);
  for (size_t i = 0; i < size; i++) p[i] = 0;
}

InitialsField* InitialsFields() {
  if (!gFieldsMade) MakeFields();
  return gFields;
}

const InitialsRegionProfile* InitialsRegionProfiles() { return kProfiles; }

// The array is static, so the pointer stays good after the call. Callers that want only the count,
// such as MoveCursor, pass null. An unknown kind gives no keys and a null pointer.
int InitialsKeyLayout(int kind, const InitialsKey** keys) {
  if (keys) *keys = nullptr;
  if (kind < 0 || kind >= INITIALS_KIND_COUNT) return 0;
  if (!gLayoutsMade) MakeLayouts();
  if (keys) *keys = gLayouts[kind];
  return gLayoutCounts[kind];
}

// Ids 0 to 25 give A to Z and 26 to 35 give 0 to 9. Larger ids wrap round at INITIALS_KEY_CHARS
// first, and whatever is left over is a blank.
char InitialsKeyChar(int id) {
  if (id < 0) return ' ';
  int c = id % INITIALS_KEY_CHARS;
  if (c < 26) return char('A' + c);
  if (c < 36) return char('0' + c - 26);
  return ' ';
}

InitialsFormState* InitialsGetFormState() { return &gState; }

void InitialsEnableField(int index) {
  if (index < 0 || index >= INITIALS_FIELD_COUNT) return;
  InitialsFields()[index].enabled = 1;
}

// The text and the destinations go through InitialsWipe because a plain assignment gives no
// promise that the old bytes are overwritten. Field goes back to -1 afterwards, as the fresh state
// holds 0 there.
void InitialsResetForm() {
  InitialsField* f = InitialsFields();
  for (int i = 0; i < INITIALS_FIELD_COUNT; i++) f[i].enabled = 0;
  for (int d = kDestNone + 1; d < kDestCount; d++) InitialsWipe(DestBuffer(d), DestSize(d));
  InitialsWipe(gState.text, sizeof gState.text);
  gState = InitialsFormState{};
  gState.field = -1;
}

// Only raises the flag. The walker and the entry processes look at it on each pass, end by
// themselves and run their cleanups.
void InitialsCancelForm() { gState.cancelled = 1; }

// Takes month then day, two digits each. With fewer than four characters only the month is judged,
// so a half-typed date shows no day error. "0230" gives a day error, as February has at most 29
// days here, and "1332" gives both.
int InitialsCheckBirthDate(const char* text) {
  if (!text) return INITIALS_DATE_MONTH;
  size_t n = strnlen(text, INITIALS_TEXT_SIZE);
  // Returns -1 for a pair that is missing or not made of digits, which then falls outside every
  // month and day range.
  auto two = [&](size_t at) -> int {
    if (n < at + 2 || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
  };
  enum { kMonths = 12, kLongMonth = 31, kShortMonth = 30, kFebruary = 29 };
  // No year is typed, so February has to allow 29.
  static const int kDays[kMonths] = {kLongMonth, kFebruary, kLongMonth, kShortMonth, kLongMonth, kShortMonth,
                                     kLongMonth, kLongMonth, kShortMonth, kLongMonth, kShortMonth, kLongMonth};
  int month = two(0);
  bool monthOk = month >= 1 && month <= kMonths;
  if (n < 4) return monthOk ? INITIALS_DATE_OK : INITIALS_DATE_MONTH;
  int day = two(2);
  // With a bad month there is no month length to go by, so the day is held against 31 and can
  // still be judged.
  int most = monthOk ? kDays[month - 1] : kLongMonth;
  bool dayOk = day >= 1 && day <= most;
  return (monthOk ? 0 : INITIALS_DATE_MONTH) | (dayOk ? 0 : INITIALS_DATE_DAY);
}

int InitialsPointInRect(float x, float y, const float rect[4]) {
  if (!rect) return 0;
  return x >= rect[0] && x <= rect[0] + rect[2] && y >= rect[1] && y <= rect[1] + rect[3] ? 1 : 0;
}

// Applies one key to one player's text. A refusal changes nothing, so callers can send any id at
// any time; a player who has accepted stays locked until StartField clears playerDone.
int InitialsApplyKey(int player, int keyId) {
  InitialsFormState& s = gState;
  if (player < 0 || player >= INITIALS_PLAYERS || s.field < 0 || s.field >= INITIALS_FIELD_COUNT)
    return INITIALS_KEY_REFUSED;
  const InitialsField& f = InitialsFields()[s.field];
  // The id must be on the layout being shown, so a digit field cannot be given a letter whatever
  // the caller sends.
  if (s.playerDone[player] || !LayoutHas(f.kind, keyId)) return INITIALS_KEY_REFUSED;
  char* text = s.text[player];
  int len = int(strnlen(text, INITIALS_TEXT_SIZE - 1));
  // The row's maximum is held to the buffer as well, leaving the last byte for the closing zero.
  int most = f.maxLength < INITIALS_TEXT_SIZE - 1 ? f.maxLength : INITIALS_TEXT_SIZE - 1;
  int result = INITIALS_KEY_REFUSED;
  if (keyId == INITIALS_KEY_OK) {
    // A minimum of 0 lets an empty text through, as for the first name or the second address line.
    if (len < f.minLength) return INITIALS_KEY_REFUSED;
    return Accept(player, f);
  }
  if (keyId == INITIALS_KEY_DELETE) {
    if (len == 0) return INITIALS_KEY_REFUSED;
    text[--len] = 0;
    result = INITIALS_KEY_DELETED;
  } else {
    char c = KeyCharIn(f.kind, keyId);
    if (!c || len >= most) return INITIALS_KEY_REFUSED;
    text[len++] = c;
    text[len] = 0;
    result = INITIALS_KEY_TYPED;
  }
  // The count in the state follows player 1 alone, like the stored text.
  if (player == 0) s.typed = len;
  // Reached only after a key has typed or deleted, so a refused key leaves the failed-confirmation
  // message standing.
  s.confirmFailed = 0;
  return result;
}
