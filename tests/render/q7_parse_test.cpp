// The record parser and the fix-ups on the edge cases of the file format: images and their groups,
// chunk tags and the extra area, text runs, and outside input that must be refused.
#include <cstring>

#include "cmdlang/q7file.h"
#include "cmdlang/resp.h"
#include "core/mem.h"
#include "q7_fixture.h"

using q7test::Group;
using q7test::Q7Test;
using q7test::Rec;

namespace {

q7::Blob D2Of(const std::string& text = "", uint16_t run = 0) {
  q7::D2Spec s;
  s.tri.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  s.text = text;
  s.run = run;
  return q7::D2Payload(s);
}

q7::File OneChunk(std::vector<q7::Record> records, const std::string& tag = "wave") {
  q7::File f;
  q7::Chunk c;
  c.tag = tag;
  c.records = std::move(records);
  f.chunks.push_back(c);
  return f;
}

// ---- Images, groups and chunks --------------------------------------------------------------------

TEST_F(Q7Test, AnImageGroupTakesItsMembersAndTheChunkGroupTakesTheRest) {
  q7::File f;
  q7::Chunk c;
  c.image = "scene";
  c.records = {Rec(RES_D2, "a", D2Of()), Rec(RES_D2, "b", D2Of())};
  f.chunks.push_back(c);
  ASSERT_EQ(LoadBytes("file", q7::Write(f)), NBLOAD_LOADED);
  Res* file = ResFind(nullptr, "file", RES_GROUP, nullptr);
  ASSERT_TRUE(file);
  auto top = Kids(file);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_STREQ(top[0]->name, "scene");
  auto members = Kids(top[0]);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_STREQ(members[1]->name, "b");
  // Registered with the file's group, by their own names.
  EXPECT_EQ(ResFind(nullptr, "a", RES_D2, nullptr), members[0]);
  EXPECT_EQ(ResFind(nullptr, "scene", RES_GROUP, nullptr), top[0]);
}

TEST_F(Q7Test, EveryChunkIsAGroupOfTheFileName) {
  // A second chunk whose records all fail leaves no group; an empty first chunk leaves one.
  q7::File f;
  f.chunks.push_back(q7::Chunk{});
  q7::Chunk bad;
  q7::Record broken = Rec(RES_D2, "x", D2Of());
  broken.payload.bytes.resize(40);  // too short for a d2 payload
  bad.records = {broken};
  f.chunks.push_back(bad);
  q7::Chunk good;
  good.records = {Rec(RES_D2, "y", D2Of())};
  f.chunks.push_back(good);
  ASSERT_EQ(LoadBytes("multi", q7::Write(f)), NBLOAD_LOADED);
  std::vector<Res*> groups;
  N2* root = &ResGetState()->root;
  for (N2* n = root->next; n != root; n = n->next) groups.push_back(reinterpret_cast<Res*>(n));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_TRUE(Kids(groups[0]).empty());
  ASSERT_EQ(Kids(groups[1]).size(), 1u);
  // Only the first is found by name; the later one's records by their own.
  EXPECT_EQ(ResFind(nullptr, "multi", RES_GROUP, nullptr), groups[0]);
  EXPECT_EQ(ResFind(nullptr, "y", RES_D2, nullptr), Kids(groups[1])[0]);
  EXPECT_TRUE(Locked(RES_FAULT_BAD_RECORD));
}

TEST_F(Q7Test, ChunkTagsDecideWhereTheBytesLive) {
  q7::ImageSpec img;
  img.format = IMG_FORMAT_RGB;
  img.width = img.height = 2;
  img.id = 5;
  img.pixels = std::vector<uint8_t>(12, 0x5A);
  for (const char* tag : {"wave", "tmp", "other"}) {
    SCOPED_TRACE(tag);
    ResTreeInit(0);
    ASSERT_EQ(LoadBytes("img", q7::Write(OneChunk({Rec(RES_IMAGE, "pic", q7::ImagePayload(img)),
                                                   Rec(RES_D2, "q", D2Of("shader=shader1"))},
                                                  tag))),
              NBLOAD_LOADED);
    Res* g = ResFind(nullptr, "img", RES_GROUP, nullptr);
    auto* d = static_cast<ImageData*>(Kid(g, "pic")->data);
    ASSERT_TRUE(d->pixels);
    EXPECT_EQ(d->pixels[11], 0x5A);
    const uint8_t* p = d->pixels;
    if (strcmp(tag, "tmp") == 0) {
      // Copied into the record's own payload block: nothing points into the freed chunk.
      EXPECT_EQ(p, reinterpret_cast<const uint8_t*>(d + 1));
      EXPECT_EQ(g->data, nullptr);
    } else if (strcmp(tag, "wave") == 0) {
      // Inside the group record, right behind its header.
      EXPECT_GT(p, reinterpret_cast<const uint8_t*>(g));
      EXPECT_EQ(g->data, nullptr);
    } else {
      EXPECT_TRUE(g->dataFlags & RESD_OWN_DATA);  // the chunk's block, freed with the group
    }
    EXPECT_STREQ(static_cast<D2Data*>(Kid(g, "q")->data)->optionText, "shader=shader1");
  }
}

TEST_F(Q7Test, ATmpChunkWhoseRecordsOverrunItsExtraAreaFails) {
  q7::File f = OneChunk({Rec(RES_D2, "first", D2Of())});
  q7::Chunk tmp;
  tmp.tag = "tmp";
  tmp.records = {Rec(RES_D2, "a", D2Of()), Rec(RES_D2, "b", D2Of())};
  uint32_t budget = 0;
  q7::ChunkData(tmp, &budget);
  EXPECT_EQ(budget, 2u * (36 + Q7D2_SIZE));
  for (int extra : {int(budget), int(budget) - 1}) {
    SCOPED_TRACE(extra);
    ResTreeInit(0);
    tmp.extra = extra;
    q7::File g = f;
    g.chunks.push_back(tmp);
    int error = 0;
    int status = LoadBytes("t", q7::Write(g), &error);
    EXPECT_TRUE(ResFind(nullptr, "first", RES_D2, nullptr));  // loaded before stays loaded
    if (extra == int(budget)) {
      EXPECT_EQ(status, NBLOAD_LOADED);
      EXPECT_TRUE(ResFind(nullptr, "b", RES_D2, nullptr));
    } else {
      EXPECT_EQ(status, NBLOAD_FAILED);
      EXPECT_EQ(error, RES_ERR_CHUNK);
      EXPECT_EQ(ResFind(nullptr, "a", RES_D2, nullptr), nullptr);
    }
  }
}

// A key animation or a sequence takes only its slot of the extra area: an image of its group and
// one such record fits 72 bytes, and not one byte less.
TEST_F(Q7Test, KeyAnimationsAndSequencesTakeOnlyTheirSlotOfATmpChunk) {
  q7::KeySpec key;
  key.duration = 100;
  q7::Blob seq;
  const std::string text = "nul()";
  RespSeqHead head = {};
  head.textSize = uint16_t(text.size() + 1);
  seq.Append(&head, sizeof head);
  seq.Append(text.c_str(), text.size() + 1);
  struct {
    uint8_t type;
    q7::Blob payload;
  } records[] = {{RES_KAN, q7::KanPayload({key}, false, 100)}, {RES_SEQUENCE, seq}};
  for (auto& r : records) {
    for (int extra : {72, 71}) {
      SCOPED_TRACE(std::to_string(r.type) + " " + std::to_string(extra));
      ResTreeInit(0);
      q7::File f;
      q7::Chunk tmp;
      tmp.tag = "tmp";
      tmp.image = "grp";
      tmp.records = {Rec(r.type, "one", r.payload)};
      uint32_t budget = 0;
      q7::ChunkData(tmp, &budget);
      EXPECT_EQ(budget, 72u);
      tmp.extra = extra;
      f.chunks.push_back(tmp);
      WriteFile("anims", q7::Write(f));
      EXPECT_EQ(ResLoad("anims"), extra == 72 ? 0 : -3);
      Res* one = ResFind(nullptr, "one", r.type, nullptr);
      EXPECT_EQ(one != nullptr, extra == 72);
      if (one) EXPECT_TRUE(one->data);
    }
  }
}

// ---- Texts ----------------------------------------------------------------------------------------

int gRuns;
int CountRun(RespCtx* ctx, Res*) {
  gRuns++;
  return respSkipArgs(ctx);
}

TEST_F(Q7Test, PayloadTextsRunWhenTheirRunFlagIsSet) {
  respSetHandler(RW_NUL, CountRun);
  q7::CamSpec cam;
  cam.text = "nul()";
  cam.run = 1;
  q7::LightSpec lit;
  lit.text = "nul()";
  lit.run = 1;
  q7::D3Spec d3;
  d3.positions = {0, 0, 0};
  d3.text = "nul()";
  d3.run = 0;  // not flagged: does not run
  gRuns = 0;
  std::vector<q7::Record> records = {Rec(RES_D2, "d2", D2Of("nul()", 1)),
                                     Rec(RES_CAMERA, "cam", q7::CamPayload(cam)),
                                     Rec(RES_LIGHT, "lit", q7::LightPayload(lit)),
                                     Rec(RES_D3, "d3", q7::D3Payload(d3))};
  for (q7::Record& r : records) r.dataFlags = RESD_COMMAND;  // their texts are command text
  ASSERT_EQ(LoadBytes("texts", q7::Write(OneChunk(records))), NBLOAD_LOADED);
  EXPECT_EQ(gRuns, 3);
  // A camera's and a light's text runs again each time their record is fixed up; a native d3 is
  // already relocated: no text, and a size of 0.
  Res* camRes = ResFind(nullptr, "cam", RES_CAMERA, nullptr);
  ResFixupCtx c = {camRes, nullptr, 0, 0, 1};
  EXPECT_EQ(ResFixupCamera(&c), Q7CAM_SIZE);
  EXPECT_EQ(gRuns, 4);
  c.res = ResFind(nullptr, "d3", RES_D3, nullptr);
  EXPECT_EQ(ResFixupGeometry(&c), 0);
  EXPECT_EQ(gRuns, 4);
  c.res = camRes;
  EXPECT_EQ(ResFixupGeometry(&c), -1);  // no geometry
  EXPECT_TRUE(Locked(RES_LOCKUP_GEOMETRY_TYPE));
  respSetHandler(RW_NUL, nullptr);
}

TEST_F(Q7Test, GeometrySizesFollowTheExtensionBits) {
  struct Row {
    uint16_t flags;
    int type;
    int size;
  };
  const Row rows[] = {{0x0013, RES_D2, 284}, {0x0012, RES_D2, 124}, {0x0003, RES_D3, 256},
                      {0x0004, RES_D3, 96}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    q7::Blob b;
    if (row.type == RES_D2) {
      q7::D2Spec s;
      s.flags = row.flags;
      s.ext = (row.flags & 0xF) == 3;
      b = q7::D2Payload(s);
    } else {
      q7::D3Spec s;
      s.flags = row.flags;
      s.ext = (row.flags & 0xF) == 3;
      b = q7::D3Payload(s);
    }
    std::vector<uint8_t> chunk = b.bytes;
    Res r = {};
    r.lnk.type = N2_RES;
    r.lnk.sub = uint8_t(row.type);
    ResFixupCtx c = {&r, chunk.data(), chunk.size(), 0, 1};
    EXPECT_EQ(ResFixupGeometry(&c), row.size);
    MemFree(r.data);
  }
}

// ---- Outside input --------------------------------------------------------------------------------

// Each row damages one record of a good chunk (the last one, whose text is the chunk's last
// piece); that record alone is skipped (fault 1016).
struct DamageRow {
  const char* what;
  std::function<void(q7::Record&)> damage;
  // Patches the written file: the bad record's slot and the chunk's end, as offsets in it.
  std::function<void(std::vector<uint8_t>&, size_t slot, size_t end)> patch;
};

void NoPatch(std::vector<uint8_t>&, size_t, size_t) {}

const DamageRow kDamage[] = {
    {"a kind byte that is no record", [](q7::Record& r) { r.kind = 5; }, NoPatch},
    {"a drawing routine from a file", [](q7::Record& r) { r.type = RES_F1; }, NoPatch},
    {"a jump from a file", [](q7::Record& r) { r.type = RES_JMP; }, NoPatch},
    {"a function table from a file", [](q7::Record& r) { r.type = RES_FUNCTABLE; }, NoPatch},
    {"a run-time type from a file", [](q7::Record& r) { r.type = RES_VBO; }, NoPatch},
    {"a type beyond the table", [](q7::Record& r) { r.type = 77; }, NoPatch},
    {"an array longer than the chunk", [](q7::Record& r) { r.payload.Put16(Q7D2_TRI_COUNT, 60000); },
     NoPatch},
    {"a payload that runs past the chunk's end", [](q7::Record&) {},
     [](std::vector<uint8_t>& f, size_t slot, size_t end) {
       Q7Put32(&f[slot + Q7_REC_DATA], uint32_t(end - 40 - (slot + Q7_REC_DATA)));
     }},
    {"a text without its end", [](q7::Record&) {},
     [](std::vector<uint8_t>& f, size_t, size_t end) { f[end - 1] = 'z'; }},
};

TEST_F(Q7Test, ABadRecordIsSkippedAndTheRestOfTheChunkLoads) {
  for (const DamageRow& row : kDamage) {
    SCOPED_TRACE(row.what);
    ResTreeInit(0);
    q7::Record bad = Rec(RES_D2, "bad", D2Of("zzz"));
    row.damage(bad);
    std::vector<uint8_t> bytes = q7::Write(OneChunk({Rec(RES_D2, "before", D2Of()),
                                                     Rec(RES_D2, "after", D2Of()), bad}));
    size_t slot = Q7_HEADER_SIZE + Q7_CHUNK_HEADER_SIZE + 2 * Q7_REC_SIZE;
    row.patch(bytes, slot, bytes.size() - Q7_TRAILER_SIZE);
    ASSERT_EQ(LoadBytes("dmg", bytes), NBLOAD_LOADED);
    Res* g = ResFind(nullptr, "dmg", RES_GROUP, nullptr);
    ASSERT_TRUE(g);
    EXPECT_TRUE(Kid(g, "before"));
    EXPECT_TRUE(Kid(g, "after"));
    EXPECT_EQ(Kid(g, "bad"), nullptr);
    EXPECT_TRUE(Locked(RES_FAULT_BAD_RECORD));
  }
}

TEST_F(Q7Test, DataRefsOutsideTheChunkAndBadVertexIndicesAreRefused) {
  q7::D3Spec s;
  s.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  s.faces = {{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}};  // vertex 3 of 3
  q7::Record outside = Rec(RES_D2, "far", D2Of());
  q7::File f = OneChunk({Rec(RES_D3, "faces", q7::D3Payload(s)), outside});
  std::vector<uint8_t> bytes = q7::Write(f);
  // The second slot's data ref pointed far past the chunk.
  size_t slot2 = Q7_HEADER_SIZE + Q7_CHUNK_HEADER_SIZE + Q7_REC_SIZE;
  Q7Put32(&bytes[slot2 + Q7_REC_DATA], 0x7ffffff0);
  ASSERT_EQ(LoadBytes("refs", bytes), NBLOAD_LOADED);
  EXPECT_EQ(ResFind(nullptr, "faces", RES_D3, nullptr), nullptr);
  EXPECT_EQ(ResFind(nullptr, "far", RES_D2, nullptr), nullptr);
  // The fault is reported for the image's first refused slot; the file's one line counts both.
  EXPECT_EQ(Lockups().size(), 1u);
  EXPECT_NE(root_->read("ordwynuser/log/syslog_tz5.txt").find("refs.q7: chunk 1: 2 records skipped"),
            std::string::npos);
}

TEST_F(Q7Test, FileFlagsNeverMakeDataAbsoluteOrRecordsFreeOfTheirMemory) {
  q7::Record r = Rec(RES_D2, "d", D2Of());
  r.dataFlags = RESD_ABSOLUTE | RESD_IN_BLOCK | RESD_OWN_DATA | RESD_COMMAND;
  r.flags = RESF_KIDS | RESF_UNLOAD | 0x20 | RESF_KEEP;
  ASSERT_EQ(LoadBytes("flags", q7::Write(OneChunk({r}))), NBLOAD_LOADED);
  Res* d = ResFind(nullptr, "d", RES_D2, nullptr);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->dataFlags, RESD_COMMAND | RESD_OWN_DATA);  // own data: the native payload
  EXPECT_EQ(d->lnk.flags, 0x20 | RESF_KEEP);
  EXPECT_EQ(static_cast<D2Data*>(d->data)->triVertexCount, 3);
}

