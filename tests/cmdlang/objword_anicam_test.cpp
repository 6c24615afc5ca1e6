// The ani, cam and ban words over object and resource fixtures.
#include <cmath>
#include <string>

#include "objects/cam.h"
#include "objects/control.h"
#include "objword_fixture.h"

using cmdtest::WordTest;

namespace {

class AniCamBan : public WordTest {
 protected:
  // A sequence resource compiled by the seq word.
  void CompileSeq(const char* name) {
    std::string src = std::string("seq ") + name + "( alloc(1) frame(0) hold(1) )";
    ASSERT_EQ(respExecString(src.c_str()), 0);
  }
  ObjCam* FirstCam() { return reinterpret_cast<ObjCam*>(ObjFindFirstCam()); }
};

TEST_F(AniCamBan, AniStartsASequenceUnderItsParent) {
  CompileSeq("intro");
  ObjDisp* hero = Display("hero");
  EXPECT_EQ(Word(RW_ANI, "(- intro)"), 0);
  EXPECT_EQ(results[2], 0);
  auto* seq = reinterpret_cast<Obj*>(results[3]);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->lnk.sub, OBJ_SEQ);
  EXPECT_EQ(ObjGetWorldRecord()->root.prev, &seq->lnk);  // the end of the root list
  EXPECT_EQ(Word(RW_ANI, "(HERO intro)"), 0);  // the resource's name, without regard to case
  EXPECT_EQ(Kids(&hero->h.o).back(), reinterpret_cast<Obj*>(results[3]));
  params[2] = Cell(hero);
  EXPECT_EQ(Word(RW_ANI, "($0 intro)"), 0);
  EXPECT_EQ(Kids(&hero->h.o).back(), reinterpret_cast<Obj*>(results[3]));
  strcpy(respStrVar(3), "hero");
  strcpy(respStrVar(4), "intro");
  EXPECT_EQ(Word(RW_ANI, "($str3 $str4)"), 0);
  EXPECT_EQ(Kids(&hero->h.o).back(), reinterpret_cast<Obj*>(results[3]));
}

TEST_F(AniCamBan, AniFaultsAndNothings) {
  CompileSeq("intro");
  params[0] = 8;
  struct Case {
    const char* args;
    int result;
    bool slot3;  // result slot 3 written
  } cases[] = {
      {"($6 intro)", RESP_ERR_PARAM, false},   // parameters $0 to $5
      {"(- intro extra)", Q7_ERR_SYNTAX, false},
      {"(nobody intro)", RESP_NOTHING_MADE, false},
      {"($str9 intro)", RESP_NOTHING_MADE, false},  // no variable: a name no object has
      {"(- nosuch)", RESP_NOTHING_MADE, false},
      {"(- $str2)", RESP_NOTHING_MADE, false},      // an empty name
      {"(0x1000 intro)", OBJ_ERR_NOT_OBJECT, false},  // no live object there
      {"- intro)", Q7_ERR_SYNTAX, false},
      {"(nul intro)", 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Word(RW_ANI, c.args), c.result) << c.args;
    EXPECT_EQ(results[3] != kUnset, c.slot3) << c.args;
  }
  EXPECT_TRUE(Locked(RESP_LOCKUP_NOT_FOUND));
  // A parameter object without a child list.
  ObjHead* bare = nullptr;
  ASSERT_EQ(ObjAllocT(&bare, OBJ_MRK, OBJA_ROOT), 0);
  params[2] = Cell(bare);
  EXPECT_EQ(Word(RW_ANI, "($0 intro)"), Q7_ERR_SYNTAX);
  noParams = true;
  EXPECT_EQ(Word(RW_ANI, "($0 intro)"), RESP_ERR_NO_PARAMS);
}

