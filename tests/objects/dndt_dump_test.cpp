// Dumps and loads: text and XML forms, in memory, 8-bit files and UTF-16 files, and record lists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "objects/dndt.h"
#include "support/testroot.h"

namespace {

struct Vec { float x; float y; };
struct Item {
  int id;
  char name[16];
  Vec pos;
  short hits[2];
  Vec path[2];
  wchar_t label[6];
};

const char* kHeader =
    "typedef struct { float x; float y; } Vec;\n"
    "typedef struct { int id; char name[16]; Vec pos; short hits[2]; Vec path[2]; wchar_t label[6]; } Item;\n";

class DndtDump : public ::testing::Test {
 protected:
  void SetUp() override {
    dndt_reset_aliases();
    ASSERT_EQ(0, dndt_init(&reg, 0, nullptr, nullptr));
    ASSERT_EQ(0, dndt_parse_header(&reg, kHeader));
    ASSERT_EQ(sizeof(Item), dndt_find_type(&reg, "Item")->size);
    item = Item{7, "a<b&c", {1.5f, -2.0f}, {3, 4}, {{5, 6}, {7, 8}}, L"w\u00e9\u4e2d"};
  }
  void TearDown() override { dndt_clear(&reg); }
  std::string DumpText() {
    char* text = nullptr;
    int length = 0;
    EXPECT_EQ(0, dndt_dump_text(&reg, "Item", &item, &text, &length, nullptr, nullptr));
    std::string s = text ? text : "";
    EXPECT_EQ(static_cast<int>(s.size()) + 1, length);
    free(text);
    return s;
  }
  DNDataRegistry reg;
  Item item;
};

TEST_F(DndtDump, TextFormInMemory) {
  EXPECT_EQ(
      "# DNDT Data Type Item\r\n"
      "id = 7\r\n"
      "name = a<b&c\r\n"
      "pos.x = 1.500000\r\n"
      "pos.y = -2.000000\r\n"
      "hits[0] = 3\r\n"
      "hits[1] = 4\r\n"
      "path[0].x = 5.000000\r\n"
      "path[0].y = 6.000000\r\n"
      "path[1].x = 7.000000\r\n"
      "path[1].y = 8.000000\r\n"
      "label = w\xe9?\r\n",  // 8-bit text has no room for the CJK character
      DumpText());
  Item back;
  ASSERT_EQ(0, dndt_load_text(&reg, "Item", &back, DumpText().c_str(), nullptr, nullptr));
  EXPECT_EQ(7, back.id);
  EXPECT_STREQ("a<b&c", back.name);
  EXPECT_EQ(-2.0f, back.pos.y);
  EXPECT_EQ(4, back.hits[1]);
  EXPECT_EQ(8.0f, back.path[1].y);
  EXPECT_EQ(0, wcscmp(L"w\u00e9?", back.label));
}

TEST_F(DndtDump, CallerBlocksAndCustomMarkers) {
  char block[512];
  char* text = block;
  int length = sizeof(block);
  ASSERT_EQ(0, dndt_dump_text(&reg, "Vec", &item.pos, &text, &length, ": ", "//"));
  EXPECT_STREQ("// DNDT Data Type Vec\r\nx: 1.500000\r\ny: -2.000000\r\n", block);
  int need = length;
  length = need;  // the block must be larger than the text's size
  EXPECT_EQ(DNDT_ENOMEM, dndt_dump_text(&reg, "Vec", &item.pos, &text, &length, ": ", "//"));
  length = need + 1;
  EXPECT_EQ(0, dndt_dump_text(&reg, "Vec", &item.pos, &text, &length, ": ", "//"));
  EXPECT_EQ(DNDT_EARG, dndt_dump_text(&reg, "Vec", &item.pos, &text, nullptr, nullptr, nullptr));
  EXPECT_EQ(DNDT_ETYPE, dndt_dump_text(&reg, "Nope", &item.pos, &text, &length, nullptr, nullptr));
  Vec v{};
  EXPECT_EQ(0, dndt_load_text(&reg, "Vec", &v, "// comment\nx: 9.5\r\nunknown: 3\ny: 1\n", ": ", "//"));
  EXPECT_EQ(9.5f, v.x);
  EXPECT_EQ(1.0f, v.y);
  // A type without members is one line holding its value.
  int n = 42;
  text = nullptr;
  ASSERT_EQ(0, dndt_dump_text(&reg, "int", &n, &text, &length, nullptr, nullptr));
  EXPECT_STREQ("# DNDT Data Type int\r\n42\r\n", text);
  int m = 0;
  EXPECT_EQ(0, dndt_load_text(&reg, "int", &m, text, nullptr, nullptr));
  EXPECT_EQ(42, m);
  free(text);
}

TEST_F(DndtDump, TextFileHasBlankLinesBeforeStructureElements) {
  qtest::TempRoot root;
  root.make("ordwynuser/item.txt");
  ASSERT_EQ(0, dndt_dump_text_file(&reg, "Item", &item, "/ordwynuser/item.txt", nullptr, nullptr));
  std::string file = root.read("ordwynuser/item.txt");
  EXPECT_NE(std::string::npos, file.find("name = a<b&c\r\n\r\npos.x = 1.500000\r\npos.y = -2.000000\r\n"));
  EXPECT_NE(std::string::npos, file.find("hits[1] = 4\r\n\r\npath[0].x"));
  EXPECT_NE(std::string::npos, file.find("path[0].y = 6.000000\r\n\r\npath[1].x"));
  Item back;
  ASSERT_EQ(0, dndt_load_text_file(&reg, "Item", &back, "/ordwynuser/item.txt", nullptr, nullptr));
  EXPECT_EQ(6.0f, back.path[0].y);
  EXPECT_EQ(DNDT_EREAD, dndt_load_text_file(&reg, "Item", &back, "/ordwynuser/none.txt", nullptr, nullptr));
}

TEST_F(DndtDump, FailedFileDumpsReportTheFailure) {
  qtest::TempRoot root;
  EXPECT_EQ(DNDT_ECREATE, dndt_dump_text_file(&reg, "Item", &item, "/no/such/folder/x.txt", nullptr, nullptr));
  EXPECT_EQ(DNDT_ECREATE, dndt_dump_xml_file(&reg, "Item", &item, "/no/such/folder/x.xml"));
  EXPECT_EQ(DNDT_ECREATE, dndt_dump_wtext_file(&reg, "Item", &item, "/no/such/folder/x.txt", nullptr, nullptr));
  // A walk that fails keeps the old file and says so.
  static DNDataMember bad[1] = {{"Missing", 0, "m", 0, 1, 4}};
  DNDataType t;
  memset(&t, 0, sizeof(t));
  strcpy(t.name, "Bad");
  t.size = 4;
  t.align = 4;
  t.memberCount = 1;
  t.members = bad;
  ASSERT_EQ(0, dndt_add_type(&reg, &t));
  std::string old = root.write("ordwynuser/bad.txt", "old");
  int block = 0;
  EXPECT_EQ(DNDT_EPARSE, dndt_dump_text_file(&reg, "Bad", &block, "/ordwynuser/bad.txt", nullptr, nullptr));
  EXPECT_EQ("old", root.read("ordwynuser/bad.txt"));
  struct stat st;
  EXPECT_NE(0, stat((old + ".tmp").c_str(), &st));
}

TEST_F(DndtDump, XmlFormRoundTrips) {
  char* text = nullptr;
  int length = 0;
  ASSERT_EQ(0, dndt_dump_xml(&reg, "Item", &item, &text, &length));
  std::string xml = text;
  free(text);
  EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- DNDT Data Type Item-->\r\n<Item>\r\n"
                         "\t\t<id>7</id>\r\n"
                         "\t\t<name>a&lt;b&amp;c</name>\r\n"
                         "\r\n"
                         "\t\t\t<pos.x>1.500000</pos.x>\r\n"));
  EXPECT_NE(std::string::npos, xml.find("\t\t<hits[1]>4</hits[1]>\r\n\r\n\t\t\t<path[0].x>5.000000</path[0].x>"));
  EXPECT_EQ(xml.size() - 9, xml.rfind("</Item>\r\n"));
  Item back;
  ASSERT_EQ(0, dndt_load_xml(&reg, "Item", &back, xml.c_str()));
  EXPECT_STREQ("a<b&c", back.name);
  EXPECT_EQ(1.5f, back.pos.x);
  EXPECT_EQ(7.0f, back.path[1].x);
  // The 8-bit loader wants the last line ended; what came before is set all the same.
  std::string cut = xml.substr(0, xml.size() - 2);
  EXPECT_EQ(DNDT_EPARSE, dndt_load_xml(&reg, "Item", &back, cut.c_str()));
  EXPECT_EQ(7, back.id);
  // Unknown paths, overlong and broken tags are skipped.
  Vec v;
  EXPECT_EQ(0, dndt_load_xml(&reg, "Vec", &v, "<Vec>\n<z>1</z>\n<x\n<y>2.5</y>\n</Vec>\n"));
  EXPECT_EQ(2.5f, v.y);
  EXPECT_EQ(0.0f, v.x);
  EXPECT_EQ(DNDT_EPARSE, dndt_load_xml(&reg, "Vec", &v, "<Vec>\nx\n"));
  int n = 5;
  text = nullptr;
  ASSERT_EQ(0, dndt_dump_xml(&reg, "int", &n, &text, &length));
  int m = 0;
  EXPECT_EQ(0, dndt_load_xml(&reg, "int", &m, text));
  EXPECT_EQ(5, m);
  free(text);
}

