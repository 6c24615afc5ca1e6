// Lists, string lists, line loading, joining and trees of the base library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/dlist.h"
#include "core/base/tree.h"
#include "support/failalloc.h"
#include "support/testroot.h"

namespace {

// Flattens a list for comparison by following next until null. Data must be NUL-terminated text,
// and a node without data shows up as "<null>" so that it keeps its place in the result.
std::vector<std::string> Strings(const DList& l) {
  std::vector<std::string> out;
  for (DListNode* n = l.first; n; n = n->next) out.push_back(n->data ? (const char*)n->data : "<null>");
  return out;
}

// These are references to counters shared with the allocator hooks, so values left by one test
// carry over to the next. A test sets allocNo to 0 and failAt to the number of the allocation that
// is to fail, with 0 for none, before it relies on them.
int& g_allocNo = qtest::FailAlloc::allocNo;
int& g_failAt = qtest::FailAlloc::failAt;
int& g_live = qtest::FailAlloc::live;
constexpr auto FailingAlloc = qtest::FailAlloc::Alloc;
constexpr auto CountedFree = qtest::FailAlloc::Free;

// TearDown clears whatever is still linked in the list. A node that a test pops or unlinks no
// longer belongs to the list, and the test has to free it with DListFreeNode.
class BaseList : public ::testing::Test {
 protected:
  void SetUp() override { DListInit(&l); }
  void TearDown() override { DListClear(&l); }
  void Add(std::initializer_list<const char*> items) {
    // A failed ASSERT leaves just this helper, and the calling test goes on with a shorter list.
    for (const char* s : items) ASSERT_EQ(DListAddString(&l, s), 0);
  }
  DList l;
};

TEST_F(BaseList, BorrowedAndOwnedData) {
  int x = 7;
  // Size 0 stores the caller's pointer as it is. A size above 0 gives the node its own block,
  // filled with zeros when the source is null, as the third push shows.
  DListNode* borrowed = DListPushBack(&l, &x, 0);
  DListNode* nulldata = DListPushBack(&l, nullptr, 0);
  DListNode* zeros = DListPushFront(&l, nullptr, 8);
  ASSERT_TRUE(borrowed && nulldata && zeros);
  EXPECT_EQ(borrowed->data, &x);
  EXPECT_EQ(nulldata->data, nullptr);
  EXPECT_EQ(std::string((char*)zeros->data, 8), std::string(8, '\0'));
  EXPECT_EQ(l.first, zeros);
  EXPECT_EQ(l.last, nulldata);
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(DListGetData(&l, 1), &x);
  EXPECT_EQ(DListGetNode(&l, 3), nullptr);
  EXPECT_EQ(DListGetNode(&l, -1), nullptr);
  EXPECT_EQ(DListGetString(&l, -1), nullptr);
  EXPECT_EQ(DListUnlinkByData(&l, &x), borrowed);
  // The node's data is a local variable here, so freeing the node must leave the data alone.
  DListFreeNode(borrowed);
  EXPECT_EQ(DListUnlinkByData(&l, &x), nullptr);
  EXPECT_EQ(l.count, 2);
}

TEST_F(BaseList, PopUnlinkAndCountFloor) {
  Add({"a", "b", "c"});
  DListNode* a = DListPopFront(&l);
  DListNode* c = DListPopBack(&l);
  EXPECT_STREQ((char*)a->data, "a");
  EXPECT_STREQ((char*)c->data, "c");
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"b"}));
  DListFreeNode(c);
  // Unlinking with a count already at 0 leaves it at 0.
  DList other;
  DListInit(&other);
  EXPECT_EQ(DListUnlink(&other, a), a);
  EXPECT_EQ(other.count, 0);
  DListFreeNode(a);
  EXPECT_EQ(DListPopFront(&other), nullptr);
}

