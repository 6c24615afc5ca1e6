// Command files: search, the enciphered stream, the integrity check, the header line, names that
// would become paths, nesting, and the shipped files.
#include <cstring>
#include <string>

#include "cmd_fixture.h"
#include "core/cryptstream.h"
#include "core/fs.h"
#include "core/sys.h"

using cmdtest::CmdTest;

namespace {

const std::string kHeader = std::string(kRespCfHeader) + "\n";

class CfTest : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    SysGetState()->searchPath[0] = 0;  // the default path
  }
  // Writes an enciphered command file into a folder of the data tree.
  void Put(const std::string& folder, const std::string& name, const std::string& text) {
    std::string path = "/q7/ordwyndata/" + folder + "/" + name;
    root_->make(path.substr(1));
    ASSERT_EQ(FsWriteCipherFile(path.c_str(), text.data(), int(text.size())), 0);
  }
  static std::string Shipped(const char* name) {
    return qtest::ReadFile(std::string(QUENDLE_TEST_SOURCE_DIR) + "/data/ordwyndata/ecf/" + name);
  }
  int CountRecords(const char* name) {
    int n = 0;
    for (N2* p = ResGetRoot(); p->type != N2_HEAD; p = p->next)
      if (p->sub == RES_CMDPROG && strcmp(reinterpret_cast<Res*>(p)->name, name) == 0) n++;
    return n;
  }
};

TEST_F(CfTest, ShippedFilesPassTheirCheckAndRunFromTheSecondFolder) {
  for (const char* f : {"perm.cf", "ordwyninit.cf", "screen.cf", "at.cf", "sel.cf", "perm_chn.cf"}) {
    std::string text = Shipped(f);
    ASSERT_FALSE(text.empty()) << f;
    EXPECT_EQ(DiagCheckCfIntegrity(f, text.data(), int(text.size())), 0) << f;
    EXPECT_EQ(text.rfind(kRespCfHeader, 0), 0u) << f;
    Put("ecf", f, text);
  }
  EXPECT_EQ(respExecString("set(str1 atstart) run(perm)"), 0);
  EXPECT_STREQ(respStrVar(1), "atstart");
  EXPECT_STREQ(respStrVar(2), "perm");
  EXPECT_STREQ(respStrVar(5), "screen");
  EXPECT_EQ(CountRecords("perm"), 1);
  EXPECT_EQ(CountRecords("ordwyninit"), 1);
  Res* rec = ResFind(nullptr, "perm", RES_CMDPROG, nullptr);
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->dataFlags & RESD_COMMAND);
  EXPECT_EQ(static_cast<RespRunParams*>(rec->data)->text, nullptr);
  EXPECT_EQ(resRunCF("at"), 0);
  EXPECT_STREQ(respStrVar(3), "select");
  EXPECT_TRUE(Lockups().empty());
}

