// The obj word's codes, divisors and operators; the uv animation and shader-data check of
// geometry; and signals through a sequence compiled by the seq word.
#include <cstring>
#include <string>

#include "objects/control.h"
#include "objects/payload.h"
#include "objword_fixture.h"

using cmdtest::WordTest;

namespace {

// Gives the tests a display object with one vel child and makes the display object the owner. A
// word that selects nothing therefore acts on disp, and its transform codes land in vel, which
// belongs to disp. Tests that need another object put its address or id into params, where
// params[2] is $0 and params[3] is $1.
class ObjWord : public WordTest {
 protected:
  // The base setup has to run first, as it builds the object world and the result and parameter
  // blocks. The vel is linked into the child list of disp, so disp must exist before it.
  void SetUp() override {
    WordTest::SetUp();
    disp = Display("hero");
    vel = Kid<ObjVel>(&disp->h.o, OBJ_VEL);
    owner = &disp->h.o;
  }
  // Takes the low 32 bits of a cell as a float, undoing a '>' store. The bits are copied, not
  // converted, so a cell holding 0x40200000 gives 2.5.
  float Bits(RespCell c) {
    uint32_t b = uint32_t(c);
    float f;
    memcpy(&f, &b, 4);
    return f;
  }
  ObjDisp* disp;
  ObjVel* vel;
};

// Runs one code per row and compares the field with an exact value. Exact comparison works because
// the numbers are all binary fractions: xv=16 is divided by 16 and gives 1, zt=8 gives 0.5, while
// xe=16 is stored undivided.
TEST_F(ObjWord, TransformCodesDivideAndOperate) {
  struct Case {
    const char* args;
    float* field;
    float before, after;
  } cases[] = {
      {"(xv=16)", &vel->velocity[0], 0, 1.0f},
      {"(xe=16)", &vel->velocity[0], 0, 16.0f},
      {"(yr=3)", &vel->translation[1], 1, 3.0f},
      {"(yr+=3)", &vel->translation[1], 1, 4.0f},
      {"(yr-=3)", &vel->translation[1], 1, -2.0f},
      {"(zc=2)", &vel->translation[2], 1, 3.0f},   // always added
      {"(zc-=2)", &vel->translation[2], 1, 3.0f},
      {"(xq+=2)", &vel->angles[0], 1, 4.0f},       // 1 + (1 + 2)
      {"(zt=8)", &vel->angVelocity[2], 0, 0.5f},
      {"(xw=32)", &vel->angAcceleration[0], 0, 2.0f},
      {"(ya=-16)", &vel->acceleration[1], 0, -1.0f},
      {"(yb=-16)", &vel->acceleration[1], 0, -16.0f},
      {"(xp=90)", &vel->angles[0], 0, 90.0f},
  };
  // Several rows share a field, so it is reset before each run. Otherwise yr+=3 would start from
  // the 3 left by yr=3 and give 6 instead of 4.
  for (const Case& c : cases) {
    *c.field = c.before;
    EXPECT_EQ(Word(RW_OBJ, c.args), 0) << c.args;
    EXPECT_EQ(*c.field, c.after) << c.args;
  }
  EXPECT_EQ(Word(RW_OBJ, "(xs=2)"), 0);
  EXPECT_EQ(vel->scale[0], 2.0f);
  EXPECT_TRUE(vel->velFlags & VELF_SCALE);
  // Both fields are made nonzero first, so the zeros checked after st can only come from st.
  vel->velocity[2] = 5;
  vel->acceleration[0] = 5;
  EXPECT_EQ(Word(RW_OBJ, "(st)"), 0);
  EXPECT_EQ(vel->velocity[2], 0.0f);
  EXPECT_EQ(vel->acceleration[0], 0.0f);
  // Here the factor multiplies: 2 * 16 = 32.
  EXPECT_EQ(Word(RW_OBJ, "(v1=2)"), 0);
  EXPECT_EQ(vel->life, 32.0f);
  // '>' stores the field's bits into a register; '$' reads a register's bits back.
  vel->translation[0] = 2.5f;
  // Codes run from left to right, so yr reads what xr has just stored. $-1 is register 0 and $-2
  // is register 1.
  EXPECT_EQ(Word(RW_OBJ, "(xr>$-1 yr=$-1)"), 0);
  EXPECT_EQ(Bits(*respRegister(0)), 2.5f);
  EXPECT_EQ(vel->translation[1], 2.5f);
  // A list that ends without its ")" gives the end-of-text result, while a missing "(" is a syntax
  // error.
  EXPECT_EQ(Word(RW_OBJ, "(xr=1"), Q7_END_OF_TEXT);
  EXPECT_EQ(Word(RW_OBJ, "xr=1)"), Q7_ERR_SYNTAX);
}

// A selection holds for the codes after it until the next one, and ob=- goes back to the owner. In
// the first call xr=5 therefore reaches the vel of other and xr=6 the owner's.
TEST_F(ObjWord, ChoosingTheObject) {
  ObjDisp* other = Display("other");
  ObjVel* ov = Kid<ObjVel>(&other->h.o, OBJ_VEL);
  params[2] = Cell(other);
  params[3] = RespCell(other->h.o.oid);
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 xr=5 ob=- xr=6)"), 0);
  EXPECT_EQ(ov->translation[0], 5.0f);
  EXPECT_EQ(vel->translation[0], 6.0f);
  EXPECT_EQ(Word(RW_OBJ, "(oi=$1 yr=7)"), 0);
  EXPECT_EQ(ov->translation[1], 7.0f);
  std::string byAddress = "(ob=" + std::to_string(0) + " zr=1)";
  char lit[64];
  // The address is written into the text as a literal. It selects other because a live object is
  // there, unlike 0x1000 further down.
  snprintf(lit, sizeof(lit), "(ob=%p zr=8)", static_cast<void*>(other));
  EXPECT_EQ(Word(RW_OBJ, lit), 0);
  EXPECT_EQ(ov->translation[2], 8.0f);
  // A vel chosen directly is its own companion.
  params[2] = Cell(ov);
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 zr=9)"), 0);
  EXPECT_EQ(ov->translation[2], 9.0f);
  // No object: the transform codes report and are skipped.
  EXPECT_EQ(Word(RW_OBJ, "(ob=0x1000 xr=1 ob=nothing yr=1 oi=99 zr=1)"), 0);
  EXPECT_TRUE(Locked(RESP_LOCKUP_OBJ_CODE));
  EXPECT_EQ(Word(RW_OBJ, "(qq=1)"), 0);  // an unknown code
}

