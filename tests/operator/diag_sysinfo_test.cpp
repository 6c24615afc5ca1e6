// The system information pages and the log view over fixture "/proc" and "/sys" folders and a
// log of the test's own: the version kinds from present, missing and unreadable files, outside
// texts drawn literally, the log's pages (28, 29 and 0 lines, a last line without its end), its
// reopening, the DIP-switch screen's exit, and the telemetry and switch-usage pages over their
// hooks.
#include <sys/stat.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cabinet/inp.h"
#include "core/root.h"
#include "diag_fixture.h"

namespace {

using namespace diagtest;
namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// disk when this returns. An existing file is replaced, and binary mode keeps the bytes as given.
void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Version(int kind) {
  char buffer[DIAG_PAGE_TEXT_SIZE];
  DiagVersionValue(kind, buffer, sizeof buffer);
  return buffer;
}

// What the literal spans of a drawn markup hold, joined: the text as the layout shows it (a span
// ends at the first "</t" in it, as in the layout).
std::string LiteralOf(const std::string& markup) {
  // For example "<t>a</</t><t>tb</t>" gives "a</" and then "tb", joined as "a</tb". Markup outside
  // the spans, such as fonts and colours, is dropped.
  std::string out;
  for (size_t at = markup.find("<t>"); at != std::string::npos; at = markup.find("<t>", at)) {
    at += 3;
    // For a span without its closer this is npos: the rest of the markup is taken and the next
    // search ends the loop.
    size_t end = markup.find("</t>", at);
    // "</t" inside the text is kept as "</" and a closed and reopened span.
    out += markup.substr(at, end - at);
    at = end;
  }
  return out;
}

// The fixture points the system readers at two empty folders under the test's root, so a test sees
// just the files it writes there and never the machine's own. Tests either ask for one value
// through Version, or enter a page, draw it and look through the recorded texts. The menu objects
// are made here but no frame loop runs, so tests call Draw, Poll or the update function
// themselves.
class DiagInfo : public DiagTest {
 protected:
  std::string proc, sys;
  void SetUp() override {
    DiagTest::SetUp();
    proc = root.path() + "/fixture-proc";
    sys = root.path() + "/fixture-sys";
    fs::create_directories(proc);
    fs::create_directories(sys);
    SysSetProcRoot(proc.c_str());
    SysSetSysfsRoot(sys.c_str());
    ASSERT_EQ(DiagMakeMenuObjects(), 0);
  }
  // Both roots are cleared before the fixture's strings and folders go, so no later test reads
  // through them.
  void TearDown() override {
    DiagKillMenuObjects();
    SysSetProcRoot(nullptr);
    SysSetSysfsRoot(nullptr);
    DiagTest::TearDown();
  }
  // Log lines are told from the page's other texts by having no key and by their bold tag followed
  // directly by a literal span. They come back in drawing order with the markup removed.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (const Text& t : R().texts)
      if (!t.key && t.text.find("<b 72.192><t>") != std::string::npos) out.push_back(LiteralOf(t.text));
    return out;
  }
  // The tail is added as it stands: with its own "\n" it counts as one more line, without it the
  // log ends in an unfinished line.
  void WriteLog(int lines, const std::string& tail = "") {
    std::string text;
    for (int i = 1; i <= lines; i++) text += "line " + std::to_string(i) + "\n";
    Write(root.path() + "/ordwynuser/log/syslog_tz5.txt", text + tail);
  }
};