TEST_F(CfTest, BuiltDataTreeRunsTheStartUpCommand) {
  // The data tree of the build, enciphered by its tools, against the table generated from the
  // same sources.
  std::string tree = QUENDLE_TEST_DATA_ROOT;
  ASSERT_EQ(setenv("QUENDLE_ROOT", tree.c_str(), 1), 0);
  int r = respExecString("set(str1 atstart) run(perm)");
  std::string perm = respStrVar(2);
  int at = resRunCF("at");
  ASSERT_EQ(setenv("QUENDLE_ROOT", root_->path().c_str(), 1), 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(perm, "perm");
  EXPECT_EQ(at, 0);
  EXPECT_STREQ(respStrVar(3), "select");
  EXPECT_EQ(CountRecords("ordwyninit"), 1);
}

TEST_F(CfTest, IntegrityFailureRefusesTheFile) {
  std::string text = Shipped("sel.cf") + "set(str6 extra)\n";
  EXPECT_EQ(DiagCheckCfIntegrity("sel.cf", text.data(), int(text.size())), -1);
  EXPECT_EQ(DiagCheckCfIntegrity("sel.cf", nullptr, 0), -1);
  EXPECT_EQ(DiagCheckCfIntegrity("other.cf", text.data(), int(text.size())), 0);
  EXPECT_EQ(DiagCheckCfIntegrity("SEL.CF", text.data(), int(text.size())), 0);  // exact names
  Put("ecf", "sel.cf", text);
  EXPECT_EQ(resRunCF("sel"), -9196);
  EXPECT_STREQ(respStrVar(6), "");
  EXPECT_EQ(CountRecords("sel"), 0);
  EXPECT_TRUE(Locked(-9196));
  EXPECT_NE(root_->read("ordwynuser/log/syslog_tz5.txt").find("resReadCF(): file validation failed for sel.cf"),
            std::string::npos);
  EXPECT_EQ(respExecString("run(sel)"), 0);  // the word reports nothing to its text
}

TEST_F(CfTest, HeaderLine) {
  Put("ecf", "noheader.cf", "set(str1 x)\n");
  EXPECT_EQ(resRunCF("noheader"), -9197);
  EXPECT_STREQ(respStrVar(1), "");
  Put("ecf", "upper.cf", "// QUENDLE COMMAND FILE, any case\nset(str1 y)");
  EXPECT_EQ(resRunCF("upper"), 0);
  EXPECT_STREQ(respStrVar(1), "y");
  Put("ecf", "short.cf", "// Quendle");
  EXPECT_EQ(resRunCF("short"), -9197);
}

TEST_F(CfTest, SearchOrderAndMissingFiles) {
  Put("hd_pc", "dup.cf", kHeader + "set(str1 first)");
  Put("ecf", "dup.cf", kHeader + "set(str1 second)");
  EXPECT_EQ(resRunCF("dup"), 0);
  EXPECT_STREQ(respStrVar(1), "first");
  EXPECT_EQ(resRunCF("missing"), 1);
  EXPECT_TRUE(Locked(1));
  EXPECT_EQ(respExecString("run(missing) set(str2 after)"), 0);
  EXPECT_STREQ(respStrVar(2), "after");
  EXPECT_EQ(respExecString("run missing"), -10999);
  EXPECT_EQ(respExecString("run(a b)"), -10999);
}

TEST_F(CfTest, RunFailuresAndRecords) {
  Put("ecf", "bad.cf", kHeader + "set(str1 done) xyz(1) set(str2 never)");
  EXPECT_EQ(resRunCF("bad"), -10999);
  EXPECT_STREQ(respStrVar(1), "done");
  EXPECT_STREQ(respStrVar(2), "");
  Put("ecf", "twice.cf", kHeader + "set(v0 1)");
  EXPECT_EQ(resRunCF("twice"), 0);
  EXPECT_EQ(resRunCF("twice"), 0);
  EXPECT_EQ(CountRecords("twice"), 2);
  Res* first = ResFind(nullptr, "twice", RES_CMDPROG, nullptr);
  int nth = 1;
  Res* second = ResFind(ResGetRoot(), "twice", RES_CMDPROG, &nth);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  Put("ecf", "empty.cf", kHeader);
  EXPECT_EQ(resRunCF("empty"), 0);
}

TEST_F(CfTest, NamesThatWouldBecomePathsAreRefused) {
  Put("ecf", "perm.cf", Shipped("perm.cf"));
  Put("ecf", "sub/x.cf", kHeader + "set(str1 escaped)");
  for (const char* name : {"./perm", "../ecf/perm", "sub/x", "sub\\x", "..", "", "a\"b"}) {
    EXPECT_EQ(resRunCF(name), 1) << name;
  }
  EXPECT_EQ(respExecString("run(./perm) run(sub/x) run(..)"), 0);
  EXPECT_STREQ(respStrVar(1), "");
  EXPECT_STREQ(respStrVar(2), "");
  std::string longName(70, 'a');
  EXPECT_EQ(resRunCF(longName.c_str()), 1);
}

TEST_F(CfTest, NestedRunsAreCapped) {
  Put("ecf", "self.cf", kHeader + "cat(flags x) run(self)");
  EXPECT_EQ(resRunCF("self"), 0);
  EXPECT_TRUE(Locked(RESP_ERR_NESTING));
  EXPECT_EQ(strlen(respGetFlags()), size_t(RESP_MAX_NESTING));
}

TEST_F(CfTest, DamagedStreams) {
  root_->write("q7/ordwyndata/ecf/plain.cf", kHeader + "set(str1 x)");
  EXPECT_LT(resRunCF("plain"), 0);
  EXPECT_STREQ(respStrVar(1), "");
  EXPECT_EQ(resReadCF("gone", "gone.cf", "/q7/ordwyndata/ecf/gone.cf"), -9293);
  // A length that promises more than the stream holds.
  CryptStream s{};
  root_->make("q7/ordwyndata/ecf/x");
  ASSERT_EQ(CryptDataFileOpen(&s, "/q7/ordwyndata/ecf/short.cf", CRYPT_STREAM_WRITE), 0);
  uint8_t len[4] = {100, 0, 0, 0};
  int n = 4;
  CryptStreamWrite(&s, len, &n);
  n = 10;
  CryptStreamWrite(&s, "// Quendle", &n);
  CryptStreamClose(&s);
  EXPECT_EQ(resRunCF("short"), -9295);
}

// Every refusal of a command file leaves a line naming the file and why, also where the word
// "run" passes no result on (a damaged ordwyninit.cf under a sound perm.cf).
class CfDamageTest : public CfTest {
 public:
  std::string Log() const { return root_->read("ordwynuser/log/syslog_tz5.txt"); }
  // The enciphered bytes of a stream that holds exactly `content` (length word included).
  std::string Stream(const std::string& name, const std::string& content) {
    std::string path = "/q7/ordwyndata/ecf/" + name;
    root_->make(path.substr(1));
    CryptStream s{};
    EXPECT_EQ(CryptDataFileOpen(&s, path.c_str(), CRYPT_STREAM_WRITE), 0);
    int n = int(content.size());
    EXPECT_EQ(CryptStreamWrite(&s, content.data(), &n), 0);
    EXPECT_EQ(CryptStreamClose(&s), 0);
    return root_->read(path.substr(1));
  }
  static std::string Le32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  }
};