TEST_F(ObjWord, ShowColourFlagsAndLevel) {
  EXPECT_EQ(Word(RW_OBJ, "(of)"), 0);
  EXPECT_TRUE(vel->velFlags & 0x4);
  EXPECT_TRUE(disp->dispFlags & DISPF_HIDDEN);
  EXPECT_EQ(Word(RW_OBJ, "(on)"), 0);
  EXPECT_FALSE(vel->velFlags & 0x4);
  EXPECT_FALSE(disp->dispFlags & DISPF_HIDDEN);
  // The display object was just shown by on, so this tells ot apart from of: ot sets bit 0x4 of
  // the vel and leaves the display object visible.
  EXPECT_EQ(Word(RW_OBJ, "(ot)"), 0);
  EXPECT_TRUE(vel->velFlags & 0x4);
  EXPECT_FALSE(disp->dispFlags & DISPF_HIDDEN);
  auto* ani = Kid<ObjAniRes>(&disp->h.o, OBJ_ANI);
  params[2] = Cell(ani);
  ani->aniFlags = 0x8;
  // Flag names are separated by commas here, and a leading minus clears. Starting from 0x8, loop
  // sets 0x1 and -frozen clears 0x8, which leaves 0x1.
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 fl=loop,-frozen)"), 0);
  EXPECT_EQ(ani->aniFlags, 0x1u);
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 fl=spin)"), 0);
  EXPECT_TRUE(Locked(RESP_LOCKUP_OBJ_FLAG));
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 cl=0xFF0000FF)"), 0);  // not a display object
  EXPECT_TRUE(Locked(RESP_LOCKUP_OBJ_COLOUR));
  EXPECT_EQ(Word(RW_OBJ, "(lv=3)"), 0);
  EXPECT_EQ(ObjGetLevel(&disp->h.o), 3);
  EXPECT_EQ(Word(RW_OBJ, "(ds=nosuch)"), 0);
  EXPECT_TRUE(Locked(RESP_LOCKUP_OBJ_DS_NAME));
  EXPECT_EQ(Word(RW_OBJ, "(sh=1 2 3)"), 0);  // not a camera
  EXPECT_TRUE(Locked(RESP_LOCKUP_OBJ_SHAKE));
  // The display object does have an animation child by now, yet rm reports instead of passing the
  // rate down to it. sp differs in this, as the next test shows.
  EXPECT_EQ(Word(RW_OBJ, "(rm=32)"), 0);
  EXPECT_TRUE(Locked(RESP_LOCKUP_OBJ_RATE));
}

