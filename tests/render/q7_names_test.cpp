// The searches by name that a load makes for each of its records, which it answers from an index
// of the chunk instead of walking it each time: they must give what the walk gives (case folded,
// '*' patterns, the first match in walk order), and a pass over a group's geometry must survive
// records freed between its steps.
#include <vector>

#include "cmdlang/res_vbo.h"
#include "cmdlang/resp.h"
#include "q7_fixture.h"

using q7test::Q7Test;

namespace {

class Q7Names : public Q7Test {
 protected:
  void SetUp() override {
    Q7Test::SetUp();
    q7test::InstallCountingBuffers();
  }
  // The names of the group's children that a vbo record follows.
  static std::vector<std::string> Built(Res* group) {
    std::vector<Res*> kids = Kids(group);
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < kids.size(); i++)
      if (kids[i]->lnk.sub != RES_VBO && kids[i + 1]->lnk.sub == RES_VBO) out.push_back(kids[i]->name);
    return out;
  }
};

const char kTriangle[] = "\n positions 0 0 0 1 0 0 0 1 0\n";

TEST_F(Q7Names, MeshesOfOneNameInAGroupGetNoBufferWhateverTheirCaseOrPattern) {
  struct Case {
    std::vector<std::string> meshes;
    std::vector<std::string> built;
  } cases[] = {
      {{"Twin", "solo", "twin"}, {"solo"}},
      {{"tw*", "solo", "twin"}, {"solo"}},  // a pattern name matches the other
      {{"twin", "solo", "other"}, {"twin", "solo", "other"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string d = "chunk wave\n";
    for (const std::string& m : c.meshes) d += "d2 " + m + kTriangle;
    std::string file = "f" + std::to_string(n++);
    Res* g = Load(file, d);
    ASSERT_TRUE(g) << file;
    EXPECT_EQ(Built(g), c.built) << file;
  }
}

// A name another file's mesh took already is no second mesh of the name below this group.
TEST_F(Q7Names, AMeshNamedAsOneOfAnotherFileGetsItsBuffer) {
  Res* first = Load("first", std::string("chunk wave\n") + "d2 Shared" + kTriangle);
  ASSERT_TRUE(first);
  Res* second = Load("second", std::string("chunk wave\n") + "d2 own" + kTriangle + "d2 shared" +
                                   kTriangle + "d2 own2" + kTriangle);
  ASSERT_TRUE(second);
  EXPECT_EQ(Built(first), (std::vector<std::string>{"Shared"}));
  EXPECT_EQ(Built(second), (std::vector<std::string>{"own", "shared", "own2"}));
  Res* third = Load("third", std::string("chunk wave\n") + "d2 a" + kTriangle + "d2 b" + kTriangle +
                                  "d2 A" + kTriangle);
  ASSERT_TRUE(third);
  EXPECT_EQ(Built(third), (std::vector<std::string>{"b"}));
}

TEST_F(Q7Names, APassOverAGroupGoesOnAfterARecordOfItWasFreed) {
  Res* g = Load("pass", std::string("chunk wave\n") + "d2 a" + kTriangle + "d2 b" + kTriangle +
                            "d2 c" + kTriangle);
  ASSERT_TRUE(g);
  // Built by the load; a second pass from the start finds each built before.
  ASSERT_EQ(ResBuildVBOs(g, 1), 1);
  // The geometry the pass stands on goes between two steps.
  Res* a = Kid(g, "a");
  ASSERT_TRUE(a);
  ResMarkUnload(a);
  ResFlushUnloaded();
  EXPECT_EQ(ResBuildVBOs(g, 2), 2);  // counted afresh: b, then c
  EXPECT_EQ(ResBuildVBOs(g, 3), 0);
  EXPECT_EQ(Built(g), (std::vector<std::string>{"b", "c"}));
}

TEST_F(Q7Names, AD3TakesTheFirstSkeletonOfItsNameInTheChunk) {
  const std::string sk = "\n joint j0 - 0 0 0 0 0 0\n weights 1\n weights 1\n weights 1\n";
  const std::string d3 = "d3 body\n positions 0 0 0 1 0 0 0 1 0\n face 0 0 0 1 0 0 2 0 0\n";
  struct Case {
    std::vector<std::string> skeletons;  // in file order, before the d3
    int used;                            // which one the skin weights follow; -1 none
  } cases[] = {
      {{"Body", "body"}, 0},
      {{"arm", "bo*", "body"}, 1},
      {{"arm"}, -1},
  };
  for (const Case& c : cases) {
    ResTreeInit(0);
    std::string d = "chunk wave\n";
    for (const std::string& s : c.skeletons) d += "sk " + s + sk;
    Res* g = Load("skin", d + d3);
    ASSERT_TRUE(g);
    Res* skw = nullptr;
    for (Res* r : Kids(g))
      if (r->lnk.sub == RES_SKW) skw = r;
    if (c.used < 0) {
      EXPECT_EQ(skw, nullptr);
      continue;
    }
    ASSERT_TRUE(skw) << c.skeletons[size_t(c.used)];
    Res* prev = reinterpret_cast<Res*>(skw->lnk.prev);
    EXPECT_STREQ(prev->name, c.skeletons[size_t(c.used)].c_str());
  }
}

}  // namespace
