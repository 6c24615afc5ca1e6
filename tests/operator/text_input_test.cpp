// The on-screen keyboard: its key table, layouts and page rules as pure tables; then whole runs
// under a caller process driven with the cabinet's keys (the number entry, cancel, the odd
// results of a select at once and of the alphanumeric launcher, the page and variant toggles, a
// text filling up, masked entry, the gun's hit test), what a run puts back when it ends, the
// menus' switches under the keyboard, and the setters' refusals.
#include <cstring>
#include <functional>
#include <string>

#include "cabinet/cab.h"
#include "core/proc.h"
#include "core/wnd.h"
#include "diag_fixture.h"
#include "game/game.h"
#include "operator/text_input.h"

namespace {

using namespace diagtest;

std::string Narrow(const wchar_t* w) {
  std::string s;
  for (; *w; w++) s += char(*w);
  return s;
}

// The keys of the view in cell order, with '.' for an empty cell, rows split by '|'.
std::string Grid() {
  TextInputArrange();
  std::string s;
  const TextInputCell* c = TextInputCells();
  for (int i = 0; i < TEXT_INPUT_CELLS; i++) {
    if (i && i % TEXT_INPUT_COLUMNS == 0) s += '|';
    s += c[i].key ? char(c[i].key->label[0]) : '.';
  }
  return s;
}

void Rows(std::initializer_list<TextInputRow> rows) {
  TextInputDefaultsInto(TextInputLive());
  for (const TextInputRow& r : rows) TextInputRowsAdd(2, r.maskA, r.maskB);
  TextInputReset();
  TextInputBuildLayout();
}

// ---- Pure tables ------------------------------------------------------------------------------------

TEST(TextInputTables, TheKeysAreThePrintableCharactersWithTheirClasses) {
  const TextInputKey* k = TextInputKeys();
  int symbols = 0, digits = 0, upper = 0, lower = 0;
  for (int i = 0; i < TEXT_INPUT_KEYS; i++) {
    EXPECT_EQ(k[i].id, i + 1);
    EXPECT_EQ(int(k[i].label[0]), 33 + i);
    EXPECT_EQ(k[i].label[1], 0);
    EXPECT_EQ(k[i].sound, 0);
    symbols += (k[i].classes & TEXT_INPUT_SYMBOLS) != 0;
    digits += (k[i].classes & TEXT_INPUT_DIGITS) != 0;
    upper += (k[i].classes & TEXT_INPUT_UPPER) != 0;
    lower += (k[i].classes & TEXT_INPUT_LOWER) != 0;
  }
  EXPECT_EQ(symbols, 32);
  EXPECT_EQ(digits, 10);
  EXPECT_EQ(upper, 26);
  EXPECT_EQ(lower, 26);
  const struct {
    char ch;
    uint32_t classes;
  } spots[] = {{'!', 0x04}, {'~', 0x04}, {'0', 0x08}, {'A', 0x90}, {'P', 0x90}, {'F', 0x50},
               {'M', 0x50}, {'B', 0x10}, {'a', 0x20}, {'p', 0x20}, {'@', 0x04}, {'`', 0x04}};
  for (const auto& s : spots) EXPECT_EQ(k[s.ch - 33].classes, s.classes) << s.ch;
  const TextInputCell* c = TextInputCells();
  EXPECT_FLOAT_EQ(c[0].x, 0.125f);
  EXPECT_FLOAT_EQ(c[8].x, 0.125f + 8 * 0.094f);
  EXPECT_FLOAT_EQ(c[35].y, 0.323f);
  EXPECT_FLOAT_EQ(c[13].y, 0.559f);
}

TEST(TextInputTables, ArrangementOfAPageByItsKeyCount) {
  const struct {
    int n, k, cell;
  } cases[] = {{1, 0, 4},  {2, 0, 3},   {6, 5, 14},  {7, 0, 2},   {10, 5, 11}, {15, 14, 24},
               {16, 0, 1}, {26, 25, 32}, {28, 27, 34}, {29, 0, 0}, {36, 35, 35}};
  for (const auto& c : cases) EXPECT_EQ(TextInputArrangeCell(c.n, c.k), c.cell) << c.n << " " << c.k;
}

TEST(TextInputTables, LayoutsOfTheLaunchersRows) {
  const std::string lower = ".abcdefg.|.hijklmn.|.opqrstu.|.vwxyz...";
  const std::string upper = ".ABCDEFG.|.HIJKLMN.|.OPQRSTU.|.VWXYZ...";
  const std::string digits = "..01234..|..56789..|.........|.........";
  const struct {
    const char* name;
    std::initializer_list<TextInputRow> rows;
    int page, variant;
    std::string grid;
  } cases[] = {
      {"number", {{0x08, 0}}, 0, 0, digits},
      {"half of the day", {{0x80, 0}}, 0, 0, "...AP....|.........|.........|........."},
      {"upper and digits", {{0x10, 0}, {0x08, 0}}, 0, 0, "ABCDEFGHI|JKLMNOPQR|STUVWXYZ0|123456789"},
      {"any, lower", {{0x20, 0x10}, {2, 2}, {0x08, 0}, {2, 2}, {TEXT_INPUT_ALL, 0}}, 0, 0, lower},
      {"any, upper", {{0x20, 0x10}, {2, 2}, {0x08, 0}, {2, 2}, {TEXT_INPUT_ALL, 0}}, 0, 1, upper},
      {"any, digits", {{0x20, 0x10}, {2, 2}, {0x08, 0}, {2, 2}, {TEXT_INPUT_ALL, 0}}, 1, 0, digits},
      {"any, symbols",
       {{0x20, 0x10}, {2, 2}, {0x08, 0}, {2, 2}, {TEXT_INPUT_ALL, 0}},
       2, 0, "!\"#$%&'()|*+,-./:;<|=>?@[\\]^_|`{|}~...."},
      {"F and M", {{0x40, 0}}, 0, 0, "...FM....|.........|.........|........."},
  };
  for (const auto& c : cases) {
    Rows(c.rows);
    TextInputSetView(c.page, c.variant);
    EXPECT_EQ(Grid(), c.grid) << c.name;
  }
}

TEST(TextInputTables, LayoutRulesBreaksTheJumpAndTheLastSlot) {
  auto slot = [](int s, int v) {
    const TextInputKey* k = TextInputSlot(s, v);
    return k ? char(k->label[0]) : '.';
  };
  // A row break moves to the next multiple of 9 from the larger counter.
  Rows({{0x08, 0}, {1, 1}, {0x80, 0}});
  EXPECT_EQ(slot(9, 0), '9');
  EXPECT_EQ(slot(10, 0), '.');
  EXPECT_EQ(slot(18, 0), 'A');
  EXPECT_EQ(slot(19, 0), 'P');
  // A counter behind the other: the first key takes its own slot, the rest follow the larger.
  Rows({{0x08, 0x20}, {0x10, 0}});
  EXPECT_EQ(slot(10, 0), 'A');
  EXPECT_EQ(slot(11, 0), '.');
  EXPECT_EQ(slot(26, 0), 'B');
  EXPECT_EQ(slot(50, 0), 'Z');
  // A key goes on one page only: the all-ones row takes what the rows before left.
  Rows({{0x08, 0}, {2, 2}, {TEXT_INPUT_ALL, 0}});
  EXPECT_EQ(slot(36, 0), '!');
  EXPECT_EQ(slot(36 + 32 + 52 - 1, 0), '~');
  // A break where the counter already stands on one does nothing.
  Rows({{2, 2}, {1, 1}, {0x80, 0}});
  EXPECT_EQ(slot(0, 0), 'A');
  // Five pages before the last leave it 15 slots: the keys stop at slot 194, the rest stay off.
  Rows({{0x08, 0}, {2, 2}, {0x80, 0}, {2, 2}, {0x40, 0}, {2, 2}, {0x04, 0}, {2, 2}, {0x20, 0}, {2, 2},
        {TEXT_INPUT_ALL, 0}});
  EXPECT_EQ(slot(180, 0), 'B');
  EXPECT_EQ(slot(194, 0), 'S');
  EXPECT_EQ(TextInputSlot(195, 0), nullptr);
  int placed = 0;
  for (int i = 0; i < TEXT_INPUT_KEYS; i++) placed += TextInputKeys()[i].placed;
  EXPECT_EQ(placed, 10 + 2 + 2 + 32 + 26 + 15);
  TextInputSetView(5, 0);
  EXPECT_EQ(TextInputArrange(), 15);
  // Two keys far apart on a page are laid three to a row: the second would leave the grid.
  Rows({{0x20, 0}, {1, 0x80}});
  EXPECT_EQ(slot(26, 1), 'P');
  TextInputSetView(0, 1);
  EXPECT_EQ(TextInputArrange(), 1);
}

TEST(TextInputTables, PageHasKeys) {
  Rows({{0x20, 0x10}, {2, 2}, {0x08, 0}, {2, 2}, {TEXT_INPUT_ALL, 0}});
  const struct {
    int view, page, variant, has;
  } cases[] = {{0, -1, 0, 0}, {0, 32, 0, 0}, {0, 0, 2, 0}, {0, 0, 1, 1}, {0, 1, 1, 0},
               {1, 1, 1, 1},  // the current variant: a key in either variant counts
               {0, 2, 0, 1},  {0, 3, 0, 0}, {0, 31, 0, 0}};
  for (const auto& c : cases) {
    TextInputSetView(0, c.view);
    EXPECT_EQ(TextInputPageHasKeys(c.page, c.variant), c.has) << c.page << " " << c.variant << " " << c.view;
  }
}

TEST(TextInputTables, SettersRefuseBadArgumentsAndChangeNothing) {
  TextInputConfig c;
  TextInputDefaultsInto(&c);
  std::wstring w128(128, L'x'), w127(127, L'x');
  std::string n129(129, 'x'), n128(128, 'x');
  EXPECT_EQ(TextInputSetPromptIn(w128.c_str(), &c), -1);
  EXPECT_EQ(TextInputSetPromptIn(nullptr, &c), -1);
  EXPECT_EQ(TextInputSetPromptIn(L"x", nullptr), -1);
  EXPECT_EQ(TextInputSetHintAIn(n129.c_str(), &c), -1);
  EXPECT_EQ(TextInputSetKeyStyleIn(w128.c_str(), 8, 1, &c), -1);
  EXPECT_EQ(TextInputSetModeLabelIn(4, L"a", L"b", &c), -1);
  EXPECT_EQ(TextInputSetActionStateIn(3, 0, &c), -1);
  EXPECT_EQ(TextInputSetActionStateIn(0, 3, &c), -1);
  EXPECT_EQ(TextInputSetFlagsIn(0, &c), -1);
  EXPECT_EQ(TextInputRowsAddIn(3, 1, 1, &c), -1);
  TextInputConfig d;
  TextInputDefaultsInto(&d);
  EXPECT_EQ(memcmp(&c, &d, sizeof c), 0);
  EXPECT_EQ(TextInputSetPromptIn(w127.c_str(), &c), 0);
  EXPECT_EQ(TextInputSetMaskAIn(n128.c_str(), &c), 0);  // 128 bytes go in as 127 characters
  EXPECT_EQ(wcslen(c.mask), 127u);
  EXPECT_EQ(TextInputSetActionStateIn(0, 0, &c), 0);
  EXPECT_EQ(c.actionState[0], 0);
  for (int i = 0; i < TEXT_INPUT_ROWS + 1; i++) EXPECT_EQ(TextInputRowsAddIn(1, 0x100 + i, 0, &c), 0);
  EXPECT_EQ(c.rows[TEXT_INPUT_ROWS - 1].maskA, 0x100u + TEXT_INPUT_ROWS - 1);  // the 33rd goes nowhere
  EXPECT_EQ(TextInputRowsSetIn(0x08, &c), 0);
  EXPECT_EQ(c.rows[0].maskA, 0x08u);
  EXPECT_EQ(c.rows[1].maskA, 0u);
  EXPECT_EQ(TextInputSetFlagsIn(TEXT_INPUT_FLAG_MASKED, &c), 0);
  EXPECT_EQ(c.flags, TEXT_INPUT_FLAG_BUTTON2_CANCELS | TEXT_INPUT_FLAG_MASKED);
}

// ---- Runs ---------------------------------------------------------------------------------------------

std::function<int(Proc*)> gBody;
int gResult = 99;
bool gDone = false;
void CallerProc(Proc* self) {
  gResult = gBody(self);
  gDone = true;
}

int Marker(int, InpState*) { return 0; }
int GunMarker(int, CabPlayer*, intptr_t, intptr_t) { return 0; }

class TextInputRun : public DiagTest {
 protected:
  void SetUp() override {
    DiagTest::SetUp();
    if (HasFatalFailure()) return;
    ProcInit();
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, reinterpret_cast<intptr_t>(&gameTime));
    MakeMenuObjects();
    gDone = false;
    gResult = 99;
  }
  void TearDown() override {
    ProcInit();
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, 0);
    TextInputReset();
    gBody = nullptr;
    for (int p = 0; p < 2; p++) GunOp(GUN_OP_CALLBACK, p, 0, 0);
    DiagTest::TearDown();
  }
  // Starts the caller and runs frames until the keyboard shows.
  void Start(std::function<int(Proc*)> body) {
    gBody = std::move(body);
    ASSERT_EQ(ProcCreate(&caller, "caller", DIAG_PROC_STACK, 0, 0, CallerProc), 0);
    for (int i = 0; i < 5 && !TextInputActive(); i++) Frame();
    ASSERT_TRUE(TextInputActive());
    Frame();
  }
  // A frame of the processes; the texts of the keyboard's last redraw stay recorded.
  void Frame() {
    gameTime += 16;
    ProcSchedule();
    if (menus) DiagInstallInputCallbacks();  // what the menus' update object does every frame
    AdvanceMs(16);
  }
  void Press(char c) {
    R().texts.clear();
    Key(c);
    Frame();
  }
  void Move(int button, int expected) {
    R().texts.clear();
    EXPECT_EQ(TextInputMoveView(button), expected) << button;
    Frame();
  }
  // Next presses until cursor 0 stands on the item (at most one round).
  void Goto(int area, int index) {
    for (int i = 0; i < 50; i++) {
      const TextInputCursor& c = TextInputLive()->cursor[0];
      if (c.area == area && c.index == index) return;
      Press('v');
    }
    FAIL() << "never reached " << area << " " << index;
  }
  void GotoKey(char ch) {
    for (int i = 0; i < TEXT_INPUT_CELLS; i++) {
      const TextInputKey* k = TextInputCells()[i].key;
      if (k && k->label[0] == wchar_t(ch)) return Goto(TEXT_INPUT_AREA_CELL, i);
    }
    FAIL() << "no key " << ch;
  }
  void Finish() {
    for (int i = 0; i < 5 && !gDone; i++) Frame();
    ASSERT_TRUE(gDone);
    EXPECT_FALSE(TextInputActive());
  }
  // The drawn text that ends with that text after its tags.
  const Text* Shows(const std::string& text) const { return Drawn(text); }
  // A mode button's text (keys may show the same character).
  const Text* Button(const std::string& label) const {
    for (const Text& t : R().texts)
      if (t.y == TextInputModeButtons()[0].y && t.text.size() >= label.size() &&
          t.text.compare(t.text.size() - label.size(), label.size(), label) == 0)
        return &t;
    return nullptr;
  }
  std::string All() const {
    std::string s;
    for (const Text& t : R().texts) s += t.text + "\n";
    return s;
  }
  Proc* caller = nullptr;
  bool menus = false;
  uint32_t gameTime = 0;
};

