// The physx word against a recording double of the physics hooks: each sub-command's call and
// arguments, the letter case of the words, references, and object arguments that name nothing.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "objword_fixture.h"

namespace cmdtest {
namespace {

// Runs the physx word on short texts and compares what reached the physics hooks with the expected
// strings. Each hook writes its name and arguments into gCalls as one line, so a case is checked
// as text. SetUp installs the hooks, empties the record and fills the parameter cells from
// RESP_BLOCK_HEAD on, which the cases read as $0, $1 and so on. Two tables feed single words
// through Word, which leaves the unread text in rest; the last test goes through respExecString
// with several words in a row.
enum { W_PHYSX = 107 };

std::vector<std::string> gCalls;
Obj* gKnown;  // printed as "obj"

// Compares by pointer, so a hook that is handed a different object records "other" and the case
// fails.
std::string Name(Obj* o) { return !o ? "none" : o == gKnown ? "obj" : "other"; }
// The attribute lets the compiler check the arguments against the format. It sits on a separate
// declaration because GCC does not accept it in this place on a definition.
void Rec(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Rec(const char* fmt, ...) {
  char buf[160];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  gCalls.push_back(buf);
}

// These lambdas capture nothing, so they convert to plain function pointers. %g drops trailing
// zeros, so 1.0f is recorded as "1" and -24.5f as "-24.5".
const RespHooks kRecording = {
    .physAddStatic = [](Obj* o) { Rec("addStatic %s", Name(o).c_str()); return 0; },
    .physAddDynamic = [](Obj* o, float d) { Rec("addDyn %s %g", Name(o).c_str(), d); return 0; },
    .physSetMaterial =
        [](Obj* o, float r, float s, float d) {
          Rec("mat %s %g %g %g", Name(o).c_str(), r, s, d);
          return 0;
        },
    .physSetGravity = [](float x, float y, float z) { Rec("grav %g %g %g", x, y, z); return 0; },
    .physAddSimple = [](Obj* o, float v) { Rec("addSimple %s %g", Name(o).c_str(), v); return 0; },
    .physRemove = [](Obj* o) { Rec("remove %s", Name(o).c_str()); return 0; },
    .physSetNonCollideGroup =
        [](Obj* o, int g) { Rec("group %s %d", Name(o).c_str(), g); return 0; },
    .physSetDamping = [](Obj* o, float d) { Rec("damp %s %g", Name(o).c_str(), d); return 0; },
    .physSetVelocity =
        [](Obj* o, float x, float y, float z) {
          Rec("vel %s %g %g %g", Name(o).c_str(), x, y, z);
          return 0;
        },
    .physSetVelocityMagnitude =
        [](Obj* o, float m) { Rec("velMag %s %g", Name(o).c_str(), m); return 0; },
    .physReset = [] { Rec("reset"); return 0; },
};

class PhysXWordTest : public WordTest {
 protected:
  void SetUp() override {
    WordTest::SetUp();
    respSetHooks(&kRecording);
    gCalls.clear();
    gKnown = &Display("crate")->h.o;
    params[RESP_BLOCK_HEAD] = Cell(gKnown);
    // $1 gets the bit pattern of 2.5f, 0x40200000, not a converted number; memcpy moves the bits
    // without breaking the aliasing rules.
    float f = 2.5f;
    uint32_t bits;
    memcpy(&bits, &f, 4);
    params[RESP_BLOCK_HEAD + 1] = RespCell(bits);
    // $2 holds the id of the object whose pointer is in $0, so the cases reach one object in two
    // ways.
    params[RESP_BLOCK_HEAD + 2] = RespCell(gKnown->oid);
  }
  void TearDown() override {
    gKnown = nullptr;
    WordTest::TearDown();
  }
};

TEST_F(PhysXWordTest, EachSubCommandMakesItsCall) {
  std::string id = std::to_string(gKnown->oid);
  const struct {
    // A std::string rather than a literal, because one case has to splice in the object id, known
    // only at run time.
    std::string text;
    const char* call;  // null: no call
  } kCases[] = {
      {"(grav 0 -24.5 0)", "grav 0 -24.5 0"},
      {"(grav $1 1 2)", "grav 2.5 1 2"},  // a reference's stored value as a float
      {"(mat 0 0.5 0.25 0.125)", "mat none 0.5 0.25 0.125"},  // the default material
      {"(mat $0 1 2 3)", "mat obj 1 2 3"},
      {"(addStatic $0)", "addStatic obj"},
      {"(addDyn " + id + " 2)", "addDyn obj 2"},  // an integer is an object id
      {"(addSimple $2 1.5)", "addSimple obj 1.5"},
      {"(remove $0)", "remove obj"},
      {"(remove $7)", "remove none"},  // a reference that resolves to nothing passes 0
      {"(setNonCollideGroup $0 -2.7)", "group obj -2"},  // cut toward zero
      {"(setDamp $0 0.75)", "damp obj 0.75"},
      {"(setVel $0 1 2 3)", "vel obj 1 2 3"},
      {"(setVelMag $0 9)", "velMag obj 9"},
      {"(reset)", "reset"},
      {"(bogus)", nullptr},  // a word that is no sub-command does nothing
      {"()", nullptr},
  };
  for (const auto& c : kCases) {
    gCalls.clear();
    // The tail shows where reading stopped: rest must begin at the space right after the closing
    // bracket, also for the lists that make no call.
    std::string text = c.text + " after";
    EXPECT_GT(Word(W_PHYSX, text.c_str()), 0) << c.text;
    EXPECT_STREQ(rest, " after") << c.text;
    // Comparing whole vectors also catches a second, unwanted call.
    EXPECT_EQ(gCalls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
        << c.text;
  }
  EXPECT_EQ(Lockups(), std::vector<int>{});
}

TEST_F(PhysXWordTest, MalformedListsAndObjectsThatNameNothingCallNothing) {
  Res* res = MakeRes(RES_D2, "shape");
  params[RESP_BLOCK_HEAD + 3] = Cell(res);
  Obj* dead = &Display("gone")->h.o;
  params[RESP_BLOCK_HEAD + 4] = RespCell(dead->oid);
  // The id was stored before this, and the record itself stays; the flag alone must make the
  // look-up refuse it.
  dead->lnk.flags |= OBJF_KILLED;
  const struct {
    const char* text;
    int result;  // > 0: any positive value
    int lockup;
  } kCases[] = {
      {"(Grav 0 1 0)", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},  // other case: no sub-command, no ')'
      {"(RESET)", 1, 0},
      {"(grav 0 1)", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},    // an argument missing
      {"(reset now)", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},
      {"reset", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},
      {"(grav 0 1 0", Q7_END_OF_TEXT, 0},
      {"(remove 99999)", 1, RESP_LOCKUP_PHYSX_OBJECT},  // no object has that id
      {"(remove $3)", 1, RESP_LOCKUP_PHYSX_OBJECT},     // a resource is no object
      {"(remove $4)", 1, RESP_LOCKUP_PHYSX_OBJECT},     // a killed object
      {"(mat -5 1 1 1)", 1, RESP_LOCKUP_PHYSX_OBJECT},
  };
  for (const auto& c : kCases) {
    // Lockups pile up over the table, so only those added after this count belong to the current
    // case.
    size_t before = Lockups().size();
    int r = Word(W_PHYSX, c.text);
    // The exact positive number is left open; other results must match exactly.
    if (c.result > 0) EXPECT_GT(r, 0) << c.text;
    else EXPECT_EQ(r, c.result) << c.text;
    std::vector<int> now = Lockups();
    std::vector<int> added(now.begin() + long(before), now.end());
    EXPECT_EQ(added, c.lockup ? std::vector<int>{c.lockup} : std::vector<int>{}) << c.text;
  }
  // gCalls is not cleared between the cases, so this one check covers the whole table.
  EXPECT_EQ(gCalls, std::vector<std::string>{});
}

TEST_F(PhysXWordTest, AResetInCommandTextClearsTheWorld) {
  // The set at the end proves that both physx words left the text position where the next word
  // could start.
  EXPECT_EQ(respExecString("physx(grav 0 -9.8 0) physx(reset) set(str1 after)"), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"grav 0 -9.8 0", "reset"}));
  EXPECT_STREQ(respStrVar(1), "after");
}

}  // namespace
}  // namespace cmdtest