TEST_F(DndtDump, WideFormsAndUtf16Files) {
  qtest::TempRoot root;
  root.make("ordwynuser/item16.txt");
  ASSERT_EQ(0, dndt_dump_wtext_file(&reg, "Item", &item, "/ordwynuser/item16.txt", nullptr, nullptr));
  std::string raw = root.read("ordwynuser/item16.txt");
  ASSERT_GE(raw.size(), 4u);
  EXPECT_EQ('\xff', raw[0]);
  EXPECT_EQ('\xfe', raw[1]);
  EXPECT_EQ('#', raw[2]);
  EXPECT_EQ('\0', raw[3]);
  Item back;
  ASSERT_EQ(0, dndt_load_wtext_file(&reg, "Item", &back, "/ordwynuser/item16.txt", nullptr, nullptr));
  EXPECT_EQ(0, wcscmp(item.label, back.label));  // wide characters survive UTF-16
  EXPECT_STREQ("a<b&c", back.name);

  ASSERT_EQ(0, dndt_dump_wxml_file(&reg, "Item", &item, "/ordwynuser/item16.xml"));
  raw = root.read("ordwynuser/item16.xml");
  std::string ascii;
  for (size_t i = 2; i + 1 < raw.size(); i += 2) ascii += raw[i + 1] == 0 ? raw[i] : '?';
  EXPECT_EQ(0u, ascii.find("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"));
  EXPECT_NE(std::string::npos, ascii.find("\r\n\t<id>7</id>\r\n"));  // one tab less
  memset(&back, 0, sizeof(back));
  ASSERT_EQ(0, dndt_load_wxml_file(&reg, "Item", &back, "/ordwynuser/item16.xml"));
  EXPECT_EQ(0, wcscmp(item.label, back.label));
  EXPECT_EQ(-2.0f, back.pos.y);

  wchar_t* wtext = nullptr;
  int length = 0;
  ASSERT_EQ(0, dndt_dump_wxml(&reg, "Item", &item, &wtext, &length));
  EXPECT_EQ(static_cast<int>(wcslen(wtext)) + 1, length);
  EXPECT_NE(nullptr, wcsstr(wtext, L"encoding=\"UTF-8\""));
  EXPECT_NE(nullptr, wcsstr(wtext, L"\t\t<label>w\u00e9\u4e2d</label>"));
  memset(&back, 0, sizeof(back));
  EXPECT_EQ(0, dndt_load_wxml(&reg, "Item", &back, wtext));
  EXPECT_EQ(0, wcscmp(item.label, back.label));
  free(wtext);
  wtext = nullptr;
  ASSERT_EQ(0, dndt_dump_wtext(&reg, "Item", &item, &wtext, &length, nullptr, nullptr));
  memset(&back, 0, sizeof(back));
  EXPECT_EQ(0, dndt_load_wtext(&reg, "Item", &back, wtext, nullptr, nullptr));
  EXPECT_EQ(8.0f, back.path[1].y);
  free(wtext);
  // A UTF-16 load needs its byte-order mark.
  root.write("ordwynuser/nobom.txt", std::string("i\0d\0", 4));
  EXPECT_EQ(DNDT_EREAD, dndt_load_wtext_file(&reg, "Item", &back, "/ordwynuser/nobom.txt", nullptr, nullptr));
}

