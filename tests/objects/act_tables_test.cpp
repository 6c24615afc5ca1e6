// The engine's action tables: their rows, the classes that hold them, every argument type
// resolving to a registered type of its structure's size, the type header's layouts against the
// compiled ones member by member (the source text and the data tree's enciphered copy), and the
// vocabulary file.
#include <cstddef>
#include <map>
#include <set>

#include "act_fixture.h"

namespace {

using namespace objtest;

// One member as the compiler lays it out. The type and member names double as the keys for the
// registry look-up, so they must be spelled as in the type header.
struct Member {
  const char* type;
  const char* name;
  size_t offset;
  size_t typeSize;
};

// The strings and the offset come from the same tokens, so a misspelt member fails to compile. The
// trailing comma is why the rows of kMembers stand without separators.
#define SMT_ONE(T, m) Member{#T, #m, offsetof(T, m), sizeof(T)},
#define SMT_1(T, a) SMT_ONE(T, a)
// A macro cannot expand itself, so each count has its own macro that emits one member and passes
// the rest to the next lower one.
#define SMT_2(T, a, ...) SMT_ONE(T, a) SMT_1(T, __VA_ARGS__)
#define SMT_3(T, a, ...) SMT_ONE(T, a) SMT_2(T, __VA_ARGS__)
#define SMT_4(T, a, ...) SMT_ONE(T, a) SMT_3(T, __VA_ARGS__)
#define SMT_5(T, a, ...) SMT_ONE(T, a) SMT_4(T, __VA_ARGS__)
#define SMT_6(T, a, ...) SMT_ONE(T, a) SMT_5(T, __VA_ARGS__)
#define SMT_7(T, a, ...) SMT_ONE(T, a) SMT_6(T, __VA_ARGS__)
#define SMT_8(T, a, ...) SMT_ONE(T, a) SMT_7(T, __VA_ARGS__)
#define SMT_9(T, a, ...) SMT_ONE(T, a) SMT_8(T, __VA_ARGS__)
#define SMT_10(T, a, ...) SMT_ONE(T, a) SMT_9(T, __VA_ARGS__)
#define SMT_11(T, a, ...) SMT_ONE(T, a) SMT_10(T, __VA_ARGS__)
#define SMT_12(T, a, ...) SMT_ONE(T, a) SMT_11(T, __VA_ARGS__)
#define SMT_13(T, a, ...) SMT_ONE(T, a) SMT_12(T, __VA_ARGS__)
#define SMT_14(T, a, ...) SMT_ONE(T, a) SMT_13(T, __VA_ARGS__)
#define SMT_15(T, a, ...) SMT_ONE(T, a) SMT_14(T, __VA_ARGS__)
#define SMT_16(T, a, ...) SMT_ONE(T, a) SMT_15(T, __VA_ARGS__)
#define SMT_17(T, a, ...) SMT_ONE(T, a) SMT_16(T, __VA_ARGS__)
// Yields its 18th argument. The members push the list of macros to the right, so the one matching
// their number lands on N. With the two members a and b, SMT_17 to SMT_3 fill _3 to _17 and N
// becomes SMT_2.
#define SMT_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, N, ...) N
// Takes 1 to 17 members, and SM_MoveTo_Params uses all 17. A longer structure needs a further SMT_
// macro, one more placeholder in SMT_PICK and a new entry at the head of this list. The name is
// undefined after the table so that it cannot rewrite a later T.
#define T(Type, ...)                                                                                  \
  SMT_PICK(__VA_ARGS__, SMT_17, SMT_16, SMT_15, SMT_14, SMT_13, SMT_12, SMT_11, SMT_10, SMT_9, SMT_8, \
           SMT_7, SMT_6, SMT_5, SMT_4, SMT_3, SMT_2, SMT_1)(Type, __VA_ARGS__)

// Every member of every argument structure, in the header's order.
const Member kMembers[] = {
    T(SM_Name, name)
    T(SM_Speed, speed)
    T(SM_Flag, on)
    T(SM_Frame, frame)
    T(SM_Time, ms)
    T(SM_Channel, channel)
    T(SM_intAB, a, b)
    T(SM_RunProgram_Params, program, wait, contextId)
    T(SM_RunProgWithParamsPtr_Params, program, wait, free, params, contextId)
    T(SM_SleepRnd_Params, ticksA, ticksB)
    T(SM_GosubRnd_Params, labels)
    T(SM_BrOnFlag_Params, path, value, label)
    T(SM_BrOnTrig_Params, trigger, label)
    T(SM_SendActorEvent_Params, actor, event)
    T(SM_ActorNames_Params, names)
    T(SM_Move_Params, x, y, z, speed, absolute, distance)
    T(SM_MoveTo_Params, movePos, x, y, z, dur, easeIn, easeOut, rotate, ax, ay, az, rotDur, rotEaseIn, rotEaseOut, unused, startPos, startAng)
    T(SM_SetOutline_Params, on, values)
    T(SM_OV_Params, useX, x, useY, y, useZ, z, add)
    T(SM_OV_Bounds_Params, setLower, setUpper, x, y, z)
    T(SM_OVRand_Params, useX, randSignX, minX, maxX, useY, randSignY, minY, maxY, useZ, randSignZ, minZ, maxZ, add)
    T(SM_Blend_Params, mode, alpha, relative)
    T(SM_SndPlayRnd_Params, sounds)
    T(SM_SndPlayNameVol_Params, name, volume)
    T(SM_SndVolAdjustName_Params, name, volume, time)
    T(SM_SndVolAdjCMask_Params, mask, volume, time)
    T(SM_AttachLight_Params, light, joint, speed)
    T(SM_AttachFXGroup_Params, group, joint, useOffset, skin, offset, option)
    T(SM_KillFXGroup_Params, group, ownOnly)
    T(SM_CreateFXGroup_Params, group)
    T(SM_WaitForTrigger_Params, trigger, timeout, fireOnTimeout)
    T(SM_WaitForActor_Params, names, timeout, forceKill, forceKillStarted)
    T(SM_WaitForBr_Params, timeout, names, labelDone, trigger, labelTrigger, forceKill, fireOnTimeout, forceKillStarted)
    T(SM_WaitFor_Params, timeout, names, forceKill, forceKillStarted)
    T(SM_Destruct_SetDam_Params, piece, stage)
    T(SM_Create_Params, name)
    T(SM_Cam_GMotion_Params, extents)
    T(SM_PostFx_Params, preset, blendTime)
    T(SM_MoveCamera_Params, movePos, x, y, z, dur, easeIn, easeOut, rotate, ax, ay, az, rotDur, rotEaseIn, rotEaseOut, startPos, startAng)
    T(SM_GlobalAmbient_Params, on, r, g, b, intensity)
    T(SM_GunLightsOn_Params, r, g, b, intensity, cone, attenuation, partnerIntensity)
    T(SM_AniSeq_Params, seq, wait, seqId)
    T(SM_Camera_Params, cam, value)
    T(SM_CamSpline2_Params, kan, speed, loop)
    T(SM_Spline_Params, kan, speed, loop, ground, killOwner)
    T(SM_Channel_Blend, weight, time)
    T(SM_Channel_BlendMode, f0, f1, f2, f3)
    T(SM_BAN_Params, ban, speed, loop, bridge, snap, sync)
    T(SM_tBAN_Params, ban, speed, time, loop, bridge, snap, sync)
    T(SM_BanBlend_Params, ban, restartTime, blendTime)
};

#undef T

std::map<std::string, size_t> CompiledSizes() {
  // The two plain types have no members to list, so their sizes are entered by hand for rows that
  // name them directly as argument type.
  std::map<std::string, size_t> sizes = {{"unsigned int", sizeof(unsigned int)}, {"int", sizeof(int)}};
  for (const Member& m : kMembers) sizes[m.type] = m.typeSize;
  return sizes;
}

class ActTablesTest : public ActTest {
 protected:
  // Each member of the header's structures sits where the compiled one has it.
  void CompareLayouts() {
    DNDataRegistry* reg = SmGetRegistry();
    ASSERT_NE(reg, nullptr);
    // Serves only as a base address for turning member pointers into offsets; its contents don't
    // matter.
    alignas(16) static char block[4096];
    for (const Member& m : kMembers) {
      void* p = dndt_member_ptr(reg, m.type, m.name, block, nullptr, nullptr);
      // A fatal check returns from CompareLayouts alone, so the first unknown member ends the
      // comparison. That also keeps the subtraction below from working on a null pointer.
      ASSERT_NE(p, nullptr) << m.type << "." << m.name;
      EXPECT_EQ(size_t(static_cast<char*>(p) - block), m.offset) << m.type << "." << m.name;
      // Catches differences in trailing padding, which equal member offsets would not show.
      EXPECT_EQ(dndt_type_size(reg, m.type), m.typeSize) << m.type;
    }
  }
};

// What one table must look like. The function returns the rows and writes their number through its
// argument; count is that number, filled the leading rows in use, and firstId the id of row 0.
struct TableSpec {
  const char* what;
  const SM_ActionDef* (*rows)(int*);
  int count, filled;
  uint32_t firstId;
};
// The general rows take ids 16 to 117 (16 + 102 = 118), so each of the other tables starts at 118.
// Their ids overlap, which works because a class holds only one of them.
const TableSpec kTables[] = {{"general", SmGPActionRows, 102, 102, 16},
                         {"scene", SmSceneActionRows, 24, 24, 118},
                         {"particles", SmParticleActionRows, 3, 3, 118},
                         {"destructable", SmDestructActionRows, 124, 6, 118}};

TEST_F(ActTablesTest, EachTableHoldsItsIdsInOrderWithUniqueNames) {
  for (const TableSpec& t : kTables) {
    int n = 0;
    const SM_ActionDef* rows = t.rows(&n);
    ASSERT_EQ(n, t.count) << t.what;
    std::set<std::string> names;
    for (int i = 0; i < n; i++) {
      if (i >= t.filled) {
        // Rows past the filled ones must be blank in both id and name; for the destructable table
        // these are rows 6 to 123.
        EXPECT_TRUE(rows[i].id == 0 && rows[i].name[0] == 0) << t.what << " row " << i;
        continue;
      }
      // Ids have no gaps, so an id gives its row by subtraction: the scene's 24 rows run from 118
      // to 141.
      EXPECT_EQ(rows[i].id, t.firstId + uint32_t(i)) << t.what;
      // The source rows carry no size. It is found in the class's own copy of the row, as the
      // argument type test below checks.
      EXPECT_EQ(rows[i].paramSize, 0u);
      EXPECT_NE(rows[i].handler, nullptr) << rows[i].name;
      // The insertion reports false for a name already in the set, which exposes duplicates within
      // a table.
      EXPECT_TRUE(names.insert(rows[i].name).second) << rows[i].name;
    }
  }
  int n;
  const SM_ActionDef* gp = SmGPActionRows(&n);
  // Indexed by id less the first id: 89 is row 73.
  EXPECT_STREQ(gp[89 - 16].name, "SCALE_VEL_BOUNDS");
  EXPECT_STREQ(gp[113 - 16].name, "Kill_FXGROUP");
  // The lower-case spelling is kept in the table, so code that looks for rows without arguments
  // has to accept it beside NULL.
  EXPECT_STREQ(gp[46 - 16].paramType, "null");
  // Flags as the tables give them, a sample of each value.
  struct Flag {
    uint32_t id;
    uint32_t flag;
  };
  for (Flag f : {Flag{26, 1}, Flag{27, 1}, Flag{37, 1}, Flag{39, 1}, Flag{43, 1}, Flag{45, 0}, Flag{51, 1},
                 Flag{62, 1}, Flag{67, 1}, Flag{72, 1}, Flag{93, 1}, Flag{94, 1}, Flag{98, 1}, Flag{101, 1},
                 Flag{102, 0}, Flag{116, 0}, Flag{22, 0}})
    EXPECT_EQ(gp[f.id - 16].flag, f.flag) << gp[f.id - 16].name;
  const SM_ActionDef* d = SmDestructActionRows(&n);
  EXPECT_EQ(d[3].flag, 0u);  // SPLASH_DAM
  EXPECT_EQ(d[2].flag, 1u);  // SETDAM
}

TEST_F(ActTablesTest, TheClassesHoldTheBuiltInsThenTheirTablesAndIdsFrom118ArePerClass) {
  struct Class {
    const char* name;
    int actions;
    const char* id118;
  };
  // A class counts 16 built-ins, the 102 general rows and its own. Destructable adds 6, not 124,
  // so blank rows are not taken over.
  for (Class c : {Class{"GeneralPurpose", 16 + 102, nullptr}, Class{"CoreSceneDispatch", 16 + 102 + 24, "INIT"},
                  Class{"FXGroups", 16 + 102 + 3, "LAUNCH_PARTICLES"}, Class{"Destructable", 16 + 102 + 6, "INIT"}}) {
    SM_Machine* m = SmFindMachine(c.name);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->actions.count, c.actions) << c.name;
    const SM_ActionDef* def = sm_find_instruction_by_id(m, 118);
    // GeneralPurpose has nothing at id 118, and the string comparison takes two null pointers as
    // equal.
    EXPECT_STREQ(def ? def->name : nullptr, c.id118) << c.name;
  }
  // The two INITs are different actions.
  EXPECT_NE(sm_find_instruction(SmFindMachine("CoreSceneDispatch"), "INIT")->handler,
            sm_find_instruction(SmFindMachine("Destructable"), "INIT")->handler);
}

