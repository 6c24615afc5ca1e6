// The engine's state machines: set-up from the enciphered header, program loading from the
// program folder, contexts on objects, events, kills and bindings.
#include <cstring>
#include <strings.h>
#include <fstream>
#include <sstream>

#include "core/cryptstream.h"
#include "core/sys.h"
#include "obj_fixture.h"
#include "objects/sm.h"
#include "support/testroot.h"

namespace {

// Gives an empty string when the file can't be opened, which SetUp checks for. Binary mode keeps
// the line ends as they are.
std::string SourceHeader() {
  std::ifstream in(std::string(QUENDLE_TEST_SOURCE_DIR) +
                       "/data/ordwyndata/eheaders/core_statemachines_datatypes.h",
                   std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Bound {
  std::string event;
  uint32_t id;
};
// Global because the bind hook is a plain function without a user pointer. A test that uses it
// must clear it first, or pairs left from an earlier test would count as already bound.
std::vector<Bound> gBound;
// Returns 1 for an event already recorded for this context and 0 for a new one, so gBound never
// holds the same pair twice.
int RecordBind(const char* event, ObjExeContext* ctx, int) {
  for (const Bound& b : gBound)
    if (b.event == event && b.id == ctx->h.o.oid) return 1;
  gBound.push_back({event, ctx->h.o.oid});
  return 0;
}

// A lookup that, like the resource tree's name tables, knows only the first 15 characters.
Res* Find15(const char* name, int type) {
  Res* folder = SmGetFolder(type == 25);
  N2* head = ObjKids(&folder->lnk);
  // The child list is a ring whose head is no resource, so the walk ends when it comes back to the
  // head.
  for (N2* n = head->next; n != head; n = n->next) {
    // Works only while the link node sits at the very start of the resource.
    Res* r = reinterpret_cast<Res*>(n);
    if (n->sub == type && strncasecmp(r->name, name, 15) == 0) return r;
  }
  return nullptr;
}

class SmEngineTest : public objtest::ObjTest {
 protected:
  qtest::TempRoot root;
  // The order matters: SmInit reads the header from the temporary root, so the enciphered file
  // must be there first. Failed checks stop the set-up before a test could run on a half-made
  // engine.
  void SetUp() override {
    ObjTest::SetUp();
    ASSERT_EQ(ObjWorldSetup(), 0);
    SmSetResHooks(nullptr);
    root.make("q7/ordwyndata/eheaders/x");
    root.make("q7/ordwyndata/eprograms/scene1/x");
    root.make("ordwynuser/log/x");
    std::string h = SourceHeader();
    ASSERT_FALSE(h.empty());
    ASSERT_EQ(FsWriteCipherFile(SM_HEADER_PATH, h.data(), int(h.size())), 0);
    ASSERT_EQ(SmInit(), 0);
  }
  // Objects go first, because contexts among them point to machines and programs of the engine.
  // Clearing the hooks keeps one test's lookup or binding function from reaching the next.
  void TearDown() override {
    ObjClose();
    SmClose();
    SmSetResHooks(nullptr);
    ObjTest::TearDown();
  }
  // Returns void because the ASSERT macros need it. A failure here leaves only this helper; the
  // calling test goes on, marked as failed.
  static void Program(const std::string& name, const std::string& text) {
    std::string path = std::string(SM_PROGRAM_DIR) + "/" + name + ".txt";
    ASSERT_EQ(FsWriteCipherFile(path.c_str(), text.data(), int(text.size())), 0);
  }
  // With cls null, the class comes from the program's STATEMACHINE line. The check does not stop
  // the test, so the context can come back null and callers must test it before use.
  static ObjExeContext* Run(Obj* owner, const char* name, const char* cls = nullptr,
                            const void* params = nullptr) {
    ObjExeContext* ctx = nullptr;
    EXPECT_EQ(ObjRunProgram(&ctx, owner, name, cls, params), 0) << name;
    return ctx;
  }
  // The common parameters (owner, context, animation) are filled in before the step, so the
  // program's actions see current values. The time is passed by pointer to a local copy, so
  // anything written back to it is dropped.
  static int Step(ObjExeContext* ctx, uns32 ms = 16) {
    SmFillCommonParams(ctx);
    return sm_step(&ctx->sm, &ms);
  }
};

}  // namespace

// Compares the registry, built at run time from the header's text, with the structures the
// compiler laid out. Parameter blocks are reached both ways, so a differing offset would make
// programs read or write the wrong member.
TEST_F(SmEngineTest, FourClassesOverTheHeadersStructures) {
  const char* classes[] = {"GeneralPurpose", "CoreSceneDispatch", "FXGroups", "Destructable"};
  for (const char* c : classes) {
    SM_Machine* m = SmFindMachine(c);
    ASSERT_NE(m, nullptr) << c;
    EXPECT_EQ(m->actions.count, 16) << c;
  }
  // The header's layout is the compiled one, member by member.
  DNDataRegistry* reg = SmGetRegistry();
  struct Member {
    const char* type;
    const char* path;
    size_t offset;
  };
  const Member members[] = {
      {"SM_GP_Params", "recoveryCount", offsetof(SM_GP_Params, recoveryCount)},
      {"SM_Common_Params", "ani", offsetof(SM_Common_Params, ani)},
      {"SM_Scene_Params", "timerStart", offsetof(SM_Scene_Params, timerStart)},
      {"SM_DestructSM_Params", "damageEvent", offsetof(SM_DestructSM_Params, damageEvent)},
      {"SM_DestructSM_Params", "pieceNames[3]", offsetof(SM_DestructSM_Params, pieceNames[3])},
      {"SM_DestructSM_Params", "stage[5]", offsetof(SM_DestructSM_Params, stage[5])},
      {"SM_DestructSM_Params", "receiverId", offsetof(SM_DestructSM_Params, receiverId)},
  };
  // Serves only as a base address: the test compares distances from its start and reads no
  // content.
  alignas(16) static char block[sizeof(SM_DestructSM_Params)];
  for (const Member& m : members) {
    void* p = dndt_member_ptr(reg, m.type, m.path, block, nullptr, nullptr);
    EXPECT_EQ(static_cast<char*>(p) - block, ptrdiff_t(m.offset)) << m.type << "." << m.path;
  }
  // Sizes also catch a difference behind the last member checked above, such as padding at the
  // end.
  EXPECT_EQ(dndt_type_size(reg, "SM_GP_Params"), sizeof(SM_GP_Params));
  EXPECT_EQ(dndt_type_size(reg, "SM_Scene_Params"), sizeof(SM_Scene_Params));
  EXPECT_EQ(dndt_type_size(reg, "SM_Common_Params"), sizeof(SM_Common_Params));
  EXPECT_EQ(dndt_type_size(reg, "SM_DestructSM_Params"), sizeof(SM_DestructSM_Params));
  // The vocabulary goes to the log folder.
  std::string voc = root.read("ordwynuser/log/GeneralPurposeStateMachine.txt");
  // Searching backwards from position 0 can match only at the start, so this tests how the file
  // begins.
  EXPECT_EQ(voc.rfind("STATE MACHINE: GeneralPurpose\r\n", 0), 0u);
  EXPECT_NE(voc.find("recoveryCount"), std::string::npos);
}

// The header as the build enciphers it into the data tree.
TEST_F(SmEngineTest, TheDataTreesHeaderSetsUp) {
  std::string built = qtest::ReadFile(std::string(QUENDLE_TEST_DATA_ROOT) + SM_HEADER_PATH);
  ASSERT_FALSE(built.empty());
  ASSERT_TRUE(qtest::WriteFile(root.path() + SM_HEADER_PATH, built));
  // SetUp has already started the engine from the header that the test enciphered. Only a fresh
  // SmInit reads the file just put in its place.
  SmClose();
  ASSERT_EQ(SmInit(), 0);
  EXPECT_EQ(dndt_type_size(SmGetRegistry(), "SM_DestructSM_Params"), sizeof(SM_DestructSM_Params));
}

TEST_F(SmEngineTest, MissingHeaderFailsTheSetUp) {
  SmClose();
  ASSERT_EQ(remove((root.path() + SM_HEADER_PATH).c_str()), 0);
  // The same code that loading an absent program file returns. TearDown then closes an engine that
  // did not start.
  EXPECT_EQ(SmInit(), -9293);
}

TEST_F(SmEngineTest, ProgramsLoadOnceAndRunOnTheirClass) {
  Program("walk", "STATEMACHINE GeneralPurpose\nSMPARAM channel 5\nMSLEEP 100\nEXIT\n");
  Obj* owner = Make(OBJ_GRP, "owner");
  ObjExeContext* a = Run(owner, "walk");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->sm.machine, SmFindMachine("GeneralPurpose"));
  EXPECT_EQ(a->sm.jumpLimit, SM_JUMP_LIMIT);
  EXPECT_STREQ(a->h.name, "walk");
  // Already 5 before the first Step: starting the program has applied its SMPARAM line.
  EXPECT_EQ(static_cast<SM_GP_Params*>(a->sm.params)->channel, 5);
  // The second run finds the registered program and reads no file.
  ASSERT_EQ(remove((root.path() + SM_PROGRAM_DIR "/walk.txt").c_str()), 0);
  // The parameter block must have the type that belongs to the class passed along, here
  // "Destructable".
  SM_DestructSM_Params given = {};
  given.channel = 9;
  ObjExeContext* b = Run(owner, "walk", "Destructable", &given);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->sm.program, a->sm.program);
  EXPECT_EQ(b->sm.machine, SmFindMachine("Destructable"));
  // The caller's value wins over the program's own SMPARAM, which would give 5.
  EXPECT_EQ(static_cast<SM_DestructSM_Params*>(b->sm.params)->channel, 9);
  Make(OBJ_ANI, "idle", owner, OBJA_KIDS, sizeof(ObjAniRes));
  // "idle" comes earlier in the list but lacks ANIF_APPLIED, so taking simply the first animation
  // would give the wrong one.
  Obj* playing = Make(OBJ_ANI, "walk", owner, OBJA_KIDS, sizeof(ObjAniRes));
  reinterpret_cast<ObjAniRes*>(playing)->aniFlags |= ANIF_APPLIED;
  // 60 ms of the 100 ms sleep have passed, so the program is still waiting. The second step brings
  // the total to 120 and EXIT is reached.
  EXPECT_EQ(Step(a, 60), SM_OK);
  auto* common = static_cast<SM_GP_Params*>(a->sm.params);
  EXPECT_EQ(common->owner, owner);
  EXPECT_EQ(common->context, a);
  EXPECT_EQ(reinterpret_cast<Obj*>(common->ani), playing);
  EXPECT_EQ(common->vel, nullptr);
  EXPECT_EQ(Step(a, 60), SM_STEP_ENDED);
  // A program that can't be loaded and a null name both give -1 here, while an unknown class gives
  // -2.
  EXPECT_EQ(ObjRunProgram(nullptr, owner, "nosuch", nullptr, nullptr), -1);
  EXPECT_EQ(ObjRunProgram(nullptr, owner, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(ObjRunProgram(nullptr, owner, "walk", "NoClass", nullptr), -2);
}

TEST_F(SmEngineTest, ProgramsSharingTheirFirst15CharactersStayApart) {
  SmResHooks h = {};
  // Both names begin with "scene_intro_par", which is exactly 15 characters, so this lookup
  // returns the first program for either name. The engine must compare the full name before it
  // reuses a result.
  h.find = Find15;
  SmSetResHooks(&h);
  Program("scene_intro_part1", "STATEMACHINE GeneralPurpose\nMSLEEP 0\n");
  Program("scene_intro_part2", "STATEMACHINE GeneralPurpose\nPRINT two\nMSLEEP 0\n");
  Obj* owner = Make(OBJ_GRP, "owner");
  ObjExeContext* one = Run(owner, "scene_intro_part1");
  ObjExeContext* two = Run(owner, "scene_intro_part2");
  ASSERT_TRUE(one && two);
  EXPECT_STREQ(two->sm.program->name, "scene_intro_part2");
  // PRINT and MSLEEP; the STATEMACHINE line is not counted. The first program has one instruction,
  // so 2 shows that the second file was really loaded.
  EXPECT_EQ(two->sm.program->instructions.count, 2);
}

TEST_F(SmEngineTest, LoadResults) {
  // The leading blank keeps this line from naming the class. Without a class from the caller the
  // load gives -3; with "FXGroups" passed in it succeeds, and EXIT is the only instruction.
  Program("noclass", " STATEMACHINE GeneralPurpose\nEXIT\n");
  Program("wrongclass", "STATEMACHINE Nobody\nEXIT\n");
  Res* r = nullptr;
  EXPECT_EQ(SmLoadProgramTop(&r, "noclass", nullptr), -3);
  EXPECT_EQ(SmLoadProgramTop(&r, "wrongclass", nullptr), -2);
  EXPECT_EQ(SmLoadProgramTop(&r, "absent", nullptr), -9293);
  EXPECT_EQ(SmLoadProgramTop(&r, "", nullptr), -1);
  // The failed attempt above leaves nothing behind that would block loading the same name again.
  ASSERT_EQ(SmLoadProgramTop(&r, "noclass", "FXGroups"), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SmResProgram(r)->instructions.count, 1);
  EXPECT_EQ(SmFindProgram("noclass"), r);
  std::string inScene = "STATEMACHINE CoreSceneDispatch\nEXIT\n";
  ASSERT_EQ(FsWriteCipherFile(SM_PROGRAM_DIR "/scene1/intro.txt", inScene.data(),
                              int(inScene.size())),
            0);
  EXPECT_EQ(SmLoadProgram(&r, "intro", "scene1", nullptr), 0);
}

// Names that become paths stay plain names that fit the path buffer and the program record.
TEST_F(SmEngineTest, NamesThatBecomePathsAreChecked) {
  root.make("q7/ordwyndata/x");
  std::string text = "STATEMACHINE GeneralPurpose\nEXIT\n";
  // This file lies where "../up" leads from the program folder, so the refusal must come from the
  // name check and not from a missing file.
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/up.txt", text.data(), int(text.size())), 0);
  const struct {
    const char* name;
    const char* folder;
  } bad[] = {{"../up", nullptr}, {"a/b", nullptr}, {"a\\b", nullptr}, {"..", nullptr},
             {"up", ".."},       {"up", "x/.."},   {"up", "a\\b"},
             {"abcdefghijklmnopqrstuvwxyz0123456789", nullptr},
             {"name", "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789"
                      "abcdefghijklmnopqrstuvwxyz0123456789"}};
  for (int pass = 0; pass < 2; pass++)  // a scene asks again on every start: told once
    for (const auto& c : bad) {
      // Starts out non-null to show that a refused load also clears the caller's pointer.
      Res* r = reinterpret_cast<Res*>(1);
      EXPECT_EQ(SmLoadProgram(&r, c.name, c.folder, nullptr), -1) << c.name;
      EXPECT_EQ(r, nullptr);
    }
  // A long but legal folder name that overflows the path buffer is refused, not cut.
  EXPECT_EQ(SmLoadProgram(nullptr, "abcdefghijklmnopqrstuvwxyz01234",
                          "abcdefghijklmnopqrstuvwxyz01234abcdefghijklmnopqrstuvwxyz0", nullptr),
            -1);
  const std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  // Counts every occurrence, so a result of 1 means that the second pass over the table added no
  // message.
  auto count = [&](const std::string& line) {
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) n++;
    return n;
  };
  for (const char* name : {"../up", "a/b", "a\\b", ".."})
    EXPECT_EQ(count(std::string(": ") + name + ": program file name refused (no plain name), not loaded\n"), 1) << name << "\n" << log;
  // The leading ": " ties the match to the start of the folder name; without it, ".." would also
  // be found in the message about "x/..".
  for (const char* folder : {"..", "x/..", "a\\b"})
    EXPECT_EQ(count(std::string(": ") + folder + ": program folder name refused (no plain name), up not loaded\n"), 1)
        << folder;
  EXPECT_EQ(count("abcdefghijklmnopqrstuvwxyz0123456789: program file name refused (too long), not loaded\n"), 1);
  // The "name" before "not loaded" is the program called "name" in the table above.
  EXPECT_EQ(count("program folder name refused (too long), name not loaded\n"), 1);
  EXPECT_EQ(count(": abcdefghijklmnopqrstuvwxyz01234abcdefghijklmnopqrstuvwxyz0: program folder name refused "
                  "(too long), abcdefghijklmnopqrstuvwxyz01234 not loaded\n"),
            1);
}

TEST_F(SmEngineTest, ContextsSitInStartOrderAheadOfOtherChildren) {
  Program("p", "STATEMACHINE GeneralPurpose\nMSLEEP 0\n");
  Obj* owner = Make(OBJ_GRP, "owner");
  // Made before any context, yet it must end up last: contexts go ahead of other children but
  // behind contexts already there.
  Make(OBJ_GRP, "kid", owner);
  ObjExeContext* first = Run(owner, "p");
  strcpy(first->sm.tracePath, "trace.txt");
  ObjExeContext* second = Run(owner, "p");
  ObjExeContext* third = Run(owner, "p");
  ASSERT_TRUE(first && second && third);
  N2* head = ObjKids(owner);
  EXPECT_EQ(head->next, &first->h.o.lnk);
  EXPECT_EQ(head->next->next, &second->h.o.lnk);
  EXPECT_EQ(head->next->next->next, &third->h.o.lnk);
  EXPECT_EQ(Name(head->prev), "kid");
  // Set on the first context only, so the later ones take the trace path over from a program
  // already on the owner.
  EXPECT_STREQ(third->sm.tracePath, "trace.txt");
  // Without an owner the context goes to the dispatchers.
  ObjExeContext* free = Run(nullptr, "p");
  ObjGrp* d = ObjGetWorldRecord()->dispatchers;
  // Added at the end of the dispatchers' list.
  EXPECT_EQ(ObjKids(&d->h.o)->prev, &free->h.o.lnk);
}

TEST_F(SmEngineTest, EventsReachEveryProgramInOrder) {
  Program("a", "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION ping PRINT a\n");
  Program("b", "STATEMACHINE GeneralPurpose\nMSLEEP 0\n");
  Program("c", "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION ping PRINT c\n"
               "EVENTACTION killProg PRINT c-killed\n");
  Obj* owner = Make(OBJ_GRP, "owner");
  ObjExeContext* a = Run(owner, "a");
  ObjExeContext* b = Run(owner, "b");
  ObjExeContext* c = Run(owner, "c");
  testing::internal::CaptureStdout();
  // "b" has no action for this event; it is passed over without making the call fail, and its
  // instruction pointer stays at 0.
  EXPECT_EQ(ObjDoEventActions(owner, "ping", nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nc\n");
  EXPECT_EQ(b->sm.ip, 0);
  // The caller's own program is spared; the others hear "killProg" and are killed.
  testing::internal::CaptureStdout();
  ObjKillPrograms(&b->sm, owner);
  // "a" is killed as well but has no killProg action, so only "c" prints.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "c-killed\n");
  EXPECT_TRUE(a->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(b->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(c->h.o.lnk.flags & OBJF_KILLED);
  // Killing only sets a flag. The contexts stay linked until the sweep, after which "b" is the
  // first child.
  ObjSweep();
  EXPECT_EQ(ObjKids(owner)->next, &b->h.o.lnk);
  EXPECT_EQ(ObjDoEventActions(nullptr, "ping", nullptr), -1);
  EXPECT_EQ(ObjDoEventActions(owner, nullptr, nullptr), -1);
  Obj* leaf = Make(OBJ_GRP, "leaf", nullptr, OBJA_ROOT);
  // An object without programs is no error, unlike a null owner or event name.
  EXPECT_EQ(ObjDoEventActions(leaf, "ping", nullptr), 0);
}

TEST_F(SmEngineTest, GlobalEventsBindOncePerContextButNotLocalOnes) {
  SmResHooks h = {};
  h.bindEvent = RecordBind;
  SmSetResHooks(&h);
  // Must come before Run, so that no binding made while the program starts is lost.
  gBound.clear();
  Program("g", "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION start PRINT s\n"
               "EVENTACTION local_tick PRINT t\nEVENTACTION stop GOTO 99\n");
  Obj* owner = Make(OBJ_GRP, "owner");
  ObjExeContext* ctx = Run(owner, "g");
  ASSERT_NE(ctx, nullptr);
  SmBindGlobalEvents(ctx);
  // Three events are declared, but the one whose name starts with "local_" is not bound.
  // RecordBind drops repeats, so the count is 2 whether or not Run has bound them already.
  ASSERT_EQ(gBound.size(), 2u);
  EXPECT_EQ(gBound[0].event, "start");
  EXPECT_EQ(gBound[1].event, "stop");
  EXPECT_EQ(SmBindGlobalEvents(nullptr), -1);
  // A fired trigger runs the event in the context, unless it is gone or has listeners off.
  EXPECT_EQ(SmRunBoundEvent(ctx->h.o.oid, "stop", nullptr), 0);
  // GOTO 99 leads past the program's only instruction. The event itself returns 0, and the end
  // shows up at the next step.
  EXPECT_EQ(Step(ctx), SM_STEP_ENDED);
  ctx->ctxFlags |= SMCTX_NO_LISTENERS;
  // The context still exists and was bound; the flag alone makes the call fail, with the same -1
  // as an unknown id.
  EXPECT_EQ(SmRunBoundEvent(ctx->h.o.oid, "stop", nullptr), -1);
  EXPECT_EQ(SmRunBoundEvent(999999, "stop", nullptr), -1);
}