TEST_F(TextInputRun, NumberEntryTypesTwoDigitsIgnoresAThirdAndAcceptsWithOk) {
  int number = -5;
  Start([&](Proc* self) { return TextInputGetNumber(self, &number, "YEAR", "YY", 1, 2); });
  EXPECT_TRUE(Shows("YEAR"));
  const Text* hint = Drawn("<t>YY</t>");
  ASSERT_TRUE(hint);
  EXPECT_FLOAT_EQ(hint->y, 0.813f);
  EXPECT_FALSE(Shows("SPACE"));  // hidden in the number entry
  EXPECT_EQ(Grid(), "..01234..|..56789..|.........|.........");
  GotoKey('1');
  Press('D');
  GotoKey('2');
  Press('D');
  EXPECT_TRUE(Drawn("<t>12</t>"));
  Press('D');  // a third digit: ignored, silently
  EXPECT_EQ(Narrow(TextInputLive()->typed), "12");
  EXPECT_EQ(Count("diag_MenuUp"), 2);
  Goto(TEXT_INPUT_AREA_ACTION, TEXT_INPUT_OK);
  Press('D');
  Finish();
  EXPECT_EQ(gResult, 0);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(Count("StartButton"), 1);
  EXPECT_EQ(TextInputLive()->runState, TEXT_INPUT_IDLE);
}

