// The data-entry forms: the tables as data, a field's key rules, the birth-date check, the walker
// over real processes (the time-zone pick alone, the sliding instruction beside the entry, the
// login number's create-and-confirm), and the wipe of the masked buffers.
#include <cstring>
#include <set>
#include <string>

#include "cabinet/cab.h"
#include "cabinet/inp.h"
#include "cmdlang/resp.h"
#include "core/clock.h"
#include "core/proc.h"
#include "core/wnd.h"
#include "initials_fixture.h"
#include "game/game_slots.h"
#include "objects/obj.h"
#include "objects/util.h"
#include "operator/initials_form.h"

namespace {

using namespace diagtest;

// The form over the forms' world.
class InitialsForm : public InitialsWorld {
 protected:
  // Frames until the condition holds, at most n.
  template <class F>
  bool FramesUntil(F done, int n = 200) {
    // The condition is tested before each frame, so one that already holds runs no frame, and it
    // is tested once more after the last. It must therefore be free to run repeatedly. The default
    // 200 frames of 16 ms give the form 3.2 seconds of game time.
    for (int i = 0; i < n && !done(); i++) Frame();
    return done();
  }
  // Key ids 26 to 35 are the digits, so '7' becomes 26 + 7 = 33; the text must hold digits and
  // nothing else. A refused key ends this helper but not the calling test, which goes on with a
  // shorter text.
  void Type(const char* digits) {
    for (const char* c = digits; *c; c++) ASSERT_EQ(InitialsApplyKey(0, 26 + (*c - '0')), INITIALS_KEY_TYPED) << *c;
  }
  // Matches part of a drawn text. Frame() empties the list before it runs the processes, so the
  // answer covers the latest frame; a text that is drawn once has to be looked for before the next
  // Frame().
  bool Traced(const std::string& words) const {
    for (const Text& t : R().texts)
      if (t.text.find(words) != std::string::npos) return true;
    return false;
  }
  InitialsFormState& S() const { return *InitialsGetFormState(); }
  int mode_ = -1;
  uint32_t gameTime_ = 0;
};

TEST(InitialsTables, ProfilesLayoutsAndKeyCharacters) {
  const InitialsRegionProfile* profiles = InitialsRegionProfiles();
  // Each profile sits at the index of its own region number, and the time-zone row has the same
  // slot in all of them. Reordering the table breaks the first rule, moving that slot the second.
  for (int r = 0; r < INITIALS_REGIONS; r++) {
    EXPECT_EQ(profiles[r].region, r);
    EXPECT_EQ(profiles[r].slots[INITIALS_TZ_SLOT], INITIALS_TZ_FIELD) << r;
  }
  EXPECT_EQ(profiles[2].slots[6], 19);  // Canada's postal code
  EXPECT_EQ(profiles[3].slots[5], 23);  // the UK's province

  // One expected key: the layout kind, how many keys that layout has, the id to look up and the
  // centre of its rectangle.
  struct KeyCase {
    int kind, count, id;
    float x, y;
  };
  // The samples pin the spacing of a layout. Among the digits, 26 and 31 share x 17.5 and lie 6.5
  // apart in y, so a row holds five; 35 is four keys after 31, and (47.5 - 17.5) / 4 gives 7.5
  // units a key.
  const KeyCase keys[] = {
      {INITIALS_KIND_LETTERS, 29, 0, 8.0f, 30.5f},        {INITIALS_KIND_LETTERS, 29, 9, 8.0f, 25.5f},
      {INITIALS_KIND_LETTERS, 29, 25, 50.0f, 20.5f},      {INITIALS_KIND_LETTERS, 29, INITIALS_KEY_DELETE, 50.0f, 5.5f},
      {INITIALS_KIND_DIGITS, 12, 26, 17.5f, 24.0f},       {INITIALS_KIND_DIGITS, 12, 31, 17.5f, 17.5f},
      {INITIALS_KIND_DIGITS, 12, 35, 47.5f, 17.5f},       {INITIALS_KIND_DIGITS, 12, INITIALS_KEY_OK, 32.5f, 11.0f},
      {INITIALS_KIND_ALNUM, 39, 35, 56.0f, 15.5f},        {INITIALS_KIND_ALNUM, 39, INITIALS_KEY_SPACE, 14.0f, 10.5f},
      {INITIALS_KIND_FULL, 45, 41, 38.0f, 10.5f},         {INITIALS_KIND_FULL, 45, INITIALS_KEY_OK, 32.0f, 5.5f},
      {INITIALS_KIND_CHOICE, 4, INITIALS_KEY_M, 35.5f, 25.5f}, {INITIALS_KIND_CHOICE, 4, INITIALS_KEY_DELETE, 59.5f, 10.5f},
  };
  for (const KeyCase& c : keys) {
    const InitialsKey* layout = nullptr;
    ASSERT_EQ(InitialsKeyLayout(c.kind, &layout), c.count) << c.kind;
    const InitialsKey* k = nullptr;
    // Ids are not positions in the layout: the digit layout has 12 keys but holds id 35. The
    // search leaves k null if the id is absent, and the assertion below then stops the test before
    // k is read.
    for (int i = 0; i < c.count; i++)
      if (layout[i].id == c.id) k = &layout[i];
    ASSERT_NE(k, nullptr) << c.kind << " " << c.id;
    EXPECT_FLOAT_EQ(k->x, c.x) << c.kind << " " << c.id;
    EXPECT_FLOAT_EQ(k->y, c.y) << c.kind << " " << c.id;
  }
  // No two keys of a layout overlap, and every key lies on the screen.
  for (int kind = 0; kind < INITIALS_KIND_COUNT; kind++) {
    const InitialsKey* k = nullptr;
    int n = InitialsKeyLayout(kind, &k);
    // x and y are a key's centre, so its edges lie half a width or height away. Starting j at i +
    // 1 compares each pair once and no key with itself.
    for (int i = 0; i < n; i++) {
      EXPECT_GE(k[i].x - k[i].w / 2, 0.0f);
      EXPECT_LE(k[i].x + k[i].w / 2, 64.0f) << kind << " " << k[i].label;
      for (int j = i + 1; j < n; j++) {
        // Two rectangles are apart if one ends before the other begins, in x or in y. Equality
        // counts as apart, so neighbours may touch: keys 6 wide centred at 8 and 14 would meet at
        // 11 and pass.
        bool apart = k[i].x + k[i].w / 2 <= k[j].x - k[j].w / 2 || k[j].x + k[j].w / 2 <= k[i].x - k[i].w / 2 ||
                     k[i].y + k[i].h / 2 <= k[j].y - k[j].h / 2 || k[j].y + k[j].h / 2 <= k[i].y - k[i].h / 2;
        EXPECT_TRUE(apart) << kind << ": " << k[i].label << " and " << k[j].label;
      }
    }
  }
  // The first kind past the end has no keys, and no place for the layout is needed to learn that.
  EXPECT_EQ(InitialsKeyLayout(INITIALS_KIND_COUNT, nullptr), 0);

  // Ids 37 to 62 repeat the alphabet, 37 giving A and 37 + 25 = 62 giving Z. Both 36 and the
  // negative id give a blank.
  const std::pair<int, char> chars[] = {{0, 'A'}, {25, 'Z'}, {26, '0'}, {35, '9'}, {36, ' '}, {37, 'A'}, {62, 'Z'}, {-1, ' '}};
  for (auto [id, c] : chars) EXPECT_EQ(InitialsKeyChar(id), c) << id;

  // Every field's longest text fits the typed buffers and its destination.
  for (int i = 0; i < INITIALS_FIELD_COUNT; i++) EXPECT_LT(InitialsFields()[i].maxLength, INITIALS_TEXT_SIZE) << i;
}

TEST(InitialsTables, BirthDateAndPointInRect) {
  // The text is month then day. With no year to go by, 0229 passes. The month is judged from two
  // characters on its own (13 fails, 12 passes), while an incomplete day, as in 123, is not yet an
  // error. An empty text counts as a bad month.
  const std::pair<const char*, int> dates[] = {
      {"0231", INITIALS_DATE_DAY},   {"1331", INITIALS_DATE_MONTH}, {"1332", INITIALS_DATE_BOTH},
      {"0229", INITIALS_DATE_OK},    {"0431", INITIALS_DATE_DAY},   {"0430", INITIALS_DATE_OK},
      {"1231", INITIALS_DATE_OK},    {"0100", INITIALS_DATE_DAY},   {"0015", INITIALS_DATE_MONTH},
      {"13", INITIALS_DATE_MONTH},   {"12", INITIALS_DATE_OK},      {"123", INITIALS_DATE_OK},
      {"", INITIALS_DATE_MONTH},
  };
  for (auto [text, want] : dates) EXPECT_EQ(InitialsCheckBirthDate(text), want) << text;

  // The rectangle is x, y, width, height, so it covers 10 to 15 across and 20 to 24 in y. All four
  // edges belong to it: (15, 24) is inside, 15.1 is not.
  const float r[4] = {10, 20, 5, 4};
  const struct {
    float x, y;
    int in;
  } points[] = {{10, 20, 1}, {15, 24, 1}, {12, 22, 1}, {9.9f, 22, 0}, {15.1f, 22, 0}, {12, 24.1f, 0}, {12, 19.9f, 0}};
  for (const auto& p : points) EXPECT_EQ(InitialsPointInRect(p.x, p.y, r), p.in) << p.x << "," << p.y;
}

TEST(InitialsKeys, AFieldTakesItsLayoutsKeysWithinItsLimits) {
  InitialsResetForm();
  // The state is shared by the whole program, so each part of this test resets the form before it
  // picks a row. Setting the row directly lets the key rules be tested without any process
  // running.
  InitialsFormState& s = *InitialsGetFormState();
  s.field = 12;  // ZIP: five digits
  EXPECT_EQ(InitialsApplyKey(0, 0), INITIALS_KEY_REFUSED);  // no letters on the digit keys
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_DELETE), INITIALS_KEY_REFUSED);
  for (int d : {1, 2, 3, 4}) EXPECT_EQ(InitialsApplyKey(0, 26 + d), INITIALS_KEY_TYPED);
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_REFUSED);  // four of five
  EXPECT_EQ(InitialsApplyKey(0, 26 + 5), INITIALS_KEY_TYPED);
  EXPECT_EQ(InitialsApplyKey(0, 26 + 6), INITIALS_KEY_REFUSED);  // full
  // Deleting from a full field makes room again: 12345 becomes 1234, and the 9 that follows makes
  // 12349.
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_DELETE), INITIALS_KEY_DELETED);
  EXPECT_EQ(InitialsApplyKey(0, 26 + 9), INITIALS_KEY_TYPED);
  EXPECT_STREQ(s.text[0], "12349");
  EXPECT_EQ(s.typed, 5);
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED);
  // Accepting is what copies the typed text to the row's destination.
  EXPECT_STREQ(InitialsFields()[12].destination, "12349");
  EXPECT_EQ(InitialsApplyKey(0, 26), INITIALS_KEY_REFUSED);  // accepted: no more keys

  InitialsResetForm();
  s.field = INITIALS_F_BIRTH_DATE;
  // Types 0231. The refused OK leaves the text in place, so two deletes bring it back to 02, and 2
  // and 9 then make 0229, which is accepted.
  for (int d : {0, 2, 3, 1}) InitialsApplyKey(0, 26 + d);
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_REFUSED);  // 31 February
  InitialsApplyKey(0, INITIALS_KEY_DELETE);
  InitialsApplyKey(0, INITIALS_KEY_DELETE);
  InitialsApplyKey(0, 26 + 2);
  InitialsApplyKey(0, 26 + 9);
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED);

  // The e-mail takes its whole 30 characters, signs included; the 31st is refused.
  InitialsResetForm();
  s.field = INITIALS_F_EMAIL;
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_SIGN_FIRST + 4), INITIALS_KEY_TYPED);
  // The sign typed above is the first character, so 29 letters fill the field to 30. The remainder
  // keeps the ids within 0 to 25, the letters.
  for (int i = 1; i < 30; i++) ASSERT_EQ(InitialsApplyKey(0, i % 26), INITIALS_KEY_TYPED) << i;
  EXPECT_EQ(InitialsApplyKey(0, 0), INITIALS_KEY_REFUSED);
  EXPECT_EQ(s.text[0][0], '@');
  EXPECT_EQ(strlen(s.text[0]), 30u);

  // A first name: SPACE types a blank, the choice layout's keys are not its own.
  InitialsResetForm();
  s.field = INITIALS_F_FIRST_NAME;
  InitialsApplyKey(0, 0);
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_SPACE), INITIALS_KEY_TYPED);
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_SIGN_FIRST + 1), INITIALS_KEY_REFUSED);
  EXPECT_STREQ(s.text[0], "A ");
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED);  // no minimum
}

