// The light words (create_light, light) and the display word (disp): the examples of their
// words, the placing options that take a variable, and the display flags through the hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objword_fixture.h"

namespace cmdtest {
namespace {

// Drives the light and display words through Word and checks the result code, the unread rest of
// the text and the objects or flags that come out. For create_light, result slot 2 holds the
// light, 4 its velocity child, 6 its animation child and 7 its object id. Lights are then looked
// up in the world's group lists to prove where they were linked. The display tests install hooks
// that catch single values, and read the switches back as one flag word.
class LightWordTest : public WordTest {
 protected:
  ObjWorld* W() { return ObjGetWorldRecord(); }
  // The lights of a light group, in order.
  std::vector<ObjLit*> Group(int n) {
    std::vector<ObjLit*> out;
    // Entry 0 of the table belongs to group -1, so group n is at 1 + n.
    N2* head = W()->lightGroup[1 + n];
    // The walk stops at a null link, back at its own head or at any other head node, and so stays
    // within one group.
    for (N2* p = head->next; p && p != head && p->type != N2_HEAD; p = p->next)
      if (p->type == N2_OBJ && p->sub == OBJ_LIT) out.push_back(reinterpret_cast<ObjLit*>(p));
    return out;
  }
};

TEST_F(LightWordTest, CreateLightExamples) {
  EXPECT_EQ(Word(RW_CREATE_LIGHT, "(sun directional r=1 g=0.9 b=0.8 xd=0 yd=-1 zd=0)"), 0);
  auto* sun = reinterpret_cast<ObjLit*>(results[2]);
  ASSERT_NE(sun, nullptr);
  EXPECT_STREQ(sun->h.name, "sun");
  EXPECT_EQ(sun->lightType, 2);
  EXPECT_EQ(sun->off, 0);
  EXPECT_EQ(sun->attenuation[0], 1.0f);
  EXPECT_FLOAT_EQ(sun->colour[1], 0.9f);
  EXPECT_FLOAT_EQ(sun->colour[2], 0.8f);
  EXPECT_EQ(sun->direction[1], -1.0f);
  EXPECT_EQ(Group(0), (std::vector<ObjLit*>{sun}));
  EXPECT_EQ(*rest, '\0');

  EXPECT_EQ(Word(RW_CREATE_LIGHT, "(l1 point lg=5 .v x=2) more"), 0);
  auto* l1 = reinterpret_cast<ObjLit*>(results[2]);
  ASSERT_NE(l1, nullptr);
  EXPECT_EQ(l1->position[0], 2.0f);
  EXPECT_EQ(Group(5), (std::vector<ObjLit*>{l1}));
  EXPECT_EQ(results[7], RespCell(l1->h.o.oid));
  auto* vel = reinterpret_cast<Obj*>(results[4]);
  ASSERT_NE(vel, nullptr);
  EXPECT_EQ(vel->lnk.sub, OBJ_VEL);
  EXPECT_EQ(results[6], 0);  // no animation child asked for
  EXPECT_STREQ(rest, " more");

  EXPECT_EQ(Word(RW_LIGHT, "(l1 off)"), 0);
  EXPECT_TRUE(l1->lightFlags & LIGHTO_EXCLUDED);
  EXPECT_EQ(Word(RW_LIGHT, "(l1 onward i=2)"), 0);  // any word beginning "on"
  EXPECT_FALSE(l1->lightFlags & LIGHTO_EXCLUDED);
  EXPECT_EQ(l1->intensity, 2.0f);
  // Changing the group moves the light: it leaves the old list and appears in the new one.
  EXPECT_EQ(Word(RW_LIGHT, "(l1 lg=7)"), 0);
  EXPECT_TRUE(Group(5).empty());
  EXPECT_EQ(Group(7), (std::vector<ObjLit*>{l1}));
  EXPECT_EQ(Word(RW_LIGHT, "(l1 lg=0 lg=202)"), 0);  // outside 1..201: ignored
  EXPECT_EQ(Group(7), (std::vector<ObjLit*>{l1}));
  EXPECT_EQ(Word(RW_LIGHT, "(l1 )"), 0);

  EXPECT_EQ(Word(RW_CREATE_LIGHT, "(x torch)"), -1);
  EXPECT_EQ(Word(RW_LIGHT, "(nobody off)"), -1);
  // When the named light does not exist, reading stops straight after the name, so a caller cannot
  // count on the list having been consumed.
  EXPECT_STREQ(rest, " off)");  // the rest of the list unread
  EXPECT_EQ(Word(RW_CREATE_LIGHT, "sun"), Q7_ERR_SYNTAX);
  EXPECT_EQ(Word(RW_LIGHT, "l1"), Q7_ERR_SYNTAX);
}

TEST_F(LightWordTest, AnimationChildAndResultSlots) {
  EXPECT_EQ(Word(RW_CREATE_LIGHT, "(s spot .a qa=0.5 la=0.25)", 8), 0);
  auto* s = reinterpret_cast<ObjLit*>(results[2]);
  ASSERT_NE(s, nullptr);
  auto* ani = reinterpret_cast<ObjAniRes*>(results[6]);
  ASSERT_NE(ani, nullptr);
  EXPECT_TRUE(ani->aniFlags & ANIF_APPLIED);
  // la= and qa= fill elements 1 and 2 of the attenuation, leaving element 0 to the constant part.
  EXPECT_EQ(s->attenuation[1], 0.25f);
  EXPECT_EQ(s->attenuation[2], 0.5f);
  EXPECT_EQ(results[4], 0);
}

TEST_F(LightWordTest, ListAndParentVariablesMustHoldLiveNodes) {
  ObjMrk* host = Make<ObjMrk>(OBJ_MRK);
  params[2] = reinterpret_cast<RespCell>(host);
  EXPECT_EQ(Word(RW_CREATE_LIGHT, "(k point lk=$0)"), 0);
  auto* k = reinterpret_cast<ObjLit*>(results[2]);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->h.o.lnk.prev, ObjKids(&host->h.o));  // a child of the host
  EXPECT_EQ(Word(RW_CREATE_LIGHT, "(m point ln=$0)"), 0);
  // $0 still holds the host, and the new light lands directly after k in the same list.
  EXPECT_EQ(reinterpret_cast<ObjLit*>(results[2])->h.o.lnk.prev, &k->h.o.lnk);