// sp stores the reciprocal of its number, so 2 becomes 0.5 and reading it back gives 1 / 0.5 = 2.
// Zero has no reciprocal and is stored as 0. rm divides by 16, so 32 gives 2.
TEST_F(ObjWord, SpeedAndRateOfAnimations) {
  auto* ani = Kid<ObjAniRes>(&disp->h.o, OBJ_ANI);
  params[2] = Cell(ani);
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 sp=2)"), 0);
  EXPECT_EQ(ani->speed, 0.5f);
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 sp>$-2)"), 0);
  EXPECT_EQ(Bits(*respRegister(1)), 2.0f);
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 sp=0)"), 0);
  EXPECT_EQ(ani->speed, 0.0f);
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 rm=32)"), 0);
  EXPECT_EQ(ani->rate, 2.0f);
  // On another object every animation child takes the factor.
  ObjHead* holder = Make<ObjHead>(OBJ_GRP);
  auto* a1 = Kid<ObjAniRes>(&holder->o, OBJ_ANI);
  auto* a2 = Kid<ObjAniRes>(&holder->o, OBJ_ANI);
  params[2] = Cell(holder);
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 sp=4)"), 0);
  EXPECT_EQ(a1->speed, 0.25f);
  EXPECT_EQ(a2->speed, 0.25f);
}

// sh takes three numbers separated by blanks, unlike the single value of the other codes. The xr=1
// after them checks that reading goes on correctly past the third number. The camera comes from
// the world setup.
TEST_F(ObjWord, CameraShakeVector) {
  ObjCam* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  params[2] = Cell(cam);
  EXPECT_EQ(Word(RW_OBJ, "(ob=$0 sh=1 2 3 xr=1)"), 0);
  EXPECT_EQ(cam->eyeOffset[0][0], 1.0f);
  EXPECT_EQ(cam->eyeOffset[0][1], 2.0f);
  EXPECT_EQ(cam->eyeOffset[0][2], 3.0f);
}

// ---- uv animation and the shader-data check ---------------------------------------------------

std::vector<Obj*> OfKind(const std::vector<Obj*>& v, int kind) {
  std::vector<Obj*> out;
  for (Obj* o : v)
    if (o->lnk.sub == kind && !(o->lnk.flags & OBJF_KILLED)) out.push_back(o);
  return out;
}