TEST_F(TextInputRun, OkBelowTheMinimumWaitsAndStartCancelsWithTheTextWritten) {
  char out[16] = "unchanged";
  Start([&](Proc* self) { return TextInputGetText(self, out, sizeof out, "NAME", "", 3, 8, TEXT_INPUT_UPPER, 0); });
  GotoKey('Q');
  Press('D');
  Goto(TEXT_INPUT_AREA_ACTION, TEXT_INPUT_OK);
  Press('D');
  EXPECT_TRUE(TextInputActive());
  EXPECT_EQ(Count("StartButton"), 0);
  Press('S');
  Finish();
  EXPECT_EQ(gResult, -1);
  EXPECT_STREQ(out, "Q");
}

TEST_F(TextInputRun, NumberNotAcceptedLeavesTheNumberAlone) {
  int number = 77;
  Start([&](Proc* self) { return TextInputGetNumber(self, &number, "DAY", "DD", 1, 2); });
  GotoKey('3');
  Press('D');
  Press(':');  // the second start button cancels as well
  Finish();
  EXPECT_EQ(gResult, -1);
  EXPECT_EQ(number, 77);
}

// Cell 0 holds a key only on a page of 29 or more: a select at once on 26 letters ends the
// keyboard (outcome 6); the alphanumeric launcher still returns 0.
TEST_F(TextInputRun, ASelectAtOnceOnTwentySixLettersAborts) {
  const struct {
    const char* name;
    std::function<int(Proc*, char*, int)> run;
    int result;
  } cases[] = {
      {"upper", [](Proc* p, char* o, int n) { return TextInputGetUpper(p, o, n, "A", "", 0, 8); }, -1},
      {"alnum", [](Proc* p, char* o, int n) { return TextInputGetAlnum(p, o, n, "A", "", 0, 8); }, 0},
  };
  for (const auto& c : cases) {
    char out[8] = "x";
    gDone = false;
    Start([&](Proc* self) { return c.run(self, out, sizeof out); });
    int seen = -1;
    Press('D');
    for (int i = 0; i < 5 && !gDone; i++) {
      if (!TextInputActive() && seen < 0) seen = TextInputLive()->runState;
      Frame();
    }
    ASSERT_TRUE(gDone) << c.name;
    EXPECT_EQ(seen, TEXT_INPUT_ABORTED) << c.name;
    EXPECT_EQ(gResult, c.result) << c.name;
    EXPECT_STREQ(out, "") << c.name;
  }
}

