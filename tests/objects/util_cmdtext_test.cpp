// Command strings that give back what they made, copies spread over a ring, and the float
// arguments of a command.
#include <cmath>

#include "core/rand.h"
#include "util_fixture.h"

namespace objtest {
namespace {

using ExecString = UtilTest;

// The fixture's hook writes the made object and the value into the run record, and ObjExecString
// has to hand both back through its out pointers.
TEST_F(ExecString, TheRunRecordGivesTheObjectAndTheValue) {
  ObjDisp* made = Disp();
  Vel(O(made->h), {0, 0, 0}, {0, 0, 0});
  gUtil.created = O(made->h);
  gUtil.value = 77;
  intptr_t value = 0;
  Obj* obj = nullptr;
  ASSERT_EQ(ObjExecString("create(box)", &value, &obj), 0);
  EXPECT_EQ(obj, O(made->h));
  EXPECT_EQ(value, 77);
  EXPECT_EQ(gUtil.owners[0], nullptr);  // a top-level run on behalf of nobody
  // Both out pointers may be null when the caller does not want the results.
  EXPECT_EQ(ObjExecString("create(box)", nullptr, nullptr), 0);
  // A failed run gives 0 in both.
  gUtil.execResult = -10999;
  // The hook fails before it writes the run record. The outs still hold 77 and the box from the
  // first run, so the call itself has to clear them.
  EXPECT_EQ(ObjExecString("create(", &value, &obj), -10999);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(obj, nullptr);
  EXPECT_LT(ObjExecString(nullptr, &value, &obj), 0);

  // The placing form: translation and angles always, the scale unless it is 1, 1, 1.
  gUtil.execResult = 0;
  auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(O(made->h)));
  // Set to 3 beforehand, so that a scale left alone can be told from one written as 1.
  v->scale[0] = v->scale[1] = v->scale[2] = 3;
  ObjPlacement place = {{1, 2, 3}, {0.1f, 0.2f, 0.3f}, {1, 1, 1}};
  ObjVel* got = nullptr;
  ASSERT_EQ(ObjExecStringSetVel("create(box)", &place, &got, nullptr), 0);
  EXPECT_EQ(got, v);
  EXPECT_TRUE(Near3(v->translation, {1, 2, 3}));
  EXPECT_TRUE(Near3(v->angles, {0.1f, 0.2f, 0.3f}));
  EXPECT_TRUE(Near3(v->scale, {3, 3, 3}));
  // One component off 1 is enough for the whole scale to be written, including the two that are 1.
  place.scale[1] = 2;
  ASSERT_EQ(ObjExecStringSetVel("create(box)", &place, &got, nullptr), 0);
  EXPECT_TRUE(Near3(v->scale, {1, 2, 1}));
  EXPECT_TRUE(v->velFlags & VELF_SCALE);
  // A run that succeeds but makes no object is no error: the result is 0 and the velocity pointer
  // is null.
  gUtil.created = nullptr;
  ASSERT_EQ(ObjExecStringSetVel("create(box)", &place, &got, nullptr), 0);
  EXPECT_EQ(got, nullptr);
}

class Fcpy : public UtilTest {
 protected:
  // Lower and upper bound are equal for radius, height, scale and spin, so the random choice
  // within them has one outcome and the tests can expect exact values.
  ObjFcpySpec Spec(int count) {
    ObjFcpySpec s = {};
    s.count = count;
    s.resName = "rock";
    s.shaderName = "shader1";
    s.centre[0] = 10, s.centre[1] = 20, s.centre[2] = 30;
    s.axis = 1;
    s.startAngle = 0;
    // A full turn, so four copies get sectors of a quarter turn each.
    s.endAngle = 6.2831853f;
    s.radius[0] = s.radius[1] = 5;
    s.height[0] = s.height[1] = 2;
    s.scale[0] = s.scale[1] = 1.5f;
    s.spin[0] = s.spin[1] = 50;
    return s;
  }
  // Each create text makes a fresh display object with a vel child.
  void SetUp() override {
    UtilTest::SetUp();
    ObjHooks h = {};
    // Replaces the fixture's hook, which would hand out the same object for every text; here each
    // copy must have its own velocity to be placed by.
    h.execStringEx = [](Obj*, intptr_t* run, void*, const char* text) {
      gUtil.calls.push_back(text);
      ObjDisp* d = Disp();
      Vel(O(d->h), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0);
      // Slot 2 of the run record is where the caller looks for the object that was made.
      run[2] = reinterpret_cast<intptr_t>(d);
      return 0;
    };
    ObjSetHooks(&h);
  }
};

TEST_F(Fcpy, CopiesSitOnTheRingInTheirSectors) {
  // Fixes the random numbers, so the angles within the sectors are the same on each run.
  RandSeed(7);
  ObjFcpySpec s = Spec(4);
  ASSERT_EQ(ObjCreateFcpy(&s), 4);
  ASSERT_EQ(gUtil.calls.size(), 4u);
  EXPECT_EQ(gUtil.calls[0], "create(rock .f=d2 .v .s=shader1)");
  int n = 0;
  // Nothing else is in the root list, so its nodes are the copies, in the order they were made; n
  // relies on that order.
  for (N2* node = ObjGetWorld(); node->type != N2_HEAD; node = node->next) {
    auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(reinterpret_cast<Obj*>(node)));
    ASSERT_NE(v, nullptr);
    float a = v->angles[1];
    // Copy n's angle lies in the n-th quarter of the arc.
    EXPECT_GE(a, 1.5707963f * float(n) - 1e-4f) << n;
    EXPECT_LE(a, 1.5707963f * float(n + 1) + 1e-4f) << n;
    // The ring lies in the x-z plane around the centre. A copy is turned by the same angle it is
    // placed at, and its y is 20 + 2 = 22.
    EXPECT_TRUE(Near3(v->translation, {10 + 5 * std::cos(a), 22, 30 + 5 * std::sin(a)}, 1e-3f));
    EXPECT_TRUE(Near3(v->scale, {1.5f, 1.5f, 1.5f}));
    EXPECT_TRUE(v->velFlags & VELF_SCALE);
    // Spin is given in hundredths: 50 becomes 0.5.
    EXPECT_FLOAT_EQ(v->angVelocity[1], 0.5f);
    n++;
  }
  EXPECT_EQ(n, 4);
}

