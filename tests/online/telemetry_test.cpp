// Telemetry's configuration files, its sensors and their sampling, against fixture /sys and /proc.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/root.h"
#include "core/sys.h"
#include "online/telemetry.h"
#include "support/testroot.h"
#include "telemetry_test_support.h"

namespace {

using namespace telemtest;



// Each test hands TelemetryInit two XML texts, a lookup table that describes queries and a field
// list that picks them by name, or checks a scan format directly. What comes out is compared as
// sensors, samples or log lines. The fixture moves the sysfs and proc roots into a temporary
// folder, so a table path such as /sys/t/ is read from sys/t below it. Log lines gather in the
// shared gLog, which is emptied before a test starts. Sampling follows initialisation, because it
// fills the array that TelemetrySamples returns.
const char kFields[] = "<f><queries version=\"1\"><query>A</query><query>B</query></queries></f>";

class TelemetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    SysSetLogSink(Sink);
    SysSetSysfsRoot((dir_.path() + "/sys").c_str());
    SysSetProcRoot((dir_.path() + "/proc").c_str());
  }
  // Telemetry is released while the fixture's roots are still set; the nulls then take back the
  // sink and both roots, so that a later test does not inherit them.
  void TearDown() override {
    TelemetryRelease();
    SysSetLogSink(nullptr);
    SysSetSysfsRoot(nullptr);
    SysSetProcRoot(nullptr);
  }
  void Sys(const std::string& rel, const std::string& text) {
    Put(dir_.path() + "/sys/" + rel, text);
  }
  static int Init(const std::string& lut, const std::string& fields) {
    return TelemetryInit(lut.data(), fields.data(), int(lut.size()), int(fields.size()));
  }
  // A document of one queries list with the given queries, under a path "s" of /sys/t/.
  static std::string Lut(const std::string& queries) {
    // The version attribute is needed: a queries list without it is logged as a fault.
    return "<t><paths><path name=\"s\">/sys/t/</path></paths><queries version=\"1\">" + queries +
           "</queries></t>";
  }
  // The file has the query's own name, so query A reads /sys/t/A. The id is 7 for all of them, so
  // a test with several queries tells its sensors apart by file.
  static std::string Query(const std::string& name, const std::string& more) {
    return "<query><name>" + name + "</name><id>7</id><path>s</path><file>" + name + "</file>" + more +
           "</query>";
  }
  static std::string FieldsOf(const std::string& name) {
    return "<f><queries version=\"1\"><query>" + name + "</query></queries></f>";
  }
  qtest::TempDir dir_;
};

// A value of -1 stands for no usable number: a missing file, text that is not a number, a text
// format, and here also a reading of -49. The operation's letter divides, multiplies, adds or
// subtracts, so 45000 with d1000 gives 45. A division by zero or an unknown operation leaves the
// reading as it was.
TEST_F(TelemetryTest, OperationsAndFormatsGiveTheSampledValueAndText) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
    const char* more;
    float value;
    const char* text;
  } cases[] = {
      {"CoreTemp1", "45000\n", "<operation>d1000</operation>", 45.0f, ""},
      {"CoreTemp1", "-49\n", "", -1.0f, ""},
      {"CoreTemp1", nullptr, "<operation>d1000</operation>", -1.0f, ""},
      {"Volts", "2.5", "<operation>m4</operation>", 10.0f, ""},
      {"Fan", "10", "<operation>a1.5</operation>", 11.5f, ""},
      {"Fan", "10", "<operation>s3</operation>", 7.0f, ""},
      {"Fan", "10", "<operation>d0</operation>", 10.0f, ""},
      {"Fan", "10", "<operation>9x</operation>", 10.0f, ""},
      {"Fan", "fast", "", -1.0f, ""},
      {"Link", "ok\n", "<format>%s</format><operation>capitalize</operation>", -1.0f, "OK"},
      {"Link", "ok\n", "<format>%s</format><operation>cap</operation>", -1.0f, "ok"},
      {"Link", "", "<format>%s</format><operation>capitalize</operation>", -1.0f, ""},
      {"Model", "Model: Big Box 9\n", "<format>Model: %[^\n]</format>", -1.0f, "Big Box 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.more);
    // Without this the third case, which wants no file, would still find the CoreTemp1 file of the
    // case before it.
    qtest::RemoveTree(dir_.path() + "/sys");
    if (c.content) Sys(std::string("t/") + c.name, c.content);
    ASSERT_EQ(Init(Lut(Query(c.name, c.more + std::string("<postfix> u</postfix>"))), FieldsOf(c.name)), 1);
    // The result counts the sensors gone through, not the readings that succeeded: it is 1 for the
    // missing file too.
    ASSERT_EQ(TelemetrySampleSensors(), 1);
    const TelemetrySample& s = TelemetrySamples()[0];
    EXPECT_EQ(s.id, 7);
    EXPECT_FLOAT_EQ(s.value, c.value);
    EXPECT_STREQ(s.text, c.text);
    EXPECT_STREQ(s.postfix, " u");
    EXPECT_STREQ(s.name, c.name);
  }
}

