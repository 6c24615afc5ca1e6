// The resource tool: its description language, its check of damaged files, the executable's
// commands, and the ordwyn.q7 it writes into the built data tree, loaded by the engine.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmdlang/cmdlang.h"
#include "cmdlang/q7file.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "objects/util.h"
#include "q7write.h"
#include "render/render.h"
#include "support/testroot.h"

extern char** environ;

namespace {

const std::string kTool = QUENDLE_TEST_BINARY_DIR "/tools/q7tool/q7tool";
const std::string kOrdwyn = QUENDLE_TEST_DATA_ROOT "/q7/ordwyndata/hd_pc/ordwyn.q7";
const std::string kAttract = QUENDLE_TEST_DATA_ROOT "/q7/ordwyndata/hd_pc/ordwynattract.q7";

// Only the exit status counts here, so both outputs go to /dev/null. A tool that did not start,
// could not be waited for or was ended by a signal gives -1.
int RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), kTool);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, kTool.c_str(), &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Q7Description, ErrorsNameTheLine) {
  // Each row is a description that must be refused, with a piece of the message expected for it.
  // Lines count from 1, and a text with no chunk at all has no line to name.
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"d2 early\n", "line 1: a record before the first chunk"},
      {"chunk wave\nd2 q\n  wobble 1\n", "line 3: \"wobble\" is no key of d2"},
      {"chunk wave\nd2 a_name_of_sixteen\n", "line 2: a record name has at most 15 characters"},
      {"chunk a_tag_of_eleven\n", "line 1: a chunk tag has at most 10 characters"},
      {"# nothing\n", "no chunk"},
      {"chunk wave\n  fov 1\n", "line 2: \"fov\" outside a record"},
      {"chunk wave\nsk s\n joint only three\n", "line 3: \"joint\" is no key of sk"},
      {"chunk wave\nd3 box\n physics dynamic 100\n", "line 3: \"physics\" is no key of d3"},
      // A rectangle paints over pixels: none yet, or a pixel of the wrong size.
      {"chunk wave\ni1 i\n format rgb\n size 2 2\n rect 0 0 1 1 9 9 9\n", "line 5: \"rect\""},
      {"chunk wave\ni1 i\n format rgb\n size 2 2\n fill 0 0 0\n rect 0 0 1 1 9 9\n", "line 6: \"rect\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    q7::File f;
    std::string error;
    EXPECT_FALSE(q7::Parse(row.text, &f, &error));
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
  }
}

// Rectangles painted over a fill, clipped to the image: a 3 x 2 picture, its right column and
// its bottom-left pixel repainted.
TEST(Q7Description, RectanglesPaintOverTheFill) {
  q7::File f;
  std::string error;
  // The expected pixels fit a rect read as left, top, right and bottom, the last two just outside
  // the painted area. 2 0 9 9 is cut to column 2 of both rows, and -1 1 1 5 to column 0 of row 1.
  ASSERT_TRUE(q7::Parse("chunk wave\ni1 i\n format rgb\n size 3 2\n fill 1 2 3\n rect 2 0 9 9 7 7 7\n"
                        " rect -1 1 1 5 5 5 5\n",
                        &f, &error))
      << error;
  std::vector<uint8_t> bytes = q7::Write(f);
  // Three bytes a pixel, the top row first: fill, fill, 7s, then 5s, fill, 7s. The bytes are
  // searched for in the whole file, so the test does not depend on where the image data starts.
  const std::vector<uint8_t> pixels = {1, 2, 3, 1, 2, 3, 7, 7, 7, 5, 5, 5, 1, 2, 3, 7, 7, 7};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), pixels.begin(), pixels.end()), bytes.end());
}