  // A value that names nothing live: reported, the option ignored, the light stays in group 0.
  static char notANode[64];
  // One value is the address of real storage that holds no node, the other is just a number. Both
  // must leave a usable light behind and a result of 0.
  for (RespCell bad : {RespCell(notANode), RespCell(12345)}) {
    params[2] = bad;
    EXPECT_EQ(Word(RW_CREATE_LIGHT, "(n point ln=$0)"), 0);
    EXPECT_TRUE(Locked(RESP_ERR_ARG));
    EXPECT_EQ(Group(0).back(), reinterpret_cast<ObjLit*>(results[2]));
    EXPECT_EQ(Word(RW_CREATE_LIGHT, "(o point lk=$0)"), 0);
    EXPECT_EQ(Group(0).back(), reinterpret_cast<ObjLit*>(results[2]));
  }
  params[2] = 0;  // a null value for "lk=" is passed over
  EXPECT_EQ(Word(RW_CREATE_LIGHT, "(p point lk=$0)"), 0);
  EXPECT_EQ(Group(0).back(), reinterpret_cast<ObjLit*>(results[2]));
}

class DispTest : public WordTest {
 protected:
  void SetUp() override {
    WordTest::SetUp();
    respSetHooks(nullptr);
    RespHooks h = {};
    // Only these two entries are filled in. The flag calls below still go through respGetHooks(),
    // so respSetHooks has to provide working functions for entries left null.
    h.setDisplayValue = [](int which, int value) { gValues[which] = value; };
    h.setFindName = [](const char* n) { gFind = n; };
    respSetHooks(&h);
    respGetHooks()->setDisplayFlags(0);
  }
  void TearDown() override {
    respSetHooks(nullptr);
    WordTest::TearDown();
  }
  static uint32_t Flags() { return respGetHooks()->getDisplayFlags(); }
  // The hook lambdas capture nothing, so what they receive has to be kept in static members.
  static int gValues[4];
  static std::string gFind;
};
int DispTest::gValues[4];
std::string DispTest::gFind;

TEST_F(DispTest, SwitchesAndReport) {
  struct Case {
    const char* text;
    uint32_t before, after;
  };
  // Each case starts from "before", which shows what a switch clears as well as what it sets.
  // fog=0 trades 0x100 for 0x200; blend uses two bits, 0x40 for 2, both 0x40 and 0x80 for 1 and
  // none for 0; vsync=1 drops 0x1000000 and keeps 0x800000. An unknown switch such as other=5
  // changes nothing.
  const Case cases[] = {
      {"(fog=0 lights=1)", 0x100, 0x2200},
      {"(blend=2)", 0xC0, 0x40},
      {"(blend=1)", 0, 0xC0},
      {"(blend=0)", 0xC0, 0},
      {"(mip=2)", 0x1, 0x9},
      {"(mip=1)", 0x9, 0x8},
      {"(vsync=2 wire=1 shad=1)", 0, 0x1820004},
      {"(vsync=1 grid=1 joints=1 q=1 min=1 mag=1)", 0x1800000, 0x800C23},
      {"(other=5 lights=0)", 0x2000, 0},
  };
  for (const Case& c : cases) {
    respGetHooks()->setDisplayFlags(c.before);
    EXPECT_EQ(Word(RW_DISP, c.text), 2) << c.text;
    EXPECT_EQ(Flags(), c.after) << c.text;
  }
  EXPECT_EQ(Word(RW_DISP, "(curs=3 mintri=10 minquad=20 findname=box7)"), 2);
  EXPECT_EQ(gValues[RESP_DISP_CURSOR], 3);
  EXPECT_EQ(gValues[RESP_DISP_MINTRI], 10);
  EXPECT_EQ(gValues[RESP_DISP_MINQUAD], 20);
  EXPECT_EQ(gFind, "box7");
  EXPECT_EQ(Word(RW_DISP, "(lights=1"), Q7_END_OF_TEXT);
  EXPECT_EQ(Word(RW_DISP, "lights=1)"), Q7_ERR_SYNTAX);

  // 0x1800000 reads back as vsync=2, 0x2000 as lights=1, 0x40 as blend=2 and 0x1 as min=1. The
  // query returns 1, where setting switches returns 2.
  respGetHooks()->setDisplayFlags(0x1802041);
  EXPECT_EQ(Word(RW_DISP, " ?"), 1);
  EXPECT_STREQ(msg, "disp(blend=2 mag=0 min=1 fog=0 mip=0 q=0 grid=0 lights=1 wire=0 shad=0 vsync=2)");
}

}  // namespace
}  // namespace cmdtest
