// The shader choice of geometry from its "shader=" word, and display objects made over the
// resource tree through the object layer's hooks, which the command language installs.
#include <cstring>
#include <string>

#include "cmd_fixture.h"
#include "objects/dispres.h"
#include "objects/payload.h"

using cmdtest::CmdTest;

namespace {

// ResAlloc normally links a new record at the top level; for a group, RESA_NO_LINK turns that off
// and the record is appended to the group's child list instead, so it hangs in one list only. The
// data pointer is stored as given: callers pass the address of a local, which must outlive every
// use of the record.
Res* Make(int type, const char* name, void* data = nullptr, Res* group = nullptr, int flags = 0) {
  Res* r = nullptr;
  EXPECT_EQ(ResAlloc(&r, type, sizeof(Res), flags | (group ? RESA_NO_LINK : 0), name), 0);
  if (group) NodeListAppend(ResKids(group), &r->lnk);
  r->data = data;
  return r;
}

// A missing pick becomes readable text, so a failed comparison prints "<null>" beside the expected
// name.
const char* Name(const Res* r) { return r ? r->name : "<null>"; }

TEST_F(CmdTest, TheGeometrysShaderWordNamesItsProgramElseShader1) {
  Make(RES_SHADERPROGRAM, "shader1", this);
  Make(RES_SHADERPROGRAM, "shader2", this);
  struct Case {
    int type;
    const char* text;
    const char* expect;
  };
  const Case cases[] = {
      {RES_D3, "lgroup=2 shader x shader=shader2)", "shader2"},  // a word without '=' is passed over
      {RES_D2, "shader=shader2 uvxv=1", "shader2"},
      {RES_D3, nullptr, "shader1"},
      {RES_D3, "nothing here", "shader1"},
      {RES_D2, "shader=nosuch", "shader1"},
      {RES_D2, "shader=", "shader1"},
      {RES_D1, "shader=shader2", "shader1"},  // a d1 has no option text
      {RES_D2, "shader=shader2aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "shader1"},  // cut at 30: no such
  };
  for (const Case& c : cases) {
    D2Data d2 = {};
    D3Data d3 = {};
    // Both structures get the same text, so a case differs only in the record type and the words
    // themselves.
    d2.optionText = d3.optionText = c.text;
    // Both carry the second texture set that "shader2" needs.
    D2Extra extra = {};
    extra.texSetCount = 1;
    d2.flags = d3.flags = GEO_EXTRA_BLOCK;
    d2.extra = &extra;
    d3.texSets.count = 1;
    // A d1 is handed the D2Data as well. Its text does say shader2, so the expected shader1 shows
    // that the type decides whether the text counts.
    void* data = c.type == RES_D3 ? static_cast<void*>(&d3) : static_cast<void*>(&d2);
    // Each round makes another "geo" whose data points at this round's locals, so the record must
    // not be picked from once the round is over.
    Res* geometry = Make(c.type, "geo", data, nullptr, RESA_NO_REGISTER);
    EXPECT_STREQ(Name(ResPickShader(geometry)), c.expect) << (c.text ? c.text : "<none>");
  }
  // No geometry gives no program, even though shader1 is there to fall back on.
  EXPECT_EQ(ResPickShader(nullptr), nullptr);
}

TEST_F(CmdTest, WithoutShader1ThePickGivesNothingForAnUnknownProgram) {
  Make(RES_SHADERPROGRAM, "shader2", this);
  D3Data d3 = {};
  d3.flags = GEO_EXTRA_BLOCK;
  d3.texSets.count = 1;
  d3.optionText = "shader=shader9";
  EXPECT_EQ(ResPickShader(Make(RES_D3, "geo", &d3)), nullptr);
  // A program that exists is returned directly; the absence of shader1 matters only when the pick
  // has to fall back.
  d3.optionText = "shader=shader2";
  EXPECT_STREQ(Name(ResPickShader(Make(RES_D3, "geo2", &d3))), "shader2");
}

TEST_F(CmdTest, TheObjectLayerReachesTheCommandLanguageAndTheTree) {
  const ObjHooks* h = ObjGetHooks();
  EXPECT_TRUE(h->isWord("box_2"));
  // Pasted into a command's text, this name would close the argument list early and start a second
  // command, so it must not pass as a word.
  EXPECT_FALSE(h->isWord("box) kill(all"));
  Res* made = nullptr;
  ASSERT_EQ(h->resAlloc(&made, RES_GROUP, sizeof(Res), RESA_KIDS, "made"), 0);
  EXPECT_EQ(h->resFindByName(nullptr, "made", nullptr, 1), made);
  EXPECT_EQ(h->execString("set(str2 hello)"), 0);
  EXPECT_STREQ(respStrVar(2), "hello");
  EXPECT_EQ(h->resCheckShaderData("shader1", made), 0);
  EXPECT_EQ(h->resCheckShaderData("shader5", made), RES_ERR_SHADER_DATA);  // no normal map
  EXPECT_EQ(h->resPickShader(nullptr), nullptr);
}

// A display object made from the tree takes the geometry's companions from its group and its
// program from the geometry's shader word.
TEST_F(CmdTest, DisplayObjectsAreMadeFromTheTree) {
  Make(RES_SHADERPROGRAM, "shader1", this);
  Make(RES_SHADERPROGRAM, "shader2", this);
  Res* g = Make(RES_GROUP, "crate", nullptr, nullptr, RESA_KIDS);
  D3Data mesh = {};
  mesh.flags = GEO_EXTRA_BLOCK;
  mesh.texSets.count = 1;
  mesh.optionText = "shader=shader2";
  // The mesh and the buffer share both the name "box" and the group, which lets the buffer be
  // found as the mesh's companion below.
  Res* box = Make(RES_D3, "box", &mesh, g);
  Res* vbo = Make(RES_VBO, "box", this, g);
  ObjDisp* d = nullptr;
  // The ninth argument, the program's name, is null here, so the mesh's own "shader=shader2"
  // decides.
  ASSERT_EQ(ObjCreateDispRes(DISPRES_GEOMETRY, nullptr, "box", nullptr, 0, 0, nullptr, 1, nullptr, 0, 0, 0,
                             0, 0, nullptr, nullptr, nullptr, 0, &d, nullptr, nullptr, nullptr, nullptr,
                             nullptr),
            0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->h.res, box);
  EXPECT_EQ(d->vbo, vbo);
  EXPECT_STREQ(Name(static_cast<Res*>(d->shader)), "shader2");
  ObjDisp* q = nullptr;
  // The dotted path goes through the group to its child. The program named in the call wins over
  // the mesh's text, which still asks for shader2.
  EXPECT_EQ(ObjCreateDispRes(DISPRES_GEOMETRY, "named", "crate.box", "grp", 0, 0, nullptr, 1, "shader1", 0,
                             0, 0, 0, 0, nullptr, nullptr, nullptr, 0, &q, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            0);
  EXPECT_STREQ(Name(static_cast<Res*>(q->shader)), "shader1");
  // The group "crate" exists but has no such child, and that alone must fail the call.
  EXPECT_EQ(ObjCreateDispRes(DISPRES_GEOMETRY, nullptr, "crate.nosuch", nullptr, 0, 0, nullptr, 1, nullptr,
                             0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
            DISPRES_ERR_NO_RESOURCE);
}

}  // namespace