TEST(InitialsKeys, ResetWipesTheMaskedBuffersAndTheFlags) {
  InitialsResetForm();
  InitialsFormState& s = *InitialsGetFormState();
  InitialsField* f = InitialsFields();
  // These rows each have a destination that an accepted text fills, which gives the reset
  // something to wipe. The birth date needs a real date of four digits, because OK would refuse
  // the ten digits used for the others.
  for (int row : {int(INITIALS_F_LOGIN_CREATE), int(INITIALS_F_BIRTH_DATE), 8, int(INITIALS_F_EMAIL)}) {
    InitialsEnableField(row);
    s.field = row;
    const char* text = row == INITIALS_F_BIRTH_DATE ? "0704" : "0123456789";
    for (const char* c = text; *c; c++) InitialsApplyKey(0, 26 + (*c - '0'));
    ASSERT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED) << row;
    ASSERT_STREQ(f[row].destination, text);
    // An accepted player takes no more keys, so the mark and the text are cleared by hand before
    // the next row. Resetting the form here would empty the destinations that the end of the test
    // is about.
    s.playerDone[0] = 0;
    memset(s.text[0], 0, sizeof s.text[0]);
  }
  InitialsEnableField(-1);
  InitialsEnableField(INITIALS_FIELD_COUNT);  // outside the table: nothing
  // Both flags are raised first, so that finding them at zero afterwards proves the reset lowered
  // them.
  s.accepted = s.cancelled = 1;
  InitialsResetForm();
  for (int i = 0; i < INITIALS_FIELD_COUNT; i++) {
    EXPECT_EQ(f[i].enabled, 0) << i;
    // Some rows may have no destination, so the pointer is tested before its first character is
    // read.
    if (f[i].destination) {
      EXPECT_EQ(f[i].destination[0], 0) << i;
    }
  }
  EXPECT_EQ(s.accepted, 0);
  EXPECT_EQ(s.cancelled, 0);
  // -1 means that the form stands on no row.
  EXPECT_EQ(s.field, -1);
}