TEST_F(DiagInfo, TheSystemFilesGiveTheirLinesOrTheFallbacks) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // under the fixture roots
    std::string processor, bios, memory;
  };
  // The line end of each BIOS file shows up as a space in the expected text. That is why "Acme\n"
  // is followed by a space, while "Acme" without a line end runs straight into "VERSION:". The
  // "N/A" texts bring their own spacing.
  const Case cases[] = {
      {"all there",
       {{"proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU @ 2.00GHz\nflags\t: fpu\n"},
        {"proc/meminfo", "MemTotal:       16318264 kB\nMemFree: 1 kB\n"},
        {"sys/class/dmi/id/bios_vendor", "Acme\n"},
        {"sys/class/dmi/id/bios_version", "1.2\n"},
        {"sys/class/dmi/id/bios_date", "01/02/2020\n"}},
       "Test CPU @ 2.00GHz", "VENDOR: Acme VERSION: 1.2 DATE: 01/02/2020 ", "16318264 kB"},
      {"none there", {}, "--", "VENDOR: N/A VERSION: N/A DATE: N/A", "N/A"},
      {"only the vendor, a model without its line",
       {{"proc/cpuinfo", "processor\t: 0\n"}, {"sys/class/dmi/id/bios_vendor", "Acme"}},
       "--", "VENDOR: AcmeVERSION: N/A DATE: N/A", "N/A"},
      {"a model name longer than its 64 characters",
       {{"proc/cpuinfo", "model name\t: " + std::string(80, 'x') + "\n"}},
       std::string(64, 'x'), "VENDOR: N/A VERSION: N/A DATE: N/A", "N/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, or the files of the case before would hide the fallbacks.
    fs::remove_all(proc), fs::remove_all(sys);
    fs::create_directories(proc), fs::create_directories(sys);
    // The relative path completes the folder name: "proc/cpuinfo" becomes "/fixture-proc/cpuinfo"
    // under the root.
    for (const auto& [rel, text] : c.files) Write(root.path() + "/fixture-" + rel, text);
    EXPECT_EQ(Version(11), c.processor);
    EXPECT_EQ(Version(12), c.bios);
    EXPECT_EQ(Version(13), c.memory);
  }
  // Unreadable: folders where the files should be.
  fs::remove_all(proc), fs::remove_all(sys);
  // Linux lets a folder be opened for reading and fails at the read, so this takes another path
  // than a missing file. It also works when the tests run as root, whom permission bits would not
  // stop.
  fs::create_directories(proc + "/cpuinfo"), fs::create_directories(proc + "/meminfo");
  fs::create_directories(sys + "/class/dmi/id/bios_vendor");
  EXPECT_EQ(Version(11), "--");
  EXPECT_EQ(Version(13), "N/A");
  EXPECT_EQ(Version(12), "VENDOR: N/A VERSION: N/A DATE: N/A");
}

TEST_F(DiagInfo, TheOtherKindsComeFromTheLibrariesAndTheBuild) {
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(Version(10), u.release) << "the call's release field, no shell";
  const std::string software = Version(4);
  EXPECT_NE(software.find(">01.80.00."), std::string::npos) << software;
  EXPECT_NE(software.find(std::string(" - Build: ") + __DATE__), std::string::npos) << software;
  // Kinds 0 and 9 are here because no hooks are set yet; further down they give a version once
  // their hooks answer. The others have no source at all.
  for (int kind : {0, 2, 9, 14, 99}) EXPECT_EQ(Version(kind), "UNAVAILABLE") << kind;
  DiagHooks h{};
  h.netGetVersion = [](char* b, int n) { return snprintf(b, size_t(n), "%s", "2.7.1") > 0 ? 0 : -1; };
  // The fake answers for flag 1 alone, so getting "1.2.3" back also shows which flag the caller
  // passes.
  h.sndGetVersionText = [](int flag, char* b, int n) { return flag == 1 ? snprintf(b, size_t(n), "1.2.3"), 0 : -1; };
  DiagSetHooks(&h);
  EXPECT_EQ(Version(9), "2.7.1");
  EXPECT_EQ(Version(0), "1.2.3");
}