TEST_F(AniCamBan, CamSetsTheFirstCameraFromAResource) {
  static CamData lens = {};
  Res* fly = MakeRes(RES_CAMERA, "fly", &lens);
  Res* second = MakeRes(RES_CAMERA, "second", &lens);
  ObjCam* cam = FirstCam();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(Word(RW_CAM, "(.z2 1)"), 0);
  EXPECT_EQ(cam->h.res, second);
  EXPECT_EQ(cam->camFlags & 0x2C, 0x20);
  EXPECT_STREQ(msg, "second 114");
  EXPECT_EQ(Word(RW_CAM, "(fly .z0)"), 0);
  EXPECT_EQ(cam->h.res, fly);
  EXPECT_EQ(cam->camFlags & 0x2C, 0x4);
  EXPECT_EQ(Word(RW_CAM, "(nosuch)"), 0);
  EXPECT_STREQ(msg, "cam not found");
  EXPECT_EQ(Word(RW_CAM, "(.p 1 2 3)"), 0);
  EXPECT_EQ(cam->position[0], 1.0f);
  EXPECT_EQ(cam->position[1], 2.0f);
  EXPECT_EQ(cam->position[2], 3.0f);
  EXPECT_STREQ(msg, "cam not found");
  EXPECT_EQ(Word(RW_CAM, "(.r 4 x)"), 0);  // a missing or non-numeric word is 0
  EXPECT_EQ(cam->angles[0], 4.0f);
  EXPECT_EQ(cam->angles[1], 0.0f);
  EXPECT_EQ(cam->angles[2], 0.0f);
  EXPECT_EQ(Word(RW_CAM, "(fly"), Q7_END_OF_TEXT);
  EXPECT_EQ(Word(RW_CAM, "fly)"), Q7_ERR_SYNTAX);
}

TEST_F(AniCamBan, CamAddsACameraByTheMark) {
  static CamData lens = {};
  Res* fly = MakeRes(RES_CAMERA, "fly", &lens);
  ASSERT_EQ(ObjSetMark("3da"), 0);
  Obj* mark = ObjGetMark();
  EXPECT_EQ(Word(RW_CAM, "(.a .lb fly)"), 0);
  auto* before = reinterpret_cast<ObjCam*>(mark->lnk.prev);
  ASSERT_EQ(before->h.o.lnk.sub, OBJ_CAM);
  EXPECT_EQ(before->h.res, fly);
  EXPECT_EQ(before->camFlags & 0x2C, 0x8);
  EXPECT_EQ(Word(RW_CAM, "(.a .l .z0 fly)"), 0);
  auto* after = reinterpret_cast<ObjCam*>(mark->lnk.next);
  ASSERT_EQ(after->h.o.lnk.sub, OBJ_CAM);
  EXPECT_EQ(after->camFlags & 0x2C, 0xC);
  EXPECT_STREQ(msg, "fly 0");
  // Neither 'l' option: "cam2" becomes the mark and the camera goes just before it.
  EXPECT_EQ(Word(RW_CAM, "(.a .z2 fly)"), 0);
  Obj* cam2 = ObjGetMark();
  EXPECT_EQ(cam2, ObjFindMark("cam2"));
  EXPECT_EQ(reinterpret_cast<ObjCam*>(cam2->lnk.prev)->camFlags & 0x2C, 0x28);
}

TEST_F(AniCamBan, CamHoldAndQuery) {
  ObjCam* cam = FirstCam();
  ASSERT_NE(cam, nullptr);
  auto* ani = Kid<ObjAniRes>(&cam->h.o, OBJ_ANI);
  EXPECT_EQ(Word(RW_CAM, "(.h)"), 0);
  EXPECT_EQ(ani->aniFlags & ANIF_HELD, uint32_t(ANIF_HELD));
  EXPECT_STREQ(msg, "");
  EXPECT_EQ(Word(RW_CAM, "(.h)"), 0);
  EXPECT_EQ(ani->aniFlags & ANIF_HELD, 0u);
  cam->angles[1] = 90;
  cam->position[2] = -5;
  EXPECT_EQ(Word(RW_CAM, "?"), 1);
  EXPECT_EQ(std::string(msg), std::string("cam:") + cam->h.name +
                                  " r=0.000000 90.000000 0.000000 t=0.000000 0.000000 -5.000000");
  cam->camFlags |= CAMF_FIXED | CAMF_FROM_VIEW;
  cam->view[0] = 1.5f;
  EXPECT_EQ(Word(RW_CAM, "?"), 1);
  EXPECT_EQ(std::string(msg), std::string("cam:") + cam->h.name +
                                  " t=1.500000 0.000000 0.000000");
}