TEST_F(Fcpy, VariantsNumberTheResourcesInTurn) {
  ObjFcpySpec s = Spec(5);
  s.variants = 3;
  ASSERT_EQ(ObjCreateFcpy(&s), 5);
  // The first number is picked at random, so it is read from the first text and the others are
  // worked out from it.
  int first = gUtil.calls[0][11] - '0';  // "create(rock" is 11 characters
  for (int i = 0; i < 5; i++) {
    char want[64];
    // Starting at 2, the five copies use 2, 3, 1, 2, 3.
    snprintf(want, sizeof(want), "create(rock%d .f=d2 .v .s=shader1)", (first - 1 + i) % 3 + 1);
    EXPECT_EQ(gUtil.calls[size_t(i)], want);
  }
}

// The names are pasted into a command text, where a bracket, a space or a semicolon would end the
// word and start something else. Such names are refused before any text is run.
TEST_F(Fcpy, NamesThatAreNoWordsMakeNothing) {
  const char* bad[] = {"rock) kill(*", "rock .s=x", "", "rock;", nullptr};
  for (const char* name : bad) {
    ObjFcpySpec s = Spec(2);
    s.resName = name;
    EXPECT_EQ(ObjCreateFcpy(&s), UTIL_ERR_BAD_NAME) << (name ? name : "null");
    // Built anew so that the shader name is the only bad one in the second check.
    s = Spec(2);
    s.shaderName = name;
    EXPECT_EQ(ObjCreateFcpy(&s), UTIL_ERR_BAD_NAME) << (name ? name : "null");
  }
  EXPECT_TRUE(gUtil.calls.empty());
  ObjFcpySpec s = Spec(0);
  EXPECT_EQ(ObjCreateFcpy(&s), 0);
}