TEST_F(DndtDump, ListsOfRecords) {
  const char* text =
      "# DNDT Data Type Vec\n"
      "y = 99\n"  // before the first record: ignored
      "x = 1\ny = 2\n"
      "x = 3\n"
      "x = 5\ny = 6\n";
  DList list;
  DListInit(&list);
  ASSERT_EQ(0, dndt_load_list(&reg, "Vec", &list, text, nullptr, nullptr));
  ASSERT_EQ(3, list.count);
  const Vec* v = static_cast<const Vec*>(DListGetData(&list, 0));
  EXPECT_EQ(1.0f, v->x);
  EXPECT_EQ(2.0f, v->y);
  v = static_cast<const Vec*>(DListGetData(&list, 1));
  EXPECT_EQ(3.0f, v->x);
  EXPECT_EQ(0.0f, v->y);
  v = static_cast<const Vec*>(DListGetData(&list, 2));
  EXPECT_EQ(6.0f, v->y);
  DListClear(&list);
  qtest::TempRoot root;
  root.write("ordwynuser/list.txt", text);
  ASSERT_EQ(0, dndt_load_list_file(&reg, "Vec", &list, "/ordwynuser/list.txt", nullptr, nullptr));
  EXPECT_EQ(3, list.count);
  DListClear(&list);
  EXPECT_EQ(DNDT_EARG, dndt_load_list(&reg, "Vec", nullptr, text, nullptr, nullptr));
}

}  // namespace
