// The tile actions: the wave's arrival by row and column, the selection filter, and colour,
// scale and motion run through their three phases frame by frame.
#include "play_fixture.h"

namespace playtest {
namespace {

TEST(TileWave, ArrivalByRowAndColumn) {
  struct Case {
    GameTileWave w;
    int i, j;
    uns32 due;  // first arrival time
  };
  const GameTileWave rows100 = {0, 0, 0, 0, 0, 100};
  const GameTileWave middle = {0, 0, 0, 1, 0, 100};
  const GameTileWave mirrored = {0, 0, 0, 0, 1, 100};
  const GameTileWave cols = {1, 1, 30, 0, 0, 0};
  const Case cases[] = {
      {rows100, 0, 3, 0},   {rows100, 5, 3, 500},  {middle, 9, 0, 0},   {middle, 8, 0, 100},
      {middle, 10, 0, 100}, {middle, 0, 0, 900},   {mirrored, 18, 0, 100}, {mirrored, 0, 0, 1900},
      {cols, 0, 7, 210},    {cols, 0, 0, 0},       {cols, 0, 13, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.i << "," << c.j);
    EXPECT_EQ(TileWaveArrived(c.due, c.i, c.j, c.w), 1);
    if (c.due) EXPECT_EQ(TileWaveArrived(c.due - 1, c.i, c.j, c.w), 0);
  }
}

TEST(TileWave, SelectionFilter) {
  struct Case {
    GameTileSel s;
    int i, j, want;
  };
  const Case cases[] = {
      {{1, 1, 0}, 3, 0, 1}, {{1, 1, 0}, 2, 1, 0}, {{1, 1, 1}, 2, 1, 1}, {{1, 0, 0}, 1, 1, 0},
      {{1, 0, 1}, 0, 1, 1}, {{1, 0, 1}, 0, 2, 0}, {{0, 1, 0}, 2, 5, 1}, {{0, 1, 1}, 2, 5, 0},
      {{0, 0, 1}, 3, 4, 1}, {{0, 0, 1}, 3, 5, 0}, {{0, 0, 0}, 3, 5, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TileSelected(c.i, c.j, c.s), c.want) << c.s.selA << c.s.selB << c.s.selC << " " << c.i << "," << c.j;
  EXPECT_FLOAT_EQ(TileRatio(5, 10), 0.5f);
  EXPECT_FLOAT_EQ(TileRatio(15, 10), 1);
  EXPECT_FLOAT_EQ(TileRatio(3, 0), 1);
}

class TileTest : public PlayTest {
 protected:
  // A tile object set up by TILE_INIT, its grid record fresh: the grid outlives a test, and a
  // game played before leaves its colours there.
  Obj* Tile(int i, int j) {
    *TileAt(i, j) = GameTile{};
    char name[32];
    TileNameFormat(name, sizeof name, i, j);
    Obj* t = Thing(name);
    p = SM_TileParams{};
    p.owner = t;
    EXPECT_EQ(Call(Handler(ACT_TILE_INIT), &p, nullptr), SM_NEXT);
    return t;
  }
  SM_TileParams p = {};
};

TEST_F(TileTest, InitPlacesTheTileOnTheCylinder) {
  Obj* t = Tile(15, 2);
  GameTile* rec = TileAt(15, 2);
  EXPECT_EQ(rec->high, 1);
  float pt[3];
  TileCylinderToScene(rec->height, 10, rec->angle, pt);
  for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(VelOf(t)->translation[k], pt[k]);
  EXPECT_NEAR(VelOf(t)->angles[1], (rec->angle - 90) * M_PI / 180, 1e-5);
  Obj* bad = Thing("tile_19_0");
  SM_TileParams q = {};
  q.owner = bad;
  EXPECT_EQ(Call(Handler(ACT_TILE_INIT), &q, nullptr), SM_END);
  EXPECT_TRUE(bad->lnk.flags & OBJF_KILLED);
  Obj* other = Thing("tile_x");
  q.owner = other;
  SM_TileScaleParams sc = {};
  EXPECT_EQ(Call(Handler(ACT_TILE_SCALE), &q, &sc), SM_END);  // every tile action: no record, no tile
  EXPECT_TRUE(other->lnk.flags & OBJF_KILLED);
}

TEST_F(TileTest, ScaleEndsAtOneTenthAboveTheTarget) {
  Obj* t = Tile(4, 4);
  SM_TileScaleParams a = {0, 0, 0, 0, 0, 100, 0, 0, 0, 200, 2.0f, 3.0f};
  SM_Handler h = Handler(ACT_TILE_SCALE);
  int r, calls = 0;
  while ((r = Call(h, &p, &a, 50)) == SM_WAIT && calls < 200) {
    calls++;
    if (calls == 10) EXPECT_EQ(p.phase, 1);  // arrived at 400 ms
  }
  EXPECT_EQ(r, SM_NEXT);
  EXPECT_FLOAT_EQ(VelOf(t)->scale[0], 1.1f * 2.0f);
  EXPECT_FLOAT_EQ(VelOf(t)->scale[1], 1.1f * 3.0f);
  EXPECT_FLOAT_EQ(TileAt(4, 4)->scale[0], 2.0f);
  EXPECT_EQ(p.phase, 0);
  // Phases: 8 calls to the wave, 4 of the effect, 15 to the return wave (row 4 mirrored: 1500).
  EXPECT_EQ(calls, 8 + 4 + 30 - 1);
}

TEST_F(TileTest, ColorFadesToTheTargetAndKeepsIt) {
  Obj* t = Tile(0, 0);
  SM_TileColorFadeParams a = {0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0.5f, 0.25f, 1.0f};
  SM_Handler h = Handler(ACT_TILE_COLOR);
  Call(h, &p, &a, 10);  // the wave is there at once
  Call(h, &p, &a, 50);
  float r, g, b, al;
  ObjGetColor(t, &r, &g, &b, &al);
  EXPECT_NEAR(r, 0.25f, 1e-5);
  EXPECT_NEAR(b, 0.5f, 1e-5);
  Call(h, &p, &a, 50);
  EXPECT_EQ(p.phase, 1);  // exactly at the duration colour still runs
  Call(h, &p, &a, 10);
  EXPECT_EQ(p.phase, 2);
  EXPECT_FLOAT_EQ(TileAt(0, 0)->color[2], 1.0f);
}

TEST_F(TileTest, MotionWrapsRowsAndColumns) {
  struct Case {
    int i, j, dRow, dCol, wantI, wantJ;
  };
  const Case cases[] = {{18, 3, 2, 0, 1, 3}, {2, 13, 0, 1, 2, 0}, {0, 0, -1, -2, 18, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.i << "," << c.j);
    Obj* t = Tile(c.i, c.j);
    SM_TileMotionParams a = {};
    a.duration = 100, a.move = 1, a.dRow = c.dRow, a.dCol = c.dCol, a.heightOffset = 0.5f;
    SM_Handler h = Handler(ACT_TILE_MOTION);
    Call(h, &p, &a, 10);
    Call(h, &p, &a, 100);
    GameTile* rec = TileAt(c.i, c.j);
    EXPECT_EQ(rec->i, c.wantI);
    EXPECT_EQ(rec->j, c.wantJ);
    EXPECT_EQ(rec->high, c.wantI > 13 ? 1 : 0);
    float h0, a0;
    TileGridToCylinder(c.wantI, c.wantJ, &h0, nullptr, &a0);
    EXPECT_FLOAT_EQ(rec->height, h0 + 0.5f);
    EXPECT_FLOAT_EQ(VelOf(t)->translation[1], h0 + 0.5f);
    *rec = GameTile{};
  }
}

TEST_F(TileTest, CascadeAndZoneSync) {
  Tile(5, 0);
  SM_TileCascadeParams a = {0, 0, 0, 0, 0, 1, 100};  // mirrored rows: row 5 at 1400 ms
  SM_Handler h = Handler(ACT_TILE_CASCADE);
  EXPECT_EQ(CallsUntilDone(h, &p, &a, 100), 14);
  a.reverse = 1;  // mirror cleared: 500 ms; columns mirrored with no column delay
  EXPECT_EQ(CallsUntilDone(h, &p, &a, 100), 5);
  GameGetPlay()->zone = 2;
  GameGetPlay()->dropStop = 1;
  SM_Handler sync = Handler(ACT_TILE_ZONE_SYNC);
  EXPECT_EQ(Call(sync, &p, nullptr), SM_NEXT);
  EXPECT_EQ(p.zone, 0);
  GameGetPlay()->dropStop = 0;
  Call(sync, &p, nullptr);
  EXPECT_EQ(p.zone, 2);
}

TEST_F(TileTest, SpewOnlyWhenTheTopZoneIsWon) {
  SM_TileCreateParams a = {"spewprog", 0};
  SM_Handler h = Handler(ACT_TILES_SPEW);
  gRec.state = 1;
  EXPECT_EQ(Call(h, nullptr, &a), SM_NEXT);
  EXPECT_EQ(ObjCountByName("spewTile", OBJ_DISP), 0);
  EXPECT_EQ(Call(h, nullptr, nullptr), SM_ERROR);
}

}  // namespace
}  // namespace playtest