TEST_F(TextInputRun, AnyTextTogglesVariantsAndWalksItsPages) {
  char out[32] = "";
  Start([&](Proc* self) { return TextInputGetAny(self, out, sizeof out, "WIFI KEY", "", 0, 30); });
  const TextInputConfig& c = *TextInputLive();
  EXPECT_EQ(Grid(), ".abcdefg.|.hijklmn.|.opqrstu.|.vwxyz...");
  const Text* toggle = Shows("UPPER");
  ASSERT_TRUE(toggle);
  EXPECT_EQ(toggle->colour, c.buttonColour);
  const Text* back = Button("<");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->colour, c.buttonDisabledColour);  // no page before the first
  Goto(TEXT_INPUT_AREA_MODE, TEXT_INPUT_MODE_NEXT_VARIANT);
  Press('D');
  EXPECT_EQ(TextInputVariant(), 1);
  EXPECT_EQ(Grid(), ".ABCDEFG.|.HIJKLMN.|.OPQRSTU.|.VWXYZ...");
  EXPECT_TRUE(Shows("lower"));
  EXPECT_FALSE(Shows("UPPER"));
  // The cursor stood on the toggle that is now disabled: it moved to the other one.
  EXPECT_EQ(c.cursor[0].area, TEXT_INPUT_AREA_MODE);
  EXPECT_EQ(c.cursor[0].index, TEXT_INPUT_MODE_PREV_VARIANT);
  Move(TEXT_INPUT_MODE_NEXT_PAGE, 0);
  EXPECT_EQ(TextInputPage(), 1);
  EXPECT_EQ(TextInputVariant(), 0);
  EXPECT_EQ(Grid(), "..01234..|..56789..|.........|.........");
  Move(TEXT_INPUT_MODE_NEXT_VARIANT, -1);  // the digits have no variant 1
  Move(TEXT_INPUT_MODE_NEXT_PAGE, 0);
  EXPECT_EQ(TextInputPage(), 2);
  EXPECT_EQ(Count("diag_MenuDown"), 3);
  const Text* next = Button(">");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->colour, c.buttonDisabledColour);  // the symbols' page is the last
  EXPECT_EQ(TextInputMoveView(TEXT_INPUT_MODE_NEXT_PAGE), -1);
  EXPECT_EQ(Count("diag_MenuDown"), 3);
  GotoKey('<');
  Press('D');
  GotoKey('/');
  Press('D');
  Goto(TEXT_INPUT_AREA_ACTION, TEXT_INPUT_SPACE);
  Press('D');
  Goto(TEXT_INPUT_AREA_ACTION, TEXT_INPUT_OK);
  Press('D');
  Finish();
  EXPECT_EQ(gResult, 0);
  EXPECT_STREQ(out, "</ ");
}

