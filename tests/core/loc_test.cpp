// Localization: the text-table parser, both byte orders, lookups with the English fallback, the
// region records and the region setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/hash.h"
#include "core/cryptstream.h"
#include "core/loc.h"
#include "support/testroot.h"

namespace {
// UTF-16 bytes of an ASCII/UTF-8 text (BMP only) with a byte-order mark.
std::string Utf16(const std::string& text, bool bigEndian = false, bool mark = true) {
  std::u32string cps;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = (unsigned char)text[i];
    // The lead byte gives the number of continuation bytes, and 0x3F >> extra keeps its payload:
    // 0x1F for a two-byte sequence, 0x0F for a three-byte one. E3 81 82 becomes 3, then 3 << 6 | 1
    // = 0xC1, then 0xC1 << 6 | 2 = 0x3042. The text must be well formed, with no four-byte
    // sequences, which would be taken for three-byte ones.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : 2;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) cp = cp << 6 | ((unsigned char)text[i + k] & 0x3F);
    i += extra + 1;
    cps.push_back(cp);
  }
  std::string out;
  // Writes one 16-bit unit in the chosen order. The mark takes the same path, so it comes out as
  // FF FE or FE FF and agrees with the text after it.
  auto put = [&](unsigned u) {
    char hi = (char)(u >> 8), lo = (char)(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  };
  if (mark) put(0xFEFF);
  for (char32_t cp : cps) put((unsigned)cp);
  return out;
}

// A null record becomes a visible string, so a failed lookup shows as a mismatch instead of a null
// dereference.
std::wstring Msg(const LocRecord* r) { return r ? std::wstring(r->text) : L"<null>"; }

// Owns one hash table for the length of a test, so a parse can be checked without the module's own
// tables or any file.
struct Table {
  HashTable t = {};
  Table() { HashInit(&t, 1024, nullptr, nullptr); }
  ~Table() { HashFree(&t); }
  // The length passed is in bytes, not UTF-16 units. The result is the number of entries, or a
  // negative code for bad input.
  int Parse(const std::string& bytes) {
    return localizationParseText(&t, (const uint8_t*)bytes.data(), (int)bytes.size());
  }
  std::wstring Get(const char* key, bool second = false) {
    int size = 0;
    const LocRecord* r = (const LocRecord*)HashGetName(&t, key, &size);
    if (!r) return L"<none>";
    EXPECT_EQ(size, (int)sizeof(LocRecord));
    return second ? r->text2 : r->text;
  }
};

// Three of the eight lines give no entry: the comment, the empty line, and the one whose quoted
// key starts with '#'. The others cover blanks around commas, a CR LF ending, a comma inside a
// quoted key, doubled quotes, an empty last field and non-ASCII text. The "\\n" is a backslash and
// an n in the data, which the parser must turn into a line break.
const char kSample[] =
    "# a comment line\n"
    "\n"
    "   \"#quoted comment\",\"x\",\"y\"\n"
    "HELLO,\"Hello there\",\"<f sans24>\"\n"
    "TWO_LINES , \"first\\nsecond\"  ,\"\"\r\n"
    "\"QUOTED,KEY\",\"a, b and \"\"c\"\"\",\n"
    "NEXT,\"next line kept\",\"\"\n"
    "WIDE,\"\xE3\x81\x82\xE3\x81\x84\",\"\"\n";

TEST(LocParse, LinesCommentsQuotesAndEscapes) {
  Table t;
  EXPECT_EQ(t.Parse(Utf16(kSample)), 5);
  EXPECT_EQ(HashCount(&t.t), 5);
  EXPECT_EQ(t.Get("HELLO"), L"Hello there");
  EXPECT_EQ(t.Get("HELLO", true), L"<f sans24>");
  EXPECT_EQ(t.Get("TWO_LINES"), L"first\nsecond");
  EXPECT_EQ(t.Get("QUOTED,KEY"), L"a, b and c");
  EXPECT_EQ(t.Get("QUOTED,KEY", true), L"");
  EXPECT_EQ(t.Get("NEXT"), L"next line kept") << "an empty last field ends at its line";
  EXPECT_EQ(t.Get("WIDE"), (std::wstring{0x3042, 0x3044}));
  EXPECT_EQ(t.Get("#quoted comment"), L"<none>");
  // Blanks inside the quotes are the text's own (the joining words of a line); outside, trimmed.
  Table joins;
  ASSERT_EQ(joins.Parse(Utf16("OR,\" OR \",\"\"\nPAD,\"x\"  ,\"\"\n")), 2);
  EXPECT_EQ(joins.Get("OR"), L" OR ");
  EXPECT_EQ(joins.Get("PAD"), L"x");
}

TEST(LocParse, ByteSwappedMarkReadsTheSameEntries) {
  Table le, be;
  ASSERT_EQ(le.Parse(Utf16(kSample, false)), 5);
  ASSERT_EQ(be.Parse(Utf16(kSample, true)), 5);
  for (const char* key : {"HELLO", "TWO_LINES", "QUOTED,KEY", "NEXT", "WIDE"}) {
    EXPECT_EQ(le.Get(key), be.Get(key)) << key;
    EXPECT_EQ(le.Get(key, true), be.Get(key, true)) << key;
  }
}

TEST(LocParse, BadInputAndLongTexts) {
  Table t;
  EXPECT_EQ(t.Parse(Utf16("A,\"b\",\"\"\n", false, false)), -2) << "no byte-order mark";
  // A single byte is too short to hold the mark, so it gets the same code as a missing one.
  EXPECT_EQ(t.Parse(std::string("\xFF")), -2);
  // One good entry before the break does not save the parse: the result is -1, not a count of 1.
  EXPECT_EQ(t.Parse(Utf16("A,\"b\",\"\"\nUNENDED")), -1) << "ends inside the key";
  EXPECT_EQ(t.Parse(Utf16("A,\"b\",\"\"\nB,\"unended")), -1) << "ends inside the message";
  // This input is the mark alone, which is a valid table with no entries.
  EXPECT_EQ(t.Parse(Utf16("")), 0);
  std::string longText(300, 'x');
  std::string longKey(200, 'K');
  ASSERT_EQ(t.Parse(Utf16("LONG,\"" + longText + "\",\"" + longText + "\"\n" + longKey + ",\"k\",\"\"\n")), 2);
  // Both texts are cut from 300 to 127 characters, and neither makes the parse fail.
  EXPECT_EQ(t.Get("LONG"), std::wstring(127, L'x'));
  EXPECT_EQ(t.Get("LONG", true), std::wstring(127, L'x'));
  // The key is cut to 127 characters as well, so the entry is found under the shortened key.
  EXPECT_EQ(t.Get(longKey.substr(0, 127).c_str()), L"k");
}

// Runs the module against enciphered tables in a temporary root. The selected region and loaded
// tables live in the module, not in the fixture, so they are reset around each test.
class LocTest : public testing::Test {
 protected:
  void SetUp() override {
    localizationClose();
    root_.make("q7/ordwyndata/etranslation/x");
  }
  // Selecting region 0 undoes a test's choice of region, and the second close drops what that
  // selection loaded. The result is ignored because a test need not have written an English table.
  // This runs before root_ is destroyed, so the files are still there.
  void TearDown() override {
    localizationClose();
    localizationSelectRegion(0);
    localizationClose();
  }
  // Stores a table the way the loader expects it: UTF-16 with a mark, then enciphered. The root
  // helper takes the path without its leading slash, while the Fs call takes it whole.
  void Table(const char* folder, const char* file, const std::string& utf8) {
    std::string path = std::string("/q7/ordwyndata/") + folder + file;
    root_.make(path.substr(1));
    std::string bytes = Utf16(utf8);
    ASSERT_EQ(FsWriteCipherFile(path.c_str(), bytes.data(), (int)bytes.size()), 0);
  }
  qtest::TempRoot root_;
};

TEST_F(LocTest, LookupFallsBackToEnglish) {
  Table("etranslation", "/english.csv",
        "ONLY_EN,\"english only\",\"<c 0xFF0000>\"\nEMPTY_JP,\"english text\",\"en markup\"\n"
        "BOTH,\"english both\",\"\"\nAPP,\"base\",\"\"\n");
  Table("etranslation_app", "/english.csv", "APP,\"app wins\",\"\"\n");
  // EMPTY_JP has an entry here with an empty message, which must count as no translation: both its
  // message and its markup then come from the English table.
  Table("etranslation", "/japanese.csv",
        "EMPTY_JP,\"\",\"\"\nBOTH,\"\xE6\x97\xA5\",\"jp markup\"\nJP_ONLY,\"jp\",\"\"\n");
  ASSERT_EQ(localizationSelectRegion(4), 0);
  EXPECT_EQ(localizationGetLanguageIndex(), 1);
  const LocRecord* rec = nullptr;
  // The two outputs are shared by the cases below, so a lookup that failed to set one would leave
  // the previous value. JP_ONLY, for example, must replace "jp markup" with null.
  const char* text = "unset";
  struct Case {
    const char* key;
    std::wstring message;
    const char* text;
  };
  // Empty markup is reported as null, not as "". The application table's APP wins over the base
  // one, and an unknown key comes back as its own message with result 0, so callers always have
  // something to show.
  const Case cases[] = {
      {"ONLY_EN", L"english only", "<c 0xFF0000>"},
      {"EMPTY_JP", L"english text", "en markup"},
      {"BOTH", std::wstring{0x65E5}, "jp markup"},
      {"JP_ONLY", L"jp", nullptr},
      {"APP", L"app wins", nullptr},
      {"MISSING_KEY", L"MISSING_KEY", nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(localizationLookup(c.key, &rec, &text), 0);
    EXPECT_EQ(Msg(rec), c.message) << c.key;
    if (c.text) EXPECT_STREQ(text, c.text) << c.key;
    else EXPECT_EQ(text, nullptr) << c.key;
  }
  EXPECT_EQ(localizationHasKey("ONLY_EN"), 1);
  // The lookup above did give a record for this key, so only this call tells a real entry from the
  // echoed key.
  EXPECT_EQ(localizationHasKey("MISSING_KEY"), 0);
}

TEST_F(LocTest, InitFollowsTheStoredRegionAndNeedsItsTable) {
  Table("etranslation", "/english.csv", "HELLO,\"hello\",\"\"\n");
  root_.make("ordwynsys/dipsw/x");
  // No setting: USA.
  ASSERT_EQ(localizationInit(), 0);
  EXPECT_EQ(localizationGetRegionIndex(), 0);
  EXPECT_STREQ(localizationGetCountryCode(), "US");
  // Japan stored, but no Japanese table: start-up must stop.
  ASSERT_EQ(localizationStoreRegionIndex(4), 0);
  EXPECT_EQ(localizationInit(), -1);
  // The failed start keeps the stored region instead of dropping back to 0, so the next init
  // succeeds once the table exists.
  EXPECT_EQ(localizationGetRegionIndex(), 4);
  Table("etranslation", "/japanese.csv", "HELLO,\"konnichiwa\",\"\"\n");
  EXPECT_EQ(localizationInit(), 0);
  EXPECT_STREQ(localizationGetLanguageDir(), "/japanese");
  // Out-of-range settings fall back to USA; bad indexes are refused.
  root_.write("ordwynsys/dipsw/region", "region = 9\n");
  EXPECT_EQ(localizationInit(), 0);
  EXPECT_EQ(localizationGetRegionIndex(), 0);
  EXPECT_EQ(localizationStoreRegionIndex(7), -1);
}

// Every way a language's table can fail leaves a line naming the file and the fault before
// init reports the failure; a missing application file beside a good table says nothing.
TEST_F(LocTest, FailedTableFilesAreLoggedWithTheirFault) {
  const char* kJp = "/q7/ordwyndata/etranslation/japanese.csv";
  root_.make("ordwynuser/log/x");
  Table("etranslation", "/english.csv", "HELLO,\"hello\",\"\"\n");
  std::string english = root_.read("q7/ordwyndata/etranslation/english.csv");
  // Enciphers at kJp itself and reads the stored bytes back. The place matters: bytes enciphered
  // for the English path cannot be deciphered here, as one case below shows. Each call overwrites
  // the file, which the loop then replaces.
  auto enciphered = [&](const std::string& plain) {
    EXPECT_EQ(FsWriteCipherFile(kJp, plain.data(), (int)plain.size()), 0);
    return root_.read(kJp + 1);
  };
  std::string good = enciphered(Utf16("HELLO,\"konnichiwa\",\"\"\n"));
  struct Case {
    const char* what;
    std::string bytes;  // the stored file; empty: none
    const char* fault;
  };
  const Case cases[] = {
      {"missing", "", "missing"},
      {"random bytes", std::string(64, '\x5a'), "cannot be deciphered"},
      {"cut short", good.substr(0, good.size() - 5), "cannot be deciphered"},
      {"another file's key", english, "cannot be deciphered"},
      {"not UTF-16", enciphered("HELLO,\"plain\",\"\"\n"), "no byte-order mark"},
      {"ends in a field", enciphered(Utf16("HELLO,\"unended")), "the text ends inside a field"},
      {"comments only", enciphered(Utf16("# nothing here\n")), "no entries"},
  };
  for (const Case& c : cases) {
    // The log is emptied for each case, so a line left by an earlier one cannot satisfy the
    // search.
    root_.write("ordwynuser/log/syslog_tz5.txt", "");
    // Removing the file left by the previous case is what makes an empty "bytes" mean a missing
    // table.
    std::remove(root_.make(kJp + 1).c_str());
    if (!c.bytes.empty()) root_.write(kJp + 1, c.bytes);
    EXPECT_EQ(localizationSelectRegion(4), -1) << c.what;
    std::string log = root_.read("ordwynuser/log/syslog_tz5.txt");
    std::string line = std::string("localization: text table ") + kJp + ": " + c.fault;
    EXPECT_NE(log.find(line), std::string::npos) << c.what << "\n" << log;
  }
  // A good table with no application file: quiet. A damaged application file: its own line.
  root_.write(kJp + 1, good);
  root_.write("ordwynuser/log/syslog_tz5.txt", "");
  EXPECT_EQ(localizationSelectRegion(4), 0);
  EXPECT_EQ(root_.read("ordwynuser/log/syslog_tz5.txt"), "");
  root_.write("q7/ordwyndata/etranslation_app/japanese.csv", std::string(40, '\x01'));
  // The application table is optional even when damaged: the fault is logged, but the selection
  // still succeeds.
  EXPECT_EQ(localizationSelectRegion(4), 0);
  EXPECT_NE(root_.read("ordwynuser/log/syslog_tz5.txt")
                .find("etranslation_app/japanese.csv: cannot be deciphered"),
            std::string::npos);
}

TEST_F(LocTest, RegionRecordsAndServerHosts) {
  root_.make("q7/ordwyndata/econf/x");
  // The US files port exceeds 65535, the largest port number, so the built-in 9186 must be kept.
  // The UK port is valid and replaces the built-in one.
  std::string servers = "US_games_host=db.example.test\nUK_files_host=files.uk.example.test\n"
                        "UK_files_port=40123\nUS_files_port=99999\n";
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/econf/servers.txt", servers.data(), (int)servers.size()), 0);
  Table("etranslation", "/english.csv", "HELLO,\"hello\",\"\"\n");
  ASSERT_EQ(localizationSelectRegion(0), 0);
  EXPECT_STREQ(localizationGetGamesHost(), "db.example.test");
  EXPECT_EQ(localizationGetGamesPort(), 9185);
  EXPECT_EQ(localizationGetFilesPort(), 9186);
  EXPECT_STREQ(localizationGetFilesHost(), "");
  EXPECT_STREQ(localizationGetGamesCert(), "/q7/ordwyndata/ssl/usa/rdmp.crt");
  EXPECT_EQ(localizationGetAdjDefaults(), nullptr);
  // Only the English table exists, so this also shows that region 3 needs no other language.
  ASSERT_EQ(localizationSelectRegion(3), 0);
  EXPECT_STREQ(localizationGetFilesHost(), "files.uk.example.test");
  EXPECT_EQ(localizationGetFilesPort(), 40123);  // the root's own port
  EXPECT_EQ(localizationGetGamesPort(), 9485);
  EXPECT_STREQ(localizationGetFilesCert(), "/q7/ordwyndata/ssl/uk/ukfiles.crt");
  const LocAdjDefault* d = localizationGetAdjDefaults();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[0].id, 1);
  EXPECT_EQ(d[0].value, 5);
  // The list has no stored length; an id of -1 ends it, and seven entries come before that.
  int n = 0;
  while (d[n].id != -1) n++;
  EXPECT_EQ(n, 7);
  for (int i = 0; i < LOC_REGION_COUNT; i++) EXPECT_EQ(localizationGetRegion(i)->id, i);
  EXPECT_EQ(localizationGetRegion(7), nullptr);
  EXPECT_STREQ(localizationGetRegion(5)->code, "CHN");
  EXPECT_STREQ(localizationGetRegion(4)->gamesHost, "");
  EXPECT_STREQ(localizationGetLanguageDirByIndex(2), "/chinese");
  EXPECT_EQ(localizationGetLanguageDirByIndex(3), nullptr);
}

TEST_F(LocTest, DotPathsAreSkipped) {
  HashTable t = {};
  HashInit(&t, 16, nullptr, nullptr);
  // Neither file exists, so the 0 here means the dot name was skipped without counting as a
  // failure, unlike the plain missing file below.
  EXPECT_EQ(localizationLoadFile(&t, "/q7/ordwyndata/etranslation/.hidden.csv"), 0);
  EXPECT_EQ(localizationLoadFile(&t, "/q7/ordwyndata/etranslation/absent.csv"), -1);
  HashFree(&t);
}

}  // namespace