// Z has no query and A has no id, so two of the four fields become sensors. Their order is that of
// the field list, C before B, although the table describes B first.
TEST_F(TelemetryTest, OnlyFieldsWithAQueryHoldingFileAndIdBecomeSensors) {
  std::string lut = Lut("<query><name>A</name><path>s</path><file>a</file></query>" +  // no id
                        Query("B", "") + Query("C", ""));
  ASSERT_EQ(Init(lut, "<f><queries version=\"1\"><query>Z</query><query>A</query><query>C</query>"
                      "<query>B</query></queries></f>"),
            1);
  EXPECT_EQ(TelemetryFieldCount(), 4);
  ASSERT_EQ(TelemetrySensorCount(), 2);
  EXPECT_STREQ(TelemetrySensorFile(0), "/sys/t/C");
  EXPECT_STREQ(TelemetrySensorFile(1), "/sys/t/B");
}

TEST_F(TelemetryTest, EachFaultOfTheLutHasItsLine) {
  struct Case {
    std::string lut;
    const char* line;
  } cases[] = {
      {"<t><queries>" + Query("A", "") + "</queries></t>", "TlmXml: Error in xml file for telemetry, no version attribute found in queries/querydef"},
      {"<t><querydef><x>1</x></querydef></t>", "TlmXml: Error in telemetryLUT xml file. No tags found in querydef"},
      {"<t><querydef version=\"1\"><attributes>2</attributes></querydef></t>", "TlmXml: Error in telemetryLUT xml file. No element tags found"},
      {"<t><querydef version=\"1\"><elements>0</elements></querydef></t>", "TlmXml: Error in telemetryLUT xml file. No element tags found"},
      {"<t><paths><path name=\"a\">/x/</path><path name=\"b\"/></paths></t>", "Error in telemetryLUT file. Num paths != numPathNames"},
      {Lut("<query><name>A</name><id>1</id><path>nowhere</path><file>a</file></query>"), "TlmXml: Path not found"},
      {Lut("<query><name>A</name><id>1</id><file>a</file></query>"), "TlmXml: All nodes not found in query for fixing paths"},
      {Lut(Query("A", "<format>%d</format>")), "Telem: "},
      {"<t><queries version=\"1\">", "Telemetry failed to initialize"},
  };
  for (const Case& c : cases) {
    // Several cases expect the same line, so one left from an earlier case would let a later one
    // pass.
    gLog.clear();
    // The result is not checked here, because some faults do not stop initialisation: a refused
    // format costs its sensor and still returns 1.
    Init(c.lut, kFields);
    EXPECT_TRUE(Logged(c.line)) << c.line;
  }
  EXPECT_EQ(Init("<broken", kFields), 0);
  EXPECT_EQ(TelemetrySampleSensors(), 0);
  // The size leaves out the string's closing zero, as the lengths given by Init do.
  EXPECT_EQ(TelemetryInit(nullptr, kFields, 0, int(sizeof kFields - 1)), 0);
}