// A good file of every kind of chunk, and what the check says of it damaged.
std::vector<uint8_t> Good() {
  q7::File f;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // one. The three chunks give the damage table below an image with a d2 inside, a tmp chunk with
  // an extra area, and a last chunk whose trailer ends the file.
  EXPECT_TRUE(q7::Parse("chunk wave\nimage scene\nd2 q\n positions 0 0 0\n text shader=shader1\n"
                        "cam c\n fov 1\nchunk tmp\nkan k\n key 10 0 0 0 0 0 0\n"
                        "chunk misc\nlit l\n type point\n",
                        &f, &error))
      << error;
  return q7::Write(f);
}

TEST(Q7Check, AGoodFileHasNoProblemsAndListsItsRecords) {
  std::string report;
  // Check returns 0 for a file without problems. With the last argument true the report also lists
  // chunks and records, and the lines looked for below come from that list.
  EXPECT_EQ(q7::Check(Good(), &report, true), 0) << report;
  for (const char* line : {"chunk 1 \"wave\"", "  image at 0", "    d2 q, data at", "chunk 2 \"tmp\"",
                           "  kan k", "chunk 3 \"misc\"", "  lit l"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

TEST(Q7Check, DamagedFiles) {
  // The first chunk header follows the file header, and the chunk's data follows that.
  const size_t chunk1 = Q7_HEADER_SIZE, data1 = chunk1 + Q7_CHUNK_HEADER_SIZE;
  // The image is the first record in the data, so its d2 member lies at a fixed distance from the
  // start.
  const size_t slot = data1 + Q7_IMAGE_MEMBERS;  // the d2 of the image
  // Each row spoils one place in an otherwise good file and names the complaint it must bring. The
  // lambdas that need the offsets above hold them by reference, which works because the rows are
  // used up within this function.
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* error;
  } rows[] = {
      {"header", [](std::vector<uint8_t>& f) { f[5] = 'X'; }, "the header text"},
      {"magic", [&](std::vector<uint8_t>& f) { f[chunk1] ^= 1; }, "has no magic"},
      {"size", [&](std::vector<uint8_t>& f) { Q7Put32(&f[chunk1 + Q7_CHUNK_SIZE], 1u << 30); }, "leaves the file"},
      {"trailer", [](std::vector<uint8_t>& f) { f.back() ^= 1; }, "has no trailer"},
      {"cut", [](std::vector<uint8_t>& f) { f.resize(f.size() - 10); }, "leaves the file"},
      {"kind", [&](std::vector<uint8_t>& f) { f[slot + Q7_REC_KIND] = 9; }, "is no record"},
      {"routine", [&](std::vector<uint8_t>& f) { f[slot + Q7_REC_TYPE] = 19; }, "may not hold this type"},
      {"absolute", [&](std::vector<uint8_t>& f) { f[slot + Q7_REC_DATA_FLAGS] = 2; }, "absolute data"},
      {"data ref", [&](std::vector<uint8_t>& f) { Q7Put32(&f[slot + Q7_REC_DATA], 0x10000000); }, "its data leaves"},
      {"tmp budget", [](std::vector<uint8_t>& f) {
         // The second chunk's extra area: one byte too few.
         size_t c2 = Q7_HEADER_SIZE + Q7_CHUNK_HEADER_SIZE + Q7Get32(&f[Q7_HEADER_SIZE + Q7_CHUNK_SIZE]) + 4;
         // c2 is reached by stepping over the first chunk: its header, the data length read from
         // its size field, and the 4 bytes that close it. Lowering the extra field by one leaves
         // the chunk a byte short of what its records need.
         Q7Put16(&f[c2 + Q7_CHUNK_EXTRA], uint16_t(Q7Get16(&f[c2 + Q7_CHUNK_EXTRA]) - 1));
       }, "its extra area"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A new file for each row, so that one kind of damage does not hide or add to another.
    std::vector<uint8_t> f = Good();
    row.damage(f);
    std::string report;
    // More than zero and not exactly one, as a single damaged field may be noticed in several
    // places.
    EXPECT_GT(q7::Check(f, &report, false), 0);
    EXPECT_NE(report.find(row.error), std::string::npos) << report;
  }
}

TEST(Q7Tool, WritesListsAndChecks) {
  qtest::TempDir dir;
  std::string desc = dir.path() + "/r.q7d", out = dir.path() + "/r.q7", bad = dir.path() + "/bad.q7d";
  ASSERT_TRUE(qtest::WriteFile(desc, "chunk wave\ncam c\n fov 1\n"));
  ASSERT_TRUE(qtest::WriteFile(bad, "chunk wave\ncam c\n lens 1\n"));
  EXPECT_EQ(RunTool({"write", desc, out}), 0);
  EXPECT_EQ(RunTool({"check", out}), 0);
  EXPECT_EQ(RunTool({"list", out}), 0);
  // "lens" is no key of cam, so the description is refused with status 1, the same as for a file
  // that fails the check. Status 2 is left for a command the tool does not know.
  EXPECT_EQ(RunTool({"write", bad, dir.path() + "/bad.q7"}), 1);
  std::string broken = qtest::ReadFile(out);
  // The first byte belongs to the header text, which the check compares.
  broken[0] = 'x';
  ASSERT_TRUE(qtest::WriteFile(out, broken));
  EXPECT_EQ(RunTool({"check", out}), 1);
  EXPECT_EQ(RunTool({"frobnicate"}), 2);
}

// The data tree's ordwyn.q7, loaded as the permanent set-up loads it.
TEST(Q7DataTree, OrdwynHoldsTheViewTheQuadAndItsImage) {
  std::string bytes = qtest::ReadFile(kOrdwyn);
  ASSERT_FALSE(bytes.empty());
  std::string report;
  EXPECT_EQ(q7::Check(std::vector<uint8_t>(bytes.begin(), bytes.end()), &report, false), 0) << report;
  qtest::TempRoot root;
  // The file is copied into a root of the test's own, so the log read below holds nothing from
  // other runs.
  root.write("q7/ordwyndata/hd_pc/ordwyn.q7", bytes);
  // The engine's parts are brought up before the first command is run. The end of the test goes
  // back the other way, from the loader through the resources to the objects.
  ProcInit();
  ASSERT_EQ(ObjWorldReset(0), 0);
  ASSERT_EQ(ResInit(), 0);
  ASSERT_EQ(ResTreeInit(0), 0);
  ASSERT_EQ(DrawInit(), 0);
  NBLoadInit();
  EXPECT_EQ(respExecString("load(ordwyn)"), 0);
  Res* view = ResFind(nullptr, "view", RES_CAMERA, nullptr);
  Res* quad = ResFind(nullptr, "quad", RES_D2, nullptr);
  ASSERT_TRUE(view && quad);
  // The data pointer has no type of its own; the cast is right because ResFind was asked for a
  // camera, and likewise for the D2Data below.
  auto* cam = static_cast<CamData*>(view->data);
  // Ranges rather than exact values, so the view can be adjusted without touching the test. The
  // near plane must lie above 0, since a perspective projection has no usable depth otherwise.
  EXPECT_GT(cam->fov, 0.1f);
  EXPECT_LT(cam->fov, 3.0f);
  EXPECT_GT(cam->farClip, cam->nearClip);
  EXPECT_GT(cam->nearClip, 0);
  auto* d2 = static_cast<D2Data*>(quad->data);
  EXPECT_STREQ(d2->optionText, "shader=shader1");
  EXPECT_EQ(d2->quadVertexCount, 4);
  Res* image = nullptr;
  // The quad refers to its picture by id and not by pointer, so the id has to lead to a loaded
  // resource, which must be an image with the same parent as the quad.
  ASSERT_EQ(ResFindById(int(d2->textures.imageId), &image, nullptr), 0);
  EXPECT_EQ(ResType(image), RES_IMAGE);
  EXPECT_EQ(ObjGetParent(&image->lnk), ObjGetParent(&quad->lnk));
  // The load command can return 0 with an error only logged, so the log is searched as well.
  EXPECT_EQ(root.read("ordwynuser/log/syslog_tz5.txt").find("ERRLOG"), std::string::npos);
  // What the permanent set-up does with them: the view camera, the quad, and the axes of the
  // compiled-in image (whose routine the renderer gives it).
  ASSERT_EQ(ObjWorldSetup(), 0);
  // The routine is set before the compiled-in resource is loaded and an object made from it. The
  // plus sign turns the lambda into a plain function pointer.
  ResSetCompiledRoutine("axis", +[] {});
  Res* compiled = nullptr;
  ASSERT_EQ(ResLoadCompiled(&compiled, "compiled"), 0);
  EXPECT_EQ(respExecString("cam(view) create(quad .f=d2 .v) create(axis .f=f1)"), 0);
  // cam(view) must have given the world's first camera this very resource, not merely one of the
  // same name.
  EXPECT_EQ(reinterpret_cast<ObjCam*>(ObjFindFirstCam())->h.res, view);
  Obj* shown = ObjFindByResName("quad");
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(ObjFindVel(shown), nullptr);
  ObjFindCtx fc = {};
  fc.pattern = "axis";
  // The flags narrow the search to function objects whose name matches the pattern, so another
  // kind of object called axis would not satisfy it.
  EXPECT_NE(ObjFind(&fc, OBJFIND_FIRST | OBJFIND_KIND | OBJFIND_NAME | OBJ_FUNC, ObjGetWorld()),
            nullptr);
  EXPECT_EQ(root.read("ordwynuser/log/syslog_tz5.txt").find("LOCKUP"), std::string::npos)
      << root.read("ordwynuser/log/syslog_tz5.txt");
  // The routine is taken away again, so that it does not outlast this test and reach a later one
  // in the same process.
  ResSetCompiledRoutine("axis", nullptr);
  NBLoadInit();
  ResTreeClose();
  ObjClose();
}

// The attract scene's pieces, loaded by the engine: a static floor and five unit boxes, each a
// record of its own (a body without a vel child writes its pose into its geometry), listed as
// triangles rather than strips, dynamic with density 100 by their physics block; every piece with
// its picture and its program.
TEST(Q7DataTree, TheAttractPiecesHoldTheirLightsAStaticFloorAndFiveBoxesThatFall) {
  std::string bytes = qtest::ReadFile(kAttract);
  ASSERT_FALSE(bytes.empty());
  qtest::TempRoot root;
  // As with ordwyn.q7, the engine loads a copy under a temporary root.
  root.write("q7/ordwyndata/hd_pc/ordwynattract.q7", bytes);
  ProcInit();
  ASSERT_EQ(ObjWorldReset(0), 0);
  ASSERT_EQ(ResInit(), 0);
  ASSERT_EQ(ResTreeInit(0), 0);
  ASSERT_EQ(DrawInit(), 0);
  NBLoadInit();
  EXPECT_EQ(respExecString("load(ordwynattract)"), 0);
  // The scene's own lights: starting it takes every other light away.
  Res* fill = ResFind(nullptr, "fill", RES_LIGHT, nullptr);
  Res* sun = ResFind(nullptr, "sun", RES_LIGHT, nullptr);
  ASSERT_NE(fill, nullptr);
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(static_cast<const LightData*>(fill->data)->type, DRAW_LIGHT_AMBIENT);
  const auto* s = static_cast<const LightData*>(sun->data);
  EXPECT_EQ(s->type, DRAW_LIGHT_DIRECTIONAL);
  // The direction is the way the light travels, so a negative y points down.
  EXPECT_LT(s->direction[1], 0);  // from above
  EXPECT_GT(s->intensity, 1);
  struct Piece {
    const char* name;
    int kind;
    float density;
  } pieces[] = {{"floor", GEO_PHYS_STATIC, 0},   {"box1", GEO_PHYS_DYNAMIC, 100},
                {"box2", GEO_PHYS_DYNAMIC, 100}, {"box3", GEO_PHYS_DYNAMIC, 100},
                {"box4", GEO_PHYS_DYNAMIC, 100}, {"box5", GEO_PHYS_DYNAMIC, 100}};
  // The geometry of the pieces already looked at. Each new one is compared with all before it, 15
  // pairs for the six pieces, so no two can share a record.
  std::vector<const D3Data*> seen;
  for (const Piece& p : pieces) {
    SCOPED_TRACE(p.name);
    Res* r = ResFind(nullptr, p.name, RES_D3, nullptr);
    ASSERT_NE(r, nullptr);
    const auto* d = static_cast<const D3Data*>(r->data);
    // One comparison for two rules: the extra data is the physics block, and the strip flag is
    // clear.
    EXPECT_EQ(d->flags & (GEO_EXTRA_MASK | GEO_STRIP), GEO_EXTRA_BLOCK);
    EXPECT_EQ(d->phys.kind, p.kind);
    EXPECT_EQ(d->phys.density, p.density);
    EXPECT_GT(d->phys.staticFriction, 0);
    // No corner is shared between faces: a box with two triangles a side has 12 faces and lists 36
    // vertices.
    EXPECT_EQ(d->faceCount * 3, d->vertexCount);  // triangles' corners in turn
    for (const D3Data* other : seen) EXPECT_NE(other, d);
    seen.push_back(d);
    // The floor may have any size; only the boxes are measured.
    if (p.kind != GEO_PHYS_DYNAMIC) continue;
    // Both start far outside any real coordinate, so the first vertex replaces them. Positions are
    // three floats a vertex, and index 3 * i takes x, so the width along x is what must be 1.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < d->vertexCount; i++)
      lo = std::min(lo, d->positions[3 * i]), hi = std::max(hi, d->positions[3 * i]);
    EXPECT_FLOAT_EQ(hi - lo, 1.0f);
  }
  // Every piece is drawn textured: its image is in the file, and it names its program (the
  // shelf's pieces a lit one).
  const struct {
    const char* name;
    int type;
    bool lit;
  } drawn[] = {{"floor", RES_D3, true}, {"box1", RES_D3, true}, {"box5", RES_D3, true},
               {"sign", RES_D2, true},  {"banner", RES_D2, true}, {"stripe", RES_D2, false}};
  for (const auto& p : drawn) {
    SCOPED_TRACE(p.name);
    Res* r = ResFind(nullptr, p.name, p.type, nullptr);
    ASSERT_NE(r, nullptr);
    // D3 and D2 records have different layouts, so the cast has to follow p.type, here and for the
    // text below. Both branches name a member of the same type, and the reference binds to it
    // without a copy.
    const GeoTextures& tex = p.type == RES_D3 ? static_cast<const D3Data*>(r->data)->textures
                                              : static_cast<const D2Data*>(r->data)->textures;
    const char* text = p.type == RES_D3 ? static_cast<const D3Data*>(r->data)->optionText
                                        : static_cast<const D2Data*>(r->data)->optionText;
    Res* image = nullptr;
    ASSERT_EQ(ResFindById(int(tex.imageId), &image, nullptr), 0);
    EXPECT_EQ(ResType(image), RES_IMAGE);
    // Checked first because a std::string must not be made from a null pointer.
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("shader="), std::string::npos);
    // Compared in both directions: a lit piece must name the light group, and the stripe must not.
    EXPECT_EQ(std::string(text).find("lgroup=1") != std::string::npos, p.lit) << text;
  }
  EXPECT_NE(ResFind(nullptr, "atsun", RES_LIGHT, nullptr), nullptr);
  // Taken down in the same order as in the test before, so the next one does not start with this
  // scene's resources or objects.
  NBLoadInit();
  ResTreeClose();
  ObjClose();
}

}  // namespace
