// Damaged .q7 files on disk: each form is told once with the file and why, and what could be read
// stays loaded.
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <string>

#include "cmdlang/q7file.h"
#include "q7_fixture.h"

namespace {

using q7test::Rec;

// A named record holding a single triangle, the least geometry the tests need to look a record up.
q7::Record D2(const std::string& name) {
  q7::D2Spec s;
  s.tri.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return Rec(RES_D2, name, q7::D2Payload(s));
}

class Q7Damage : public q7test::Q7Test {
 protected:
  // Two chunks: "a1" and "a2" in the first, "b1" in the second.
  std::vector<uint8_t> Whole() {
    q7::File f;
    q7::Chunk one, two;
    one.tag = "wave";
    one.records = {D2("a1"), D2("a2")};
    two.tag = "wave";
    two.records = {D2("b1")};
    f.chunks = {one, two};
    return q7::Write(f);
  }
  // The data size of the first chunk, read from the file itself. Q7_CHUNK_SIZE is the offset of
  // that field within the chunk header, while Q7_CHUNK_HEADER_SIZE is the length of the header.
  static size_t FirstSize(const std::vector<uint8_t>& b) {
    return Q7Get32(&b[Q7_HEADER_SIZE + Q7_CHUNK_SIZE]);
  }
  // Where the second chunk starts: past the file header and the first chunk's header, data and
  // trailer. It relies on the first size field being intact, so a damage function calls it before
  // changing that.
  static size_t SecondAt(const std::vector<uint8_t>& b) {
    return Q7_HEADER_SIZE + Q7_CHUNK_HEADER_SIZE + FirstSize(b) + Q7_TRAILER_SIZE;
  }
  // The log lines about one file, each cut to start at the file's name so that whatever the log
  // puts in front does not matter. The text is searched for the name followed by a colon and a
  // space.
  std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> out;
    std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
    for (size_t p = log.find(file + ": "); p != std::string::npos; p = log.find(file + ": ", p + 1))
      out.push_back(log.substr(p, log.find('\n', p) - p));
    return out;
  }
};

// One way to damage the file. The function changes the bytes in place, and firstChunkStays tells
// whether "a2", the last record of the first chunk, can still be found.
struct DamageRow {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> damage;
  const char* line;  // the one line of "dmg.q7", a regular expression
  bool firstChunkStays;
};

TEST_F(Q7Damage, EachDamagedFormIsToldOnceAndWhatCouldBeReadStays) {
  // The start of the first record. The expected lines below put the first chunk at byte 128 and
  // this record at 148.
  const size_t kRecordAt = Q7_HEADER_SIZE + Q7_CHUNK_HEADER_SIZE;
  // The flips use XOR, so the byte changes whatever it held. A lost end mark costs the whole first
  // chunk, while a bad record kind costs only "a1" and leaves "a2" to be found.
  const DamageRow rows[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, R"(dmg\.q7: empty \(0 bytes\))", false},
      {"cut in its header", [](std::vector<uint8_t>& b) { b.resize(60); },
       R"(dmg\.q7: cut short at 60 of 128 bytes)", false},
      {"cut to half, inside the second chunk",
       [](std::vector<uint8_t>& b) { b.resize(SecondAt(b) + Q7_CHUNK_HEADER_SIZE + 10); },
       R"(dmg\.q7: cut short at \d+ of \d+ bytes)", true},
      {"a flipped header", [](std::vector<uint8_t>& b) { b[3] ^= 0xff; },
       R"(dmg\.q7: no resource file header)", false},
      {"a flipped chunk mark", [](std::vector<uint8_t>& b) { b[SecondAt(b) + 1] ^= 0xff; },
       R"(dmg\.q7: chunk 2 at byte \d+ has no chunk mark)", true},
      {"a flipped trailer",
       [](std::vector<uint8_t>& b) { b[Q7_HEADER_SIZE + Q7_CHUNK_HEADER_SIZE + FirstSize(b)] ^= 0xff; },
       R"(dmg\.q7: chunk 1 at byte 128 has no end mark)", false},
      {"a flipped record kind", [&](std::vector<uint8_t>& b) { b[kRecordAt + Q7_REC_KIND] ^= 0x40; },
       R"(dmg\.q7: chunk 1: 1 records skipped, the first at byte 148 \(no record\))", true},
  };
  for (const DamageRow& row : rows) {
    SCOPED_TRACE(row.what);
    // All rows use the same file name, so the tree, the memory of damaged files and the log are
    // cleared for each. Otherwise a file already told would stay silent in the next row.
    ResTreeInit(0);
    SysDamagedReset();
    root_->write("ordwynuser/log/syslog_tz5.txt", "");
    std::vector<uint8_t> bytes = Whole();
    row.damage(bytes);
    WriteFile("dmg", bytes);
    // Loaded twice, as attract loads a scene's files on every pass: told once.
    ResLoad("dmg");
    // Unloading and flushing in between removes the first load's records, so what is found at the
    // end comes from the second load.
    ResUnloadGroup("dmg");
    ResFlushUnloaded();
    ResLoad("dmg");
    std::vector<std::string> lines = Lines("dmg.q7");
    // Stops the test here if there is no line, as lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << root_->read("ordwynuser/log/syslog_tz5.txt");
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(row.line))) << lines[0];
    Res* a2 = ResFind(nullptr, "a2", RES_D2, nullptr);
    EXPECT_EQ(a2 != nullptr, row.firstChunkStays);
  }
}

