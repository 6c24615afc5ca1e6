/*
 * Checks both ways of reading XML: a document tree built in one call, and a reader that reports
 * starts, attributes, texts and ends through callbacks. Most tree tests allocate through counting
 * hooks, so a count back at zero proves that every block was returned. The callback tests gather
 * what they are told in g_events, which has to be cleared before each read. An opened reader also
 * keeps a chain of nodes from oldest to newest; XmlCollectTexts walks it in either direction, and
 * XmlFlushPending must release it at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/xml.h"
#include "support/testroot.h"

namespace {

int g_live = 0;  // blocks handed out by the counting hooks and not yet freed
void* CountingAlloc(size_t n) {
  ++g_live;
  return malloc(n);
}
void CountingFree(void* p) {
  --g_live;
  free(p);
}

// The length is passed separately. XmlFreeList gets no hooks of its own, yet the tests expect it
// to bring g_live back to 0.
int Parse(const std::string& s, XmlDoc* doc) {
  return XmlParseToList(s.data(), (int)s.size(), doc, CountingAlloc, CountingFree);
}

XmlElem* Elem(TreeNode* n) { return (XmlElem*)n->data; }
TreeNode* Child(TreeNode* n, int i) { return (TreeNode*)DListGetData(&n->children, i); }

struct Event {
  // For an "attrs" event, text holds the attribute count in decimal.
  std::string kind, name, text;
};
std::vector<Event> g_events;

void OnStart(const char* n, XmlReader*) { g_events.push_back({"start", n, ""}); }
void OnEnd(const char* n, XmlReader*) { g_events.push_back({"end", n, ""}); }
// The name can be null, and a std::string must not be built from a null pointer.
void OnText(const char* n, const char* t, XmlReader*) { g_events.push_back({"text", n ? n : "(null)", t}); }
void OnAttrs(const char* n, int count, XmlReader*) {
  g_events.push_back({"attrs", n, std::to_string(count)});
}

// Leaves the reader's nodes in place so that the caller can walk them, and the caller must flush
// them. The result is a copy, because the next read clears g_events.
std::vector<Event> Read(const std::string& s, XmlReader* r) {
  g_events.clear();
  EXPECT_EQ(XmlReaderOpen(r, s.data(), (int)s.size(), OnAttrs, OnText, OnEnd, OnStart), 1);
  XmlReaderReadAll(r);
  return g_events;
}

}  // namespace

TEST(XmlTree, ElementWithAttributesAndText) {
  XmlDoc doc;
  g_live = 0;
  ASSERT_EQ(Parse("<a x=\"1\" y=\"two\">t</a>", &doc), 1);
  TreeNode* root = doc.tree.root;
  ASSERT_NE(root, nullptr);
  XmlElem* a = Elem(root);
  EXPECT_EQ(a->type, kXmlElement);
  EXPECT_STREQ(a->name, "a");
  ASSERT_EQ(a->attrs.count, 2);
  XmlAttr* x = (XmlAttr*)DListGetData(&a->attrs, 0);
  XmlAttr* y = (XmlAttr*)DListGetData(&a->attrs, 1);
  EXPECT_EQ(x->index, 0);
  EXPECT_STREQ(x->name, "x");
  EXPECT_STREQ(x->value, "1");
  EXPECT_EQ(y->index, 1);
  EXPECT_STREQ(y->value, "two");
  // The document lists the attributes too, besides the element's own list.
  EXPECT_EQ(doc.attrs.count, 2);
  ASSERT_EQ(root->children.count, 1);
  XmlElem* t = Elem(Child(root, 0));
  EXPECT_EQ(t->type, kXmlText);
  EXPECT_STREQ(t->text, "t");
  // A text node carries the name of the element around it.
  EXPECT_STREQ(t->name, "a");
  XmlFreeList(&doc);
  EXPECT_EQ(g_live, 0);
}

TEST(XmlTree, NestingEmptyElementsAndTextAfterAClosedChild) {
  XmlDoc doc;
  g_live = 0;
  ASSERT_EQ(Parse("<scene><obj name=\"a\"/><obj name=\"b\"><pos>1 2 3</pos>tail</obj>"
                  "<light/></scene>", &doc), 1);
  TreeNode* scene = doc.tree.root;
  ASSERT_EQ(scene->children.count, 3);  // empty elements close: their siblings are not nested
  EXPECT_STREQ(Elem(Child(scene, 0))->name, "obj");
  EXPECT_STREQ(Elem(Child(scene, 2))->name, "light");
  TreeNode* b = Child(scene, 1);
  ASSERT_EQ(b->children.count, 1);  // "tail" follows the closed <pos>: left out
  TreeNode* pos = Child(b, 0);
  // Depth counts from 0 at the root: scene 0, obj 1, pos 2.
  EXPECT_EQ(pos->depth, 2);
  EXPECT_STREQ(Elem(Child(pos, 0))->text, "1 2 3");
  XmlElem* first = nullptr;
  EXPECT_EQ(XmlFirstText(&doc, "pos", &first), 1);
  EXPECT_STREQ(first->text, "1 2 3");
  // An element without text gives 0 and also resets the result, which still pointed at the text of
  // pos.
  EXPECT_EQ(XmlFirstText(&doc, "light", &first), 0);
  EXPECT_EQ(first, nullptr);
  DList named;
  DListInit(&named);
  EXPECT_EQ(XmlFindByName(&doc, "obj", &named), 2);
  DListClear(&named);
  XmlFreeList(&doc);
  EXPECT_EQ(g_live, 0);
}

TEST(XmlTree, MalformedInputBuildsNothing) {
  // In order: a child left open, an unquoted value, a root left open, no element at all, two
  // roots, and empty input. Some faults come after elements have already been read, so a failed
  // parse has to release what it built; XmlFreeList is not called here.
  const char* bad[] = {"<a><b></a>", "<a x=1/>", "<a>", "not xml", "<a></a><b></b>", ""};
  for (const char* s : bad) {
    XmlDoc doc;
    g_live = 0;
    EXPECT_EQ(Parse(s, &doc), 0) << s;
    EXPECT_EQ(g_live, 0) << s;
    EXPECT_EQ(doc.tree.root, nullptr) << s;
    EXPECT_EQ(doc.attrs.count, 0) << s;
  }
}

TEST(XmlTree, FromAFileUnderTheRoot) {
  qtest::TempRoot root;
  root.write("q7/ordwyndata/etool2/s.xml", "<s><n>v</n></s>");
  XmlDoc doc;
  // The path is absolute but is looked up under the temporary root. Null hooks are accepted, so no
  // blocks are counted here.
  ASSERT_EQ(XmlParseFileToList("/q7/ordwyndata/etool2/s.xml", &doc, nullptr, nullptr), 1);
  DList texts;
  DListInit(&texts);
  EXPECT_EQ(XmlFindTexts(&doc, "n", &texts), 1);
  DListClear(&texts);
  XmlFreeList(&doc);
  EXPECT_EQ(XmlParseFileToList("/missing.xml", &doc, nullptr, nullptr), 0);
}

TEST(XmlReaderCallbacks, OrderAndParentNames) {
  XmlReader r;
  auto ev = Read("<r k=\"v\"><c>one</c>after<d/></r>", &r);
  std::vector<std::string> got;
  for (auto& e : ev) got.push_back(e.kind + ":" + e.name + ":" + e.text);
  // Only r has attributes, so c and d give no "attrs" event. The text "after" follows a closed
  // child and arrives without a name, and the empty d still gives both a start and an end.
  std::vector<std::string> want = {"start:r:",     "attrs:r:1", "start:c:", "text:c:one",
                                   "end:c:",       "text:(null):after",     "start:d:",
                                   "end:d:",       "end:r:"};
  EXPECT_EQ(got, want);
  XmlFlushPending(&r);
  EXPECT_EQ(r.oldest, nullptr);
}

TEST(XmlReaderCallbacks, CollectTextsStopsAfterTheStopElement) {
  XmlReader r;
  Read("<list><item>a</item><group><item>b</item><item>c</item></group></list>", &r);
  XmlNameEntry* names = nullptr;
  // Toward older nodes from the newest: c and b are inside <group>, which stops the walk after
  // it has been looked at; a lies beyond it.
  EXPECT_EQ(XmlCollectTexts(r.newest, "item", "group", &names, 1), 2);
  ASSERT_NE(names, nullptr);
  // The walk meets c before b, and the entry found last heads the list.
  EXPECT_STREQ(names->text, "b");  // newest entry first
  EXPECT_STREQ(names->next->text, "c");
  // Freeing also nulls the pointer, so names can take the next result.
  XmlFreeNames(&names);
  EXPECT_EQ(names, nullptr);
  // Toward newer nodes from the oldest: stops after the end element named "group".
  EXPECT_EQ(XmlCollectTexts(r.oldest, "item", "group", &names, 0), 3);
  XmlFreeNames(&names);
  XmlFlushPending(&r);
}

TEST(XmlReaderCallbacks, ParseErrorStopsTheRead) {
  XmlReader r;
  g_events.clear();
  std::string s = "<a>";
  for (int i = 0; i < 400; ++i) s += "<b>x</b>";  // long enough to be delivered before the fault
  // The fault is that c is still open when a closes. About 3200 characters of good input come
  // before it, and their events stay delivered although the read returns -1.
  s += "<c></a>";
  ASSERT_EQ(XmlReaderOpen(&r, s.data(), (int)s.size(), OnAttrs, OnText, OnEnd, OnStart), 1);
  EXPECT_EQ(XmlReaderReadAll(&r), -1);
  EXPECT_GT(g_events.size(), 4u);
  EXPECT_EQ(g_events[0].kind + g_events[0].name, "starta");
  XmlFlushPending(&r);
}

TEST(XmlReaderCallbacks, EmptyElementClosesWhenTheStartCallbackReadsAttributes) {
  // A start callback that moves the reader onto an attribute must not hide that <d/> is empty.
  XmlReader r;
  g_events.clear();
  auto start = [](const char* n, XmlReader* rd) {
    char* name = nullptr;
    // The value returned and the name stored are both the caller's to free.
    XmlFree(XmlGetAttributeNo(rd->reader, 0, &name));
    XmlFree(name);
    OnStart(n, rd);
  };
  std::string s = "<r><d k=\"v\"/><e/></r>";
  // Null callbacks are allowed; attributes and texts are then simply not reported.
  ASSERT_EQ(XmlReaderOpen(&r, s.data(), (int)s.size(), nullptr, nullptr, OnEnd, start), 1);
  EXPECT_EQ(XmlReaderReadAll(&r), 0);
  std::vector<std::string> got;
  for (auto& e : g_events) got.push_back(e.kind + ":" + e.name);
  std::vector<std::string> want = {"start:r", "start:d", "end:d", "start:e", "end:e", "end:r"};
  EXPECT_EQ(got, want);
  XmlFlushPending(&r);
}

TEST(XmlReaderCallbacks, FailedOpenLeavesNothingToFlush) {
  XmlReader r;
  // Filling the reader with a non-zero pattern makes its pointers garbage. A failed open must
  // therefore reset them itself, or the read and the flush below would follow them.
  memset(&r, 0x5a, sizeof r);
  EXPECT_EQ(XmlReaderOpen(&r, "<a/>", -1, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(XmlReaderReadAll(&r), -1);
  XmlFlushPending(&r);
  memset(&r, 0x5a, sizeof r);
  // The second way to fail: no text, though the length is positive.
  EXPECT_EQ(XmlReaderOpen(&r, nullptr, 4, nullptr, nullptr, nullptr, nullptr), 0);
  XmlFlushPending(&r);
  EXPECT_EQ(r.oldest, nullptr);
}
