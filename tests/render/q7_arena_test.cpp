// The records a load makes, their payloads and their table entries come from the resource arena:
// they must behave as records made one by one (found by name, freed alone or with their file),
// and the arena's blocks must go back once what lives in them is freed, however often a file is
// loaded again.
#include <cstdint>
#include <string>

#include "cmdlang/res_arena.h"
#include "q7_fixture.h"

using q7test::Q7Test;

namespace {

// Emptied blocks the arena keeps for the next load, at most.
constexpr int kSparesAtMost = 4;

class Q7Arena : public Q7Test {
 protected:
  void SetUp() override {
    Q7Test::SetUp();
    q7test::InstallCountingBuffers();
  }
  // A chunk of n meshes m0.. and as many cameras c0.., enough to fill several arena blocks.
  static std::string Meshes(int n) {
    std::string d = "chunk wave\n";
    for (int i = 0; i < n; i++) {
      d += "d2 m" + std::to_string(i) + "\n positions 0 0 0 1 0 0 0 1 0\n";
      d += "cam c" + std::to_string(i) + "\n";
    }
    return d;
  }
  static void Unload(Res* r) {
    ResMarkUnload(r);
    ResFlushUnloaded();
  }
};

constexpr int kMeshes = 2000;

TEST_F(Q7Arena, ALoadedFilesRecordsAreFoundAndTheirBlocksGoBackWithIt) {
  int before = ResArenaBlocks();
  for (int round = 0; round < 3; round++) {  // loaded again: the blocks do not pile up
    Res* g = Load("many", Meshes(kMeshes));
    ASSERT_TRUE(g);
    EXPECT_GT(ResArenaBlocks(), before + 1);
    for (int i : {0, kMeshes / 2, kMeshes - 1}) {
      std::string m = "M" + std::to_string(i), c = "c" + std::to_string(i);
      Res* mesh = nullptr;
      Res* cam = nullptr;
      ASSERT_EQ(ResLookup(m.c_str(), RES_D2, &mesh), 0) << m;
      ASSERT_EQ(ResLookup(c.c_str(), RES_CAMERA, &cam), 0) << c;
      EXPECT_EQ(reinterpret_cast<Res*>(mesh->lnk.next)->lnk.sub, RES_VBO);  // its buffers built
      EXPECT_TRUE(cam->data);
    }
    Unload(g);
    EXPECT_LE(ResArenaBlocks(), before + kSparesAtMost) << round;
    Res* gone = nullptr;
    EXPECT_NE(ResLookup("m0", RES_D2, &gone), 0);
  }
}

TEST_F(Q7Arena, ARecordFreedAloneLeavesTheRestOfItsFileWhole) {
  int before = ResArenaBlocks();
  Res* g = Load("alone", Meshes(kMeshes));
  ASSERT_TRUE(g);
  Res* first = nullptr;
  ASSERT_EQ(ResLookup("m0", RES_D2, &first), 0);
  Unload(first);
  Res* r = nullptr;
  EXPECT_NE(ResLookup("m0", RES_D2, &r), 0);
  ASSERT_EQ(ResLookup("m1", RES_D2, &r), 0);
  EXPECT_STREQ(r->name, "m1");
  ASSERT_EQ(ResLookup("c0", RES_CAMERA, &r), 0);  // its neighbour in the block
  EXPECT_TRUE(r->data);
  // Loaded again beside the rest: a second record of the same name does not take the table's.
  Res* again = Load("alone2", Meshes(2));
  ASSERT_TRUE(again);
  Unload(again);
  Unload(g);
  EXPECT_LE(ResArenaBlocks(), before + kSparesAtMost);
}

TEST_F(Q7Arena, OnlyRecordSizedBlocksWhileOpenComeFromTheArena) {
  int before = ResArenaBlocks();
  void* heap = ResArenaAlloc(64);  // closed: the heap's
  ASSERT_TRUE(heap);
  EXPECT_EQ(ResArenaBlocks(), before);
  ResArenaOpen();
  ResArenaOpen();  // nested
  void* big = ResArenaAlloc(size_t(1) << 20);
  ASSERT_TRUE(big);
  EXPECT_EQ(ResArenaBlocks(), before);
  void* a = ResArenaAlloc(1);
  void* b = ResArenaAlloc(40);
  void* c = ResArenaAlloc(0);
  ResArenaClose();
  ASSERT_TRUE(a && b && c);
  for (void* p : {a, b, c}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  EXPECT_GE(static_cast<char*>(b) - static_cast<char*>(a), 16);
  ResArenaClose();
  ResArenaFree(heap);
  ResArenaFree(big);
  ResArenaFree(a);
  ResArenaFree(b);
  ResArenaFree(nullptr);
  ResArenaFree(c);  // the last: the block goes back
  EXPECT_LE(ResArenaBlocks(), before + kSparesAtMost);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(Q7Arena, UnderTheSanitizerAFreedBlockIsCaughtAsOnTheHeap) {
  ResArenaOpen();
  char* p = static_cast<char*>(ResArenaAlloc(32));
  char* next = static_cast<char*>(ResArenaAlloc(32));
  ResArenaClose();
  ASSERT_TRUE(p && next);
  EXPECT_DEATH(p[40] = 1, "use-after-poison");  // past its end
  ResArenaFree(p);
  EXPECT_DEATH(*static_cast<volatile char*>(p) = 1, "use-after-poison");
  EXPECT_DEATH(ResArenaFree(p), "freed twice");
  ResArenaFree(next);
}
#endif

}  // namespace
