// Any text through the program compiler against one of the four engine classes (chosen by the
// first byte), then run on an owner in the object world with the engine's full vocabulary: the
// executor steps it and whatever it starts for a bounded number of frames, its events are sent,
// and its labels looked up, so that every argument the compiler stored is also read by its
// action.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cryptstream.h"
#include "core/proc.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "scene/trig.h"
#include "fuzz_support.h"

namespace {

constexpr int kFrames = 40;
const char* const kClasses[] = {"GeneralPurpose", "CoreSceneDispatch", "FXGroups", "Destructable"};

// ---- The standing world ---------------------------------------------------------------------------
// Made once and kept: an input's objects go again, and whatever it changed in the standing
// records (a camera moved, a marker renamed), in the world's own record and in the allocator's
// counters is copied back, so that every input starts from the same world and a finding replays
// from its input alone. Only an input that changed what stands (killed a camera, filled a light
// group) has the world made anew, as that costs more than a run.

constexpr int kDepth = 8;  // the lists below the root that are compared

struct Node {
  N2* node;
  uint16_t flags;
};

// The executor's own mark, set on whatever it has run, is no change (the copy puts it back).
constexpr uint16_t kCompared = uint16_t(~OBJF_EXECUTED);

// The bytes copied back of a standing record, by its kind. None of these kinds owns memory, so
// the copy leaves nothing behind; any object record has at least the common head.
struct KindSize {
  uint8_t kind;
  size_t size;
};
constexpr KindSize kSizes[] = {{OBJ_GRP, sizeof(ObjGrp)}, {OBJ_CAM, sizeof(ObjCam)}, {OBJ_MRK, sizeof(ObjMrk)}};

FUZZ_BOOKKEEPING size_t RecordSize(const N2* n) {
  if (n->type != N2_OBJ) return sizeof(N2);
  for (const KindSize& k : kSizes)
    if (n->sub == k.kind) return k.size;
  return sizeof(ObjHead);
}

struct Standing {
  std::vector<Node> nodes;     // depth first
  std::vector<N2*> top;        // those in the root list
  std::vector<uint8_t> bytes;  // the records' bytes, in the order of nodes
  ObjWorld world;
  fuzzsup::EngineStart engine;
};
Standing gStanding;

FUZZ_BOOKKEEPING void Walk(N2* head, int depth) {
  for (N2* n = head->next; n && n != head; n = n->next) {
    gStanding.nodes.push_back({n, uint16_t(n->flags & kCompared)});
    if (depth == 0) gStanding.top.push_back(n);
    size_t size = RecordSize(n);
    const auto* b = reinterpret_cast<const uint8_t*>(n);
    gStanding.bytes.insert(gStanding.bytes.end(), b, b + size);
    if (ObjHasKids(n) && depth < kDepth) Walk(ObjKids(n), depth + 1);
  }
}

// Whether the lists below head hold the standing nodes from *at on, in order and with their
// flags.
FUZZ_BOOKKEEPING bool Same(N2* head, int depth, size_t* at) {
  for (N2* n = head->next; n && n != head; n = n->next) {
    if (*at >= gStanding.nodes.size()) return false;
    const Node& s = gStanding.nodes[(*at)++];
    if (s.node != n || s.flags != (n->flags & kCompared)) return false;
    if (ObjHasKids(n) && depth < kDepth && !Same(ObjKids(n), depth + 1, at)) return false;
  }
  return true;
}

FUZZ_BOOKKEEPING bool SameWorld() {
  ObjWorld* w = ObjGetWorldRecord();
  if (!NodeListIsEmpty(&w->buffer) || !NodeListIsEmpty(&w->kill)) return false;
  for (N2& probe : w->probe)
    if (!NodeListIsEmpty(&probe)) return false;
  size_t at = 0;
  return Same(&w->root, 0, &at) && at == gStanding.nodes.size();
}

FUZZ_BOOKKEEPING bool Top(const N2* n) {
  for (const N2* s : gStanding.top)
    if (s == n) return true;
  return false;
}

void FreshWorld() {
  ObjWorldReset(0);
  ObjWorldSetup();
  gStanding.nodes.clear();
  gStanding.top.clear();
  gStanding.bytes.clear();
  Walk(&ObjGetWorldRecord()->root, 0);
  gStanding.world = *ObjGetWorldRecord();
  gStanding.engine = fuzzsup::TakeEngineStart();
}

// The same nodes in the same lists: their links are as they were, so the whole records go back.
FUZZ_BOOKKEEPING void Restore() {
  const uint8_t* b = gStanding.bytes.data();
  for (const Node& s : gStanding.nodes) {
    size_t size = RecordSize(s.node);
    memcpy(static_cast<void*>(s.node), b, size);
    b += size;
  }
  *ObjGetWorldRecord() = gStanding.world;
}

void ClearWorld() {
  N2* root = &ObjGetWorldRecord()->root;
  for (N2* n = root->next; n && n != root; n = n->next)
    if (!Top(n) && ObjIsObj(n)) ObjKill(reinterpret_cast<Obj*>(n));
  ObjKillLevel(-1);  // the members of the dispatchers and the light groups
  ObjSweep();
  if (SameWorld()) Restore();
  else FreshWorld();
}

// A program or a sequence at any depth below the list, passing over the light groups (they only
// ever hold lights).
FUZZ_BOOKKEEPING bool Runs(N2* head, int depth) {
  for (N2* n = head->next; n && n != head; n = n->next) {
    if (n->type != N2_OBJ || (n->flags & OBJF_KILLED)) continue;
    if (n->sub == OBJ_EXECONTEXT || n->sub == OBJ_SEQ) return true;
    bool lights = static_cast<void*>(n) == static_cast<void*>(ObjGetWorldRecord()->lights);
    if (ObjHasKids(n) && depth < 8 && !lights && Runs(ObjKids(n), depth + 1))
      return true;
  }
  return false;
}

// Whether anything the input started may still do something in a later frame.
FUZZ_BOOKKEEPING bool Busy() { return Runs(&ObjGetWorldRecord()->root, 0) || TrigListFirst()->type != N2_HEAD; }

// Trace lines are formatted (their formatting is under test too) and dropped: as files they would
// be opened once a line and grow without end.
void DropTrace(const char*, const char*) {}

// A private root with the type header; the working folder is there too, for anything a program
// writes by a plain name.
bool Engine() {
  static bool ready = [] {
    if (!freopen("/dev/null", "w", stdout)) return false;  // PRINT output is of no interest
    const std::string& dir = fuzzsup::PrivateRoot("smprogram");
    if (dir.empty() || chdir(dir.c_str()) != 0) return false;
    fuzzsup::QuietLog();
    SmSetTraceSink(DropTrace);
    std::string base = dir + "/q7/ordwyndata/";
    std::filesystem::create_directories(base + "eheaders");
    std::filesystem::create_directories(base + "eprograms");
    std::ifstream in(std::string(QUENDLE_SOURCE_DIR) + "/data/ordwyndata/eheaders/core_statemachines_datatypes.h");
    std::ostringstream h;
    h << in.rdbuf();
    std::string text = h.str();
    if (FsWriteCipherFile(SM_HEADER_PATH, text.data(), int(text.size())) != 0) return false;
    ObjWorldReset(0);
    TriggersInit();
    SmInstallEngineActions();
    int rc = SmInit();
    if (rc != 0) fprintf(stderr, "fuzz_smprogram: SmInit() gave %d\n", rc);
    FreshWorld();
    return rc == 0;
  }();
  return ready;
}

ObjExeContext* StartOn(Obj* owner, SM_Machine* m, SM_Program* prog) {
  ObjExeContext* ctx = nullptr;
  if (ObjAllocT(&ctx, OBJ_EXECONTEXT, OBJA_UNLINKED) != 0 || !ctx) return nullptr;
  NodeListInsertAfter(ObjKids(owner), &ctx->h.o.lnk);
  if (sm_context_init(&ctx->sm, m, nullptr, prog, nullptr, nullptr) != 0) {
    ObjKill(&ctx->h.o);
    return nullptr;
  }
  sm_set_jump_limit(&ctx->sm, 20);
  return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Engine() || size < 1 || size > 65536) return 0;
  SM_Machine* m = SmFindMachine(kClasses[data[0] % 4]);
  if (!m) return 0;
  fuzzsup::ResetEngine(gStanding.engine);
  ObjSetFrameClock(0, 0);
  char* text = static_cast<char*>(malloc(size));
  memcpy(text, data + 1, size - 1);
  text[size - 1] = 0;
  SM_Program prog;
  sm_program_init(&prog, "fuzz", nullptr, nullptr, nullptr);
  sm_compile(&prog, m, text);
  Obj* owner = nullptr;
  ObjAlloc(&owner, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS);
  ObjVel* vel = nullptr;
  ObjAllocT(&vel, OBJ_VEL, OBJA_UNLINKED);
  NodeListAppend(ObjKids(owner), &vel->h.o.lnk);
  // The program may kill its owner and a frame's sweep free it: it is looked up by id after that.
  const uint32_t ownerId = owner->oid;
  if (StartOn(owner, m, &prog)) {
    uint32_t clock = 0;
    int events = prog.eventActions.count;
    // Frames stop early once every event is sent and nothing the program started runs on.
    for (int i = 0; i < kFrames && (i < events || Busy()); i++) {
      int32_t step = (i % 3) * 16;
      clock += uint32_t(step);
      ObjSetFrameClock(step, clock);
      ObjExecAll();
      if (DListNode* n = DListGetNode(&prog.eventActions, i))
        if (Obj* live = ObjFindById(ownerId))
          ObjDoEventActions(live, static_cast<const SM_EventAction*>(n->data)->event, nullptr);
      TrigFrameUpdate();
      // Only a frame that killed something sweeps: the full sweep after the input also checks
      // that no kill went unannounced.
      if (ObjGetWorldRecord()->killPending) ObjSweep();
    }
  }
  TrigClearAll();
  ClearWorld();
  ProcInit();
  sm_find_label(&prog, text);
  sm_program_clear(&prog);
  free(text);
  return 0;
}