TEST_F(DiagInfo, AVersionLineShowsAFileTextLiterally) {
  // The model name carries a span closer and a colour tag. Put into the markup unescaped, it would
  // end its span early and turn the rest red.
  Write(proc + "/cpuinfo", "model name\t: Evil </t><c 0xFF0000>red</t>\n");
  Enter(DIAG_PG_VERSIONS);
  Draw();
  const Text* label = Drawn("PROCESSOR");
  ASSERT_NE(label, nullptr);
  const Text* value = nullptr;
  for (const Text& t : R().texts)
    if (t.text.find("Evil") != std::string::npos) value = &t;
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(LiteralOf(value->text), "Evil </t><c 0xFF0000>red</t>") << value->text;
  EXPECT_EQ(value->colour, DIAG_WHITE);
  // Positions are fractions of the screen on a grid 64 units wide, so the value stands 15 units
  // right of its label.
  EXPECT_NEAR(value->x, label->x + 15.0f / 64, 1e-5);
  // Only EXIT takes the cursor.
  Keys("vvv");
  EXPECT_EQ(std::string(Cursor()->label), "EXIT");
}

TEST(DiagLiteralSpanTest, BreaksEveryCloserAndCutsAtAWholeCharacter) {
  struct Case {
    const char* text;
    int size;
    const char* out;
  };
  // The size counts the terminating zero. The whole result for "a</tb" is 19 characters and fits
  // in 20; with 19 the "b" goes. With 16 there is no room for the broken-up "</t", which needs 19,
  // so it is dropped as a unit and not cut in the middle. In the same way the two-byte character
  // is kept at 11 and dropped whole at 10. A "</" with no "t" after it needs no break, and the
  // empty text takes the smallest size, 8.
  const Case cases[] = {
      {"a</tb", 20, "<t>a</</t><t>tb</t>"},
      {"a</tb", 19, "<t>a</</t><t>t</t>"},
      {"a</tb", 16, "<t>a</t>"},
      {"x\xC3\xA9", 11, "<t>x\xC3\xA9</t>"},
      {"x\xC3\xA9", 10, "<t>x</t>"},
      {"</", 20, "<t></</t>"},
      {"", 8, "<t></t>"},
  };
  for (const Case& c : cases) {
    char out[32];
    int n = DiagLiteralSpan(c.text, int(strlen(c.text)), out, c.size);
    EXPECT_STREQ(out, c.out) << c.text << " in " << c.size;
    // The returned length is that of the text actually written, after any cut, without the
    // terminating zero.
    EXPECT_EQ(n, int(strlen(out)));
  }
}