TEST_F(ActTablesTest, EveryArgumentTypeIsRegisteredWithItsStructuresSize) {
  std::map<std::string, size_t> sizes = CompiledSizes();
  SM_Machine* m = SmFindMachine("Destructable");
  SM_Machine* scene = SmFindMachine("CoreSceneDispatch");
  for (const TableSpec& t : kTables) {
    int n;
    const SM_ActionDef* rows = t.rows(&n);
    for (int i = 0; i < t.filled; i++) {
      const SM_ActionDef& r = rows[i];
      // The same id means different actions in different classes, so each row must be looked up in
      // the class that holds its table.
      SM_Machine* cls = t.rows == SmDestructActionRows ? m : scene;
      if (t.rows == SmParticleActionRows) cls = SmFindMachine("FXGroups");
      const SM_ActionDef* def = sm_find_instruction_by_id(cls, r.id);
      ASSERT_NE(def, nullptr) << r.name;
      if (strcmp(r.paramType, "NULL") == 0 || strcmp(r.paramType, "null") == 0) {
        EXPECT_EQ(def->paramSize, 0u) << r.name;
        continue;
      }
      // Must come before sizes[...] is read, since that operator would quietly insert a 0 for an
      // unknown type.
      ASSERT_TRUE(sizes.count(r.paramType)) << r.name << " " << r.paramType;
      EXPECT_NE(dndt_find_type(SmGetRegistry(), r.paramType), nullptr) << r.paramType;
      EXPECT_EQ(def->paramSize, sizes[r.paramType]) << r.name << " " << r.paramType;
    }
  }
}