TEST_F(AniCamBan, BanNamesAndFaults) {
  ObjDisp* hero = Display("hero");
  MakeRes(RES_GROUP, "walk", nullptr, nullptr, RESA_KIDS);
  MakeRes(RES_GROUP, "run", nullptr, nullptr, RESA_KIDS);
  struct Case {
    const char* args;
    int result;
  } cases[] = {
      // The display object has no animation channel: the control's fault shows it was called.
      {"(hero walk t=2)", CTL_ERR_BAN_CHANNEL},
      {"(hero fl=loop,snap)", CTL_ERR_BAN_CHANNEL},
      {"(hero walk run)", RESP_ERR_ARG},  // a third plain word
      {"(nobody walk)", RESP_ERR_ARG},
      {"(hero nosuch)", RESP_ERR_ARG},
      {"(hero b=nosuch)", RESP_ERR_ARG},
      {"(fl=loop)", RESP_NOTHING_MADE},
      {"(hero)", 0},                      // nothing asked: nothing applied
      {"(0x1000 walk)", RESP_ERR_ARG},    // no live object there
      {"(cp $0 $1) tail", 0},
      {"hero walk)", Q7_ERR_SYNTAX},
  };
  for (const Case& c : cases) EXPECT_EQ(Word(RW_BAN, c.args), c.result) << c.args;
  EXPECT_TRUE(Locked(RESP_LOCKUP_BAN_NO_OBJECT));
  EXPECT_TRUE(Locked(RESP_ERR_ARG));
  EXPECT_FALSE(Locked(RESP_LOCKUP_BAN_OPTION));
  EXPECT_EQ(Word(RW_BAN, "(hero fl=loop,spin)"), CTL_ERR_BAN_CHANNEL);
  EXPECT_TRUE(Locked(RESP_LOCKUP_BAN_OPTION));
  // A variable naming the object, another the group by its text.
  params[2] = Cell(hero);
  strcpy(respStrVar(1), "walk more");
  EXPECT_EQ(Word(RW_BAN, "($0 $str1)"), CTL_ERR_BAN_CHANNEL);
  EXPECT_EQ(Word(RW_BAN, "($7 hero)"), 0);  // an empty variable leaves the object to the next word
  EXPECT_EQ(Word(RW_BAN, "($0 $7)"), RESP_ERR_ARG);  // the variable holds no text
}

// With an animation channel the operations reach each joint animation: the blend time, the
// bridge time and factor, the kept next animation and the banner options.
TEST_F(AniCamBan, BanAppliesItsOperationsToTheJointAnimations) {
  ObjDisp* hero = Display("hero");
  ObjAniChannel* chan = nullptr;
  ASSERT_EQ(ObjAllocT(&chan, OBJ_ANICHANNEL, OBJA_UNLINKED | OBJA_KIDS), 0);
  NodeListAppend(ObjKids(&hero->h.o), &chan->h.o.lnk);
  auto* joint = Kid<ObjAniRes>(&chan->h.o, OBJ_ANI);
  joint->aniFlags = ANIF_JOINT;
  joint->jointName = "hip";
  Res* walk = MakeRes(RES_GROUP, "walk", nullptr, nullptr, RESA_KIDS);
  Res* hip = MakeRes(RES_KAN, "hip", nullptr, walk);
  EXPECT_EQ(Word(RW_BAN, "(hero walk t=2)"), 0);
  EXPECT_EQ(joint->bridgeTime, 32.0f);  // the operation 0x2001 with 2 x 16
  EXPECT_EQ(Word(RW_BAN, "(hero n=walk)"), 0);
  EXPECT_EQ(joint->secondRes, hip);
  EXPECT_EQ(Word(RW_BAN, "(hero b=walk t=1 r=0.25)"), 0);
  EXPECT_EQ(joint->layerTime, 16.0f);
  EXPECT_EQ(joint->layerRotWeight, 0.25f);
  joint->aniFlags = ANIF_JOINT;
  EXPECT_EQ(Word(RW_BAN, "(hero fl=loop,snap)"), 0);
  EXPECT_EQ(joint->aniFlags & (ANIF_LOOP | ANIF_START_SNAP), uint32_t(ANIF_LOOP | ANIF_START_SNAP));
  // b= as a literal that names the live group record.
  char lit[64];
  snprintf(lit, sizeof(lit), "(hero b=%p r=0.5)", static_cast<void*>(walk));
  EXPECT_EQ(Word(RW_BAN, lit), 0);
  EXPECT_EQ(joint->layerRotWeight, 0.5f);
}

}  // namespace