// A missing width is filled in as 255, the largest accepted. A suppressed %*s and a literal %% may
// stand beside the one stored text, but %n is refused even when suppressed. In %[]a] the first
// bracket after the opening one belongs to the set, so the conversion ends at the second.
TEST_F(TelemetryTest, AScanFormatMustBeOneBoundedTextConversion) {
  struct Case {
    const char* format;
    const char* accepted;  // null: refused
  } cases[] = {
      {"%s", "%255s"},
      {"%31s", "%31s"},
      {"%255s", "%255s"},
      {"%[^\n]", "%255[^\n]"},
      {"%[]a]", "%255[]a]"},
      {"Model: %*s %s", "Model: %*s %255s"},
      {"100%% %s", "100%% %255s"},
      {"%256s", nullptr},
      {"%0s", nullptr},
      {"%99999999999999s", nullptr},
      {"%d", nullptr},
      {"%f", nullptr},
      {"%s %s", nullptr},
      {"%n%s", nullptr},
      {"%*n%s", nullptr},
      {"%ls", nullptr},
      {"%c", nullptr},
      {"%[abc", nullptr},
      {"text only", nullptr},
      {"%", nullptr},
      {"%s%", nullptr},
  };
  for (const Case& c : cases) {
    char out[64] = "";
    int ok = TelemetryCheckFormat(c.format, out, sizeof out);
    EXPECT_EQ(ok, c.accepted ? 1 : 0) << c.format;
    // The output is compared for accepted formats alone; nothing is expected of it after a
    // refusal.
    if (c.accepted && ok) {
      EXPECT_STREQ(out, c.accepted) << c.format;
    }
  }
  // A refused format refuses its sensor only.
  ASSERT_EQ(Init(Lut(Query("A", "<format>%s %s</format>") + Query("B", "")), kFields), 1);
  EXPECT_EQ(TelemetrySensorCount(), 1);
  EXPECT_TRUE(Logged("Telem: "));
}

// The plain %s is bounded to %255s, so 4000 characters in the file give 255 in the sample.
TEST_F(TelemetryTest, ALongTextIsCutAtItsWidth) {
  Sys("t/A", std::string(4000, 'q'));
  ASSERT_EQ(Init(Lut(Query("A", "<format>%s</format>")), kFields), 1);
  ASSERT_EQ(TelemetrySampleSensors(), 1);
  EXPECT_EQ(std::string(TelemetrySamples()[0].text), std::string(255, 'q'));
}

TEST_F(TelemetryTest, TheAuthoredFilesBuildEverySensorAndTheirTimer) {
  std::string dir = std::string(QUENDLE_TEST_SOURCE_DIR) + "/data/ordwyndata/exml/";
  ASSERT_EQ(Init(qtest::ReadFile(dir + "telemLUT.xml"), qtest::ReadFile(dir + "telemFields.xml")), 1);
  // The message is built only when the check fails, so front() is not called on an empty log.
  EXPECT_TRUE(gLog.empty()) << gLog.front();
  ASSERT_EQ(TelemetrySensorCount(), 5);
  // Sensor files keep their /sys and /proc names; the fixture's folder does not show in them.
  EXPECT_STREQ(TelemetrySensorFile(0), "/sys/class/thermal/thermal_zone0/temp");
  EXPECT_STREQ(TelemetrySensorFile(4), "/proc/sys/kernel/ostype");
  ASSERT_EQ(TelemetryTimerCount(), 1);
  EXPECT_STREQ(TelemetryTimers()[0].title, "Daily hardware report");
  EXPECT_EQ(TelemetryTimers()[0].days, 1);
  EXPECT_EQ(TelemetryInterval(), 24);
  // The fixture files are written after initialisation, which built all five sensors without them.
  Sys("class/thermal/thermal_zone0/temp", "51000\n");
  Put(dir_.path() + "/proc/sys/kernel/ostype", "Linux\n");
  Put(dir_.path() + "/proc/meminfo", "MemTotal:  8000000 kB\nMemFree:   1234567 kB\n");
  Put(dir_.path() + "/proc/loadavg", "0.50 0.40 0.30 1/100 999\n");
  ASSERT_EQ(TelemetrySampleSensors(), 5);
  const TelemetrySample* s = TelemetrySamples();
  EXPECT_FLOAT_EQ(s[0].value, 51.0f);
  EXPECT_FLOAT_EQ(s[1].value, 0.5f);
  EXPECT_FLOAT_EQ(s[2].value, -1.0f);  // no uptime file in the fixture
  // The number comes from the second line of meminfo and is kept as text, unlike the readings
  // above.
  EXPECT_STREQ(s[3].text, "1234567");
  EXPECT_STREQ(s[4].text, "LINUX");
}

}  // namespace
