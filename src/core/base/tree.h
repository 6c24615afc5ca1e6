// A small tree on the base list: each node keeps its children as borrowed pointers in a DList.
// The XML reader keeps element trees in it.
#pragma once
#include "core/base/dlist.h"

struct TreeNode {
  int depth;  // root 0
  int size;   // 0 borrowed data; > 0 owned copy
  void* data;
  DList children;  // borrowed TreeNode pointers; malloc/free
  TreeNode* parent;
  FreeFn free;  // the tree's free hook when the node was made
};

struct Tree {
  TreeNode* root;
  TreeNode* current;
  int count;
  AllocHooks hooks;
};

int TreeInit(Tree* tree);  // empty, hooks malloc/free; 0 (-1 null)
int TreeSetAllocator(Tree* tree, AllocFn alloc, FreeFn free);
// The first node becomes root and current whatever makeCurrent says; later nodes become children
// of the current node (and current when makeCurrent is 1). Null when no memory.
TreeNode* TreeAddNode(Tree* tree, const void* data, int size, int makeCurrent);
TreeNode* TreeUp(Tree* tree);    // current's parent (null and no change without one)
TreeNode* TreeDown(Tree* tree);  // current's first child (null and no change without one)
// Releases every node from the root down and leaves the tree empty. 0; -1 null tree.
int TreeFree(Tree* tree);
