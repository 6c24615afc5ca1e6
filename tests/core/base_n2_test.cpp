// The engine's intrusive N2 lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/n2.h"

namespace {

struct Rec {
  N2 lnk;
  int value;
};

std::vector<int> Values(N2* head) {
  std::vector<int> out;
  for (N2* n = head->next; n->type != N2_HEAD; n = n->next) out.push_back(((Rec*)n)->value);
  return out;
}

class BaseN2List : public ::testing::Test {
 protected:
  void SetUp() override {
    NodeListInit(&head);
    for (int i = 0; i < 4; i++) {
      recs[i].lnk = {nullptr, nullptr, N2_PLAIN, 0, 0};
      recs[i].value = i;
    }
  }
  N2 head;
  Rec recs[4];
};

int ByValue(const void* key, N2* node) { return ((Rec*)node)->value - *(const int*)key; }

TEST_F(BaseN2List, EmptyListGivesNothing) {
  EXPECT_TRUE(NodeListIsEmpty(&head));
  int key = 0;
  EXPECT_EQ(NodeListFind(head.next, &key, ByValue), nullptr);
  EXPECT_EQ(NodeListTakeFirst(&head), nullptr);
  EXPECT_EQ(NodeListTakeLast(&head), nullptr);
  int calls = 0;
  int rc = NodeListForEach(&head, &calls, [](void* d, N2*) { return ++*(int*)d; });
  EXPECT_GE(rc, 0);
  EXPECT_EQ(calls, 0);
}

TEST_F(BaseN2List, AppendInsertAndTake) {
  EXPECT_EQ(NodeListAppend(&head, &recs[1].lnk), &head);  // new prev neighbour
  NodeListAppend(&head, &recs[2].lnk);
  EXPECT_EQ(NodeListInsertAfter(&head, &recs[0].lnk), &recs[1].lnk);  // new next neighbour
  NodeListAppend(&recs[0].lnk, &recs[3].lnk);  // before a member
  EXPECT_EQ(Values(&head), (std::vector<int>{3, 0, 1, 2}));
  EXPECT_EQ(NodeListTakeFirst(&head), &recs[3].lnk);
  EXPECT_EQ(NodeListTakeLast(&head), &recs[2].lnk);
  EXPECT_EQ(recs[2].lnk.next, nullptr);
  EXPECT_EQ(Values(&head), (std::vector<int>{0, 1}));
  EXPECT_EQ(head.prev, &recs[1].lnk);
}

TEST_F(BaseN2List, RemoveAndUnlinkEdges) {
  NodeListAppend(&head, &recs[0].lnk);
  EXPECT_EQ(NodeListRemove(&head), nullptr);
  EXPECT_EQ(NodeListRemove(nullptr), nullptr);
  EXPECT_EQ(Values(&head), (std::vector<int>{0}));
  EXPECT_EQ(NodeListRemove(&recs[0].lnk), &recs[0].lnk);
  EXPECT_TRUE(NodeListIsEmpty(&head));
  // Already unlinked: stays unlinked.
  EXPECT_EQ(NodeListUnlink(&recs[0].lnk), &recs[0].lnk);
  EXPECT_EQ(recs[0].lnk.next, nullptr);
  EXPECT_EQ(recs[0].lnk.prev, nullptr);
}

TEST_F(BaseN2List, HeadTypedNodeIsLinkedAsPlain) {
  recs[0].lnk.type = N2_HEAD;
  recs[1].lnk.type = N2_HEAD;
  NodeListAppend(&head, &recs[0].lnk);
  NodeListInsertAfter(&head, &recs[1].lnk);
  EXPECT_EQ(recs[0].lnk.type, N2_PLAIN);
  EXPECT_EQ(recs[1].lnk.type, N2_PLAIN);
  EXPECT_EQ(Values(&head), (std::vector<int>{1, 0}));
}

TEST_F(BaseN2List, FindFromMemberAndInRing) {
  for (auto& r : recs) NodeListAppend(&head, &r.lnk);
  int key = 2;
  EXPECT_EQ(NodeListFind(head.next, &key, ByValue), &recs[2].lnk);
  key = 0;
  EXPECT_EQ(NodeListFind(&recs[1].lnk, &key, ByValue), nullptr);  // walks to the end only
  EXPECT_EQ(NodeListFind(head.next, &key, nullptr), nullptr);
  EXPECT_EQ(NodeListFind(&head, &key, ByValue), nullptr);
  // A ring without a head: once round.
  N2 a{}, b{};
  a.type = b.type = N2_PLAIN;
  a.next = &b; b.prev = &a; b.next = &a; a.prev = &b;
  EXPECT_EQ(NodeListFind(&a, &b, [](const void* k, N2* n) { return n == k ? 0 : 1; }), &b);
  EXPECT_EQ(NodeListFind(&a, &head, [](const void* k, N2* n) { return n == k ? 0 : 1; }), nullptr);
  int calls = 0;
  NodeListForEach(&a, &calls, [](void* d, N2*) { return ++*(int*)d; });
  EXPECT_EQ(calls, 2);
}

TEST_F(BaseN2List, ForEachMayUnlinkAndStopsOnNegative) {
  for (auto& r : recs) NodeListAppend(&head, &r.lnk);
  int rc = NodeListForEach(&head, nullptr, [](void*, N2* n) {
    if (((Rec*)n)->value % 2 == 0) NodeListRemove(n);
    return 0;
  });
  EXPECT_GE(rc, 0);
  EXPECT_EQ(Values(&head), (std::vector<int>{1, 3}));
  int seen = 0;
  rc = NodeListForEach(&head, &seen, [](void* d, N2*) { ++*(int*)d; return -5; });
  EXPECT_EQ(rc, -5);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(NodeListForEach(nullptr, nullptr, nullptr), 0);
}

TEST_F(BaseN2List, AddItem) {
  EXPECT_EQ(NodeListAddItem(nullptr, malloc, nullptr, 0), -1);
  EXPECT_EQ(NodeListAddItem(&head, nullptr, nullptr, 0), -2);
  EXPECT_EQ(NodeListAddItem(&head, [](size_t) -> void* { return nullptr; }, nullptr, 0), -3);
  int x = 1, y = 2;
  ASSERT_EQ(NodeListAddItem(&head, malloc, &x, 0), 0);
  ASSERT_EQ(NodeListAddItem(&head, malloc, &y, 1), 0);  // front
  N2Item* first = (N2Item*)head.next;
  EXPECT_EQ(first->data, &y);
  EXPECT_EQ(first->lnk.type, N2_OBJ);
  EXPECT_EQ(first->lnk.sub, 1);
  while (N2* n = NodeListTakeFirst(&head)) free(n);
}

TEST(BaseN2Names, KindNames) {
  EXPECT_STREQ(N2KindName(0), "");
  EXPECT_STREQ(N2KindName(3), "obj");
  EXPECT_STREQ(N2KindName(6), "l2");
  EXPECT_STREQ(N2KindName(7), "trigger");
  EXPECT_STREQ(N2KindName(8), "");
}

}  // namespace