// ---- The load tag ---------------------------------------------------------------------------------

TEST_F(Q7Test, TheLoaderKeepsTheTagsAnEnclosingPushSaved) {
  ResPushLoadTag('g', 'm');  // saves "df"
  ResTagState before;
  ResGetTagState(&before);
  ResPushLoadTag('q', 'q');  // the request is made under "qq"
  ResTagState request;
  ResGetTagState(&request);
  ResSetTagState(&before);
  // Queue under "qq", step under "gm"/"df".
  ResSetTagState(&request);
  std::vector<uint8_t> bytes = q7::Write(OneChunk({Rec(RES_D2, "t", D2Of())}));
  uint32_t id;
  ASSERT_EQ(NBLoadRequestBytes("tags", bytes.data(), bytes.size(), nullptr, &id), NBLOAD_QUEUED);
  ResSetTagState(&before);
  NBLoadWait(id);
  ResTagState after;
  ResGetTagState(&after);
  EXPECT_EQ(std::string(after.tag, 2), "gm");
  EXPECT_EQ(std::string(after.saved, 2), "df");
  EXPECT_EQ(std::string(ResFind(nullptr, "t", RES_D2, nullptr)->tag, 2), "qq");
  EXPECT_EQ(std::string(ResFind(nullptr, "tags", RES_GROUP, nullptr)->tag, 2), "qq");
}

}  // namespace
