// Programs see the velocity objects that attachments and their owners carry: the common
// parameters hand a program its owner's vel, and the vel's motion shows through them.
#include <fstream>
#include <sstream>

#include "core/cryptstream.h"
#include "obj_fixture.h"
#include "objects/control.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "support/testroot.h"

namespace {

// Reads the datatype header from the source tree, so the parameter types the test registers are
// those the source tree defines. Binary mode keeps the line endings as they are.
std::string SourceHeader() {
  std::ifstream in(std::string(QUENDLE_TEST_SOURCE_DIR) +
                       "/data/ordwyndata/eheaders/core_statemachines_datatypes.h",
                   std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Builds a temporary root holding the datatype header and a program named "ride", both written
// through the cipher writer. They are in place before SmInit runs.
class ProgramVel : public objtest::ObjTest {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    ObjTest::SetUp();
    ASSERT_EQ(ObjWorldSetup(), 0);
    SmSetResHooks(nullptr);
    root.make("q7/ordwyndata/eheaders/x");
    root.make("q7/ordwyndata/eprograms/x");
    root.make("ordwynuser/log/x");
    std::string h = SourceHeader();
    ASSERT_EQ(FsWriteCipherFile(SM_HEADER_PATH, h.data(), int(h.size())), 0);
    // The one instruction is a long sleep, so the program is still waiting while a test looks at
    // its parameters.
    const std::string text = "STATEMACHINE FXGroups\nMSLEEP 1000\n";
    std::string path = std::string(SM_PROGRAM_DIR) + "/ride.txt";
    ASSERT_EQ(FsWriteCipherFile(path.c_str(), text.data(), int(text.size())), 0);
    ASSERT_EQ(SmInit(), 0);
    // The frame clock starts at 0, so a test can set an exact time step.
    ObjSetFrameClock(0, 0);
  }
  void TearDown() override {
    // Objects go first, while the state-machine library that their running programs use is still
    // up.
    ObjClose();
    SmClose();
    SmSetResHooks(nullptr);
    ObjTest::TearDown();
  }
  // Fills the parameters anew on each call and returns the context's own block, so a test calls it
  // again to see later changes.
  static SM_Common_Params* Params(ObjExeContext* ctx) {
    SmFillCommonParams(ctx);
    return static_cast<SM_Common_Params*>(ctx->sm.params);
  }
};

TEST_F(ProgramVel, AnAttachmentsProgramGetsItsOffsetVel) {
  Obj* target = Make(OBJ_DISP, "target");
  Obj* rider = Make(OBJ_DISP, "rider");
  ObjAttachment* a = nullptr;
  ASSERT_EQ(ObjAttach(&a, target->oid, 0, 0, nullptr, 1, 1, ObjKids(rider)), 0);
  ObjExeContext* ctx = nullptr;
  ASSERT_EQ(ObjRunProgram(&ctx, &a->h.o, "ride", nullptr, nullptr), 0);
  // The offset vel is looked up on the attachment itself, and the program started on that
  // attachment must be given the very same object, not a copy.
  auto* offset = reinterpret_cast<ObjVel*>(ObjFindVel(&a->h.o));
  ASSERT_NE(offset, nullptr);
  SM_Common_Params* p = Params(ctx);
  EXPECT_EQ(p->owner, &a->h.o);
  EXPECT_EQ(p->vel, offset);
  EXPECT_EQ(p->ani, reinterpret_cast<ObjAniRes*>(ObjFindActiveAni(&a->h.o)));
  // The vel the program holds is the one that moves.
  offset->velocity[0] = 0.5f;
  ObjSetFrameClock(20, 20);
  ObjVelStep(offset);
  // A velocity of 0.5 over 20 ms moves the vel by 10.
  EXPECT_FLOAT_EQ(Params(ctx)->vel->translation[0], 10);
}

TEST_F(ProgramVel, AnOwnersProgramGetsItsOwnVelNotItsAttachments) {
  Obj* owner = Make(OBJ_DISP, "owner");
  ObjVel* own = nullptr;
  // The vel is allocated unlinked and then appended to the owner's children by hand, so it belongs
  // to the owner directly and not to the attachment made next.
  ASSERT_EQ(ObjAllocT(&own, OBJ_VEL, OBJA_UNLINKED), 0);
  NodeListAppend(ObjKids(owner), &own->h.o.lnk);
  ObjAttachment* a = nullptr;
  ASSERT_EQ(ObjAttach(&a, 0, 0, 0, nullptr, 1, 0, &own->h.o.lnk), 0);
  ObjExeContext* ctx = nullptr;
  ASSERT_EQ(ObjRunProgram(&ctx, owner, "ride", nullptr, nullptr), 0);
  // The owner's own vel, not the one inside its attachment.
  EXPECT_EQ(Params(ctx)->vel, own);
}

}  // namespace