TEST_F(TextInputRun, TypedMarkupStaysTextAndMaskedEntryShowsTheMask) {
  char out[32] = "";
  Start([&](Proc* self) {
    return TextInputGetText(self, out, sizeof out, "KEY", "", 0, 30, TEXT_INPUT_SYMBOLS | TEXT_INPUT_LOWER, 1);
  });
  const struct {
    int page;
    char ch;
  } steps[] = {{1, '<'}, {1, '/'}, {0, 't'}, {1, '>'}};
  for (const auto& t : steps) {
    if (TextInputPage() != t.page) Move(t.page ? TEXT_INPUT_MODE_NEXT_PAGE : TEXT_INPUT_MODE_PREV_PAGE, 0);
    GotoKey(t.ch);
    Press('D');
  }
  EXPECT_TRUE(Drawn("<t>****</t>"));
  TextInputLive()->flags &= ~TEXT_INPUT_FLAG_MASKED;
  Press('v');
  const Text* typed = nullptr;
  for (const Text& t : R().texts)
    if (t.y == TextInputLive()->textY) typed = &t;
  ASSERT_TRUE(typed);
  char span[64];
  DiagLiteralSpan("</t>", 4, span, sizeof span);  // shown as typed, never closing the span early
  EXPECT_EQ(typed->text.substr(typed->text.size() - strlen(span)), span) << typed->text;
  Goto(TEXT_INPUT_AREA_ACTION, TEXT_INPUT_OK);
  Press('D');
  Finish();
  EXPECT_EQ(gResult, 0);
  EXPECT_STREQ(out, "</t>");
}