TEST_F(BaseList, MoveBefore) {
  Add({"a", "b", "c", "d"});
  DListNode* a = DListGetNode(&l, 0);
  DListNode* b = DListGetNode(&l, 1);
  DListNode* d = DListGetNode(&l, 3);
  DListMoveBefore(&l, a, b);  // already in place
  DListMoveBefore(&l, a, a);
  DListMoveBefore(&l, nullptr, a);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The second argument is put in front of the third, so d before a turns a b c d into d a b c.
  DListMoveBefore(&l, d, a);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"d", "a", "b", "c"}));
  // A null target changes nothing; it does not mean the end of the list. The order stays d a b c,
  // and moving b before d then gives b d a c.
  DListMoveBefore(&l, a, nullptr);
  DListMoveBefore(&l, b, d);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"b", "d", "a", "c"}));
  EXPECT_EQ(l.first, b);
  EXPECT_EQ(l.last->prev, a);
  EXPECT_EQ(l.count, 4);
}

TEST_F(BaseList, ForEachFindNthAndCopy) {
  Add({"a", "bb", "c", "dd"});
  int calls = DListForEach(&l, [](DListNode* n, void* u) {
    DList* list = (DList*)u;
    // The callback frees the very node it was given, so the walk must have fetched the next
    // pointer before the call. All four nodes are still visited and counted, although two of them
    // vanish.
    if (strlen((char*)n->data) == 2) DListFreeNode(DListUnlink(list, n));
    return 0;
  }, &l);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"a", "c"}));
  // A negative return ends the walk at once, and the call that returned it is not counted, hence 0
  // for a list of two.
  EXPECT_EQ(DListForEach(&l, [](DListNode*, void*) { return -1; }, nullptr), 0);
  EXPECT_EQ(DListForEach(nullptr, nullptr, nullptr), -1);
  auto any = [](DListNode*, void*) { return 1; };
  // The position among the matches counts from 0: with a and c both matching, 1 gives c and 2 is
  // past the end.
  EXPECT_STREQ((char*)DListFindNth(&l, any, nullptr, 1)->data, "c");
  EXPECT_EQ(DListFindNth(&l, any, nullptr, 2), nullptr);

  int x = 0;
  DListPushBack(&l, &x, 0);
  DList copy;
  DListInit(&copy);
  EXPECT_EQ(DListAppendCopy(&l, &copy), 3);
  EXPECT_NE(copy.first->data, l.first->data);  // owned data copied
  EXPECT_EQ(copy.last->data, &x);              // borrowed shared
  EXPECT_EQ(DListAppendCopy(nullptr, &copy), -1);
  DListClear(&copy);
  int before = l.count;
  // Source and target are the same list, so the walk must stop at the node that was last when it
  // began. Otherwise it would keep meeting its own additions; here 3 nodes become 6.
  EXPECT_EQ(DListAppendCopy(&l, &l), before);  // onto itself: doubled once
  EXPECT_EQ(l.count, 2 * before);
  EXPECT_EQ(l.last->data, &x);
}

TEST_F(BaseList, ShuffleKeepsEveryNode) {
  EXPECT_EQ(DListShuffle(nullptr), -1);
  Add({"only"});
  EXPECT_EQ(DListShuffle(&l), 0);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"only"}));
  Add({"b", "c", "d", "e"});
  srand(7);
  EXPECT_EQ(DListShuffle(&l), 0);
  // Sorting undoes the shuffled order, so the comparison shows that no node was lost or doubled
  // without depending on a particular permutation.
  DListSortStrings(&l);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"b", "c", "d", "e", "only"}));
}

TEST_F(BaseList, SortStringsNullsFirst) {
  EXPECT_EQ(DListSortStrings(&l), -1);  // empty
  Add({"pear", "apple"});
  DListPushBack(&l, nullptr, 0);
  Add({"fig"});
  EXPECT_EQ(DListSortStrings(&l), 0);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"<null>", "apple", "fig", "pear"}));
  // Sorting relinks the nodes, and both outer links must end up null because walks such as Strings
  // stop at a null next.
  EXPECT_EQ(l.last->next, nullptr);
  EXPECT_EQ(l.first->prev, nullptr);
  EXPECT_EQ(DListSort(&l, nullptr), -1);
}