TEST_F(DiagInfo, TheLogOpensOnItsNewestPage) {
  struct Case {
    const char* name;
    int lines;
    std::string tail;
    int page, pages;
    std::vector<std::string> shown;
  };
  std::vector<std::string> second(14);
  for (int i = 0; i < 14; i++) second[size_t(i)] = "line " + std::to_string(15 + i);
  const Case cases[] = {
      {"28 lines", 28, "", 2, 2, second},
      {"29 lines", 29, "", 3, 3, {"line 29"}},
      {"no lines", 0, "", 1, 1, {}},
      {"a last line without its end", 15, "partial", 2, 2, {"line 15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLog(c.lines, c.tail);
    Enter(DIAG_PG_VIEW_LOG);
    Draw();
    const Text* page = Drawn("PAGE_X");
    ASSERT_NE(page, nullptr);
    // The state counts pages from 0, the table from 1.
    EXPECT_EQ(DiagLogState().page + 1, c.page);
    EXPECT_EQ(DiagLogState().lastPage + 1, c.pages);
    EXPECT_EQ(LogLines(), c.shown);
    Key('S');  // EXIT closes the file
    EXPECT_EQ(Current(), DiagPage(DIAG_PG_MAIN_MENU));
    EXPECT_EQ(DiagLogState().open, 0);
  }
}

TEST_F(DiagInfo, TheLogPagesBackAndIsReadAgainOnTheNextVisit) {
  // With the tail this makes 21 lines: 14 on the first page and 7 on the newest.
  WriteLog(20, "a </t> in a line\n");
  Enter(DIAG_PG_VIEW_LOG);
  Draw();
  ASSERT_EQ(LogLines().size(), 7u);
  EXPECT_EQ(LogLines().back(), "a </t> in a line");
  Key('V');  // previous page
  Draw();
  ASSERT_EQ(LogLines().size(), 14u);
  EXPECT_EQ(LogLines().front(), "line 1");
  Key('V');
  Draw();
  EXPECT_EQ(DiagLogState().page, 0) << "not below the first";
  Key('v');
  Draw();
  EXPECT_EQ(DiagLogState().page, 1);
  Key('v');
  EXPECT_EQ(DiagLogState().page, 1) << "not past the last";
  Key('S');
  WriteLog(40);
  Enter(DIAG_PG_VIEW_LOG);
  Draw();
  EXPECT_EQ(DiagLogState().lastPage, 2);
  EXPECT_EQ(LogLines().front(), "line 29");
}

TEST_F(DiagInfo, AMissingOrUnreadableLogSaysSo) {
  const std::string log = root.path() + "/ordwynuser/log/syslog_tz5.txt";
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder in its place" : "missing");
    // Removes a file or a folder alike, so both cases start with nothing at the log's path.
    fs::remove_all(log);
    if (folder) fs::create_directories(log);
    Enter(DIAG_PG_VIEW_LOG);
    Draw();
    EXPECT_NE(Drawn("UNABLE_LOG"), nullptr);
    EXPECT_EQ(Drawn("PAGE_X"), nullptr);
    EXPECT_NE(Drawn("EXIT"), nullptr);
    Key('S');
    EXPECT_EQ(Current(), DiagPage(DIAG_PG_MAIN_MENU));
  }
}

TEST_F(DiagInfo, TheDipSwitchScreenEndsOnANewStartNotOnTheVolumeButtons) {
  Enter(DIAG_PG_SYSTEM_INFORMATION);
  ASSERT_GE(Point("DIPSWITCH_SETTINGS"), 0);
  Down('S');
  Poll();  // selected with start still held
  EXPECT_EQ(DiagUpdateFunction(), DiagInfoExitCheck);
  // 0x05 has bits 0 and 2 set, so the first and third of the eight switches are expected lit.
  InpGetState()->dip = 0x05;
  R().texts.clear();
  DiagDipSwitchDraw();
  std::vector<uint32_t> colours;
  for (const Text& t : R().texts)
    if (t.text == "DIPSWITCH") colours.push_back(t.colour);
  EXPECT_EQ(colours, (std::vector<uint32_t>{DIAG_HIGHLIGHT, DIAG_WHITE, DIAG_HIGHLIGHT, DIAG_WHITE, DIAG_WHITE,
                                            DIAG_WHITE, DIAG_WHITE, DIAG_WHITE}));
  // Start is still down from the select here, and that must not count as the way out; the screen
  // is found still running below.
  DiagInfoExitCheck();
  Up('S');
  Poll();
  Down('V');
  Poll();
  DiagInfoExitCheck();
  EXPECT_EQ(DiagUpdateFunction(), DiagInfoExitCheck) << "the volume button alone";
  // The volume button is still held, so a new press of start has to work beside it.
  Down('S');
  Poll();
  DiagInfoExitCheck();
  EXPECT_EQ(DiagUpdateFunction(), DiagInstallInputCallbacks);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_SYSTEM_INFORMATION));
}

// The hook function takes no argument for test data, so its rows and its call counter are kept in
// globals; the test resets the counter itself.
DiagSensorRow gSensors[3];
int gSamples;
int Sensors(const DiagSensorRow** rows) {
  gSamples++;
  *rows = gSensors;
  return 3;
}