TEST_F(InitialsForm, TheTimeZoneRowAloneRunsThePickAndTestAcceptsTheSelection) {
  InitialsEnableField(INITIALS_TZ_FIELD);
  ASSERT_EQ(InitialsStartForm(), 0);
  // A second start while the form's process lives is refused by its name, so two walks cannot
  // share the one form state.
  EXPECT_EQ(InitialsStartForm(), PROC_ERR_DUP_NAME);
  // The dialog is drawn once, in the frame the pick starts.
  ASSERT_TRUE(FramesUntil([&] { return Traced("SELECT TIME ZONE"); }));
  EXPECT_TRUE(Traced("SERVICE to Change Time Zones"));
  EXPECT_NE(ProcFindByName("InitialsTZProc"), nullptr);
  Frame();
  EXPECT_EQ(ProcFindByName("InitialsProc"), nullptr);
  EXPECT_EQ(ProcFindById(INITIALS_SLIDE_ID), nullptr);
  EXPECT_NE(Live("diabox"), nullptr);
  // Seven rows centred on the selection, the selection highlighted.
  const SysTimeZoneRow* zones = SysTimeZoneTable();
  const Text* selected = Drawn(zones[0].name);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->colour, 0xFFEC80u);
  // The selected row is the fourth of the seven: three steps of 2.5 from 40 give 32.5, which is
  // divided by 48 for the screen position.
  EXPECT_FLOAT_EQ(selected->y, (40.0f - 2.5f * 3) / 48.0f);
  // The list wraps round. With 27 zones and row 0 selected, the seven rows are 24, 25, 26, 0, 1, 2
  // and 3, so row 24 is drawn and row 23 is not.
  EXPECT_NE(Drawn(zones[SYS_TIME_ZONE_COUNT - 3].name), nullptr);
  EXPECT_EQ(Drawn(zones[SYS_TIME_ZONE_COUNT - 4].name), nullptr);
  EXPECT_EQ(Drawn(zones[3].name)->colour, 0xFFFFFFu);

  // SERVICE 27 times comes back to the first row; three more choose Central time.
  for (int i = 0; i < SYS_TIME_ZONE_COUNT; i++) Key('6');
  EXPECT_EQ(S().tzSelection, 0);
  Keys("666");
  Frame();
  EXPECT_EQ(Drawn(zones[3].name)->colour, 0xFFEC80u);
  // Moving the selection does not end the pick; it takes the TEST switch below to accept it.
  EXPECT_FALSE(S().finished);
  Key('D');  // TEST: the OK button's input
  ASSERT_TRUE(FramesUntil([&] { return S().finished != 0; }));
  EXPECT_EQ(S().accepted, 1);
  EXPECT_EQ(S().tzOffset, zones[3].offset);
  EXPECT_EQ(S().tzDst, zones[3].dst);
  EXPECT_EQ(ProcFindByName("InitialsGetProc"), nullptr);
  EXPECT_EQ(ProcFindById(INITIALS_ENTRY_ID), nullptr);
  // One more frame clears the traced texts and lets the ended pick's objects go, so what is
  // checked next is the screen after the form.
  Frame();
  EXPECT_EQ(Live("diabox"), nullptr);
  EXPECT_FALSE(Traced("SELECT TIME ZONE"));
  Key('6');  // the pick's switch callbacks went with it
  EXPECT_EQ(S().tzSelection, 3);
}