TEST_F(TextInputRun, A127thCharacterFillsTheTextAndTheResultTakesItsBuffersSize) {
  char out[9];
  memset(out, '#', sizeof out);
  Start([&](Proc* self) { return TextInputGetText(self, out, 8, "", "", 0, 500, TEXT_INPUT_UPPER, 0); });
  GotoKey('K');
  for (int i = 0; i < 128; i++) Key('D');
  Frame();
  EXPECT_EQ(Narrow(TextInputLive()->typed), std::string(127, 'K'));
  EXPECT_EQ(Count("diag_MenuUp"), 127);
  Goto(TEXT_INPUT_AREA_ACTION, TEXT_INPUT_DEL);
  Press('D');
  EXPECT_EQ(wcslen(TextInputLive()->typed), 126u);
  Goto(TEXT_INPUT_AREA_ACTION, TEXT_INPUT_OK);
  Press('D');
  Finish();
  EXPECT_EQ(gResult, 0);
  EXPECT_STREQ(out, "KKKKKKK");
  EXPECT_EQ(out[8], '#');
}

TEST_F(TextInputRun, TheGunTypesWhatItHitsAndItsOtherButtonsCancel) {
  char out[8] = "";
  GameSetCabMode(CAB_MODE_OPERATOR);
  int was = FbGetMode();
  ASSERT_EQ(FbSetMode(FbModeByName("640x480")), 0);
  Start([&](Proc* self) { return TextInputGetText(self, out, sizeof out, "", "", 0, 4, TEXT_INPUT_CLASS_AP, 0); });
  EXPECT_TRUE(Shows("START TO CANCEL, VOLUME TO MOVE, TEST TO SELECT")) << All();
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  ASSERT_GT(w, 0);
  const TextInputCell& p = TextInputCells()[4];
  ASSERT_TRUE(p.key);
  ASSERT_EQ(char(p.key->label[0]), 'P');
  CabPlayer* gun = CabGetPlayer(0);
  ASSERT_EQ(gun->callback, TextInputOnGun);  // the menus' mode: both guns
  ASSERT_EQ(CabGetPlayer(1)->callback, TextInputOnGun);
  gun->aim[0][0] = p.x * float(w);
  gun->aim[0][1] = (1.0f - p.y) * float(h);
  R().texts.clear();
  TextInputOnGun(CAB_EV_PRESSED + 1, gun, 0, 0);
  gun->aim[0][0] = 0.5f * float(w);  // between the keys and the buttons: nothing
  gun->aim[0][1] = 0.5f * float(h);
  TextInputOnGun(CAB_EV_PRESSED + 1, gun, 0, 0);
  Frame();
  EXPECT_EQ(Narrow(TextInputLive()->typed), "P");
  EXPECT_TRUE(Shows("START TO CANCEL"));  // the guns point: no switch help
  EXPECT_FALSE(Shows("START TO CANCEL, VOLUME TO MOVE, TEST TO SELECT"));
  Press('v');  // a switch again: the switch help is back
  EXPECT_TRUE(Shows("START TO CANCEL, VOLUME TO MOVE, TEST TO SELECT"));
  TextInputOnGun(CAB_EV_PRESSED + 2, gun, 0, 0);
  Finish();
  EXPECT_EQ(gResult, -1);
  EXPECT_STREQ(out, "P");
  if (was >= 0) FbSetMode(was);
}