TEST_F(ObjWord, UvAnimationFromTheOptionText) {
  ObjDisp* d = Display("uv");
  // uvxv and uvzr go into a vel, the remaining words into a uvanim. The scroll speed is stored
  // undivided, unlike xv of the obj word. The range 0-3 includes both ends, so with 8 the table
  // has five frames.
  const char* text = "uvxv=0.5 uvzr=2 uvrows=4 uvcols=4 uvframes=0-3,8 uvloops=2";
  ASSERT_EQ(ObjApplyUvAnim(&d->h.o, text), 0);
  EXPECT_TRUE(d->dispFlags & DISPF_TEX_MATRIX);
  std::vector<Obj*> vels = OfKind(Kids(&d->h.o), OBJ_VEL);
  ASSERT_EQ(vels.size(), 1u);
  auto* v = reinterpret_cast<ObjVel*>(vels[0]);
  EXPECT_EQ(v->channel, UV_MODE_TEXTURE);
  EXPECT_EQ(v->velocity[0], 0.5f);
  EXPECT_EQ(v->angVelocity[2], 2.0f);
  EXPECT_EQ(v->pivot[0], 0.5f);
  EXPECT_TRUE(v->velFlags & VELF_PIVOT);
  std::vector<Obj*> uvs = OfKind(Kids(&d->h.o), OBJ_UVANIM);
  ASSERT_EQ(uvs.size(), 1u);
  auto* uv = reinterpret_cast<ObjUvAnim*>(uvs[0]);
  EXPECT_EQ(uv->rows, 4);
  EXPECT_EQ(uv->columns, 4);
  // The stored rate is the frame rate divided by 1000. This text has no uvfps, so 60 is used;
  // uvfps=30 below gives 0.03.
  EXPECT_FLOAT_EQ(uv->rate, 60.0f / 1000.0f);
  EXPECT_EQ(uv->loopLimit, 2);
  ASSERT_EQ(uv->frameCount, 5);
  const int want[] = {0, 1, 2, 3, 8};
  for (int i = 0; i < 5; i++) EXPECT_EQ(uv->frameTable[i], want[i]);
  // Twice: one uvanim, two scrolls.
  ASSERT_EQ(ObjApplyUvAnim(&d->h.o, text), 0);
  EXPECT_EQ(OfKind(Kids(&d->h.o), OBJ_VEL).size(), 2u);
  EXPECT_EQ(OfKind(Kids(&d->h.o), OBJ_UVANIM).size(), 1u);
  // Rows alone with a frame rate; a text without uv words adds nothing.
  ObjDisp* e = Display("uv2");
  ASSERT_EQ(ObjApplyUvAnim(&e->h.o, "uvrows=2 uvfps=30 uvxv 5"), 0);
  EXPECT_EQ(OfKind(Kids(&e->h.o), OBJ_VEL).size(), 0u);  // "uvxv" without '=' is no word
  EXPECT_FLOAT_EQ(reinterpret_cast<ObjUvAnim*>(OfKind(Kids(&e->h.o), OBJ_UVANIM)[0])->rate, 0.03f);
  ObjDisp* f = Display("plain");
  EXPECT_EQ(ObjApplyUvAnim(&f->h.o, "shader=shader2"), 0);
  EXPECT_TRUE(Kids(&f->h.o).empty());
  EXPECT_FALSE(f->dispFlags & DISPF_TEX_MATRIX);
  EXPECT_EQ(ObjApplyUvAnim(&f->h.o, nullptr), UV_ERR_ARGS);
  EXPECT_EQ(ObjApplyUvAnim(nullptr, text), UV_ERR_ARGS);
}

TEST_F(ObjWord, ShaderDataCheck) {
  D2Extra extra = {};
  // The resources keep pointers to these local structures. Editing a field later changes what the
  // next check sees without making the resource again, and the structures must outlive the calls.
  D2Data d2 = {};
  d2.flags = GEO_EXTRA_BLOCK;
  d2.extra = &extra;
  Res* flat = MakeRes(RES_D2, "flat", &d2);
  D3Data d3 = {};
  Res* mesh = MakeRes(RES_D3, "mesh", &d3);
  D2iData inst = {};
  strcpy(inst.geometry, "mesh");
  Res* i = MakeRes(RES_D2I, "inst", &inst);
  EXPECT_EQ(ResCheckShaderData("shader1", nullptr), 0);  // no look at the geometry
  EXPECT_EQ(ResCheckShaderData("shader3", mesh), 0);
  EXPECT_EQ(ResCheckShaderData("shader5", flat), RES_ERR_SHADER_DATA);
  EXPECT_EQ(ResCheckShaderData("shader2_sk", flat), RES_ERR_SHADER_DATA);
  // One texture set in the extra block is enough for shader2_sk, and one generic entry for
  // shader5. The _sk names are held to the same kind of demand as the plain ones.
  extra.texSetCount = 1;
  EXPECT_EQ(ResCheckShaderData("shader2_sk", flat), 0);
  extra.genericCount = 1;
  EXPECT_EQ(ResCheckShaderData("shader5", flat), 0);
  d2.flags = GEO_EXTRA_VIDEO;  // only an extra block of kind 3 counts
  EXPECT_EQ(ResCheckShaderData("shader5", flat), RES_ERR_SHADER_DATA);
  // A d2i is checked by the geometry it names.
  EXPECT_EQ(ResCheckShaderData("shader5_sk", i), RES_ERR_SHADER_DATA);
  d3.flags = GEO_EXTRA_BLOCK;
  // Vectors satisfy the normal mapping demand only, so shader2 on the same geometry still fails
  // for want of a second texture.
  d3.vectors.count = 2;
  EXPECT_EQ(ResCheckShaderData("shader5_sk", i), 0);
  EXPECT_EQ(ResCheckShaderData("shader2", i), RES_ERR_SHADER_DATA);
  std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.find("ERROR: flat marked for normal mapping, but no normal map data found, failing "
                     "over to shader1"),
            std::string::npos);
  // The message names inst, the resource that was passed in, and not mesh, whose data was
  // examined.
  EXPECT_NE(log.find("ERROR: inst marked for multi-texturing, but only one texture found, failing "
                     "over to shader1"),
            std::string::npos);
  // The pick falls over to shader1.
  MakeRes(RES_SHADERPROGRAM, "shader1", this);
  // Both programs exist, so getting shader1 shows that the data check made the choice and not a
  // missing shader5. Clearing the flags takes the extra block out of consideration.
  MakeRes(RES_SHADERPROGRAM, "shader5", this);
  d2.flags = 0;
  d2.optionText = "shader=shader5";
  EXPECT_STREQ(ResPickShader(flat)->name, "shader1");
}