TEST_F(CfDamageTest, EveryRefusalIsLoggedWithTheFileAndWhy) {
  struct Damage {
    const char* kind;
    std::string (*make)(CfDamageTest& t, const std::string& name, const std::string& text);
    int code;
    const char* why;  // null: the integrity check's own line
  };
  const Damage kDamage[] = {
      {"cut in half",
       [](CfDamageTest& t, const std::string& n, const std::string& x) {
         std::string enc = t.Stream(n, Le32(uint32_t(x.size())) + x);
         return enc.substr(0, enc.size() / 2);
       },
       -9295, "cannot decipher"},
      {"cut to nothing", [](CfDamageTest&, const std::string&, const std::string&) {
         return std::string();
       }, -9295, "cannot decipher"},
      {"random bytes",
       [](CfDamageTest&, const std::string&, const std::string& x) {
         std::string r(x.size() / 2 + 64, 0);
         uint32_t v = 12345;
         for (char& c : r) c = char((v = v * 1103515245u + 12345u) >> 16);
         return r;
       },
       -9295, "cannot decipher"},
      {"text changed",
       [](CfDamageTest& t, const std::string& n, const std::string& x) {
         std::string y = x + "set(str6 extra)\n";
         return t.Stream(n, Le32(uint32_t(y.size())) + y);
       },
       -9196, nullptr},
      {"length beyond its text",
       [](CfDamageTest& t, const std::string& n, const std::string& x) {
         return t.Stream(n, Le32(uint32_t(x.size() + 10)) + x);
       },
       -9295, "too short"},
      {"no length word",
       [](CfDamageTest& t, const std::string& n, const std::string&) {
         return t.Stream(n, "\x10\x00");
       },
       -9295, "too short"},
      {"negative length",
       [](CfDamageTest& t, const std::string& n, const std::string& x) {
         return t.Stream(n, Le32(0x80000000u) + x);
       },
       -9295, "bad length"},
      {"length no file of its size can hold",
       [](CfDamageTest& t, const std::string& n, const std::string& x) {
         return t.Stream(n, Le32(0x7FFFFFF0u) + x);
       },
       -9295, "bad length"},
  };
  for (const char* victim : {"perm.cf", "ordwyninit.cf"}) {
    for (const Damage& d : kDamage) {
      SCOPED_TRACE(std::string(victim) + ": " + d.kind);
      for (const char* f : {"perm.cf", "ordwyninit.cf", "screen.cf"}) Put("ecf", f, Shipped(f));
      std::string bytes = d.make(*this, victim, Shipped(victim));
      ASSERT_TRUE(qtest::WriteFile(root_->path() + "/q7/ordwyndata/ecf/" + victim, bytes));
      size_t before = Log().size();
      int r = resRunCF(std::string(victim).substr(0, strlen(victim) - 3).c_str());
      if (strcmp(victim, "perm.cf") == 0) EXPECT_EQ(r, d.code);
      else EXPECT_EQ(respExecString("run(ordwyninit)"), 0);  // the word passes nothing on
      std::string log = Log().substr(before);
      std::string want = d.why ? "resReadCF(): /q7/ordwyndata/ecf/" + std::string(victim) +
                                     " refused: " + d.why + " (" + std::to_string(d.code) + ")\n"
                               : "resReadCF(): file validation failed for " + std::string(victim);
      EXPECT_NE(log.find(want), std::string::npos) << log;
    }
  }
  // Through the start-up command: perm.cf runs, its run of ordwyninit.cf is refused and logged.
  size_t before = Log().size();
  Put("ecf", "perm.cf", Shipped("perm.cf"));
  EXPECT_EQ(respExecString("set(str1 atstart) run(perm)"), 0);
  EXPECT_NE(Log().substr(before).find("ecf/ordwyninit.cf refused: bad length"), std::string::npos);
}