TEST_F(TextInputRun, ARunPutsBackTheSwitchesAndGunsItFound) {
  InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(Marker), INP_SW_TEST);
  GunOp(GUN_OP_CALLBACK, 1, reinterpret_cast<intptr_t>(GunMarker), 0x55);
  GunOp(GUN_OP_DISABLE, 0, 0, 0);
  GunOp(GUN_OP_ENABLE, 1, 0, 0);
  char out[4] = "";
  Start([&](Proc* self) { return TextInputGetLower(self, out, sizeof out, "", "", 0, 3); });
  EXPECT_EQ(InpGetState()->watch[INP_SW_TEST].fn, TextInputOnSelect);
  EXPECT_EQ(InpGetState()->watch[INP_SW_VOL_DOWN].fn, TextInputOnNext);
  Press('S');
  Finish();
  InpState* s = InpGetState();
  EXPECT_EQ(s->watch[INP_SW_TEST].fn, Marker);
  EXPECT_EQ(s->watch[INP_SW_START1].fn, nullptr);
  EXPECT_EQ(s->watch[INP_SW_VOL_DOWN].fn, nullptr);
  EXPECT_EQ(CabGetPlayer(0)->callback, nullptr);
  EXPECT_EQ(CabGetPlayer(1)->callback, GunMarker);
  EXPECT_EQ(CabGetPlayer(1)->context, reinterpret_cast<void*>(0x55));
  EXPECT_FALSE(CabGetPlayer(0)->flags & CAB_PLAYER_REPORT);
  EXPECT_TRUE(CabGetPlayer(1)->flags & CAB_PLAYER_REPORT);
}

