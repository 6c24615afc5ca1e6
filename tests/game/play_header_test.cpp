// The type header's structures of the playfield, parsed as the game parses it, have the sizes
// and member places of the structures the game is built with.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/cryptstream.h"
#include "game/play_params.h"
#include "objects/dndt.h"
#include "objects/objects.h"
#include "support/testroot.h"

namespace {

std::string Source(const char* rel) {
  std::ifstream in(std::string(QUENDLE_TEST_SOURCE_DIR) + rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(PlayHeader, StructuresMatchTheBuiltLayouts) {
  qtest::TempRoot root;
  root.make("q7/ordwyndata/eheaders/x");
  ObjSetHooks(nullptr);
  ASSERT_EQ(ObjWorldReset(0), 0);
  SmSetResHooks(nullptr);
  std::string core = Source("/data/ordwyndata/eheaders/core_statemachines_datatypes.h");
  ASSERT_EQ(FsWriteCipherFile(SM_HEADER_PATH, core.data(), int(core.size())), 0);
  ASSERT_EQ(SmInit(), 0);
  std::string game = Source("/data/ordwyndata/eheaders/game_statemachines_datatypes.h");
  DNDataRegistry* reg = SmGetRegistry();
  ASSERT_EQ(dndt_parse_header(reg, game.c_str()), 0);
  struct Size {
    const char* name;
    size_t size;
  };
  const Size sizes[] = {
      {"SM_Block_Params", sizeof(SM_Block_Params)},
      {"SM_TileParams", sizeof(SM_TileParams)},
      {"SM_BlockCreateParams", sizeof(SM_BlockCreateParams)},
      {"SM_BlockDropIntervalParams", sizeof(SM_BlockDropIntervalParams)},
      {"SM_TileCreateParams", sizeof(SM_TileCreateParams)},
      {"SM_GameplayInitParams", sizeof(SM_GameplayInitParams)},
      {"SM_SetZoneParams", sizeof(SM_SetZoneParams)},
      {"SM_InitParams", sizeof(SM_InitParams)},
      {"SM_BlockDropParams", sizeof(SM_BlockDropParams)},
      {"SM_ChangeColorParams", sizeof(SM_ChangeColorParams)},
      {"SM_BlockCheckLandedParams", sizeof(SM_BlockCheckLandedParams)},
      {"SM_ExplodeParams", sizeof(SM_ExplodeParams)},
      {"SM_TileCascadeParams", sizeof(SM_TileCascadeParams)},
      {"SM_TileLaunchGameProgsParams", sizeof(SM_TileLaunchGameProgsParams)},
      {"SM_TileMotionParams", sizeof(SM_TileMotionParams)},
      {"SM_TileScaleParams", sizeof(SM_TileScaleParams)},
      {"SM_TileColorFadeParams", sizeof(SM_TileColorFadeParams)},
  };
  for (const Size& s : sizes) EXPECT_EQ(dndt_type_size(reg, s.name), s.size) << s.name;
  SM_Block_Params b = {};
  EXPECT_EQ(dndt_member_ptr(reg, "SM_Block_Params", "nodeHeight", &b, nullptr, nullptr), (void*)&b.nodeHeight);
  EXPECT_EQ(dndt_set_member_text(reg, "SM_Block_Params", "nodeHeight", &b, "3"), 0);
  EXPECT_EQ(b.nodeHeight, 3);
  SM_TileParams t = {};
  EXPECT_EQ(dndt_member_ptr(reg, "SM_TileParams", "elapsed", &t, nullptr, nullptr), (void*)&t.elapsed);
  SM_TileMotionParams m = {};
  ASSERT_EQ(dndt_from_text(reg, "SM_TileMotionParams", &m, "0,1,30,1,0,90,1,0,1,500,1,2,-3,0.5,1,10,20,30,",
                           ",", nullptr),
            0);
  EXPECT_EQ(m.mirrorCols, 1);
  EXPECT_EQ(m.selC, 1);
  EXPECT_EQ(m.dCol, -3);
  EXPECT_FLOAT_EQ(m.heightOffset, 0.5f);
  EXPECT_FLOAT_EQ(m.rz, 30);
  SmClose();
  ObjClose();
}

}  // namespace