TEST_F(InitialsForm, ACancelEndsThePickWithNothingChosen) {
  InitialsEnableField(INITIALS_TZ_FIELD);
  // A second row is enabled so that there is something left to enter after the pick; the cancel
  // has to end the whole walk, not just this step.
  InitialsEnableField(INITIALS_F_EMAIL);
  ASSERT_EQ(InitialsStartForm(), 0);
  ASSERT_TRUE(FramesUntil([] { return ProcFindByName("InitialsTZProc") != nullptr; }));
  Key('6');
  InitialsCancelForm();
  ASSERT_TRUE(FramesUntil([&] { return S().finished != 0; }));
  EXPECT_EQ(S().accepted, 0);
  EXPECT_EQ(ProcFindById(INITIALS_ENTRY_ID), nullptr);  // the e-mail row was never entered
  EXPECT_EQ(Live("diabox"), nullptr);
}

// The first rows run the sliding instruction beside the entry: each has its own process id, so
// the entry starts and its keys are laid out.
TEST_F(InitialsForm, TheSlidingInstructionRunsBesideTheTextEntry) {
  // With both players joined the row waits for both, which is why one OK does not complete it
  // further down.
  GamePlayerSlot(0)->flags = GAME_SLOT_JOINED;
  GamePlayerSlot(1)->flags = GAME_SLOT_JOINED;
  InitialsEnableField(INITIALS_F_FIRST_NAME);
  ASSERT_EQ(InitialsStartForm(), 0);
  ASSERT_TRUE(FramesUntil([] { return ProcFindByName("InitialsProc") != nullptr; }));
  EXPECT_NE(ProcFindById(INITIALS_SLIDE_ID), nullptr);
  Frame();
  EXPECT_TRUE(Traced("PLAYER 1 & 2 - FIRST NAME"));
  EXPECT_TRUE(Traced("ENTER FIRST NAME"));
  EXPECT_NE(Live("initBox*"), nullptr);
  // The start button presses the player's cursor key ('A').
  Key('S');
  EXPECT_STREQ(S().text[0], "A");
  EXPECT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED);
  Frame();
  EXPECT_EQ(S().fieldDone, 0);  // player 2 has not accepted
  EXPECT_EQ(InitialsApplyKey(1, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED);
  ASSERT_TRUE(FramesUntil([&] { return S().finished != 0; }));
  EXPECT_EQ(ProcFindById(INITIALS_SLIDE_ID), nullptr);
  Frame();
  EXPECT_EQ(Live("initBox*"), nullptr);
  EXPECT_FALSE(Traced("FIRST NAME"));
}