// ---- Float arguments ------------------------------------------------------------------------------

struct FakeCommand {
  // Handed out one at a time by the getArg hook, with next as the read position.
  std::vector<std::string> tokens;
  size_t next = 0;
  // Holds floats as raw bits in integer slots, the form Bits produces.
  std::vector<intptr_t> array;
  bool hasArray = true;
  std::string regs[8];
};
// Global because the hooks below cannot capture anything.
FakeCommand gCmd;

// The fake command stands where the command language would pass its run state.
RespCtx* Ctx() { return reinterpret_cast<RespCtx*>(&gCmd); }

class FloatArgs : public UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    gCmd = FakeCommand{};
    ObjHooks h = {};
    // Gives the array's length and address, or 0 and null when the command has none.
    h.getParam = [](RespCtx* ctx, int kind, void* out) {
      EXPECT_EQ(static_cast<void*>(ctx), &gCmd);
      EXPECT_EQ(kind, 1);
      *static_cast<intptr_t**>(out) = gCmd.hasArray ? gCmd.array.data() : nullptr;
      return gCmd.hasArray ? int(gCmd.array.size()) : 0;
    };
    h.getArg = [](RespCtx*, int letter, int size, void* out) {
      EXPECT_EQ(letter, 's');
      EXPECT_EQ(size, 64);
      // The negative code tells the reader that the text has run out, which ends the reading
      // without being an error of the whole call.
      if (gCmd.next >= gCmd.tokens.size()) return -10993;
      snprintf(static_cast<char*>(out), size_t(size), "%s", gCmd.tokens[gCmd.next++].c_str());
      return 0;
    };
    // Registers 0 to 7 exist; another number gives null, as the token "s9" needs.
    h.strVar = [](int n) { return n >= 0 && n < 8 ? gCmd.regs[n].c_str() : nullptr; };
    ObjSetHooks(&h);
  }
  // Copies the bit pattern without converting the number. memcpy is the defined way to do that,
  // and going through an unsigned value leaves the upper half of a 64-bit slot zero.
  static intptr_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return intptr_t(b);
  }
};

TEST_F(FloatArgs, TokensRegistersAndTheArray) {
  gCmd.tokens = {"1.5", "s2", "$s3", "$1", "$7", "s9", "-4"};
  gCmd.regs[2] = "2.25";
  gCmd.regs[3] = "-8";
  gCmd.array = {Bits(10), Bits(11.5f)};
  float out[10];
  ASSERT_EQ(respGetFloatArgs(Ctx(), 10, out), 7);  // the text ran out after seven
  // "s2" and "$s3" read registers 2 and 3. "$1" counts from 0 and takes the second array entry,
  // 11.5. "$7" is past the two entries and "s9" is no register, so both give 0 but still fill
  // their place.
  const float want[] = {1.5f, 2.25f, -8, 11.5f, 0, 0, -4};
  for (int i = 0; i < 7; i++) EXPECT_FLOAT_EQ(out[i], want[i]) << i;
  // At most count are read.
  gCmd.next = 0;
  EXPECT_EQ(respGetFloatArgs(Ctx(), 2, out), 2);
  // Reading stops as soon as count is reached; a third token must not be taken, since it would be
  // lost to whoever reads next.
  EXPECT_EQ(gCmd.next, 2u);
  // Without an array "$1" has no value.
  gCmd = FakeCommand{};
  gCmd.hasArray = false;
  gCmd.tokens = {"$1", "3"};
  // The argument without a value is counted as well, so the 3 stays in the second place.
  ASSERT_EQ(respGetFloatArgs(Ctx(), 4, out), 2);
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[1], 3);
  EXPECT_EQ(respGetFloatArgs(Ctx(), 4, nullptr), 0);
}

}  // namespace
}  // namespace objtest