TEST_F(Q7Damage, AMissingFileIsToldOnceAndAWholeOneNotAtAll) {
  ResLoad("gone");
  ResLoad("gone");
  EXPECT_EQ(Lines("gone.q7").size(), 1u);
  EXPECT_NE(Lines("gone.q7")[0].find("not found in /q7/ordwyndata/hd_pc"), std::string::npos);
  WriteFile("whole", Whole());
  EXPECT_EQ(ResLoad("whole"), 0);
  EXPECT_TRUE(Lines("whole.q7").empty());
  // "b1" is in the last chunk, so finding it shows that the file was read to its end.
  EXPECT_TRUE(ResFind(nullptr, "b1", RES_D2, nullptr));
}

// Glyphs whose numbers are no use are blanked: the font stays, and its file is told once.
TEST_F(Q7Damage, AFontWithGlyphsOfNoFiniteSizeKeepsTheRestAndIsTold) {
  q7::GlyphSpec a, b;
  a.code = 65;
  b.code = 66;
  for (q7::GlyphSpec* g : {&a, &b}) {
    // Eight numbers for a glyph; index 4 is the advance, as the checks on the loaded font show.
    const float v[8] = {0, 0, 0.5f, 0.5f, 10, 12, 0, 9};
    memcpy(g->v, v, sizeof v);
  }
  // Only the advance of the second glyph is spoiled, its other numbers being the same as the first
  // one's.
  b.v[4] = std::numeric_limits<float>::quiet_NaN();
  q7::File f;
  q7::Chunk c;
  c.tag = "wave";
  c.records = {Rec(RES_FONT, "sans", q7::FontPayload(0, {a, b}))};
  f.chunks = {c};
  WriteFile("fntdmg", q7::Write(f));
  ASSERT_EQ(ResLoad("fntdmg"), 0);
  Res* font = ResFind(nullptr, "sans", RES_FONT, nullptr);
  ASSERT_TRUE(font && font->data);
  const auto* d = static_cast<const FontData*>(font->data);
  // The blanked glyph keeps its place and its code, so the count stays 2 and only its numbers
  // become 0.
  ASSERT_EQ(d->glyphCount, 2);
  EXPECT_EQ(d->glyphs[0].advance, 10.0f);
  EXPECT_EQ(d->glyphs[1].code, 66);
  EXPECT_EQ(d->glyphs[1].advance, 0.0f);
  ASSERT_EQ(Lines("fntdmg.q7").size(), 1u);
  EXPECT_NE(Lines("fntdmg.q7")[0].find("glyphs of no finite size, blanked"), std::string::npos);
}

}  // namespace
