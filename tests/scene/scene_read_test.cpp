// The scene and emitter description readers and the tag finder.
#include <cstring>
#include <string>

#include "scene_fixture.h"

namespace {

class ReadTest : public scenetest::SceneReaderTest {
 protected:
  // Reads into the test's scene without clearing it first, so a second call in one test works on a
  // record that has been read into before.
  int ReadScene(const std::string& xml) {
    return SceneReadXmlText(s_, "test", xml.c_str(), int(xml.size()));
  }
  // Reads one emitter "e" with the given fields and returns a copy. The scene is cleared first
  // because the first definition of a name is kept: without that, a second call would return the
  // first call's values. If "e" is not found, a value-initialised record comes back, so the test
  // goes on to its checks instead of following a null pointer.
  PartEmitterDef Emitter(const std::string& fields) {
    std::string xml = "<body><partemitters_list><partemitter><name>e</name>" + fields +
                      "</partemitter></partemitters_list></body>";
    SceneFreeContents(s_);
    SceneInitRecord(s_);
    EXPECT_EQ(SceneReadEmitterList(s_, xml.c_str()), 0);
    const PartEmitterDef* d = SceneFindEmitterDef(s_, "e");
    return d ? *d : PartEmitterDef{};
  }
};

TEST_F(ReadTest, SectionsOfABodyOrOneSectionAsTheRoot) {
  ASSERT_EQ(ReadScene("<body><program_name>x</program_name><scene_settings/>"
                      "<resource_list><resource add=\"1\">data/level1.q7</resource>"
                      "<resource>plain.q7</resource></resource_list>"
                      "<dispatchers_list><dispatcher><trigger>go</trigger></dispatcher></dispatchers_list>"
                      "<triggers_list><trigger>a</trigger><trigger/></triggers_list></body>"),
            0);
  ASSERT_EQ(s_->resources.count, 2);
  auto* r0 = static_cast<SceneResource*>(DListGetData(&s_->resources, 0));
  auto* r1 = static_cast<SceneResource*>(DListGetData(&s_->resources, 1));
  EXPECT_STREQ(r0->file, "data/level1.q7");
  EXPECT_EQ(r0->add, 1);
  EXPECT_EQ(r1->add, 0);  // no attribute: not placed
  auto* d = static_cast<SceneDispatcher*>(DListGetData(&s_->dispatchers, 0));
  EXPECT_STREQ(d->trigger, "go");
  EXPECT_STREQ(d->program, "");
  EXPECT_EQ(s_->triggers.count, 2);  // SCENE_START and "a"; the empty one is not read
  // Here the section itself is the root element, with no body around it.
  EXPECT_EQ(ReadScene("<actors_list><actor><name>a</name><obj_type>DISP3</obj_type>"
                      "<light_group>12x</light_group><obj_type>light</obj_type></actor></actors_list>"),
            0);
  ASSERT_EQ(s_->actors.count, 1);
  EXPECT_EQ(Actor(0)->obj_type, ACTOR_DISP3);  // the lower-case name leaves it
  // The number is read as far as its digits go, so "12x" gives 12.
  EXPECT_EQ(Actor(0)->light_group, 12);
  EXPECT_EQ(ReadScene("not xml <"), SCENE_ERR_READ);
}

TEST_F(ReadTest, ActorGroupsMergeAndASelfIncludingGroupStopsAtOnce) {
  // The second group name tries to leave the scene's folder. It must be refused with a log line
  // while g1 is still read.
  WriteCipher("/q7/ordwyndata/etool2/scenes/test/test.xml",
              "<body><actor_groups><name>g1</name><name>../x</name></actor_groups></body>");
  WriteCipher("/q7/ordwyndata/etool2/scenes/test/g1.xml",
              "<body><actors_list><actor><name>m</name></actor></actors_list>"
              "<actor_groups><name>g1</name></actor_groups></body>");
  // The name is given as "Test" but the files lie under "test", so the reader has to lower the
  // case.
  ASSERT_EQ(SceneReadXml(s_, "Test", nullptr), 0);
  EXPECT_EQ(s_->actors.count, 1);
  // Names are recorded even when they are not followed: g1 and ../x from the scene, then g1 again
  // from the group file, make 3. The actor count of 1 shows that g1 was read just once.
  EXPECT_EQ(s_->actorGroups.count, 3);
  EXPECT_NE(Log().find("includes itself"), std::string::npos);
  EXPECT_NE(Log().find("no plain name"), std::string::npos);
  // A name with a path in it and an empty name fail with different codes, and SceneLoad reports a
  // description it cannot read with a code of its own.
  EXPECT_EQ(SceneReadXml(s_, "../etc", nullptr), SCENE_ERR_READ);
  EXPECT_EQ(SceneReadXml(s_, "", nullptr), SCENE_ERR_EMPTY_NAME);
  EXPECT_EQ(SceneLoad(s_, "missing", 0), SCENE_ERR_DESCRIPTION);
}

TEST_F(ReadTest, EmitterListsEndAtAForeignChildAndKeepTheFirstOfAName) {
  ASSERT_EQ(SceneReadEmitterList(s_, "<body><partemitters_list>"
                                     "<partemitter><name>a</name><size>1</size></partemitter>"
                                     "<partemitter><name>a</name><size>2</size></partemitter>"
                                     "<partemitter><name>b</name></partemitter>"
                                     "<other/><partemitter><name>c</name></partemitter>"
                                     "</partemitters_list></body>"),
            0);
  // The list gives a and b. The second a is dropped as a duplicate, and <other/> ends the reading
  // before c.
  EXPECT_EQ(s_->emitterDefs.count, 2);
  EXPECT_EQ(SceneFindEmitterDef(s_, "a")->body.size, 1.0f);
  EXPECT_EQ(SceneFindEmitterDef(s_, "c"), nullptr);
  EXPECT_EQ(SceneReadEmitterList(s_, nullptr), SCENE_ERR_READ);
  // Sound text without an emitter list is no error, unlike the null text above.
  EXPECT_EQ(SceneReadEmitterList(s_, "<list/>"), 0);
}

TEST_F(ReadTest, EmitterFieldForms) {
  PartEmitterDef d = Emitter("<frames>0-3</frames><animating>0</animating><frameDim>4 2</frameDim>"
                             "<streakLen>1</streakLen><useFog>1</useFog><useGlow>1</useGlow>"
                             "<pos>1 2</pos><color>1 0.5 0 1</color><trigger>t</trigger>");
  // "0-3" is a range with both ends included, so it gives the 4 frames 0, 1, 2 and 3, and the next
  // slot stays 0.
  EXPECT_EQ(d.body.numFrames, 4u);
  EXPECT_EQ(d.body.frames[3], 3);
  EXPECT_EQ(d.body.frames[4], 0);
  // The cell size is the reciprocal of the atlas dimensions: 4 by 2 cells give 1/4 and 1/2.
  EXPECT_FLOAT_EQ(d.body.cellW, 0.25f);
  EXPECT_FLOAT_EQ(d.body.cellH, 0.5f);
  EXPECT_EQ(d.body.streakLen, 8u);
  EXPECT_EQ(d.body.shaderFX, 2);
  EXPECT_EQ(d.body.pos[1], 2.0f);
  // A vector with too few numbers keeps 0 in the rest: "1 2" sets x and y only.
  EXPECT_EQ(d.body.pos[2], 0.0f);
  EXPECT_EQ(d.body.color[1], 0.5f);
  EXPECT_FLOAT_EQ(d.body.xsize, 1.0f);
  EXPECT_STREQ(d.trigger, "t");
  EXPECT_STREQ(d.body.name, "e");
  d = Emitter("<frameDim>1 1</frameDim><shaderFX>5</shaderFX><useFog>1</useFog><streakLen>-1</streakLen>");
  EXPECT_FLOAT_EQ(d.body.cellW, 1.0f);
  // An explicit shaderFX of 5 stands although useFog is set as well. Without one, the two flags
  // above led to 2.
  EXPECT_EQ(d.body.shaderFX, 5);
  // A streakLen of -1 is not clamped to 0 but kept, and reads as all bits set in the unsigned
  // field.
  EXPECT_EQ(d.body.streakLen, 0xFFFFFFFFu);
}

TEST_F(ReadTest, EffectsGroupsAreReadFromTheRawTextWithinEachGroup) {
  const char* text =
      "<fxgroups_list>"
      "<fxgroup><group>g</group><effectList><effect><emitter>x</emitter></effect></effectList></fxgroup>"
      "<fxgroup><name>sparks</name><effectList>"
      "<effect><emitter>a</emitter><delay>0x10</delay></effect>"
      "<effect><emitter>b</emitter><scale>2.5</scale><pos>1 2 3</pos></effect>"
      "<effect>\n\r\n</effect><effect><emitter>c</emitter></effect>"
      "</effectList></fxgroup>"
      "<fxgroup><name>sparks</name></fxgroup>"
      "</fxgroups_list>";
  ASSERT_EQ(SceneReadFxGroups(s_, text), 0);
  // The nameless group stays nameless and does not take "sparks" from the next one.
  EXPECT_EQ(s_->fxGroups.count, 2);
  const FxGroupDef* g = SceneFindFxGroup(s_, "sparks");
  ASSERT_NE(g, nullptr);
  // An effect holding only line breaks counts as blank, so the list stops there and c is not read
  // although it follows.
  ASSERT_EQ(g->effects.count, 2);  // the blank effect ends the list
  auto* e0 = static_cast<const FxGroupEffect*>(DListGetData(&g->effects, 0));
  auto* e1 = static_cast<const FxGroupEffect*>(DListGetData(&g->effects, 1));
  // The delay may be written in hexadecimal: 0x10 is 16. A scale that is not given stays 0, not 1.
  EXPECT_EQ(e0->delay, 16);
  EXPECT_EQ(e0->scale, 0.0f);
  EXPECT_EQ(e1->scale, 2.5f);
  EXPECT_EQ(e1->pos[2], 3.0f);
  const FxGroupDef* first = static_cast<const FxGroupDef*>(DListGetData(&s_->fxGroups, 0));
  EXPECT_STREQ(first->name, "");
  EXPECT_STREQ(first->group, "g");
}

TEST_F(ReadTest, TagFinder) {
  struct Case {
    const char* text;
    const char* tag;
    int result;
    const char* inner;
  } cases[] = {
      {"<a>x</a>", "a", 0, "x"},
      {"<a> \t</a>", "a", 0, " \t"},
      {"<a>\r\n</a>", "a", TAG_ERR_BLANK, nullptr},
      {"<a></a>", "a", TAG_ERR_BLANK, nullptr},
      {"<a x=1>y</a>", "a", TAG_ERR_NO_OPEN, nullptr},
      {"<a>y", "a", TAG_ERR_NO_CLOSE, nullptr},
      {"<a><a>y</a></a>", "a", 0, "<a>y"},
      {nullptr, "a", TAG_ERR_ARGS, nullptr},
  };
  for (const Case& c : cases) {
    // Both results start with values the finder would not leave there, so the null check below
    // proves that a failed search clears the pointer.
    const char* start = "?";
    int n = -1;
    EXPECT_EQ(TagTextFind(c.text, c.tag, &start, &n), c.result) << (c.text ? c.text : "-");
    if (c.inner) {
      EXPECT_EQ(std::string(start, size_t(n)), c.inner);
    } else {
      EXPECT_EQ(start, nullptr);
    }
  }
  const char* start;
  int n;
  // This variant stops at the next closing tag whatever its name, here </b>, so the content is
  // "x<b>y" and not the whole of what <a> encloses.
  ASSERT_EQ(TagTextFindNext("<a>x<b>y</b></a>", "a", &start, &n), 0);
  EXPECT_EQ(std::string(start, size_t(n)), "x<b>y");
}

TEST_F(ReadTest, EmitterFilesReadTheirGroupFilesFirstAndSkipASelfInclude) {
  // The file names itself as a group, which must be skipped and logged instead of being read
  // without end.
  WriteCipher("/q7/ordwyndata/etool2/pemitters/pemitters.xml",
              "<body><partemitters_groups><group>fire</group><group>pemitters</group>"
              "</partemitters_groups><partemitters_list><partemitter><name>flame</name>"
              "<size>9</size></partemitter></partemitters_list></body>");
  WriteCipher("/q7/ordwyndata/etool2/pemitters/fire.xml",
              "<body><partemitters_list><partemitter><name>flame</name><size>1</size>"
              "</partemitter></partemitters_list>"
              "<fxgroups_list><fxgroup><name>fxg_fire</name></fxgroup></fxgroups_list></body>");
  EXPECT_EQ(SceneLoadEmitters(s_, SCENE_EMITTER_FILE), 0);
  // Group files are read before the file's own list, and the first definition of a name is kept,
  // so fire.xml's size 1 stands and the 9 is dropped.
  EXPECT_EQ(SceneFindEmitterDef(s_, "flame")->body.size, 1.0f);  // the group file wins
  EXPECT_NE(SceneFindFxGroup(s_, "fxg_fire"), nullptr);
  EXPECT_NE(Log().find("includes itself"), std::string::npos);
  EXPECT_NE(SceneLoadEmitters(s_, "/q7/ordwyndata/etool2/pemitters/none.xml"), 0);
}

TEST_F(ReadTest, SharedDefinitionsStayWithTheirOwnerWhenTheSharingSceneIsFreed) {
  ASSERT_EQ(SceneReadEmitterList(s_, "<body><partemitters_list><partemitter><name>a</name>"
                                     "</partemitter></partemitters_list></body>"),
            0);
  ASSERT_EQ(SceneReadFxGroups(s_, "<fxgroups_list><fxgroup><name>g</name></fxgroup></fxgroups_list>"), 0);
  Scene* other = nullptr;
  ASSERT_EQ(SceneCreate(&other), 0);
  // The other scene now finds definitions that s_ still owns. Freeing its contents must drop its
  // view of them and leave the records themselves alone.
  ASSERT_EQ(SceneShareDefs(other, s_), 0);
  EXPECT_NE(SceneFindEmitterDef(other, "a"), nullptr);
  EXPECT_NE(SceneFindFxGroup(other, "g"), nullptr);
  SceneFreeContents(other);
  SceneInitRecord(other);
  EXPECT_EQ(SceneFindEmitterDef(other, "a"), nullptr);
  EXPECT_NE(SceneFindEmitterDef(s_, "a"), nullptr);
  // Shared a second time so that SceneDestroy, too, is tried on a scene holding definitions of
  // another.
  ASSERT_EQ(SceneShareDefs(other, s_), 0);
  EXPECT_EQ(SceneDestroy(other), 0);
  EXPECT_NE(SceneFindFxGroup(s_, "g"), nullptr);
  // The indexes are built anew from the owner's lists, so the lookup after it also shows that
  // those lists outlived the other scene.
  EXPECT_EQ(SceneRebuildIndexes(s_), 0);
  EXPECT_NE(SceneFindFxGroup(s_, "g"), nullptr);
}

}  // namespace