TEST_F(CfDamageTest, RefusedNamesHeadersAndMissingFilesAreLogged) {
  Put("ecf", "noheader.cf", "set(str1 x)\n");
  EXPECT_EQ(resRunCF("noheader"), -9197);
  EXPECT_NE(
      Log().find("resReadCF(): /q7/ordwyndata/ecf/noheader.cf refused: bad header line (-9197)"),
      std::string::npos);
  EXPECT_EQ(resRunCF("absent"), 1);
  EXPECT_NE(Log().find("resRunCF(): absent.cf is not on the search path"), std::string::npos);
  EXPECT_EQ(respExecString("run(../x\x01y)"), 0);
  EXPECT_NE(Log().find("resRunCF(): refused the name \"../x?y\""), std::string::npos);
  root_->write("plain/none.cf", "set(str1 x)");
  FsFile f{};
  ASSERT_EQ(FsOpen(&f, "/plain/none.cf", FS_READ), 0);
  EXPECT_EQ(resReadCFPlain(&f, "none", "none.cf"), -9197);
  FsClose(&f);
  EXPECT_NE(Log().find("resReadCF(): none.cf refused: bad header line"), std::string::npos);
}

TEST_F(CfTest, PlainReaderIgnoresTheCheck) {
  std::string text = Shipped("sel.cf") + "set(str6 plain)";
  root_->write("plain/sel.cf", text);
  FsFile f{};
  ASSERT_EQ(FsOpen(&f, "/plain/sel.cf", FS_READ), 0);
  EXPECT_EQ(resReadCFPlain(&f, "sel", "sel.cf"), 0);
  FsClose(&f);
  EXPECT_STREQ(respStrVar(6), "plain");
}

TEST_F(CfTest, RunAniBuildsOnlyPlainText) {
  static int seen;
  seen = 0;
  respSetHandler(34, [](RespCtx* ctx, Res*) {
    seen++;
    if (respNextToken(ctx, nullptr, nullptr, nullptr) != RW_OPEN) return int(Q7_ERR_SYNTAX);
    return respSkipArgs(ctx);
  });
  EXPECT_EQ(respRunAni("walk"), 0);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(respRunAni("x) set(str1 injected"), -10999);
  EXPECT_EQ(respRunAni(""), -10999);
  EXPECT_STREQ(respStrVar(1), "");
  EXPECT_EQ(seen, 1);
  respSetHandler(34, nullptr);
}

}  // namespace
