// Damaged scene, actor-group and emitter descriptions: each fault told once with its file, what
// the rest of the file holds still read, counts clamped before anything is allocated by them.
#include <functional>
#include <regex>
#include <string>

#include "core/sys.h"
#include "scene_fixture.h"

namespace {

// The scene is named dmg, so its description is dmg.xml in this folder and its actor group files
// lie beside it.
constexpr char kFolder[] = "/q7/ordwyndata/etool2/scenes/dmg";

class SceneDamage : public scenetest::SceneReaderTest {
 protected:
  // The log lines that begin with the file's name.
  int Count(const std::string& file, const std::string& re) {
    // Each hit of the file name and its colon is cut at the next line break before the pattern is
    // tried, so a "$" in a pattern means the end of the log line and a match cannot run into the
    // next one.
    std::string log = Log();
    int n = 0;
    for (size_t p = log.find(file + ": "); p != std::string::npos; p = log.find(file + ": ", p + 1))
      n += std::regex_search(log.substr(p, log.find('\n', p) - p), std::regex(re));
    return n;
  }
};

// One damaged form of the group file, the log line it must give and what is left to read.
struct GroupRow {
  const char* what;
  const char* groupFile;  // the body of dmg/boxes.xml
  const char* line;       // its one log line
  // The scene's own actor is included: the unclosed file gives own, b1 and b2, so 3, and 1 means
  // that nothing came from the group.
  int actors;             // what is read of the scene and the group
  bool plain = false;     // written as it is, not enciphered
};

TEST_F(SceneDamage, ADamagedActorGroupIsToldOnceAndTheRestIsRead) {
  const GroupRow rows[] = {
      {"unclosed elements",
       "<body><actors_list><actor><name>b1</name></actor><actor><name>b2</name>",
       R"(not well-formed at line \d+ \(.+\), read up to there)", 3},
      {"a light group of 2e9",
       "<body><actors_list><actor><name>b1</name><light_group>2000000000</light_group></actor>"
       "</actors_list></body>",
       R"(light_group 2000000000 out of range 0\.\.255, not taken)", 2},
      {"no such file", nullptr, R"(actor group of scene dmg cannot be read, skipped)", 1},
      {"not enciphered", "<body><actors_list><actor><name>b1</name></actor></actors_list></body>",
       R"(cannot be deciphered .*, not read$)", 1, true},
  };
  const std::string group = std::string(kFolder) + "/boxes.xml";
  // The scene file itself is sound and has one actor, so a fault in the group can be seen not to
  // spoil it.
  WriteCipher(std::string(kFolder) + "/dmg.xml",
              "<body><actors_list><actor><name>own</name></actor></actors_list>"
              "<actor_groups><name>boxes</name></actor_groups></body>");
  for (const GroupRow& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows damage the same file, so without this reset a later row would find its fault
    // already told. The log is emptied too, so that the counts below cover this row alone.
    SysDamagedReset();
    root_->write("ordwynuser/log/syslog_tz5.txt", "");
    // A null groupFile stands for a missing file. It has to be removed, because the rows before
    // have written one at this path.
    if (row.plain) root_->write(group.substr(1), row.groupFile);
    else if (row.groupFile) WriteCipher(group, row.groupFile);
    else qtest::RemoveTree(root_->path() + group);
    for (int pass = 0; pass < 2; pass++) {  // read again, as every attract pass does: told once
      // Freeing and setting up the record again keeps the first pass's actors out of the second,
      // so the counts below are those of one read.
      SceneFreeContents(s_);
      SceneInitRecord(s_);
      ASSERT_EQ(SceneReadXml(s_, "dmg", nullptr), 0);
    }
    EXPECT_EQ(Count(group, row.line), 1) << Log();
    // The pattern "." matches any text, so together with the check above this proves that the
    // expected line is the only one about the file.
    EXPECT_EQ(Count(group, "."), 1) << Log();
    ASSERT_EQ(s_->actors.count, row.actors);
    EXPECT_STREQ(Actor(0)->name, "own");
    if (row.actors > 1) {
      EXPECT_STREQ(Actor(1)->name, "b1");
      // An out-of-range light group is dropped, not clamped: 2000000000 leaves 0 here, not 255.
      EXPECT_EQ(Actor(1)->light_group, 0);
    }
  }
}

// One set of damaged fields inside emitter "e". The line is one that must be logged, not the full
// list: a row may hold further faults, such as the -4 beside the count of 2e9, which only the
// check covers.
struct EmitterRow {
  const char* what;
  const char* fields;
  const char* line;
  std::function<void(const PartEmitterDef&)> check;
};

TEST_F(SceneDamage, DamagedEmitterValuesAreClampedOrLeftAndTold) {
  const EmitterRow rows[] = {
      {"a count of 2e9", "<maxParticles>2000000000</maxParticles><totalParticles>-4</totalParticles>",
       R"(count maxParticles 2000000000 out of range 0\.\.100000, 100000 taken)",
       [](const PartEmitterDef& d) {
         // Both ends of the range clamp: 2000000000 comes down to 100000, and -4 goes up to 0
         // instead of wrapping to a huge unsigned count.
         EXPECT_EQ(d.body.maxParticles, 100000u);
         EXPECT_EQ(d.body.totalParticles, 0u);
       }},
      {"NaN", "<size>nan</size><vel>1 nan 3</vel>", R"(size is no finite number, 0 taken)",
       [](const PartEmitterDef& d) {
         EXPECT_EQ(d.body.size, 0.0f);
         // Only the component that is not a number is replaced: "1 nan 3" gives 1, 0, 3.
         EXPECT_EQ(d.body.vel[0], 1.0f);
         EXPECT_EQ(d.body.vel[1], 0.0f);
         EXPECT_EQ(d.body.vel[2], 3.0f);
       }},
      {"1e39", "<lifetime>1e39</lifetime>", R"(lifetime is no finite number, 0 taken)",
       [](const PartEmitterDef& d) { EXPECT_EQ(d.body.lifetime, 0.0f); }},
      {"an atlas of 2e9 cells", "<frameDim>2000000000 2</frameDim><streakLen>2000000000</streakLen>",
       R"(count frameDim 2000000000 out of range 0\.\.256, 256 taken)",
       [](const PartEmitterDef& d) {
         EXPECT_EQ(d.body.frameDim[0], 256u);
         EXPECT_EQ(d.body.frameDim[1], 2u);
         EXPECT_EQ(d.body.streakLen, 256u);
       }},
  };
  const std::string file = "/q7/ordwyndata/etool2/pemitters/dmg.xml";
  for (const EmitterRow& row : rows) {
    SCOPED_TRACE(row.what);
    SysDamagedReset();
    root_->write("ordwynuser/log/syslog_tz5.txt", "");
    // The damaged fields stand between a good alphaIn and a second emitter, so the test shows that
    // reading goes on both within the emitter and after it.
    WriteCipher(file, std::string("<body><partemitters_list><partemitter><name>e</name><alphaIn>0.5</alphaIn>") +
                          row.fields + "</partemitter><partemitter><name>f</name></partemitter>"
                          "</partemitters_list></body>");
    SceneFreeContents(s_);
    SceneInitRecord(s_);
    ASSERT_EQ(SceneLoadEmitters(s_, file.c_str()), 0);
    const PartEmitterDef* e = SceneFindEmitterDef(s_, "e");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->body.alphaIn, 0.5f);
    row.check(*e);
    EXPECT_TRUE(SceneFindEmitterDef(s_, "f"));  // the rest of the file
    EXPECT_EQ(Count(file, row.line), 1) << Log();
  }
}

// An unclosed element in an emitter file: the definitions before it are kept.
TEST_F(SceneDamage, AnEmitterFileCutShortKeepsItsWholeDefinitions) {
  const std::string file = "/q7/ordwyndata/etool2/pemitters/cut.xml";
  WriteCipher(file, "<body><partemitters_list><partemitter><name>e</name><size>2</size></partemitter>"
                    "<partemitter><name>f</name><size>3");
  ASSERT_EQ(SceneLoadEmitters(s_, file.c_str()), 0);
  const PartEmitterDef* e = SceneFindEmitterDef(s_, "e");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->body.size, 2.0f);
  EXPECT_EQ(Count(file, "not well-formed at line 1"), 1) << Log();
}

}  // namespace