TEST_F(DiagInfo, TelemetryCollectsThenShowsEachSensor) {
  // The three rows cover the three ways a value is shown. An empty text with 45.5 prints the
  // number with its unit, an empty text with -1 gives a red "N/A", and a text such as "OK" is
  // shown in place of the number.
  gSensors[0] = {"CPU </t>", 45.5f, "", "C"};
  gSensors[1] = {"Fan", -1.0f, "", ""};
  gSensors[2] = {"Board", 0.0f, "OK", ""};
  gSamples = 0;
  DiagHooks h{};
  h.telemetrySampleSensors = Sensors;
  DiagSetHooks(&h);
  Enter(DIAG_PG_TELEMETRY_DATA);
  Draw();
  EXPECT_NE(Drawn("Collecting Data."), nullptr);
  AdvanceMs(1500);
  Draw();
  EXPECT_EQ(Drawn("Collecting Data."), nullptr);
  std::vector<std::pair<std::string, uint32_t>> shown;
  // "N/A" is drawn outside a literal span, so it needs its own test here; the sensor's own texts
  // are found by their span.
  for (const Text& t : R().texts)
    if (t.text.find("<t>") != std::string::npos || t.text.find("N/A") != std::string::npos)
      shown.push_back({t.text.find("<t>") != std::string::npos ? LiteralOf(t.text) : "N/A", t.colour});
  const std::vector<std::pair<std::string, uint32_t>> want = {
      {"CPU </t>:", DIAG_WHITE}, {"45.500000C", 0xFFCC00}, {"Fan:", DIAG_WHITE},
      {"N/A", DIAG_RED},                {"Board:", DIAG_WHITE},    {"OK", 0xFFCC00}};
  EXPECT_EQ(shown, want);
  EXPECT_EQ(gSamples, 1) << "once a visit";
  Key('S');
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_SYSTEM_INFORMATION));
  Enter(DIAG_PG_TELEMETRY_DATA);
  Draw();
  // The second visit has sampled by its first draw, while the collecting message is still up.
  EXPECT_EQ(gSamples, 2);
  EXPECT_NE(Drawn("Collecting Data."), nullptr);
}

DiagHwDataEntry gEntries[4];
const DiagHwDataEntry* Entries(int* count) {
  *count = 4;
  return gEntries;
}

TEST_F(DiagInfo, SwitchUsageIsColouredByItsLimits) {
  const int64_t now = R().utc;
  // After the name and flags come the use count, its limit, the time of last use and the age limit
  // in seconds. A limit of 0 means none and leaves the value white. A value under its limit is
  // green: 5 of 10, or 10 seconds of 20. The last entry is red twice, since a count of 10 already
  // reaches its limit of 10 and 90061 seconds is past 86400. That age is 86400 + 3661, hence "1d
  // 01:01:01".
  gEntries[0] = {"SW_COIN", 0, 5, 0, now - 3661, 0};
  gEntries[1] = {"SW_START", 0, 5, 10, now - 10, 20};
  gEntries[2] = {"SW_HIDDEN", DIAG_HW_HIDDEN, 1, 0, 0, 0};
  gEntries[3] = {" ", 0, 10, 10, now - 90061, 86400};
  DiagHooks h{};
  h.hwDataEntries = Entries;
  DiagSetHooks(&h);
  Enter(DIAG_PG_SWITCH_TELEMETRY_DATA);
  Draw();
  EXPECT_NE(Drawn("SW_COIN"), nullptr);
  EXPECT_EQ(Drawn("SW_HIDDEN"), nullptr);
  EXPECT_EQ(Drawn(" "), nullptr) << "a blank name draws none";
  struct Want {
    const char* text;
    uint32_t colour;
  };
  const Want want[] = {{"5", DIAG_WHITE}, {"0d 01:01:01", DIAG_WHITE}, {"5", 0x00FF00},
                       {"0d 00:00:10", 0x00FF00}, {"10", DIAG_RED}, {"1d 01:01:01", DIAG_RED}};
  std::vector<const Text*> rows;
  for (const Text& t : R().texts)
    if (t.text.find("<b 72.192>") != std::string::npos) rows.push_back(&t);
  // Three entries are shown with two values each. The blank name still has its values drawn; the
  // hidden entry has none.
  ASSERT_EQ(rows.size(), 6u);
  for (size_t i = 0; i < rows.size(); i++) {
    // 10 is the length of the bold tag, so what remains is the bare value.
    EXPECT_EQ(rows[i]->text.substr(rows[i]->text.find("<b 72.192>") + 10), want[i].text) << i;
    EXPECT_EQ(rows[i]->colour, want[i].colour) << i;
  }
  // Two values further on is the next entry. It has the smaller y, so rows go down the screen as y
  // falls, 1.7 units of 48 apart.
  EXPECT_NEAR(rows[0]->y - rows[2]->y, 1.7f / 48, 1e-5);
}

}  // namespace
