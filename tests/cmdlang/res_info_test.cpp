// ResInfo's queries and listings called directly, and the accessors over particular kinds: record
// checks, the tree count, light groups, key-animation queries, the camera, skeleton look-up
// tables, the function-table search, the walk predicates and the float order.
#include <gtest/gtest.h>

#include <cstring>

#include "cmdlang/res_load.h"
#include "core/base/hash.h"
#include "objects/cam.h"
#include "objects/payload.h"
#include "objword_fixture.h"

namespace cmdtest {
namespace {

// Calls the resource queries directly, without command text, and checks their return codes, what
// they write through out-pointers and the lockups they leave. MakeRes builds the resources, mostly
// over records that are locals of the test, so a pointer handed back can be compared with the
// local itself. Some tests are sequences whose order matters: links are broken and mended one at a
// time, and a function table is searched before, during and after its registration.
class ResInfoTest : public WordTest {};

TEST_F(ResInfoTest, Queries) {
  char seqData[4] = {};
  Res* seq = MakeRes(RES_SEQUENCE, "intro", seqData);
  // A record without data, to tell RES_INFO_NO_DATA from RES_INFO_ABSENT.
  MakeRes(RES_SEQUENCE, "bare");
  Res* g = MakeRes(RES_GROUP, "grp", nullptr, nullptr, RESA_KIDS);
  LightData lit = {};
  MakeRes(RES_LIGHT, "lamp", &lit);
  const void* data = nullptr;
  EXPECT_EQ(ResInfo(RES_INFO_SEQ_DATA, "intro", &data), 0);
  // The query hands out the resource's own data pointer, not a copy.
  EXPECT_EQ(data, seqData);
  EXPECT_EQ(ResInfo(RES_INFO_SEQ_DATA, "none", &data), RES_INFO_ABSENT);
  EXPECT_EQ(ResInfo(RES_INFO_SEQ_DATA, "bare", &data), RES_INFO_NO_DATA);
  EXPECT_EQ(ResInfo(RES_INFO_LIGHT_DATA, "lamp", &data), 0);
  EXPECT_EQ(data, &lit);
  // "lamp" exists, but only as a light: type and name must both fit.
  EXPECT_EQ(ResInfo(RES_INFO_COL_DATA, "lamp", &data), RES_INFO_ABSENT);
  const char* name = nullptr;
  // The middle argument depends on the operation: a name for the look-ups, the record itself here.
  EXPECT_EQ(ResInfo(RES_INFO_NAME, seq, &name), 0);
  EXPECT_STREQ(name, "intro");
  Res* found = nullptr;
  EXPECT_EQ(ResInfo(RES_INFO_GROUP, "grp", &found), 0);
  EXPECT_EQ(found, g);
  EXPECT_EQ(ResInfo(RES_INFO_GROUP, "nogrp", &found), RES_INFO_ABSENT);
  // Three queries have answered RES_INFO_ABSENT by now, yet just one lockup is on record.
  EXPECT_EQ(Lockups(), std::vector<int>{RES_INFO_ABSENT});
  EXPECT_EQ(ResInfo(77, "grp", &found), 0);  // no such operation

  // A listing of a record that is not a "kan" prints nothing; the room bounds what is written.
  char out[16] = "x";
  // The operation sits in the low byte and the room in the bits above it: 16 << 8 is 0x1000. The
  // "x" must survive, so not even a terminator is written.
  EXPECT_EQ(ResInfo(RES_INFO_KAN_LIST | int(sizeof(out)) << 8, seq, out), 0);
  EXPECT_STREQ(out, "x");
  LightData spot = {};
  spot.type = LIGHT_TYPE_SPOT;
  // A room of 8 takes the seven characters of "spt xyz" and the terminator. This listing is given
  // the light data, not a resource.
  EXPECT_EQ(ResInfo(RES_INFO_LIGHT_LIST | 8 << 8, &spot, out), 0);
  EXPECT_STREQ(out, "spt xyz");
  EXPECT_EQ(ResInfo(RES_INFO_LIGHT_LIST, &spot, out), 0);  // no room: nothing written
  EXPECT_STREQ(out, "spt xyz");
}

TEST_F(ResInfoTest, ValidateAndCount) {
  Res* g = MakeRes(RES_GROUP, "grp", nullptr, nullptr, RESA_KIDS);
  Res* a = MakeRes(RES_D2, "a", nullptr, g);
  MakeRes(RES_D3, "b", nullptr, g);
  Res* top = MakeRes(RES_KAN, "k");
  // The group, its two children and the one top-level record beside it.
  EXPECT_EQ(ResCountTree(), 4);
  EXPECT_EQ(ResValidate(a, 0), 0);
  // Type 0 accepts a resource of whatever type.
  EXPECT_EQ(ResValidate(a, RES_D2), 0);
  EXPECT_EQ(ResValidate(a, RES_D3), RES_VALID_TYPE);
  EXPECT_EQ(ResValidate(nullptr, 0), RES_VALID_NOT_RES);
  Obj* o = &Display("disp")->h.o;
  // An object also begins with a list node, but its node type is not that of a resource.
  EXPECT_EQ(ResValidate(reinterpret_cast<Res*>(o), 0), RES_VALID_NOT_RES);
  N2* next = top->lnk.next;
  // The node now named as next does not point back to top, since its own links belong to the
  // group's child list. That mismatch is what the check detects.
  top->lnk.next = &a->lnk;
  EXPECT_EQ(ResValidate(top, 0), RES_VALID_NEXT);
  // Mended before the other link is broken, so that the next check sees one fault only and the
  // list is whole again for later walks.
  top->lnk.next = next;
  N2* prev = top->lnk.prev;
  top->lnk.prev = &a->lnk;
  EXPECT_EQ(ResValidate(top, 0), RES_VALID_PREV);
  top->lnk.prev = prev;
}

TEST_F(ResInfoTest, LightGroups) {
  LightData global = {};
  // The flag outranks the text: the answer is RES_LIGHT_GROUP_MAX although the text says 5.
  global.flags = LIGHTF_GLOBAL_VALUE;
  global.optionText = "lgroup=5";
  LightData grouped = {};
  grouped.optionText = "x lgroup=12 y";
  LightData above = {};
  above.optionText = "lgroup=202";
  D2Data d2 = {};
  d2.optionText = "lgroup=7";
  D3Data d3 = {};
  d3.optionText = "lgroup=300";
  D2iData d2i = {};
  d2i.optionText = "lgroup=201";
  D4Data d4 = {};
  d4.optionText = "lgroup=3";
  const struct {
    int type;
    void* data;
    // Each function answers 0 for the kinds the other one serves. The D4 record shows that
    // geometry of that kind gives 0 whatever its text says.
    int light, geom;
  } kCases[] = {
      {RES_LIGHT, &global, RES_LIGHT_GROUP_MAX, 0},
      {RES_LIGHT, &grouped, 12, 0},
      {RES_LIGHT, &above, 0, 0},
      {RES_D2, &d2, 0, 7},
      {RES_D3, &d3, 0, 0},
      {RES_D2I, &d2i, 0, 201},
      {RES_D4, &d4, 0, 0},
      {RES_D2, nullptr, 0, 0},
  };
  for (const auto& c : kCases) {
    Res* r = MakeRes(c.type, "r", c.data);
    EXPECT_EQ(ResLightGroup(r), c.light) << c.type;
    EXPECT_EQ(ResGeomLightGroup(r), c.geom) << c.type;
  }
}

TEST_F(ResInfoTest, KeyAnimationQueries) {
  KanKey keys[4] = {};
  // Durations 10, 20, 30 and 40, so a wrong key would show in the result.
  for (int i = 0; i < 4; i++) keys[i].duration = 10.0f * float(i + 1);
  keys[2].translation[1] = 1;  // the third key moves
  KanData held = {0, 4, 100, keys, 0x1234};
  // The two records share the array; this one begins at keys[1].
  KanData moving = {0, 2, 10, keys + 1, 0};  // its second key (keys[2]) moves
  Res* a = MakeRes(RES_KAN, "held", &held);
  Res* b = MakeRes(RES_KAN, "moving", &moving);
  Res* notKan = MakeRes(RES_D2, "d2", &held);
  EXPECT_EQ(ResKanQuery(RES_KAN_KEYS, a, nullptr), 4);
  uint32_t word = 0;
  EXPECT_EQ(ResKanQuery(RES_KAN_WORD, a, &word), 0);
  EXPECT_EQ(word, 0x1234u);
  float t = -1;
  // From keys[0] to keys[1] nothing changes, which lasts keys[0]'s duration, 10; the change comes
  // with keys[2]. In "moving" the second key already differs, so its hold is 0.
  EXPECT_EQ(ResKanQuery(RES_KAN_HOLD, a, &t), 0);
  EXPECT_FLOAT_EQ(t, 10.0f);  // the first key's duration; the next key moves
  EXPECT_EQ(ResKanQuery(RES_KAN_HOLD, b, &t), 0);
  EXPECT_FLOAT_EQ(t, 0.0f);
  EXPECT_EQ(ResKanQuery(9, a, &t), RES_KAN_BAD_QUERY);
  EXPECT_EQ(Lockups(), std::vector<int>{RES_KAN_BAD_QUERY});
  EXPECT_EQ(ResKanQuery(RES_KAN_KEYS, notKan, nullptr), RES_KAN_BAD_QUERY);
}

TEST_F(ResInfoTest, ApplyCameraSetsTheFirstCamera) {
  CamData lens = {};
  lens.fov = 0.5f;
  lens.nearClip = 1;
  lens.farClip = 100;
  Res* cam = MakeRes(RES_CAMERA, "lens", &lens);
  EXPECT_EQ(ResApplyCamera(cam), 0);
  auto* first = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->h.res, cam);  // the lens of the resource (its field of view as the roll shows it)
  EXPECT_FLOAT_EQ(first->farClip, 100.0f);
  // The data would do as a lens; the type alone makes the call fail.
  EXPECT_EQ(ResApplyCamera(MakeRes(RES_D2, "d2", &lens)), -1);
  EXPECT_EQ(ResApplyCamera(nullptr), -1);
}

TEST_F(ResInfoTest, BuildLookupsMapsTypesToTheSkeletonsNamesakes) {
  Res* g = MakeRes(RES_GROUP, "man", nullptr, nullptr, RESA_KIDS);
  Res* sk1 = MakeRes(RES_SKELETON, "body", nullptr, g);
  Res* d3 = MakeRes(RES_D3, "body", nullptr, g);
  Res* kan = MakeRes(RES_KAN, "body", nullptr, g);
  MakeRes(RES_D3, "other", nullptr, g);
  Res* sk2 = MakeRes(RES_SKELETON, "arm", nullptr, g);
  // The number picks a skeleton counted from 1, and 0 takes them all. The result is how many
  // skeletons were served.
  EXPECT_EQ(ResBuildLookups(g, 2), 1);  // only the second skeleton
  // The table is linked directly behind its skeleton and takes the skeleton's name.
  ASSERT_EQ(sk2->lnk.next->sub, RES_LOOKUP_HASH);
  EXPECT_EQ(ResBuildLookups(g, 0), 2);  // every one
  Res* t = reinterpret_cast<Res*>(sk1->lnk.next);
  ASSERT_EQ(ResType(t), RES_LOOKUP_HASH);
  EXPECT_STREQ(t->name, "body");
  auto* table = static_cast<HashTable*>(t->data);
  // The keys are resource types and the values are the records of the same group named like the
  // skeleton; "other" is therefore not in the table, and a type without a namesake gives null.
  EXPECT_EQ(HashGetInt(table, RES_D3, nullptr), d3);
  EXPECT_EQ(HashGetInt(table, RES_KAN, nullptr), kan);
  EXPECT_EQ(HashGetInt(table, RES_SKELETON, nullptr), sk1);
  EXPECT_EQ(HashGetInt(table, RES_D2, nullptr), nullptr);
  EXPECT_EQ(ResFind(nullptr, "body", RES_LOOKUP_HASH, nullptr), t);  // registered by name
  EXPECT_EQ(ResBuildLookups(d3, 0), 0);  // not a group
}

// At file scope because tables are registered by address, so the entries must outlive the
// registration.
ResFtEntry gEntries[2];

TEST_F(ResInfoTest, FindFunctionReadsOnlyTablesTheProgramMade) {
  strcpy(gEntries[0].name, "alpha");
  strcpy(gEntries[1].name, "beta");
  FtData whole = {2, gEntries};
  FtData tail = {1, gEntries + 1};  // a part of a registered table counts
  FtData over = {3, gEntries};      // but not one that runs past it
  Res* g = MakeRes(RES_GROUP, "g", nullptr, nullptr, RESA_KIDS);
  MakeRes(RES_FUNCTABLE, "over", &over);
  MakeRes(RES_FUNCTABLE, "tail", &tail, g);
  // The records are in the tree, but their pointers are not followed until the entries they name
  // are registered.
  EXPECT_EQ(ResFindFunction(nullptr, "alpha", nullptr), nullptr);  // nothing registered yet
  ASSERT_EQ(ResRegisterFuncTable(gEntries, 2), 0);
  // "over" claims three entries where two are registered, so it is skipped as a whole, and "tail"
  // holds only "beta".
  EXPECT_EQ(ResFindFunction(nullptr, "ALPHA", nullptr), nullptr);  // only "over" holds it
  // Found through "tail" inside the group, so the search goes down into children.
  EXPECT_EQ(ResFindFunction(nullptr, "beta", nullptr), &gEntries[1]);
  const char* text = "alphabet";
  MakeRes(RES_FUNCTABLE, "whole", &whole);
  // The end pointer cuts the wanted name to the first five characters, "alpha".
  EXPECT_EQ(ResFindFunction(nullptr, text, text + 5), &gEntries[0]);
  // A search that starts at a child does not climb back up, so "whole" at the top level is not
  // reached.
  EXPECT_EQ(ResFindFunction(ResKids(g)->next, "alpha", nullptr), nullptr);  // from the start given
  ResUnregisterFuncTable(gEntries);
  // The records still exist; without the registration they are no longer read.
  EXPECT_EQ(ResFindFunction(nullptr, "beta", nullptr), nullptr);
}

TEST_F(ResInfoTest, PredicatesAndOrder) {
  ObjAniRes* ani = Make<ObjAniRes>(OBJ_ANI);
  ani->aniFlags = 0x6;
  ObjFindCtx ctx{};
  ctx.word = 0x4;
  // Predicates return 0 for a match. 0x6 contains the bit 0x4 but not 0x1.
  EXPECT_EQ(ObjAniMaskPred(&ctx, &ani->h.o.lnk), 0);
  ctx.word = 0x1;
  EXPECT_EQ(ObjAniMaskPred(&ctx, &ani->h.o.lnk), 1);
  EXPECT_EQ(ObjAniMaskPred(&ctx, &Display("d")->h.o.lnk), 1);  // not an animation object

  ImageData img = {};
  img.imageId = 77;
  Res* image = MakeRes(RES_IMAGE, "img", &img);
  ctx.word = 77;
  EXPECT_EQ(ResImageIdPred(&ctx, &image->lnk), 0);
  ctx.word = 78;
  EXPECT_EQ(ResImageIdPred(&ctx, &image->lnk), 1);
  // Same data, other type: the record must be an image before its id counts.
  EXPECT_EQ(ResImageIdPred(&ctx, &MakeRes(RES_D2, "d2", &img)->lnk), 1);

  float one = 1, two = 2;
  EXPECT_EQ(CompareFloatAsc(&one, &two), -1);
  EXPECT_EQ(CompareFloatAsc(&two, &one), 1);
  EXPECT_EQ(CompareFloatAsc(&one, &one), 0);
  // Null sorts before a value, and two nulls are equal, which keeps the order consistent for
  // sorting.
  EXPECT_EQ(CompareFloatAsc(nullptr, &one), -1);
  EXPECT_EQ(CompareFloatAsc(&one, nullptr), 1);
  EXPECT_EQ(CompareFloatAsc(nullptr, nullptr), 0);
}

// "-" stands for no label: no sequence is looked at.
TEST_F(ResInfoTest, TheLabelDashIsNoneWithoutASearch) {
  const char* out = nullptr;
  EXPECT_EQ(respSeqFindLabel(nullptr, "-", nullptr, &out), RESP_LABEL_NONE);
  // Only the lone dash is special; a longer name is searched for and not found, and out stays
  // untouched.
  EXPECT_EQ(respSeqFindLabel(nullptr, "-x", nullptr, &out), RESP_LABEL_NOT_FOUND);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace cmdtest