TEST_F(BaseList, AllocationFailures) {
  // The hooks go in while the list is still empty, so no node made by one allocator is released by
  // the other.
  DListSetAllocator(&l, FailingAlloc, CountedFree);
  // Adding a string allocates twice, first the node and then the copy of the text. Failing number
  // 2 therefore hits a half-built entry.
  g_allocNo = 0; g_failAt = 2; g_live = 0;
  EXPECT_EQ(DListAddString(&l, "x"), -2);  // the copy fails: the node is released too
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(l.count, 0);
  g_allocNo = 0; g_failAt = 0;
  Add({"b", "a"});
  // Sorting allocates memory of its own. When its first request fails it returns -2, and the two
  // nodes must still be there for the clear below to release.
  g_allocNo = 0; g_failAt = 1;
  EXPECT_EQ(DListSortStrings(&l), -2);
  g_failAt = 0;
  DListClear(&l);
  EXPECT_EQ(g_live, 0);
}

TEST_F(BaseList, StringsAndWideStrings) {
  Add({"Alpha", "beta", "ALPHA"});
  EXPECT_EQ(DListAddString(&l, nullptr), -1);
  EXPECT_EQ(DListAddFormat(&l, "n=%d", 5), 0);
  std::string big(2000, 'x');
  EXPECT_EQ(DListAddFormat(&l, "%s", big.c_str()), 0);
  // Formatted text is cut to 1023 characters plus the terminator, and the call still reports
  // success.
  EXPECT_EQ(strlen((char*)l.last->data), 1023u);
  // The size of a string entry includes its terminator: 5 letters and a NUL make 6.
  EXPECT_EQ(DListGetNode(&l, 0)->size, 6);
  // The last argument 1 compares case exactly, so "alpha" matches neither "Alpha" nor "ALPHA";
  // with 0 it matches both, and the removal below takes out two.
  EXPECT_EQ(DListFindString(&l, "alpha", 1), nullptr);
  EXPECT_STREQ((char*)DListFindString(&l, "alpha", 0)->data, "Alpha");
  EXPECT_EQ(DListRemoveString(&l, "alpha", 0), 2);
  EXPECT_EQ(DListRemoveString(&l, "BETA", 1), 0);
  EXPECT_STREQ(DListGetString(&l, 0), "beta");

  DList w;
  DListInit(&w);
  EXPECT_EQ(DListAddWString(&w, L"h\u00e9"), 0);
  // Sizes are in bytes: two characters and the terminator at 4 bytes per wchar_t on Linux make 12.
  EXPECT_EQ(w.first->size, 12);
  EXPECT_STREQ(DListGetWString(&w, 0), L"h\u00e9");
  DListClear(&w);
}

// One input for the line splitter and the entries it should yield. A null comment prefix turns
// comment skipping off, and firstWord 1 cuts each line at the first blank after its text, so "  c
// d" yields "c" where 0 yields "c  d".
struct LinesCase {
  const char* text;
  const char* comment;
  int firstWord;
  std::vector<std::string> want;
};

TEST_F(BaseList, AddLinesTable) {
  const LinesCase cases[] = {
      {"a\nb\r\n\n  c  d\n", nullptr, 0, {"a", "b", "c  d"}},
      {"a\nb\r\n\n  c  d\n", nullptr, 1, {"a", "b", "c"}},
      {"#x\n #y\nz", "#", 0, {"#y", "z"}},  // only a prefix in column 0 makes a comment
      {"\t\r\n   \n", nullptr, 0, {}},
      {"one\0two", nullptr, 0, {"one"}},  // ends at a NUL
      {"key value\n//c\nk2", "//", 1, {"key", "k2"}},
  };
  for (const auto& c : cases) {
    // Adding lines appends to what is there, so the list is emptied before each case.
    DListClear(&l);
    int n = DListAddLines(&l, c.text, c.comment, c.firstWord);
    EXPECT_EQ(n, (int)c.want.size()) << c.text;
    EXPECT_EQ(Strings(l), c.want) << c.text;
  }
  EXPECT_EQ(DListAddLines(&l, nullptr, nullptr, 0), -1);
}

