/*
 * Builds a tree through a cursor: TreeAddNode hangs new nodes under the current one, and TreeUp
 * and TreeDown move it. Each node remembers the free hook of its making, which TreeFree uses to
 * release nodes and owned data from the leaves up.
 */
#include "core/base/tree.h"

#include <cstdlib>
#include <cstring>

namespace {

// Children first, then the node's owned data and the node itself.
void FreeNode(TreeNode* node) {
  // Popping each link before descending leaves the list empty by the time the node that holds it
  // is freed.
  while (DListNode* link = DListPopFront(&node->children)) {
    TreeNode* child = static_cast<TreeNode*>(link->data);
    DListFreeNode(link);
    if (child) FreeNode(child);
  }
  // Size 0 marks borrowed data, which stays with the caller.
  if (node->size != 0) AllocFreeWith(node->free, node->data);
  AllocFreeWith(node->free, node);
}

}  // namespace

int TreeInit(Tree* tree) {
  if (!tree) return -1;
  tree->root = tree->current = nullptr;
  tree->count = 0;
  tree->hooks.alloc = malloc;
  tree->hooks.free = free;
  return 0;
}

int TreeSetAllocator(Tree* tree, AllocFn alloc, FreeFn free) {
  if (!tree) return -1;
  return AllocHooksSet(&tree->hooks, alloc, free);
}

TreeNode* TreeAddNode(Tree* tree, const void* data, int size, int makeCurrent) {
  if (!tree || size < 0) return nullptr;
  TreeNode* node = static_cast<TreeNode*>(AllocHooksAlloc(&tree->hooks, sizeof(TreeNode)));
  if (!node) return nullptr;
  memset(node, 0, sizeof *node);
  DListInit(&node->children);
  node->size = size;
  // Kept per node so that a later TreeSetAllocator cannot pair this memory with a different free
  // function.
  node->free = tree->hooks.free;
  if (size == 0) {
    node->data = const_cast<void*>(data);
  } else {
    node->data = AllocHooksAlloc(&tree->hooks, static_cast<size_t>(size));
    if (!node->data) {
      AllocFreeWith(node->free, node);
      return nullptr;
    }
    if (data)
      memcpy(node->data, data, static_cast<size_t>(size));
    else
      memset(node->data, 0, static_cast<size_t>(size));
  }
  if (!tree->root) {
    tree->root = tree->current = node;
  } else {
    TreeNode* parent = tree->current ? tree->current : tree->root;
    // A failed link undoes both allocations, data first, and leaves count and current unchanged.
    if (!DListPushBack(&parent->children, node, 0)) {
      if (node->size != 0) AllocFreeWith(node->free, node->data);
      AllocFreeWith(node->free, node);
      return nullptr;
    }
    node->parent = parent;
    node->depth = parent->depth + 1;
    // Only the exact value 1 moves the cursor; otherwise the next node added becomes a sibling of
    // this one.
    if (makeCurrent == 1) tree->current = node;
  }
  tree->count++;
  return node;
}

TreeNode* TreeUp(Tree* tree) {
  if (!tree || !tree->current || !tree->current->parent) return nullptr;
  tree->current = tree->current->parent;
  return tree->current;
}

TreeNode* TreeDown(Tree* tree) {
  if (!tree || !tree->current || !tree->current->children.first) return nullptr;
  tree->current = static_cast<TreeNode*>(tree->current->children.first->data);
  return tree->current;
}

int TreeFree(Tree* tree) {
  if (!tree) return -1;
  if (tree->root) FreeNode(tree->root);
  // Cleared so that a second free or a later add never touches the released nodes.
  tree->root = tree->current = nullptr;
  tree->count = 0;
  return 0;
}
