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

#include "core/cryptstream.h"
#include "core/proc.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "scene/trig.h"

namespace {

const char* const kClasses[] = {"GeneralPurpose", "CoreSceneDispatch", "FXGroups", "Destructable"};

// A private root with the type header; the working folder is there too, for trace files.
bool Engine() {
  static bool ready = [] {
    if (!freopen("/dev/null", "w", stdout)) return false;  // PRINT output is of no interest
    char dir[] = "/tmp/quendle-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return false;
    setenv("QUENDLE_ROOT", dir, 1);
    std::string base = std::string(dir) + "/q7/ordwyndata/";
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
  char* text = static_cast<char*>(malloc(size));
  memcpy(text, data + 1, size - 1);
  text[size - 1] = 0;
  SM_Program prog;
  sm_program_init(&prog, "fuzz", nullptr, nullptr, nullptr);
  sm_compile(&prog, m, text);
  ObjWorldReset(0);
  ObjWorldSetup();
  Obj* owner = nullptr;
  ObjAlloc(&owner, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS);
  ObjVel* vel = nullptr;
  ObjAllocT(&vel, OBJ_VEL, OBJA_UNLINKED);
  NodeListAppend(ObjKids(owner), &vel->h.o.lnk);
  if (StartOn(owner, m, &prog)) {
    uint32_t clock = 0;
    for (int i = 0; i < 40; i++) {
      int32_t step = (i % 3) * 16;
      clock += uint32_t(step);
      ObjSetFrameClock(step, clock);
      ObjExecAll();
      if (DListNode* n = DListGetNode(&prog.eventActions, i))
        if (ObjFindById(owner->oid)) ObjDoEventActions(owner, static_cast<const SM_EventAction*>(n->data)->event, nullptr);
      TrigFrameUpdate();
      ObjSweep();
    }
  }
  ObjWorldReset(0);
  TrigClearAll();
  ProcInit();
  sm_find_label(&prog, text);
  sm_program_clear(&prog);
  free(text);
  return 0;
}