// A confirmation that does not match sends the walk back to create the number again; the number
// is shown masked only.
TEST_F(InitialsForm, AMismatchedConfirmationCreatesTheLoginNumberAgain) {
  InitialsEnableField(INITIALS_F_LOGIN_CREATE);
  InitialsEnableField(INITIALS_F_LOGIN_CONFIRM);
  ASSERT_EQ(InitialsStartForm(), 0);
  // Builds a condition for FramesUntil: the walk stands on that row, its entry process exists and
  // the row is not done, so no key is typed between two rows. The row is captured by value because
  // the parameter is gone by the time the condition runs.
  auto entering = [&](int row) {
    return [&, row] { return S().field == row && ProcFindByName("InitialsProc") != nullptr && !S().fieldDone; };
  };
  ASSERT_TRUE(FramesUntil(entering(INITIALS_F_LOGIN_CREATE)));
  Type("0123456789");
  Frame();
  EXPECT_TRUE(Traced("*** *** ****"));
  EXPECT_TRUE(Traced("THIS WILL BE YOUR PERMANENT LOGIN PIN"));
  ASSERT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED);
  ASSERT_TRUE(FramesUntil(entering(INITIALS_F_LOGIN_CONFIRM)));
  // Differs from the first number in its last digit alone, 0 for 9, so the whole number has to be
  // compared.
  Type("0123456780");
  ASSERT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED);
  ASSERT_TRUE(FramesUntil(entering(INITIALS_F_LOGIN_CREATE)));
  Frame();
  EXPECT_TRUE(Traced("CONFIRMIRMATION FAILED"));
  // The failed number is wiped from its destination, so the second attempt starts from nothing.
  EXPECT_EQ(InitialsFields()[INITIALS_F_LOGIN_CREATE].destination[0], 0);
  Type("5550001111");
  // The first keys of the new attempt take the failure mark away.
  EXPECT_FALSE(S().confirmFailed);
  ASSERT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED);
  ASSERT_TRUE(FramesUntil(entering(INITIALS_F_LOGIN_CONFIRM)));
  Type("5550001111");
  ASSERT_EQ(InitialsApplyKey(0, INITIALS_KEY_OK), INITIALS_KEY_ACCEPTED);
  ASSERT_TRUE(FramesUntil([&] { return S().finished != 0; }));
  EXPECT_EQ(S().confirmMatched, 1);
  // The matched number ends up in the destination of a third row, the login itself, which was not
  // enabled here.
  EXPECT_STREQ(InitialsFields()[INITIALS_F_LOGIN].destination, "5550001111");
  for (const char* secret : {"0123456789", "0123456780", "5550001111"}) EXPECT_FALSE(Traced(secret)) << secret;
}