// ---- Signals of a compiled sequence -----------------------------------------------------------

TEST_F(ObjWord, SignalsReachTheSequencesEntries) {
  // signals(3) makes a table of three entries. Each signal() names an entry and its three labels,
  // with - for none: entry 0 has only a first label, entry 1 has a second and a third, and entry 2
  // is never filled in.
  ASSERT_EQ(respExecString("seq sig( alloc(1) signals(3) "
                           "signal(0 b - -) signal(1 - a s) frame(0) hold(100) "
                           "b: set(str1 before) hold(1) "
                           "s: set(str2 jumped) hold(1) "
                           "a: set(str3 after) hold(1) )"),
            0);
  Res* res = ResFind(nullptr, "sig", RES_SEQUENCE, nullptr);
  ASSERT_NE(res, nullptr);
  ObjSeq* seq = nullptr;
  ASSERT_EQ(ObjCreateSeq(nullptr, res, &seq), 0);
  ASSERT_NE(seq, nullptr);
  const char* out = nullptr;
  // Signal 0: its 'b' text runs at once.
  ObjSeqSignal(seq, 0, 0);
  EXPECT_STREQ(respStrVar(1), "before");
  // Signal 1 (first, second, third label: b, a, s): the s label becomes the position; its a text
  // waits for the next signal.
  const char* jump = nullptr;
  ASSERT_EQ(respSeqFindLabel(res, "s", nullptr, &jump), 0);
  EXPECT_EQ(ObjSeqSignal(seq, 1, 0), 1);
  // This compares addresses, not text: the sequence's position is the very place in the resource's
  // text that the label lookup returned.
  EXPECT_EQ(seq->pos, jump);
  EXPECT_STREQ(respStrVar(3), "");
  ObjSeqSignal(seq, 2, 0);  // an entry without labels still releases the held text
  EXPECT_STREQ(respStrVar(3), "after");
  // The table holds entries 0 to 2 only.
  EXPECT_EQ(respSeqSignalEntry(res->data, 3, 'b', &out), OBJ_SIGNAL_OUT_OF_RANGE);
  // Entry 2 lies inside the table but was never set, which is told apart from an index outside it.
  // A single label given as - also counts as unset, as entry 0 shows for 's'.
  EXPECT_EQ(respSeqSignalEntry(res->data, 2, 'b', &out), OBJ_SIGNAL_ENTRY_UNSET);
  EXPECT_EQ(respSeqSignalEntry(res->data, -1, 'b', &out), OBJ_SIGNAL_OUT_OF_RANGE);
  EXPECT_EQ(respSeqSignalEntry(res->data, 0, 's', &out), OBJ_SIGNAL_ENTRY_UNSET);
  // 'c' asks for the second label, which is a for entry 1. The text returned starts after the
  // label and runs to the end of the body, without the closing parenthesis.
  EXPECT_EQ(respSeqSignalEntry(res->data, 1, 'c', &out), OBJ_SIGNAL_ENTRY_SET);
  EXPECT_STREQ(out, "set(str3 after) hold(1) ");
  EXPECT_EQ(respSeqFindLabel(res, "-", nullptr, &out), RESP_LABEL_NONE);
  EXPECT_EQ(respSeqFindLabel(res, "B", nullptr, &out), 0);  // without regard to case
  EXPECT_EQ(respSeqFindLabel(res, "nosuch", nullptr, &out), RESP_LABEL_NOT_FOUND);
}

}  // namespace