TEST_F(BaseList, LongLineKeepsFirst511) {
  std::string text = std::string(600, 'q') + "\nnext\n";
  // The 89 characters beyond the limit are dropped and do not come back as a line of their own, so
  // the count is 2.
  EXPECT_EQ(DListAddLines(&l, text.c_str(), nullptr, 0), 2);
  EXPECT_EQ(std::string(DListGetString(&l, 0)), std::string(511, 'q'));
  EXPECT_STREQ(DListGetString(&l, 1), "next");
}

TEST_F(BaseList, AddLinesWide) {
  EXPECT_EQ(DListAddLinesW(&l, L";c\n x y\r\nz", L";", 1), 2);
  EXPECT_STREQ(DListGetWString(&l, 0), L"x");
  EXPECT_STREQ(DListGetWString(&l, 1), L"z");
}

TEST_F(BaseList, LoadLinesFromFiles) {
  qtest::TempRoot root;
  root.write("conf/a.txt", "# head\nalpha 1\n\nbeta\n");
  EXPECT_EQ(DListLoadLines(&l, "/conf/a.txt", "#", 1), 2);
  EXPECT_EQ(Strings(l), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(DListLoadLines(&l, "/conf/missing.txt", "#", 0), -2);
  EXPECT_EQ(DListLoadLines(&l, nullptr, "#", 0), -1);
  EXPECT_EQ(DListLoadLines(nullptr, "/conf/a.txt", "#", 0), -1);

  DList w;
  DListInit(&w);
  // UTF-16LE with a byte-order mark; an odd trailing byte must not lose the terminator.
  std::string u16("\xFF\xFE" "a\0b\0\n\0;\0x\0\n\0c\0", 16);
  root.write("conf/w.txt", u16);
  // After the two mark bytes come seven two-byte units: "ab", a break, ";x", a break and "c". The
  // line starting with the prefix is dropped, which leaves two.
  EXPECT_EQ(DListLoadLinesW(&w, "/conf/w.txt", L";", 0), 2);
  EXPECT_STREQ(DListGetWString(&w, 0), L"ab");
  EXPECT_STREQ(DListGetWString(&w, 1), L"c");
  DListClear(&w);
  root.write("conf/odd.txt", std::string("\xFF\xFE" "a\0b", 5));
  EXPECT_EQ(DListLoadLinesW(&w, "/conf/odd.txt", nullptr, 0), 1);
  // The lone fifth byte is taken as the low half of a character whose high half is zero, so it
  // still yields "b".
  EXPECT_STREQ(DListGetWString(&w, 0), L"a\u0062");
  DListClear(&w);
  root.write("conf/nobom.txt", "plain text");
  EXPECT_EQ(DListLoadLinesW(&w, "/conf/nobom.txt", nullptr, 0), -3);
  // A mark followed by half a character is refused with the same -3 as a file without a mark,
  // while a missing file gives -2.
  root.write("conf/short.txt", "\xFF\xFE" "a");
  EXPECT_EQ(DListLoadLinesW(&w, "/conf/short.txt", nullptr, 0), -3);
  EXPECT_EQ(DListLoadLinesW(&w, "/conf/none.txt", nullptr, 0), -2);
}

TEST_F(BaseList, JoinStrings) {
  // A null buffer asks the join to allocate one, which the caller then releases with free. A
  // non-null one is used as it stands and needs its capacity in len.
  char* buf = nullptr;
  int len = 0;
  DListPushBack(&l, "borrowed", 0);
  ASSERT_EQ(DListJoinStrings(&l, &buf, &len), 0);  // only borrowed: one byte
  EXPECT_EQ(len, 1);
  EXPECT_STREQ(buf, "");
  free(buf);
  Add({"ab", "cde"});
  EXPECT_EQ(DListJoinStrings(&l, nullptr, &len), -1);
  char small[6];
  buf = small;
  EXPECT_EQ(DListJoinStrings(&l, &buf, nullptr), -2);
  // "ab", "cde" and the terminator need 6 bytes, but the capacity must be larger than the need, so
  // 6 is refused and 7 passes. On success len becomes the 6 bytes used.
  len = 6;  // exactly n
  EXPECT_EQ(DListJoinStrings(&l, &buf, &len), -3);
  char ok[7];
  buf = ok;
  len = 7;
  EXPECT_EQ(DListJoinStrings(&l, &buf, &len), 0);
  EXPECT_STREQ(ok, "abcde");
  EXPECT_EQ(len, 6);

  DList w;
  DListInit(&w);
  DListAddWString(&w, L"xy");
  DListAddWString(&w, L"z");
  wchar_t* wbuf = nullptr;
  ASSERT_EQ(DListJoinWStrings(&w, &wbuf, &len), 0);
  // The length is in bytes here too: three characters and a terminator at 4 bytes each.
  EXPECT_EQ(len, 16);
  EXPECT_STREQ(wbuf, L"xyz");
  free(wbuf);
  DListClear(&w);
}

TEST(BaseRoundUpPow2, Values) {
  // A positive input goes up to the nearest power of two at or above it and is then doubled: 5
  // becomes 8 and then 16, 4 stays 4 and gives 8. Zero and negative values are just doubled.
  const int cases[][2] = {{5, 16}, {4, 8}, {1, 2}, {0, 0}, {-3, -6}, {3, 8}};
  for (auto& c : cases) EXPECT_EQ(RoundUpPow2(c[0]), c[1]) << c[0];
}

TEST(BaseTree, BuildWalkAndFree) {
  Tree t;
  TreeInit(&t);
  TreeNode* root = TreeAddNode(&t, "root", 5, 0);  // empty tree: current regardless
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(t.root, root);
  EXPECT_EQ(t.current, root);
  // The last argument 1 makes the new node current, so the next one is added beneath it. With 0
  // the current node stays, and later additions become siblings.
  TreeNode* a = TreeAddNode(&t, "a", 2, 1);
  TreeNode* a1 = TreeAddNode(&t, "a1", 3, 0);
  EXPECT_EQ(t.current, a);
  EXPECT_EQ(a1->depth, 2);
  EXPECT_EQ(a1->parent, a);
  EXPECT_EQ(TreeUp(&t), root);
  static int borrowed = 3;
  // TreeUp has made the root current again, so this node becomes the second child of the root.
  // Size 0 keeps the caller's pointer, as in the lists.
  TreeNode* b = TreeAddNode(&t, &borrowed, 0, 0);
  EXPECT_EQ(b->data, &borrowed);
  EXPECT_EQ(root->children.count, 2);
  EXPECT_EQ(TreeUp(&t), nullptr);  // the root has no parent: no change
  EXPECT_EQ(t.current, root);
  // Going down picks the first child, so it reaches a and not b.
  EXPECT_EQ(TreeDown(&t), a);
  EXPECT_EQ(TreeDown(&t), a1);
  EXPECT_EQ(TreeDown(&t), nullptr);
  EXPECT_EQ(t.current, a1);
  EXPECT_EQ(t.count, 4);
  EXPECT_EQ(TreeFree(&t), 0);
  EXPECT_EQ(t.root, nullptr);
  EXPECT_EQ(TreeFree(&t), 0);  // a second free touches nothing
  EXPECT_EQ(TreeUp(&t), nullptr);
  EXPECT_EQ(TreeDown(&t), nullptr);
}

TEST(BaseTree, CopyFailureAndHooks) {
  Tree t;
  TreeInit(&t);
  TreeSetAllocator(&t, FailingAlloc, CountedFree);
  // As with list strings, allocation 1 is the node and 2 is the copy of its data, so the failure
  // must give the node back.
  g_allocNo = 0; g_failAt = 2; g_live = 0;
  EXPECT_EQ(TreeAddNode(&t, "x", 2, 0), nullptr);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(g_live, 0);
  g_failAt = 0;
  TreeAddNode(&t, "x", 2, 0);
  // Each new node becomes current, so x, y and z form a chain three levels deep, and freeing has
  // to reach the bottom to bring the live count to 0.
  TreeAddNode(&t, "y", 2, 1);
  TreeAddNode(&t, "z", 2, 1);
  TreeFree(&t);
  EXPECT_EQ(g_live, 0);
}

}  // namespace
