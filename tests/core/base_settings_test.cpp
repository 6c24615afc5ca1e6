/*
 * Parses name and value text into hash tables, reads it back through typed getters and writes it
 * out as files, lists or text. Values from plain text stay strings until a getter converts them,
 * while UTF-16 files yield wide strings. Grouped settings add a level: an outer table leads to one
 * inner table per group. File tests create a TempRoot first, and a path such as /cfg.txt then
 * lands beneath it. A table is initialised or zeroed before use and freed at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "core/base/dlist.h"
#include "core/base/settings.h"
#include "support/testroot.h"

namespace {

// Ties a HashTable to a scope, so it is freed even when a failed ASSERT leaves the test early.
struct Table {
  HashTable t;
  Table() { HashInit(&t, 0, nullptr, nullptr); }
  ~Table() { HashFree(&t); }
};

// Builds a UTF-16 file image: the byte order mark, then two bytes per character. 'A' becomes 00 41
// in big-endian and 41 00 in little-endian order. Works for ASCII input only, as the high byte is
// always zero.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    out += bigEndian ? '\0' : c;
    out += bigEndian ? c : '\0';
  }
  return out;
}

}  // namespace

TEST(BaseSettings, LineGrammar) {
  Table tab;
  // Four of the eight lines are stored: alpha, #spaced, url and last. The others lack a name, a
  // value or a separator, or are comments. The final line needs no newline.
  const char* text =
      "  alpha \t=   42  \r\n"
      "=nothing\n"
      "empty =   \n"
      "noseparator\n"
      "#comment = 1\n"
      "  #spaced = 2\n"
      "url = a=b=c\n"
      "last=9";
  EXPECT_EQ(CfgParseText(&tab.t, text, nullptr, "#", nullptr, nullptr), 4);
  EXPECT_STREQ(CfgGetString(&tab.t, "alpha", nullptr), "42");
  // The comment mark counts only in the first column; after leading blanks it becomes part of the
  // name.
  EXPECT_STREQ(CfgGetString(&tab.t, "#spaced", nullptr), "2");
  // Only the first separator splits the line; later ones belong to the value.
  EXPECT_STREQ(CfgGetString(&tab.t, "url", nullptr), "a=b=c");
  EXPECT_EQ(CfgGetInt(&tab.t, "last", -1), 9);
  EXPECT_EQ(HashFindName(&tab.t, "empty"), nullptr);
  EXPECT_EQ(HashFindName(&tab.t, "#comment"), nullptr);
  EXPECT_EQ(HashCount(&tab.t), 4);
}

TEST(BaseSettings, TypedGettersAndSetters) {
  Table tab;
  CfgParseText(&tab.t, "n=12abc\nw=abc\nf=2.5\n", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(CfgGetInt(&tab.t, "n", 7), 12);
  // The default covers a missing name or table, not bad text: "abc" converts to 0, while "12abc"
  // gives its leading 12.
  EXPECT_EQ(CfgGetInt(&tab.t, "w", 7), 0);
  EXPECT_EQ(CfgGetInt(&tab.t, "missing", 7), 7);
  EXPECT_EQ(CfgGetInt(nullptr, "n", 7), 7);
  EXPECT_FLOAT_EQ(CfgGetFloat(&tab.t, "f", 0.0f), 2.5f);
  // Without a default, a missing string comes back as "" and not as null.
  EXPECT_STREQ(CfgGetString(&tab.t, "missing", nullptr), "");
  EXPECT_STREQ(CfgGetString(nullptr, "missing", "d"), "d");
  EXPECT_EQ(CfgSetInt(&tab.t, "n", -5), 0);
  EXPECT_STREQ(CfgGetString(&tab.t, "n", nullptr), "-5");
  EXPECT_EQ(CfgSetFloat(&tab.t, "f", 1.25f), 0);
  // Floats are stored as text with six decimals.
  EXPECT_STREQ(CfgGetString(&tab.t, "f", nullptr), "1.250000");
  // A null table also gives 0, so that result does not prove that a value was stored.
  EXPECT_EQ(CfgSetInt(nullptr, "n", 1), 0);
}

TEST(BaseSettings, OverlongNamesAndValuesAreCut) {
  Table tab;
  // The first two lines have 302 characters each, under the line limit, so only their name or
  // value is cut to 255. The third has 702 and adds no entry, which leaves a count of 3.
  std::string text = std::string(300, 'n') + "=1\nv=" + std::string(300, 'v') + "\n" +
                     std::string(700, 'x') + "=1\nok=1\n";
  EXPECT_EQ(CfgParseText(&tab.t, text.c_str(), nullptr, nullptr, nullptr, nullptr), 3);
  EXPECT_EQ(CfgGetInt(&tab.t, std::string(255, 'n').c_str(), 0), 1);
  EXPECT_STREQ(CfgGetString(&tab.t, "v", nullptr), std::string(255, 'v').c_str());
  EXPECT_EQ(CfgGetInt(&tab.t, "ok", 0), 1);  // the 700-character line is dropped past 511
}

TEST(BaseSettings, WriteAndLoadRoundTrip) {
  qtest::TempRoot root;
  Table out;
  CfgSetInt(&out.t, "volume", 80);
  HashSetString(&out.t, "name", "Quendle cabinet");
  // The value contains the separator itself and survives the round trip because loading splits at
  // the first one.
  HashSetString(&out.t, "expr", "a = b");
  EXPECT_EQ(CfgWrite(&out.t, "/cfg.txt", nullptr), 3);
  std::string file = root.read("cfg.txt");
  EXPECT_NE(file.find("volume = 80\r\n"), std::string::npos);
  EXPECT_EQ(file.find(".tmp"), std::string::npos);

  Table in;
  EXPECT_EQ(CfgLoad(&in.t, "/cfg.txt", nullptr, nullptr, nullptr, nullptr), 3);
  EXPECT_EQ(CfgGetInt(&in.t, "volume", 0), 80);
  EXPECT_STREQ(CfgGetString(&in.t, "name", nullptr), "Quendle cabinet");
  EXPECT_STREQ(CfgGetString(&in.t, "expr", nullptr), "a = b");

  HashTable fresh = {};  // no buckets: set up by the load
  EXPECT_EQ(CfgLoad(&fresh, "/cfg.txt", nullptr, nullptr, nullptr, nullptr), 3);
  HashFree(&fresh);
  root.write("empty.txt", "");
  // An empty file fails just like a missing one, and neither failure disturbs the three entries
  // already loaded.
  EXPECT_EQ(CfgLoad(&in.t, "/empty.txt", nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(CfgLoad(&in.t, "/none.txt", nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(HashCount(&in.t), 3);
  // Writing does not create a missing folder.
  EXPECT_EQ(CfgWrite(&in.t, "/nofolder/x.txt", nullptr), -1);
}

TEST(BaseSettings, Utf16FilesOfEitherByteOrderLoadAsWideValues) {
  qtest::TempRoot root;
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // Only title and count are stored; the comment and the blank line must be recognised in wide
    // text too.
    root.write("w.txt", Utf16("# note\r\n\r\ntitle = Hello\r\n  count=3\r\n", big));
    Table tab;
    EXPECT_EQ(CfgLoad(&tab.t, "/w.txt", nullptr, "#", nullptr, nullptr), 2);
    int size = 0;
    const wchar_t* v = (const wchar_t*)HashGetName(&tab.t, "title", &size);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::wstring(v), L"Hello");
    // The size is in bytes and includes the terminator: five letters plus one, times the width of
    // wchar_t.
    EXPECT_EQ(size, 6 * (int)sizeof(wchar_t));
    const wchar_t* c = (const wchar_t*)HashGetName(&tab.t, "count", nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::wstring(c), L"3");
  }
}

TEST(BaseSettings, ListAndText) {
  Table tab;
  HashSetString(&tab.t, "a", "1");
  DList list;
  DListInit(&list);
  // A given separator is written as it stands, giving a:1, while null gives " = " with its blanks.
  EXPECT_EQ(CfgToList(&tab.t, &list, ":"), 1);
  EXPECT_STREQ(DListGetString(&list, 0), "a:1\r\n");
  DListClear(&list);
  char* text = nullptr;
  int length = 0;
  ASSERT_EQ(CfgToText(&tab.t, &text, &length, nullptr), 0);
  EXPECT_STREQ(text, "a = 1\r\n");
  // The text was allocated by CfgToText and belongs to the caller.
  free(text);
  EXPECT_EQ(CfgToList(nullptr, &list, nullptr), -1);
}

TEST(BaseSettings, GroupTablesAndTheirFiles) {
  qtest::TempRoot root;
  root.write("g.txt",
             "# groups\n"
             "red,speed,3\n"
             "red,size,10\n"
             "blue,speed,4\n"
             "red,speed,5\n"
             "bad line\n");
  HashTable groups = {};
  // Success is 0 here, not the number of entries as with CfgLoad, and the malformed last line does
  // not make the load fail.
  ASSERT_EQ(CfgGroupLoad(&groups, "/g.txt", nullptr, nullptr, "#", nullptr, nullptr), 0);
  EXPECT_EQ(CfgGroupGetInt(&groups, "red", "speed", 0), 5);  // the later line wins
  EXPECT_EQ(CfgGroupGetInt(&groups, "red", "size", 0), 10);
  EXPECT_EQ(CfgGroupGetInt(&groups, "blue", "speed", 0), 4);
  EXPECT_EQ(CfgGroupGetInt(&groups, "green", "speed", -1), -1);
  // Counts keys over all groups, not the groups: speed and size in red plus speed in blue.
  EXPECT_EQ(HashGroupCount(&groups), 3);

  EXPECT_EQ(CfgGroupSetInt(&groups, "green", "speed", 7), 0);  // creates the group
  EXPECT_STREQ(CfgGroupGetString(&groups, "green", "speed", nullptr), "7");
  EXPECT_EQ(CfgGroupSetFloat(&groups, "red", "gain", 0.5f), 0);
  EXPECT_FLOAT_EQ(CfgGroupGetFloat(&groups, "red", "gain", 0.0f), 0.5f);

  // Five lines: speed, size and gain in red, speed in blue and speed in green.
  EXPECT_EQ(CfgGroupWrite(&groups, "/g2.txt", nullptr, nullptr), 5);
  HashTable again = {};
  ASSERT_EQ(CfgGroupLoad(&again, "/g2.txt", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(HashGroupCount(&again), 5);
  EXPECT_EQ(CfgGroupGetInt(&again, "green", "speed", 0), 7);
  EXPECT_EQ(HashGroupFree(&again), 0);

  // Removing the last key of a group removes the group.
  EXPECT_EQ(HashGroupRemoveName(&groups, "blue", "speed"), 0);
  EXPECT_EQ(HashGroupTable(&groups, "blue"), nullptr);
  // A missing group gives -2, whereas a missing key in an existing group, as in the next check,
  // gives 0.
  EXPECT_EQ(HashGroupRemoveName(&groups, "blue", "speed"), -2);
  EXPECT_EQ(HashGroupRemoveName(&groups, "red", "absent"), 0);
  EXPECT_EQ(HashGroupRemoveAllName(&groups, "red"), 0);
  EXPECT_EQ(HashGroupRemoveAllName(&groups, "red"), -2);
  // Only speed in green is left.
  EXPECT_EQ(HashGroupCount(&groups), 1);
  EXPECT_EQ(HashGroupFree(&groups), 0);
  EXPECT_EQ(CfgGroupLoad(&groups, "/none.txt", nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  HashFree(&groups);
}

TEST(BaseSettings, IntegerKeyedGroups) {
  HashTable groups;
  ASSERT_EQ(HashInit(&groups, 16, nullptr, nullptr), 0);
  int v = 99;
  ASSERT_EQ(HashGroupSetInt(&groups, 7, 1, &v, sizeof v), 0);
  // With size 0 the entry keeps the caller's pointer, which the getter below returns unchanged, so
  // v must outlive the entry.
  ASSERT_EQ(HashGroupSetInt(&groups, 7, 2, &v, 0), 0);  // borrowed
  int size = 0;
  int* got = (int*)HashGroupGetInt(&groups, 7, 1, &size);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, 99);
  EXPECT_EQ(size, (int)sizeof v);
  EXPECT_EQ(HashGroupGetInt(&groups, 7, 2, nullptr), &v);
  EXPECT_NE(HashGroupFindInt(&groups, 7, 2), nullptr);
  EXPECT_EQ(HashGroupFindInt(&groups, 8, 2), nullptr);
  ASSERT_NE(HashGroupTableInt(&groups, 7), nullptr);
  // The inner table takes over the outer table's bucket count.
  EXPECT_EQ(HashGroupTableInt(&groups, 7)->bucketCount, 16);
  EXPECT_EQ(HashGroupRemoveInt(&groups, 7, 1), 0);
  EXPECT_EQ(HashGroupRemoveInt(&groups, 7, 2), 0);
  // Both keys are gone, and the group went with the last one, so removing it again finds nothing
  // and gives -2.
  EXPECT_EQ(HashGroupTableInt(&groups, 7), nullptr);
  EXPECT_EQ(HashGroupRemoveAllInt(&groups, 7), -2);
  EXPECT_EQ(HashGroupFree(&groups), 0);
}
