// Slot-table tests: a fresh object world with the engine's state machines, test actions that
// note which object heard an event (one also refuses a slot through the event's integer), and
// objects that run real programs binding them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cryptstream.h"
#include "gunshell/slot_table.h"
#include "sm_setup.h"
#include "objects/obj_fixture.h"
#include "objects/sm.h"
#include "support/testroot.h"

namespace slottest {

// What an action saw: the object, and the event's integer when it had one (-1 without data).
struct Heard {
  uint32_t oid;
  int32_t data;
  bool operator==(const Heard&) const = default;
};
inline std::vector<Heard> gHeard;

// The table the re-entrant action works on.
inline SlotTbl* gTable;

inline Obj* OwnerObj(SM_Instance* inst) {
  N2* owner = ObjFindParent(&SmContextOf(inst)->h.o.lnk);
  return owner && owner->type == N2_OBJ ? reinterpret_cast<Obj*>(owner) : nullptr;
}
inline uint32_t OwnerOf(SM_Instance* inst) {
  Obj* o = OwnerObj(inst);
  return o ? o->oid : 0;
}

inline int NoteAction(SM_Instance* inst, void*, void*, uns32*) {
  int32_t* v = static_cast<int32_t*>(inst->eventData);
  gHeard.push_back({OwnerOf(inst), v ? *v : -1});
  return SM_NEXT;
}

inline int RefuseAction(SM_Instance* inst, void* params, void* arg, uns32* ms) {
  NoteAction(inst, params, arg, ms);
  if (inst->eventData) *static_cast<int32_t*>(inst->eventData) = 1;
  return SM_NEXT;
}

// Calls the table from inside the start event: a new request of its own (which, as the object
// already sits in the slot, replaces the one being offered) and a claim.
inline int AgainAction(SM_Instance* inst, void* params, void* arg, uns32* ms) {
  NoteAction(inst, params, arg, ms);
  Obj* o = OwnerObj(inst);
  SlotQueueRequest(gTable, o, 0x1, 0, "again", 7, nullptr);
  SlotClaim(gTable, o);
  return SM_NEXT;
}

inline const SM_ActionDef kActions[] = {
    {900, "SLOTNOTE", "", 0, 0, NoteAction},
    {901, "SLOTREFUSE", "", 0, 0, RefuseAction},
    {902, "SLOTAGAIN", "", 0, 0, AgainAction},
};

// Programs: "taker" accepts its slot, "refuser" refuses it; both note their lose event.
inline const char kTaker[] =
    "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION slotStart SLOTNOTE\n"
    "EVENTACTION slotLost SLOTNOTE\n";
inline const char kRefuser[] =
    "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION slotStart SLOTREFUSE\n"
    "EVENTACTION slotLost SLOTNOTE\n";
inline const char kReentrant[] =
    "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION slotStart SLOTAGAIN\n";

class SlotTest : public objtest::ObjTest {
 protected:
  qtest::TempRoot root;
  SlotTbl tbl{};

  void SetUp() override {
    ObjTest::SetUp();
    ASSERT_EQ(ObjWorldSetup(), 0);
    SmSetResHooks(nullptr);
    SmSetActionTable(SM_TABLE_GP, kActions, 3);
    gunsmtest::WriteSmFiles(root);
    WriteProgram("taker", kTaker);
    WriteProgram("refuser", kRefuser);
    WriteProgram("reentrant", kReentrant);
    ASSERT_EQ(SmInit(), 0);
    gHeard.clear();
    gTable = &tbl;
  }
  void TearDown() override {
    SlotTblFree(&tbl);
    SlotSetAllocator(nullptr, nullptr);
    ObjClose();
    SmClose();
    SmSetActionTable(SM_TABLE_GP, nullptr, 0);
    SmSetResHooks(nullptr);
    ObjTest::TearDown();
  }
  static void WriteProgram(const char* name, const char* text) { gunsmtest::WriteProgram(name, text); }
  // An object, running a program when one is named.
  static Obj* Object(const char* program = nullptr) {
    Obj* o = Make(OBJ_GRP, "slotuser");
    if (program) {
      EXPECT_EQ(ObjRunProgram(nullptr, o, program, nullptr, nullptr), 0);
    }
    return o;
  }
  // A table of count slots, each enabled with the given groups and flags.
  void Table(int count, uint32_t flags = 0, uint32_t groups = 0x1) {
    ASSERT_EQ(SlotTblCreate(&tbl, count), 0);
    for (int i = 0; i < count; i++) {
      SlotSetValue(&tbl, i, groups);
      SlotOrFlags(&tbl, i, flags | SLOT_ENABLED);
    }
  }
  int Queue(Obj* o, uint8_t priority = 0, uint32_t reqFlags = 0, uint32_t groups = 0x1) {
    return SlotQueueRequest(&tbl, o, groups, reqFlags, "slotStart", priority, "slotLost");
  }
  // The object ids of the queued requests, in order.
  std::vector<uint32_t> Queued() const {
    std::vector<uint32_t> v;
    for (DListNode* n = tbl.queue.first; n; n = n->next)
      v.push_back(static_cast<const SlotReq*>(n->data)->oid);
    return v;
  }
  const SlotRec& Slot(int i) const { return tbl.slots[i]; }
};

}  // namespace slottest