TEST_F(ActTablesTest, TheSourceHeaderDeclaresEveryArgumentStructureAsCompiled) { CompareLayouts(); }

// The header as the build enciphers it into the data tree.
TEST_F(ActTablesTest, TheDataTreesHeaderDeclaresEveryArgumentStructureAsCompiled) {
  std::string built = qtest::ReadFile(std::string(QUENDLE_TEST_DATA_ROOT) + SM_HEADER_PATH);
  ASSERT_FALSE(built.empty());
  // Replaces the header in this test's own root. The restart below is what makes the registry come
  // from this copy; without it the comparison would run on the types loaded before.
  ASSERT_TRUE(qtest::WriteFile(root_->path() + SM_HEADER_PATH, built));
  SmClose();
  ASSERT_EQ(SmInit(), 0);
  CompareLayouts();
}

TEST_F(ActTablesTest, TheVocabularyFileListsTheGeneralPurposeRows) {
  // Making a file there creates the log folder, and it has to exist before SmInit runs, because
  // the vocabulary is written during the start.
  root_->make("ordwynuser/log/x");
  SmClose();
  ASSERT_EQ(SmInit(), 0);
  std::string voc = root_->read("ordwynuser/log/GeneralPurposeStateMachine.txt");
  ASSERT_FALSE(voc.empty());
  int n;
  const SM_ActionDef* rows = SmGPActionRows(&n);
  // Looks for each name anywhere in the text, so the file's order and layout are left free.
  for (int i = 0; i < n; i++) EXPECT_NE(voc.find(rows[i].name), std::string::npos) << rows[i].name;
}

}  // namespace