TEST_F(InitialsForm, TheBirthDateShowsItsVerdictAfterTwoCharacters) {
  InitialsEnableField(INITIALS_F_BIRTH_DATE);
  ASSERT_EQ(InitialsStartForm(), 0);
  ASSERT_TRUE(FramesUntil([] { return ProcFindByName("InitialsProc") != nullptr; }));
  const struct {
    const char* typed;
    const char* verdict;
  } cases[] = {{"1", nullptr}, {"13", "INVALID MONTH"}, {"0231", "INVALID DAY"}, {"1332", "INVALID DATE"}, {"0229", nullptr}};
  // All cases run in one live entry, so the text is deleted back to empty before each. A lone 1
  // shows no verdict although it is no month yet.
  for (const auto& c : cases) {
    while (S().text[0][0]) InitialsApplyKey(0, INITIALS_KEY_DELETE);
    Type(c.typed);
    Frame();
    // Each of the three messages is checked every time, so a wrong one beside the right one fails
    // too. With a null verdict none may show, and the && keeps strcmp from being given the null.
    for (const char* v : {"INVALID MONTH", "INVALID DAY", "INVALID DATE"})
      EXPECT_EQ(Traced(v), c.verdict && strcmp(v, c.verdict) == 0) << c.typed << ": " << v;
  }
  // Still the frame of the last case, 0229, shown with the month and the day apart.
  EXPECT_TRUE(Traced("02 - 29"));
}

}  // namespace