// The menus' page stays under the keyboard: its switches type, and EXIT is not taken; when the
// caller ends (the menus leave) the keyboard ends with it and the menus' switches are back.
TEST_F(TextInputRun, ExitUnderTheKeyboard) {
  Enter(DIAG_PG_OPERATOR_ADJUSTMENTS);
  menus = true;
  DiagMenuItem* item = Cursor();
  InpSwitchWatch before[INP_SW_COUNT];
  memcpy(before, InpGetState()->watch, sizeof before);
  char out[8] = "";
  Start([&](Proc* self) { return TextInputGetUpperDigits(self, out, sizeof out, "", "", 0, 4); });
  Press('D');  // cell 0 holds 'A' on the page of 36
  Press('D');
  EXPECT_EQ(Narrow(TextInputLive()->typed), "AA");
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_OPERATOR_ADJUSTMENTS));
  EXPECT_EQ(Cursor(), item);
  EXPECT_EQ(Count("DiagStartButton"), 0);
  EXPECT_EQ(InpGetState()->watch[INP_SW_TEST].fn, TextInputOnSelect);
  ProcControl(caller, PROC_OP_KILL, 0);
  for (int i = 0; i < 4 && TextInputActive(); i++) Frame();
  EXPECT_FALSE(TextInputActive());
  EXPECT_EQ(TextInputLive()->runState, TEXT_INPUT_ABORTED);
  Frame();
  for (int sw = 1; sw < INP_SW_COUNT; sw++) EXPECT_EQ(InpGetState()->watch[sw].fn, before[sw].fn) << sw;
  EXPECT_NE(before[INP_SW_TEST].fn, nullptr);
}

TEST_F(TextInputRun, AMissingFontEndsAtOnceAndNoCallerStartsNothing) {
  TextInputConfig c;
  TextInputDefaultsInto(&c);
  TextInputRowsSetIn(TEXT_INPUT_DIGITS, &c);
  c.textFont[0] = 0;
  char out[4] = "x";
  EXPECT_EQ(TextInputRunWith(nullptr, &c), -1);
  EXPECT_EQ(TextInputGetUpper(nullptr, out, sizeof out, "", "", 0, 2), -1);
  EXPECT_FALSE(TextInputActive());
  EXPECT_STREQ(out, "x");
  gBody = [&](Proc* self) {
    int rc = TextInputRunWith(self, &c);
    return rc == 0 ? TextInputTakeText(out, sizeof out) : 100;
  };
  ASSERT_EQ(ProcCreate(&caller, "caller", DIAG_PROC_STACK, 0, 0, CallerProc), 0);
  for (int i = 0; i < 6 && !gDone; i++) Frame();
  ASSERT_TRUE(gDone);
  EXPECT_EQ(gResult, -1);
  EXPECT_STREQ(out, "");
}

}  // namespace
